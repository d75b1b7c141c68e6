// The desktop web view backend against the local HTTPS server: a trusted page finishes with
// its text, an untrusted or plain-http one fails, a view dropped before the answer gets none.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "host/DesktopWebView.h"
#include "frontend/tests/TitleTestSupport.h"

using title_test::TitleTest;

namespace {
// Loads pages through the desktop web view backend and counts how each load ends. makeView ties a
// view's two callbacks to an Outcome held by the test, the test installs a backend with the CA
// file it wants before it creates the view, and pump steps the driver until one of the counters
// moves. The callbacks keep a raw pointer to the Outcome, so it has to outlive them.
struct Outcome {
    int finished = 0, failed = 0;
    std::string text;
};
eng::ui::WebView* makeView(Outcome* out) {
    eng::ui::WebView* v = eng::ui::WebView::create();
    v->setOnDidFinishLoading([out](eng::ui::WebView* w, const std::string&) {
        ++out->finished;
        out->text = w->pageText();
    });
    v->setOnDidFailLoading([out](eng::ui::WebView*, const std::string&) { ++out->failed; });
    return v;
}
}  // namespace

TEST_F(TitleTest, DesktopWebViewFetchesOverCheckedHttps) {
    ASSERT_TRUE(serverUp) << "no local HTTPS server (openssl and python3 come with the dependencies)";
    server_.setRoutes(R"({"/preload/zvpreload.php": {"body": "<p>news</p>"}})");
    driver = std::make_unique<eng::HeadlessDriver>();
    eng::Scene* scene = eng::Scene::create();
    driver->runScene(scene);
    auto pump = [&](Outcome& o) {
        // Gives up after 1000 rounds of at least 3 ms, about three seconds, so a lost answer shows
        // up as a wrong count and not as a hang.
        for (int i = 0; i < 1000 && o.finished + o.failed == 0; ++i) {
            driver->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    };
    struct Case {
        const char* name;
        std::string ca, url;
        bool ok;
    } cases[] = {
        {"trusted", server_.caFile(), server_.url("/preload/zvpreload.php?pl=an&cc=en"), true},
        {"untrusted", server_.otherCaFile(), server_.url("/preload/zvpreload.php?pl=an&cc=en"), false},
        {"wrong host", server_.caFile(), "https://localhost:" + std::to_string(server_.port()) + "/preload/zvpreload.php", false},
        {"http", server_.caFile(), "http://127.0.0.1:" + std::to_string(server_.port()) + "/preload/zvpreload.php", false},
        {"404", server_.caFile(), server_.url("/nothing"), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::DesktopWebViewSettings s;
        s.caFile = c.ca;
        // The CA file is part of the backend's settings, so each case installs a new backend
        // before its view is made.
        eng::ui::WebView::setBackend(std::make_shared<host::DesktopWebViewBackend>(s));
        Outcome o;
        eng::ui::WebView* v = makeView(&o);
        scene->addChild(v);
        v->loadURL(c.url);
        pump(o);
        EXPECT_EQ(o.finished, c.ok ? 1 : 0);
        EXPECT_EQ(o.failed, c.ok ? 0 : 1);
        if (c.ok) { EXPECT_EQ(o.text, "<p>news</p>"); }
        v->removeFromParent();
    }
    // Dropped before the answer: nothing is delivered.
    host::DesktopWebViewSettings s;
    s.caFile = server_.caFile();
    eng::ui::WebView::setBackend(std::make_shared<host::DesktopWebViewBackend>(s));
    Outcome o;
    eng::ui::WebView* v = makeView(&o);
    scene->addChild(v);
    v->loadURL(server_.url("/preload/zvpreload.php"));
    v->removeFromParent();
    eng::ui::WebView::setBackend(nullptr);  // waits for the fetch
    // The fetch is over by now, so these steps give its answer the chance to arrive; counts still
    // at zero mean it was dropped and not just late.
    driver->step(3);
    EXPECT_EQ(o.finished + o.failed, 0);
}
