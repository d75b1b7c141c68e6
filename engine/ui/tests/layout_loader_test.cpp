// The layout loader: widget trees from layout files, bad files, the decoder hook, nested
// layouts and the references a layout makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/tests/UiTestUtil.h"

using namespace eng;
using namespace eng::ui;
using eng::uitest::UiFixture;
using eng::uitest::kScreen;

TEST_F(UiFixture, LayoutLoadsNestedWidgetsFoundByNamePathAndTag) {
    write("Res/ui_screen.csb", kScreen);
    ASSERT_NE(open("Res/ui_screen.csb"), nullptr);

    auto* btn = dynamic_cast<Button*>(find("1000000/base/panel/btn"));
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->getTag(), 7);
    EXPECT_EQ(btn->getTitleText(), "OK");
    EXPECT_EQ(btn->getContentSize(), Size(100, 50));
    // The game's driver path (tags for numeric steps) reaches the same widget.
    EXPECT_EQ(driver_->find("1000000/base/panel/btn"), btn);
    EXPECT_EQ(find("1000000/base/panel/7"), btn);
    EXPECT_EQ(seekByName(driver_->runningScene(), "btn"), btn);

    // Missing names give null at any depth.
    EXPECT_EQ(find("1000000/base/panel/nope"), nullptr);
    EXPECT_EQ(find("1000000/base/nope/btn"), nullptr);
    EXPECT_EQ(seekByName(driver_->runningScene(), "nope"), nullptr);
    EXPECT_EQ(seekByName(nullptr, "btn"), nullptr);

    // Children of a list live in its inner container and are still found by path.
    EXPECT_NE(find("1000000/base/list/row2"), nullptr);
    EXPECT_EQ(find("1000000/base/list/row2"), seekByName(driver_->runningScene(), "row2"));

    // An unknown type stands in as a plain node that keeps its name and children.
    Node* odd = find("1000000/base/odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(dynamic_cast<Widget*>(odd), nullptr);
    EXPECT_NE(find("1000000/base/odd/inside_odd"), nullptr);
    EXPECT_TRUE(logged("unknown node type 'Mystery'"));

    // Texts and visibility read back for tests.
    EXPECT_EQ(textOf(find("1000000/base/panel/text_title")), "Hello");
    EXPECT_EQ(textOf(btn), "OK");
    EXPECT_TRUE(isShown(btn));
    EXPECT_FALSE(isShown(find("1000000/base/panel/text_hidden")));
    EXPECT_FLOAT_EQ(dynamic_cast<LoadingBar*>(find("1000000/base/panel/gauge"))->getPercent(), 40);
}

TEST_F(UiFixture, BadLayoutFilesLoadAsNullWithoutCrashing) {
    write("Res/broken.csb", R"({"root": {"type": "Panel", "children": [ )");
    write("Res/array.csb", R"([1, 2, 3])");
    write("Res/badroot.csb", R"({"root": 5})");
    write("Res/empty.csb", "");
    for (const char* f : {"Res/broken.csb", "Res/array.csb", "Res/badroot.csb", "Res/empty.csb", "Res/missing.csb"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(LayoutLoader::createNode(f), nullptr);
        EXPECT_EQ(createLayoutScene(f), nullptr);
    }
    EXPECT_TRUE(logged("not found"));
    EXPECT_TRUE(logged("malformed JSON"));

    // Members of the wrong type take their defaults.
    Node* n = LayoutLoader::createNodeFromText(
        R"({"root": {"type": "Button", "name": 5, "position": "here", "size": [true, "x"],
                     "opacity": "dim", "children": {"no": "list"}, "tag": 1e20}})");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getTag(), Node::kInvalidTag);
    EXPECT_EQ(n->getOpacity(), 255);
    EXPECT_EQ(n->getChildrenCount(), 0u);
}

