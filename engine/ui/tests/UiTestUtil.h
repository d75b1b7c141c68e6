// The fixture of the UI tests: a fresh resource folder first on the search paths, a headless
// director, the warnings logged meanwhile; plus a sample screen layout and a touch recorder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/tests/TempDir.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/ui/Armature.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

namespace eng::uitest {

// Lends each UI test process-wide engine state of its own: SetUp swaps in the test's search path
// and log sink and starts a driver, and TearDown puts the old ones back. A test stores layout text
// with write, makes it the running scene with open, reaches nodes with find, then steps or touches
// through driver_ and checks warnings with logged. A derived fixture that overrides SetUp or
// TearDown has to call these as well, SetUp first and TearDown last.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.path();
        oldPaths_ = FileUtils::getInstance()->getSearchPaths();
        // The temp folder is the only path here, so a relative name the test did not write is not
        // found.
        FileUtils::getInstance()->setSearchPaths({dir_});
        // setLogSink hands back the previous sink, which TearDown needs. The lambda holds this, so
        // it must be replaced before the fixture is destroyed.
        oldSink_ = setLogSink([this](LogLevel l, const std::string& m) {
            if (l >= LogLevel::Warning) logs_.push_back(m);
        });
        driver_ = std::make_unique<HeadlessDriver>();
    }
    void TearDown() override {
        // The driver goes while the test's sink and paths are still in place, so a warning raised
        // as it shuts down lands in logs_.
        driver_.reset();
        // Armature data and the layout decoder outlive a fixture; left alone, they would carry
        // over into the next test.
        ui::ArmatureDataManager::destroyInstance();
        ui::LayoutLoader::resetDecoder();
        setLogSink(oldSink_);
        FileUtils::getInstance()->setSearchPaths(oldPaths_);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    void write(const std::string& rel, const std::string& text) {
        tmp_.write(rel, text);
        // Drops cached lookups, which could still describe the file as it was before this write.
        // Tests that want a rewrite noticed without this help call tmp_.write directly.
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // Loads a layout into a running scene (the root under tag 1000000).
    Scene* open(const std::string& file) {
        // Null when the layout does not load; no new scene is run then, so find would still search
        // the earlier one.
        Scene* s = ui::createLayoutScene(file);
        if (s) driver_->runScene(s);
        return s;
    }
    Node* find(const std::string& path) { return ui::findByPath(driver_->runningScene(), path); }
    bool logged(const std::string& part) const {
        // Matches any part of a message. Entries pile up over the whole test, so clear logs_ first
        // to check a single load.
        for (auto& m : logs_)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    test::TempDir tmp_;
    // Ends in a slash: tests append subfolders such as "alt/" directly.
    std::string dir_;
    std::vector<std::string> oldPaths_;
    LogSink oldSink_;
    std::vector<std::string> logs_;
    std::unique_ptr<HeadlessDriver> driver_;
};

// A screen: "base" covering the window, a panel with a button and texts, a clipping panel
// with a button half outside it, and a vertical list of rows.
inline const char* kScreen = R"({
  "version": 1,
  "root": {"type": "Panel", "name": "base", "size": [1280, 720], "children": [
    {"type": "Panel", "name": "panel", "position": [100, 100], "size": [600, 400], "children": [
      {"type": "Button", "name": "btn", "tag": 7, "position": [100, 100], "size": [100, 50],
       "title": "OK", "fontSize": 18},
      {"type": "Text", "name": "text_title", "position": [300, 300], "text": "Hello", "fontSize": 24},
      {"type": "Text", "name": "text_hidden", "visible": false, "text": "x"},
      {"type": "LoadingBar", "name": "gauge", "size": [200, 20], "percent": 40}
    ]},
    {"type": "Panel", "name": "clip", "position": [800, 100], "size": [100, 100], "clipping": true,
     "children": [
      {"type": "Button", "name": "half", "position": [100, 50], "size": [80, 40]}
    ]},
    {"type": "ListView", "name": "list", "position": [800, 300], "size": [300, 300], "itemsMargin": 10,
     "children": [
      {"type": "Panel", "name": "row0", "size": [300, 100], "touchEnabled": true, "swallowTouches": false},
      {"type": "Panel", "name": "row1", "size": [300, 100], "touchEnabled": true, "swallowTouches": false},
      {"type": "Panel", "name": "row2", "size": [300, 100], "touchEnabled": true, "swallowTouches": false},
      {"type": "Panel", "name": "row3", "size": [300, 100], "touchEnabled": true, "swallowTouches": false}
    ]},
    {"type": "Mystery", "name": "odd", "children": [{"type": "Node", "name": "inside_odd"}]}
  ]}
})";

struct TouchLog {
    std::vector<ui::TouchEventType> events;
    int clicks = 0;
    // Both listeners hold this, so the log must stay at its address for as long as the widget can
    // receive touches.
    void attach(ui::Widget* w) {
        w->addTouchEventListener([this](Ref*, ui::TouchEventType t) { events.push_back(t); });
        w->addClickEventListener([this](Ref*) { ++clicks; });
    }
    int count(ui::TouchEventType t) const { return int(std::count(events.begin(), events.end(), t)); }
};

}  // namespace eng::uitest
