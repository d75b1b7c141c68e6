// A web page shown in a rectangle of the screen. The page itself is drawn by a backend (the
// phone's own view, a desktop fetcher, a scripted one in tests); the node only holds its
// place, its address and the three callbacks.
//
// Callbacks run on the main thread. A backend reports through the node's deliver* calls,
// which it must post to the main thread; once the node is destroyed (or stopped) a late
// report does nothing, because the backend only holds a weak handle to it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Node.h"

namespace eng::ui {

class WebView;

class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;
    // Starts loading url for view (the backend keeps only a WeakRef of it).
    virtual void load(WebView* view, const std::string& url) = 0;
    // Stops whatever the view was loading.
    virtual void stop(WebView* view) { (void)view; }
};

class WebView : public Node {
public:
    // Answer true to take over an address (the view then does not load it).
    using ShouldStart = std::function<bool(WebView*, const std::string& url)>;
    using Finished = std::function<void(WebView*, const std::string& url)>;

    static WebView* create();
    bool init() override;
    ~WebView() override;

    void setScalesPageToFit(bool fit) { scalesPageToFit_ = fit; }
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setOnShouldStartLoading(ShouldStart cb) { shouldStart_ = std::move(cb); }
    void setOnDidFinishLoading(Finished cb) { finished_ = std::move(cb); }
    void setOnDidFailLoading(Finished cb) { failed_ = std::move(cb); }

    // Asks should-start first; loads through the backend unless it was taken over.
    void loadURL(const std::string& url);
    void stopLoading();
    // Returns to the page before the current address (the address becomes it).
    void goBack();
    const std::string& url() const { return url_; }
    const std::string& previousUrl() const { return previousUrl_; }
    bool isLoading() const { return loading_; }
    // The text of the finished page (what a drawing backend would show).
    const std::string& pageText() const { return pageText_; }

    // Backend reports (main thread). A report for an address other than the one loading is dropped.
    void deliverFinished(const std::string& url, const std::string& pageText);
    void deliverFailed(const std::string& url);
    // A link the page follows by itself: goes through should-start like a load.
    void deliverNavigation(const std::string& url);

    // The backend every new view uses (null: pages never load). Shared, not owned by a view.
    static void setBackend(std::shared_ptr<WebViewBackend> backend);
    static std::shared_ptr<WebViewBackend> backend();

private:
    bool scalesPageToFit_ = false;
    bool loading_ = false;
    std::string url_, previousUrl_, pageText_;
    ShouldStart shouldStart_;
    Finished finished_, failed_;
    std::shared_ptr<WebViewBackend> backend_;
};

}  // namespace eng::ui
