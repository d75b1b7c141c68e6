/*
 * Tracks a page load for a node and hands the work to a shared backend. loadURL records the
 * address and marks the view as loading, and a later report is accepted only while that mark is
 * set and the address still matches. Accepting a report clears the mark, so a second report for
 * the same load is dropped.
 */
#include "engine/ui/WebView.h"

#include <mutex>

#include "engine/base/Log.h"

namespace eng::ui {

namespace {
std::mutex g_backendMutex;
std::shared_ptr<WebViewBackend>& backendSlot() {
    static std::shared_ptr<WebViewBackend> b;
    return b;
}
}  // namespace

void WebView::setBackend(std::shared_ptr<WebViewBackend> backend) {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    backendSlot() = std::move(backend);
}

std::shared_ptr<WebViewBackend> WebView::backend() {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    return backendSlot();
}

WebView* WebView::create() { return createAutoreleased<WebView>(); }

bool WebView::init() {
    if (!Node::init()) return false;
    // The view keeps the backend found here; a later setBackend reaches views initialised after
    // it, not this one.
    backend_ = backend();
    return true;
}

WebView::~WebView() {
    if (loading_ && backend_) backend_->stop(this);
}

void WebView::loadURL(const std::string& url) {
    if (shouldStart_ && shouldStart_(this, url)) return;
    if (loading_ && backend_) backend_->stop(this);
    previousUrl_ = url_;
    url_ = url;
    pageText_.clear();
    // Set before the backend is called, so a report made from inside load() already passes the
    // check in deliverFinished.
    loading_ = true;
    if (backend_) backend_->load(this, url);
    else ENG_LOG("webview: no backend; '%s' is not loaded", url.substr(0, 120).c_str());
}

void WebView::stopLoading() {
    if (loading_ && backend_) backend_->stop(this);
    loading_ = false;
}

void WebView::goBack() {
    stopLoading();
    if (!previousUrl_.empty()) url_ = previousUrl_;
}

void WebView::deliverFinished(const std::string& url, const std::string& pageText) {
    if (!loading_ || url != url_) return;
    loading_ = false;
    pageText_ = pageText;
    if (finished_) finished_(this, url);
}

void WebView::deliverFailed(const std::string& url) {
    if (!loading_ || url != url_) return;
    loading_ = false;
    if (failed_) failed_(this, url);
}

void WebView::deliverNavigation(const std::string& url) { loadURL(url); }

}  // namespace eng::ui
