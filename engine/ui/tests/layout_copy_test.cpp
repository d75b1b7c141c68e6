// Layout trees kept and copied: every layout of the sample pack copies exactly as it builds,
// copies do not share what a screen changes, and whatever a build looked up that has since
// moved on gives a fresh build.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/MoveActions.h"
#include "engine/base/MissingLookup.h"
#include "engine/core/Director.h"
#include "engine/nodes/FontCache.h"
#include "engine/nodes/Label.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/KeptTreeNote.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widgets.h"
#include "engine/ui/tests/NodeDump.h"
#include "engine/ui/tests/UiTestUtil.h"

using namespace eng;
using namespace eng::ui;
using eng::uitest::dumpTree;
using eng::uitest::UiFixture;

namespace {

// The header of a w x h PNG: all the engine reads of an image without a display.
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string s = "\x89PNG\r\n\x1a\n";
    s += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xff);
    s += std::string("\x08\x06\0\0\0", 5);
    return s;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The tree a build gives now, for comparing with a copy.
std::string freshDump(const std::string& file) {
    std::string text;
    if (!LayoutLoader::readText(file, &text)) return "(unreadable)";
    return dumpTree(LayoutLoader::createNodeFromText(text, file));
}

// The second load of a layout: the first is built, the second keeps the tree and hands out a copy.
Node* loadTwice(const std::string& file) {
    LayoutLoader::createNode(file);
    return LayoutLoader::createNode(file);
}

template <class T>
T* firstOf(Node* root) {
    if (auto* t = dynamic_cast<T*>(root)) return t;
    const Node* from = root;
    if (auto* s = dynamic_cast<ScrollView*>(root)) from = s->getInnerContainer();
    for (Node* kid : from->getChildren())
        if (T* t = firstOf<T>(kid)) return t;
    return nullptr;
}

class LayoutCopyTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        LayoutLoader::clearCache();
    }
    void TearDown() override {
        LayoutLoader::clearCache();
        AutoreleasePool::instance().drain();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        UiFixture::TearDown();
    }
    // The sample pack's folder first on the search paths (its layouts name "Res/...").
    std::string usePack() {
        const std::filesystem::path res = GAME_TEST_RES_DIR;
        FileUtils::getInstance()->setSearchPaths({dir_, res.parent_path().string() + "/"});
        FileUtils::getInstance()->purgeCachedEntries();
        return res.string();
    }
};

TEST_F(LayoutCopyTest, EverySampleLayoutCopiesAsItBuilds) {
    const std::string res = usePack();
    ASSERT_TRUE(std::filesystem::exists(res + "/ui_hud.csb")) << "the content pack is not built";
    int files = 0, kept = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(res)) {
        if (entry.path().extension() != ".csb") continue;
        const std::string file = "Res/" + std::filesystem::relative(entry.path(), res).string();
        SCOPED_TRACE(file);
        ++files;
        Node* built = LayoutLoader::createNode(file);
        ASSERT_NE(built, nullptr);
        EXPECT_FALSE(LayoutLoader::hasKeptTree(file));  // a layout loaded once keeps nothing
        const size_t reports = missingLookupCount();
        Node* first = LayoutLoader::createNode(file);  // keeps the tree, hands out a copy
        const bool reported = missingLookupCount() != reports;
        std::string text;
        ASSERT_TRUE(LayoutLoader::readText(file, &text));
        // Only a build that reported nothing is kept, and only an armature cannot copy itself.
        const bool copies = !reported && text.find("\"Armature\"") == std::string::npos;
        EXPECT_EQ(LayoutLoader::hasKeptTree(file), copies);
        kept += copies;
        const std::string fresh = freshDump(file);
        EXPECT_EQ(dumpTree(built), fresh);
        EXPECT_EQ(dumpTree(first), fresh);
        EXPECT_EQ(dumpTree(LayoutLoader::createNode(file)), fresh);
        AutoreleasePool::instance().drain();
    }
    EXPECT_GT(files, 50);
    EXPECT_GT(kept, files / 2);  // the pack's layouts are nearly all clean: most of them copy
}

