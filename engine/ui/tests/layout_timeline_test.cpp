// Layout timelines: frame events and the last frame fire on their frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LayoutTimeline.h"
#include "engine/ui/Widgets.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/tests/UiTestUtil.h"

using namespace eng;
using namespace eng::ui;
using eng::uitest::UiFixture;

// The driver moves the timeline one frame per step, so after step n it stands on frame n. The test
// leans on that to pin each effect to an exact frame: values at 10, 44 and 45, the event at 30 and
// the end at 60.
TEST_F(UiFixture, TimelineFrameEventAndLastFrameFireOnTheirFrames) {
    write("Res/ui_title.csb", R"({
      "root": {"type": "Node", "name": "root", "children": [
        {"type": "Panel", "name": "ui_panel", "visible": false, "size": [10, 10]},
        {"type": "Sprite", "name": "logo", "position": [0, 0]}]},
      "timeline": {"duration": 60,
        "animations": [{"name": "intro", "start": 0, "end": 20}],
        "events": [{"frame": 30, "name": "ani_end"}],
        "tracks": [
          {"node": "ui_panel", "property": "visible", "keys": [{"frame": 0, "value": false}, {"frame": 45, "value": true}]},
          {"node": "logo", "property": "position", "keys": [{"frame": 0, "value": [0, 0]}, {"frame": 20, "value": [200, 100]}]},
          {"node": "logo", "property": "opacity", "keys": [{"frame": 10, "value": 0}, {"frame": 20, "value": 255}]}]}
    })");
    ASSERT_NE(open("Res/ui_title.csb"), nullptr);
    Node* root = find("1000000/root");
    LayoutTimeline* tl = LayoutLoader::createTimeline("Res/ui_title.csb");
    ASSERT_TRUE(root && tl);
    EXPECT_EQ(tl->getDuration(), 60);
    std::vector<std::pair<std::string, int>> events;
    int lastFrames = 0;
    // Both callbacks capture step by reference and run inside driver_->step(), so they record the
    // loop's current count, not the value it had when they were set.
    uint64_t eventStep = 0, lastStep = 0, step = 0;
    tl->setFrameEventCallFunc([&](const std::string& name, int frame, Node*) {
        events.emplace_back(name, frame);
        eventStep = step;
    });
    tl->setLastFrameCallFunc([&] {
        ++lastFrames;
        lastStep = step;
    });
    root->runAction(tl);
    tl->gotoFrameAndPlay(0, false);

    Node* panel = find("1000000/root/ui_panel");
    Node* logo = find("1000000/root/logo");
    // Runs 30 steps past the duration of 60, so an event or last-frame call that fired again after
    // the end would show up in the counts below.
    for (step = 1; step <= 90; ++step) {
        driver_->step();
        if (step == 10) {
            EXPECT_FLOAT_EQ(logo->getPositionX(), 100);  // half way between the keys
            EXPECT_FLOAT_EQ(logo->getPositionY(), 50);
            EXPECT_EQ(logo->getOpacity(), 0);
        }
        // Visibility has no in-between values: the key at frame 0 holds through frame 44 and the
        // change comes on 45.
        if (step == 44) {
            EXPECT_FALSE(panel->isVisible());
        }
        if (step == 45) {
            EXPECT_TRUE(panel->isVisible());
        }
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(std::string("ani_end"), 30));
    EXPECT_EQ(eventStep, 30u);
    EXPECT_EQ(lastFrames, 1);
    EXPECT_EQ(lastStep, 60u);
    EXPECT_FALSE(tl->isPlaying());
    EXPECT_EQ(tl->getCurrentFrame(), 60);
    EXPECT_EQ(logo->getOpacity(), 255);

    // A named animation that loops reaches its end frame once per pass (21 frames).
    int animEnds = 0;
    tl->setAnimationEndCallFunc("intro", [&] { ++animEnds; });
    EXPECT_TRUE(tl->play("intro", true));
    {
        // The recorder lives only in this block. The failed play must also leave the looping intro
        // running, or the count after the 63 steps would fall short of 3.
        MissingLookupRecorder seen;
        EXPECT_FALSE(tl->play("nope", true));
        EXPECT_TRUE(seen.has(LookupKind::Animation, "nope", "Res/ui_title.csb"));
    }
    driver_->step(63);
    EXPECT_EQ(animEnds, 3);
    EXPECT_TRUE(events.size() == 1u);  // frame 30 lies outside the animation
}

// A track naming a node the layout does not have is reported against the layout file.
TEST_F(UiFixture, TimelineTrackWithoutItsNodeIsReported) {
    write("Res/ui_tracks.csb", R"({"root": {"type": "Node", "name": "root"},
      "timeline": {"duration": 10, "tracks": [
        {"node": "ghost", "property": "opacity", "keys": [{"frame": 0, "value": 0}]}]}})");
    ASSERT_NE(open("Res/ui_tracks.csb"), nullptr);
    LayoutTimeline* tl = LayoutLoader::createTimeline("Res/ui_tracks.csb");
    ASSERT_NE(tl, nullptr);
    // Created after the layout and the timeline have loaded, so the report it must catch is one
    // made when the action is run or first stepped, not at load time.
    MissingLookupRecorder seen;
    find("1000000/root")->runAction(tl);
    driver_->step();
    EXPECT_TRUE(seen.has(LookupKind::Widget, "ghost", "Res/ui_tracks.csb"));
}