TEST_F(UiFixture, EveryMemberANodeTakesIsReadWhateverItsOrderAndTheFirstOfARepeatWins) {
    // Each member set away from its default, some after a type's own members, and a few
    // repeated (the first counts) or near-misses of a member name (ignored).
    Node* root = LayoutLoader::createNodeFromText(R"({"root": {"type": "Node", "name": "top", "children": [
        {"zz": 1, "Name": "wrong", "type": "ScrollView", "name": "sv", "name": "second", "tag": 12, "z": 3,
         "size": [40, 30], "ignoreSize": false, "anchor": [0.25, 0.75], "position": [5, 6],
         "scale": [2, 3], "rotation": 45, "visible": false, "opacity": 100, "color": [10, 20, 30],
         "cascadeOpacity": true, "cascadeColor": true, "touchEnabled": true, "swallowTouches": false,
         "propagateTouches": false, "enabled": false, "bright": false, "callback": "onTap",
         "innerSize": [400, 300], "direction": "horizontal",
         "children": [{"type": "Node", "name": "inner"}]}]}})");
    ASSERT_NE(root, nullptr);
    auto* sv = dynamic_cast<ScrollView*>(root->getChildByName("sv"));
    ASSERT_NE(sv, nullptr);
    EXPECT_EQ(sv->getTag(), 12);
    EXPECT_EQ(sv->getLocalZOrder(), 3);
    EXPECT_EQ(sv->getContentSize(), Size(40, 30));
    EXPECT_EQ(sv->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(sv->getPosition(), Vec2(5, 6));
    EXPECT_FLOAT_EQ(sv->getScaleX(), 2);
    EXPECT_FLOAT_EQ(sv->getScaleY(), 3);
    EXPECT_FLOAT_EQ(sv->getRotation(), 45);
    EXPECT_FALSE(sv->isVisible());
    EXPECT_EQ(sv->getOpacity(), 100);
    EXPECT_EQ(sv->getColor(), Color3B(10, 20, 30));
    EXPECT_TRUE(sv->isCascadeOpacityEnabled());
    EXPECT_TRUE(sv->isCascadeColorEnabled());
    EXPECT_TRUE(sv->isTouchEnabled());
    EXPECT_FALSE(sv->isSwallowTouches());
    EXPECT_FALSE(sv->isPropagateTouchEvents());
    EXPECT_FALSE(sv->isEnabled());
    EXPECT_FALSE(sv->isBright());
    EXPECT_EQ(sv->getCallbackName(), "onTap");
    EXPECT_EQ(sv->getInnerContainerSize(), Size(400, 300));
    EXPECT_NE(findByPath(sv, "inner"), nullptr);
}

TEST_F(UiFixture, DecoderHookReadsEncipheredLayouts) {
    std::string plain = R"({"root": {"type": "Panel", "name": "base"}})";
    std::string coded = plain;
    for (char& c : coded) c = char(c ^ 0x5A);
    write("Res/coded.csb", coded);
    EXPECT_EQ(LayoutLoader::createNode("Res/coded.csb"), nullptr);  // plain reading fails

    LayoutLoader::setDecoder([](const std::string&, std::vector<uint8_t>& bytes) {
        for (auto& b : bytes) b ^= 0x5A;
        return true;
    });
    Node* n = LayoutLoader::createNode("Res/coded.csb");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getName(), "base");

    LayoutLoader::setDecoder([](const std::string&, std::vector<uint8_t>&) { return false; });
    EXPECT_EQ(LayoutLoader::createNode("Res/coded.csb"), nullptr);
}

// A layout file is parsed once; every load builds its own tree from the kept document, and
// the director's purge (the loading scene's) lets the documents go.
TEST_F(UiFixture, LayoutDocumentsAreKeptUntilPurgedAndTreesAreNotShared) {
    LayoutLoader::clearCache();
    write("Res/part.csb", R"({"root": {"type": "Panel", "name": "part", "children": [{"name": "leaf"}]}})");
    write("Res/outer.csb", R"({"root": {"type": "Node", "name": "outer", "children": [
        {"type": "ProjectNode", "name": "sub", "file": "Res/part.csb"}]}})");
    Node* a = LayoutLoader::createNode("Res/outer.csb");
    Node* b = LayoutLoader::createNode("Res/outer.csb");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(LayoutLoader::cachedDocumentCount(), 2u);  // the outer layout and the nested one
    ASSERT_NE(seekByName(a, "leaf"), nullptr);
    seekByName(a, "leaf")->setName("renamed");
    EXPECT_NE(seekByName(b, "leaf"), nullptr);
    EXPECT_NE(seekByName(LayoutLoader::createNode("Res/outer.csb"), "leaf"), nullptr);

    // A rewritten nested layout is read again on the next load, with nothing purged.
    tmp_.write("Res/part.csb", R"({"root": {"type": "Panel", "name": "part", "children": [{"name": "new_leaf"}]}})");
    Node* c = LayoutLoader::createNode("Res/outer.csb");
    EXPECT_NE(seekByName(c, "new_leaf"), nullptr);
    EXPECT_EQ(seekByName(c, "leaf"), nullptr);

    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(LayoutLoader::cachedDocumentCount(), 0u);
}

TEST_F(UiFixture, LayoutEmbedsArmatureThatPlaysItsAnimation) {
    write("Res/logo.ExportJson", R"({"name": "logo", "bones": [{"name": "b"}],
      "animations": [{"name": "Animation1", "duration": 30, "loop": false,
                      "events": [{"frame": 29, "name": "ani_logo_end"}]}]})");
    write("Res/ui_title_logo.csb", R"({"root": {"type": "Node", "name": "logo_root", "children": [
      {"type": "Panel", "name": "Panel_15", "children": [
        {"type": "Armature", "name": "ArmatureNode_1", "file": "Res/logo.ExportJson", "animation": "Animation1"}]},
      {"type": "Armature", "name": "broken", "armature": "nothing"}]}})");
    ASSERT_NE(open("Res/ui_title_logo.csb"), nullptr);
    auto* arm = dynamic_cast<Armature*>(find("1000000/logo_root/Panel_15/ArmatureNode_1"));
    ASSERT_NE(arm, nullptr);
    EXPECT_NE(find("1000000/logo_root/broken"), nullptr);  // a plain node stands in
    int ends = 0;
    arm->getAnimation()->setFrameEventCallFunc([&](Bone*, const std::string& e, int, int) {
        if (e == "ani_logo_end") ++ends;
    });
    driver_->step(60);
    EXPECT_EQ(ends, 1);
}

