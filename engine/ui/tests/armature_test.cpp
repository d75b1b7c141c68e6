// Armatures: frame events once per loop, and damaged files with deep nesting or long chains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Armature.h"
#include "engine/ui/tests/UiTestUtil.h"

using namespace eng;
using namespace eng::ui;
using eng::uitest::UiFixture;

// Plays armatures frame by frame and parses extreme armature files. The first test registers a
// file, creates the armature by the name inside it, hooks both callbacks and steps a running
// scene, so the counts follow from the number of steps. The second hands text straight to the data
// manager and inspects the parsed bones, with no scene involved. Names registered here last until
// the fixture's TearDown destroys the manager.
TEST_F(UiFixture, ArmatureFrameEventFiresOncePerLoop) {
    write("Res/control/ani_disk.ExportJson", R"({"armatures": [{
      "name": "ani_disk",
      "bones": [{"name": "disk", "displays": ["missing.png"]},
                {"name": "ring", "parent": "disk", "position": [10, 0]}],
      "animations": [
        {"name": "Animation1", "duration": 20, "loop": true,
         "bones": {"ring": [{"frame": 0, "rotation": 0}, {"frame": 10, "rotation": 90}]},
         "events": [{"frame": 5, "name": "ani_end", "bone": "disk"}]},
        {"name": "once", "duration": 10, "loop": false,
         "events": [{"frame": 9, "name": "ani_logo_end"}]}]}]})");
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo("Res/control/ani_disk.ExportJson"));
    Armature* arm = Armature::create("ani_disk");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(arm->getBone("ring"), nullptr);
    // The "parent" member becomes a real node link, so the ring hangs under the disk in the tree.
    EXPECT_EQ(arm->getBone("ring")->getParent(), arm->getBone("disk"));
    EXPECT_EQ(Armature::create("unknown"), nullptr);

    std::vector<std::string> frameEvents;
    Bone* eventBone = nullptr;
    int loops = 0, completes = 0, starts = 0;
    // The bone passed in is the one the event names, "disk", although only "ring" has keyframes in
    // this animation.
    arm->getAnimation()->setFrameEventCallFunc([&](Bone* b, const std::string& name, int, int) {
        frameEvents.push_back(name);
        eventBone = b;
    });
    arm->getAnimation()->setMovementEventCallFunc([&](Armature*, MovementEventType t, const std::string&) {
        if (t == MovementEventType::Start) ++starts;
        if (t == MovementEventType::LoopComplete) ++loops;
        if (t == MovementEventType::Complete) ++completes;
    });
    Scene* s = Scene::create();
    s->addChild(arm);
    driver_->runScene(s);
    ASSERT_TRUE(arm->getAnimation()->play("Animation1"));
    // One step advances one frame, so the event at frame 5 falls due at steps 5, 25 and 45. Each
    // wrap reports LoopComplete and never Complete, and Start comes once for the whole play.
    driver_->step(60);  // three passes of 20 frames
    EXPECT_EQ(frameEvents.size(), 3u);
    EXPECT_EQ(eventBone, arm->getBone("disk"));
    EXPECT_EQ(loops, 3);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(starts, 1);
    // Step 65 is 3 * 20 + 5. The ring's keys run from 0 degrees at frame 0 to 90 at frame 10, so
    // frame 5 gives 90 * 5 / 10 = 45.
    driver_->step(5);  // frame 5 of the fourth pass; the ring turned half way
    EXPECT_EQ(frameEvents.size(), 4u);
    EXPECT_FLOAT_EQ(arm->getBone("ring")->getRotation(), 45);

    // A one-shot animation ends once and stays at its end.
    frameEvents.clear();
    ASSERT_TRUE(arm->getAnimation()->play("once"));
    // Four times the duration of 10: a one-shot that wrapped by mistake would repeat its frame 9
    // event and its Complete.
    driver_->step(40);
    EXPECT_EQ(frameEvents, std::vector<std::string>{"ani_logo_end"});
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(arm->getAnimation()->isComplete());
    // An unknown animation name is reported by the return value.
    EXPECT_FALSE(arm->getAnimation()->play("nope"));
}

// Armature files: deep nesting is refused, not recursed into; a long chain of bones listed
// children first is ordered parents first without a quadratic search per pass.
TEST_F(UiFixture, ArmatureFilesWithDeepNestingOrLongReversedChains) {
    ArmatureDataManager* m = ArmatureDataManager::getInstance();
    // The 200,000 nested arrays are balanced and sit under "x", beside a complete name and bone
    // list; the call is still expected to succeed.
    std::string deep = R"({"name": "deep", "bones": [{"name": "b"}], "x": )" + std::string(200000, '[') +
                       std::string(200000, ']') + "}";
    EXPECT_TRUE(m->addArmatureFromText(deep, "Res/deep.ExportJson"));

    const int n = 1000;
    std::string chain = R"({"name": "chain", "bones": [)";
    for (int i = 0; i < n; ++i) {
        if (i) chain += ",";
        chain += "{\"name\": \"b" + std::to_string(i) + "\"";
        // Bone i names bone i + 1 as its parent, so each child is listed before its parent. The
        // last, b999, gets none and is the root.
        if (i + 1 < n) chain += ", \"parent\": \"b" + std::to_string(i + 1) + "\"";
        chain += "}";
    }
    chain += "]}";
    ASSERT_TRUE(m->addArmatureFromText(chain, "Res/chain.ExportJson"));
    auto data = m->getArmatureData("chain");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->bones.size(), size_t(n));
    // Parents first turns the list round: the root b999 leads and b0, the deepest child, ends it,
    // still naming b1 as its parent.
    EXPECT_EQ(data->bones.front().name, "b" + std::to_string(n - 1));
    EXPECT_EQ(data->bones.back().name, "b0");
    EXPECT_EQ(data->bones.back().parent, "b1");
}