TEST_F(LayoutCopyTest, ACopyChangedLeavesTheKeptTreeAndTheNextCopyAsBuilt) {
    usePack();
    const std::string file = "Res/ui_hud.csb";
    Node* a = loadTwice(file);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(LayoutLoader::hasKeptTree(file));
    const std::string built = dumpTree(LayoutLoader::createNode(file));

    auto* text = firstOf<Text>(a);
    auto* image = firstOf<ImageView>(a);
    auto* button = firstOf<Button>(a);
    auto* panel = firstOf<Layout>(a);
    ASSERT_TRUE(text && image && button && panel);
    text->setString("changed");
    text->setTextColor(Color4B(1, 2, 3, 4));
    image->loadTexture(button->getNormalFile());
    image->getVirtualRenderer()->setFlippedX(true);
    button->setTitleText("other");
    button->getStateRenderer(0)->setOpacity(7);
    panel->setBackGroundColor(Color3B(9, 9, 9));
    panel->runAction(MoveBy::create(1.f, Vec2{5, 5}));
    a->setColor(Color3B(1, 1, 1));
    ASSERT_FALSE(a->getChildren().empty());
    a->removeChild(a->getChildren().back());
    a->getChildren().front()->setName("renamed");
    ASSERT_NE(dumpTree(a), built);

    EXPECT_EQ(dumpTree(LayoutLoader::createNode(file)), built);
    EXPECT_EQ(freshDump(file), built);
}

// Each case changes something the first build looked up: the kept tree no longer counts, and
// the next load shows what a build shows now.
TEST_F(LayoutCopyTest, WhatTheBuildLookedUpMovingOnGivesAFreshBuild) {
    struct Case {
        const char* what;
        std::function<void()> change;
        bool keptAfter;  // the load after the change keeps a tree again
    };
    const std::string file = "Res/screen.csb";
    const std::string layout = R"({"root": {"type": "Panel", "name": "base", "size": [200, 100], "children": [
        {"type": "ImageView", "name": "icon", "image": "Res/icon.png"},
        {"type": "Button", "name": "btn", "normal": "Res/icon.png", "title": "OK"},
        {"type": "Text", "name": "label", "text": "Hello", "fontSize": 18}]}})";
    const std::vector<Case> cases = {
        {"layout rewritten",
         [&] {
             tmp_.write(file, R"({"root": {"type": "Panel", "name": "other", "children": [
                 {"type": "ImageView", "name": "icon2", "image": "Res/icon.png"}]}})");
         },
         true},
        {"sheet added after the first build",
         [] {
             // A frame of a texture already loaded: only the frame cache moves on.
             Texture* held = TextureCache::getInstance()->getTextureForKey("Res/icon.png");
             SpriteFrameCache::getInstance()->addSpriteFrame(
                 SpriteFrame::create(held, Rect(2, 2, 10, 12), false, Vec2{}, Size(10, 12)), "Res/icon.png");
         },
         true},
        {"texture replaced",
         [] { TextureCache::getInstance()->addImageFromEncodedData("Res/icon.png", bytesOf(pngHeader(40, 30))); }, true},
        {"search path changed",
         [&] {
             tmp_.write("alt/Res/icon.png", pngHeader(48, 48));
             FileUtils::getInstance()->setSearchPaths({dir_ + "alt/", dir_});
         },
         true},
        {"purge", [] { Director::getInstance()->purgeCachedData(); }, true},
        {"image gone (the build reports it)",
         [&] { tmp_.write(file, R"({"root": {"type": "ImageView", "name": "icon", "image": "Res/gone.png"}})"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutLoader::clearCache();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        FileUtils::getInstance()->setSearchPaths({dir_});
        write("Res/icon.png", pngHeader(20, 20));
        write(file, layout);
        loadTwice(file);
        ASSERT_TRUE(LayoutLoader::hasKeptTree(file));
        // Copies of one kept tree share its note; what was noted goes with the tree.
        std::shared_ptr<KeptTreeNote> note, sameNote;
        LayoutLoader::createNode(file, &note);
        LayoutLoader::createNode(file, &sameNote);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note, sameNote);
        const int key = 0;
        auto noted = std::make_shared<int>(7);
        note->set(&key, noted);
        EXPECT_EQ(sameNote->get(&key), noted);
        EXPECT_EQ(note->get(&c), nullptr);  // another user's key
        const std::weak_ptr<int> notedValue = noted;
        note.reset();
        sameNote.reset();
        noted.reset();

        c.change();
        EXPECT_FALSE(LayoutLoader::hasKeptTree(file));
        const size_t reports = missingLookupCount();
        // A document parsed again is built at its first load, kept at its second.
        const std::string after = dumpTree(loadTwice(file));
        const size_t reportsOfALoad = (missingLookupCount() - reports) / 2;
        EXPECT_EQ(after, freshDump(file));
        EXPECT_EQ(LayoutLoader::hasKeptTree(file), c.keptAfter);
        if (!c.keptAfter) {
            // Reported again on every load, as the first time.
            ASSERT_GT(reportsOfALoad, 0u);
            const size_t again = missingLookupCount();
            LayoutLoader::createNode(file);
            EXPECT_EQ(missingLookupCount() - again, reportsOfALoad);
        }
        EXPECT_TRUE(notedValue.expired());
        LayoutLoader::createNode(file, &note);
        EXPECT_EQ(note != nullptr, c.keptAfter);
        if (note) {
            EXPECT_EQ(note->get(&key), nullptr);
        }
        AutoreleasePool::instance().drain();
    }
}

