#include "host/DesktopWebView.h"

#include <curl/curl.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace host {

namespace {

struct Sink {
    std::string* body;
    size_t cap;
};

size_t writeBody(void* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* sink = static_cast<Sink*>(userdata);
    size_t n = size * nmemb;
    if (sink->body->size() + n > sink->cap) return 0;  // too large: the transfer fails
    sink->body->append(static_cast<const char*>(ptr), n);
    return n;
}

}  // namespace

DesktopWebViewBackend::DesktopWebViewBackend(DesktopWebViewSettings settings) : settings_(std::move(settings)) {}

DesktopWebViewBackend::~DesktopWebViewBackend() {
    *alive_ = false;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
}

bool DesktopWebViewBackend::fetch(const DesktopWebViewSettings& s, const std::string& url, std::string* body) {
    if (url.rfind("https://", 0) != 0) return false;
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    Sink sink{body, s.maxBytes};
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, s.connectSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT, s.totalSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (ok && !s.caFile.empty()) ok = curl_easy_setopt(curl, CURLOPT_CAINFO, s.caFile.c_str()) == CURLE_OK;
    if (ok) {
        CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK) {
            ENG_WARN("webview: %s", curl_easy_strerror(rc));
            ok = false;
        }
    }
    long code = 0;
    if (ok) ok = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
    curl_easy_cleanup(curl);
    return ok;
}

void DesktopWebViewBackend::load(eng::ui::WebView* view, const std::string& url) {
    eng::WeakRef<eng::ui::WebView> weak(view);
    eng::Scheduler* main = eng::Director::getInstance()->getScheduler();
    DesktopWebViewSettings settings = settings_;
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([weak, main, settings, url, alive] {
        auto body = std::make_shared<std::string>();
        bool ok = fetch(settings, url, body.get());
        if (!*alive) return;
        // The view is only looked at on the main thread; a dropped view gets nothing.
        main->performFunctionInMainThread([weak, url, ok, body] {
            eng::ui::WebView* v = weak.get();
            if (!v) return;
            if (ok) v->deliverFinished(url, *body);
            else v->deliverFailed(url);
        });
    });
}

}  // namespace host
