// The screens' tap rule and the widget lookups by name and path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/tests/UiTestUtil.h"

using namespace eng;
using namespace eng::ui;
using eng::uitest::UiFixture;
using eng::uitest::kScreen;

TEST_F(UiFixture, TapRuleAllowsTenPointsOfMovement) {
    struct Case {
        Vec2 end;
        bool tap;
    } cases[] = {
        {{0, 0}, true}, {{10, 10}, true}, {{-10, 0}, true}, {{10.5f, 0}, false}, {{0, -11}, false}, {{30, 30}, false},
    };
    for (const Case& k : cases) {
        Touch t(0, {100, 100});
        t.moveTo(Vec2{100, 100} + k.end);
        EXPECT_EQ(isTapWithin(&t, 10), k.tap) << k.end.x << "," << k.end.y;
    }
}

// A lookup that must succeed reports what it missed and where it looked; the quiet lookups
// report nothing, and a node of the wrong type counts as missing for the typed forms.
TEST_F(UiFixture, RequiredLookupsReportWhatTheyMissQuietOnesDoNot) {
    write("Res/ui_screen.csb", kScreen);
    ASSERT_NE(open("Res/ui_screen.csb"), nullptr);
    Node* scene = driver_->runningScene();
    Node* base = find("1000000/base");
    ASSERT_NE(base, nullptr);
    MissingLookupRecorder seen;

    EXPECT_EQ(findByPath(base, "panel/nope"), nullptr);
    EXPECT_EQ(seekByName(base, "nope"), nullptr);
    EXPECT_EQ(driver_->find("1000000/base/nope"), nullptr);
    EXPECT_TRUE(seen.seen.empty());

    EXPECT_EQ(requireByPath<Button>(base, "panel/btn"), findByPath(base, "panel/btn"));
    EXPECT_EQ(requireByName(scene, "row2"), seekByName(scene, "row2"));
    EXPECT_EQ(requireByPath(base, "list/row2"), seekByName(scene, "row2"));
    EXPECT_TRUE(seen.seen.empty());

    struct Case {
        std::function<Node*()> lookup;
        std::string asked, where;
    } cases[] = {
        {[&] { return requireByPath(base, "panel/nope"); }, "panel/nope", "scene/1000000/base/panel"},
        {[&] { return requireByPath(base, "nope/btn"); }, "nope/btn", "scene/1000000/base"},
        {[&] { return requireByName(base, "nope"); }, "nope", "scene/1000000/base"},
        {[&] { return requireByPath<Text>(base, "panel/btn"); }, "panel/btn", "scene/1000000/base/panel/btn (a Button"},
        {[&] { return requireByName<Button>(base, "odd"); }, "odd", "(a plain node"},
        {[&] { return requireByPath(nullptr, "x"); }, "x", "(no node)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        seen.clear();
        EXPECT_EQ(c.lookup(), nullptr);
        ASSERT_EQ(seen.seen.size(), 1u);
        EXPECT_TRUE(seen.has(LookupKind::Widget, c.asked, c.where)) << seen.seen[0].where;
    }

    // The test driver's taps need their widget too.
    seen.clear();
    EXPECT_FALSE(driver_->tapPath("1000000/base/panel/nope"));
    EXPECT_TRUE(seen.has(LookupKind::Widget, "1000000/base/panel/nope"));
}

// Lookups walk depth first in child order: a name deep in an earlier branch wins over the
// same name near the top of a later one, and names that only share a length or a first
// letter do not match.
TEST_F(UiFixture, LookupsByNameAndTagTakeTheFirstNodeDepthFirst) {
    Node* root = LayoutLoader::createNodeFromText(R"({"root": {"type": "Node", "name": "root", "children": [
        {"type": "Node", "name": "a", "children": [
            {"type": "Node", "name": "a1", "tag": 5, "children": [{"type": "Node", "name": "twin", "tag": 9}]},
            {"type": "Node", "name": "a2"}]},
        {"type": "Node", "name": "twin", "tag": 9},
        {"type": "Node", "name": "", "children": [{"type": "Node", "name": "tw1n"}, {"type": "Node", "name": "last"}]}]}})");
    ASSERT_NE(root, nullptr);
    Node* deepTwin = root->getChildByPath("a/a1/twin");
    struct Case {
        const char* name;
        Node* expected;
    };
    const Case cases[] = {
        {"root", root},
        {"twin", deepTwin},
        {"a2", root->getChildByPath("a/a2")},
        {"tw1n", root->getChildren()[2]->getChildren()[0]},
        {"last", root->getChildren()[2]->getChildren()[1]},
        {"", root->getChildren()[2]},
        {"twins", nullptr},
        {"t", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seekByName(root, c.name), c.expected);
    }
    EXPECT_EQ(seekByTag(root, 9), deepTwin);
    EXPECT_EQ(seekByTag(root, 5), root->getChildByPath("a/a1"));
    EXPECT_EQ(seekByTag(root, 77), nullptr);
    EXPECT_EQ(seekByName(root->getChildren()[1], "twin"), root->getChildren()[1]);
}