TEST_F(LayoutCopyTest, FontsAndImagesOnlyKeptTreesHeldGoWithThePurge) {
    write("Res/icon.png", pngHeader(20, 20));
    write("Res/screen.csb", R"({"root": {"type": "Panel", "children": [
        {"type": "ImageView", "name": "icon", "image": "Res/icon.png"},
        {"type": "Text", "name": "label", "text": "Hello", "fontSize": 31}]}})");
    loadTwice("Res/screen.csb");
    AutoreleasePool::instance().drain();  // only the kept tree holds the font and the image now
    ASSERT_TRUE(LayoutLoader::hasKeptTree("Res/screen.csb"));
    ASSERT_NE(TextureCache::getInstance()->getTextureForKey("Res/icon.png"), nullptr);

    // A font purge on its own lets the kept trees go first, so their fonts close.
    const size_t fonts = FontCache::stats().openFonts;
    FontCache::purgeUnused();
    EXPECT_FALSE(LayoutLoader::hasKeptTree("Res/screen.csb"));
    if (!Label::findSystemFontFile().empty()) {
        EXPECT_LT(FontCache::stats().openFonts, fonts);
    }

    LayoutLoader::createNode("Res/screen.csb");
    ASSERT_TRUE(LayoutLoader::hasKeptTree("Res/screen.csb"));  // kept again at once: loaded before
    AutoreleasePool::instance().drain();
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(LayoutLoader::cachedDocumentCount(), 0u);
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("Res/icon.png"), nullptr);
}