// Files named inside a layout must stay inside the content.
TEST_F(UiFixture, LayoutRefusesNestedFilesOutsideTheContent) {
    write("inner.csb", R"({"root": {"type": "Node", "children": [{"type": "Node", "name": "leaked"}]}})");
    write("Res/outer.csb", R"({"root": {"type": "Node", "children": [
      {"type": "ProjectNode", "name": "p", "file": "Res/../inner.csb"},
      {"type": "ProjectNode", "name": "q", "file": "/etc/passwd"},
      {"type": "Armature", "name": "a", "file": "../x.ExportJson"}]}})");
    Node* n = LayoutLoader::createNode("Res/outer.csb");
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n->getChildByName("p"), nullptr);
    EXPECT_EQ(n->getChildByName("p")->getChildrenCount(), 0u);
    EXPECT_EQ(n->findChildByName("leaked"), nullptr);
    EXPECT_NE(n->getChildByName("q"), nullptr);
    EXPECT_NE(n->getChildByName("a"), nullptr);
    EXPECT_TRUE(logged("not a plain relative name"));
}

// "z" orders siblings: children of lower z draw first, equal z in the order of the file.
TEST_F(UiFixture, LayoutMemberZOrdersSiblings) {
    Node* root = LayoutLoader::createNodeFromText(R"({"root": {"type": "Panel", "name": "base", "children": [
        {"type": "Node", "name": "top", "z": 2},
        {"type": "Node", "name": "back", "z": -1},
        {"type": "ImageView", "name": "plain"},
        {"type": "Panel", "name": "mid", "z": 1}]}})");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByName("top")->getLocalZOrder(), 2);
    EXPECT_EQ(root->getChildByName("back")->getLocalZOrder(), -1);
    EXPECT_EQ(root->getChildByName("plain")->getLocalZOrder(), 0);
    root->sortAllChildren();
    std::vector<std::string> order;
    for (Node* c : root->getChildren()) order.push_back(c->getName());
    EXPECT_EQ(order, (std::vector<std::string>{"back", "plain", "mid", "top"}));
}

// Files and armatures a layout names but the content lacks are reported as missing lookups of
// that layout and node; what the content has is not.
TEST_F(UiFixture, LayoutReportsReferencesTheContentLacks) {
    write("Res/ok.png", "present");
    write("Res/part.csb", R"({"root": {"type": "Node", "name": "part"}})");
    write("Res/ui_refs.csb", R"({"root": {"type": "Panel", "name": "base", "bgImage": "Res/ok.png", "children": [
        {"type": "Button", "name": "btn_ok", "normal": "Res/ok.png", "pressed": "Res/gone_pressed.png"},
        {"type": "ImageView", "name": "icon", "image": "#no_such_frame"},
        {"type": "TextBMFont", "name": "score", "fnt": "Res/gone.fnt", "text": "1"},
        {"type": "ProjectNode", "name": "sub", "file": "Res/part.csb"},
        {"type": "ProjectNode", "name": "sub_gone", "file": "Res/gone.csb"},
        {"type": "Armature", "name": "hero", "armature": "no_such_armature"}]}})");
    MissingLookupRecorder seen;
    Node* root = LayoutLoader::createNode("Res/ui_refs.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(seen.has(LookupKind::File, "Res/gone_pressed.png", "Res/ui_refs.csb: 'btn_ok' \"pressed\""));
    EXPECT_TRUE(seen.has(LookupKind::File, "#no_such_frame", "Res/ui_refs.csb: 'icon' \"image\""));
    EXPECT_TRUE(seen.has(LookupKind::File, "Res/gone.fnt", "'score'"));
    EXPECT_TRUE(seen.has(LookupKind::File, "Res/gone.csb", "'sub_gone'"));
    EXPECT_TRUE(seen.has(LookupKind::Other, "no_such_armature", "Res/ui_refs.csb: 'hero' \"armature\""));
    // The button's missing image is reported by the texture cache too, when the button loads it.
    EXPECT_TRUE(seen.has(LookupKind::File, "Res/gone_pressed.png", "image"));
    EXPECT_EQ(seen.seen.size(), 6u);
    // What failed still stands in, so the screen keeps its shape.
    EXPECT_NE(findByPath(root, "sub"), nullptr);
    EXPECT_NE(findByPath(root, "sub_gone"), nullptr);
    EXPECT_NE(findByPath(root, "hero"), nullptr);
    // A screen's own layout that is missing is reported too.
    EXPECT_EQ(LayoutLoader::createNode("Res/no_such_screen.csb"), nullptr);
    EXPECT_TRUE(seen.has(LookupKind::File, "Res/no_such_screen.csb", "layout"));
}
