// The desktop stand-in for the phone's web view: fetches the page over HTTPS (peer and host
// certificates checked, no redirects, a connect and an overall time limit, a size cap) on a
// worker thread and reports the outcome to the view on the main thread. The page text is
// kept by the view; this machine draws no HTML.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ui/WebView.h"

namespace host {

struct DesktopWebViewSettings {
    std::string caFile;          // "" for the system's store
    long connectSeconds = 5;
    long totalSeconds = 10;
    size_t maxBytes = size_t(1) << 20;
};

class DesktopWebViewBackend : public eng::ui::WebViewBackend {
public:
    explicit DesktopWebViewBackend(DesktopWebViewSettings settings = {});
    // Waits for the fetches still running (their reports are dropped).
    ~DesktopWebViewBackend() override;

    void load(eng::ui::WebView* view, const std::string& url) override;

    // The fetch itself (any thread): the body on status 200, false otherwise.
    static bool fetch(const DesktopWebViewSettings& settings, const std::string& url, std::string* body);

private:
    DesktopWebViewSettings settings_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace host