// The node types the sample pack does not use, in one layout; and the nested layout a copy
// was built from, rewritten.
TEST_F(LayoutCopyTest, EveryTypeCopiesAsItBuildsAndANestedLayoutRewrittenGivesAFreshBuild) {
    write("Res/i.png", pngHeader(16, 8));
    write("Res/digits.png", pngHeader(100, 10));
    write("Res/part.csb", R"({"root": {"type": "Panel", "name": "part", "children": [{"name": "leaf"}]}})");
    write("Res/all.csb", R"({"root": {"type": "Node", "name": "root", "children": [
        {"type": "Widget", "name": "w", "size": [5, 6], "callback": "onW", "touchEnabled": true, "tag": 4},
        {"type": "Sprite", "name": "s", "image": "Res/i.png", "flipY": true, "z": -2, "opacity": 100},
        {"type": "CheckBox", "name": "c", "background": "Res/i.png", "cross": "Res/i.png", "selected": true},
        {"type": "Slider", "name": "sl", "bar": "Res/i.png", "progress": "Res/i.png", "ball": "Res/i.png",
         "percent": 30},
        {"type": "TextAtlas", "name": "ta", "text": "123", "charMap": "Res/digits.png", "itemWidth": 10,
         "itemHeight": 10, "startChar": "0"},
        {"type": "TextBMFont", "name": "bm", "text": "abc"},
        {"type": "Text", "name": "t", "text": "wrapped words here", "areaSize": [40, 0], "hAlign": "right",
         "outline": {"color": [1, 2, 3], "size": 2}, "color": [200, 100, 50], "cascadeColor": false},
        {"type": "LoadingBar", "name": "bar", "image": "Res/i.png", "percent": 25, "direction": "right"},
        {"type": "Button", "name": "b", "normal": "Res/i.png", "pressed": "Res/i.png", "zoomOnPress": 0.2,
         "title": "Go", "enabled": false},
        {"type": "ScrollView", "name": "sv", "size": [50, 50], "innerSize": [50, 200], "direction": "both",
         "bgImage": "Res/i.png", "children": [{"type": "ImageView", "name": "in1", "image": "Res/i.png", "z": 2},
                                              {"type": "Node", "name": "in2"}]},
        {"type": "ListView", "name": "list", "size": [100, 200], "itemsMargin": 4, "gravity": "right",
         "children": [{"type": "Panel", "name": "row1", "size": [100, 30]},
                      {"type": "Panel", "name": "row2", "size": [100, 40], "z": 3}]},
        {"type": "ProjectNode", "name": "sub", "file": "Res/part.csb", "position": [3, 4]},
        {"type": "Node", "name": "late", "z": -1, "visible": false, "scale": [2, 3], "rotation": 30}]}})");
    loadTwice("Res/all.csb");
    ASSERT_TRUE(LayoutLoader::hasKeptTree("Res/all.csb"));
    const std::string copy = dumpTree(LayoutLoader::createNode("Res/all.csb"));
    EXPECT_EQ(copy, freshDump("Res/all.csb"));
    for (const char* part : {"CheckBox", "Slider", "atlas '123'", "ScrollView", "item 1 'row2'", "'leaf'"})
        EXPECT_NE(copy.find(part), std::string::npos) << part;

    tmp_.write("Res/part.csb", R"({"root": {"type": "Panel", "name": "part", "children": [{"name": "new_leaf"}]}})");
    EXPECT_FALSE(LayoutLoader::hasKeptTree("Res/all.csb"));
    const std::string after = dumpTree(LayoutLoader::createNode("Res/all.csb"));
    EXPECT_TRUE(LayoutLoader::hasKeptTree("Res/all.csb"));
    EXPECT_NE(after.find("'new_leaf'"), std::string::npos);
    EXPECT_EQ(after, freshDump("Res/all.csb"));
}

TEST_F(LayoutCopyTest, TreesWithANodeThatCannotCopyItselfOrThatWarnedAreBuiltEveryTime) {
    write("Res/odd.csb", R"({"root": {"type": "Node", "children": [{"type": "Mystery", "name": "m"}]}})");
    write("Res/field.csb", R"({"root": {"type": "Node", "children": [{"type": "TextField", "name": "f"}]}})");
    for (const char* file : {"Res/odd.csb", "Res/field.csb"}) {
        SCOPED_TRACE(file);
        ASSERT_NE(loadTwice(file), nullptr);
        EXPECT_FALSE(LayoutLoader::hasKeptTree(file));
        logs_.clear();
        EXPECT_EQ(dumpTree(LayoutLoader::createNode(file)), freshDump(file));
        // The warning comes with every load.
        EXPECT_EQ(logged("unknown node type 'Mystery'"), std::string(file) == "Res/odd.csb");
    }
}

}  // namespace
