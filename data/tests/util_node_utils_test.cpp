// Node helpers: widgets, caches, tile maps, tag search, layout offsets and toasts.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/store/GameFileDataInfo.h"
#include "data/tests/DataTestSupport.h"
#include "data/util/GameUtils.h"
#include "data/util/KeptValues.h"
#include "data/util/NodeUtils.h"
#include "data/util/PhysicsUtils.h"
#include "data/util/SkeletonUtils.h"
#include "engine/base/Ref.h"
#include "engine/base/SmallObjectPool.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/tmx/TmxMapNode.h"
#include "engine/platform/tests/TempDir.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widgets.h"

using eng::Vec2;

namespace {

// A plain image of w x h pixels cached under `name`, as if loaded from that file.
void cacheImage(const std::string& name, int w, int h) {
    // A pixel takes 4 bytes, so the buffer holds w * h * 4 of them, all 255, which is opaque
    // white. A 24 x 24 icon takes 2304 bytes.
    eng::TextureCache::getInstance()->addImageFromRGBA(name, w, h, std::vector<uint8_t>(size_t(w * h * 4), 255));
}

// Widgets live in a running scene so their actions tick; the driver frees everything.
class WidgetUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_ = std::make_unique<eng::HeadlessDriver>();
        scene_ = eng::Scene::create();
        driver_->runScene(scene_);
    }
    // The order matters: the driver goes first and lets go of the running scene, then the pool
    // releases what was created but still waits there, and last the caches are emptied. They are
    // singletons shared by the whole test process, so an image left here would be seen by the next
    // test.
    void TearDown() override {
        driver_.reset();
        eng::AutoreleasePool::instance().drain();
        eng::TextureCache::getInstance()->removeAllTextures();
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
    }
    // An empty file name gives a view without an image. The scene takes the view as its child, so
    // the returned pointer is borrowed and must not be used after TearDown.
    eng::ui::ImageView* addImage(const std::string& file = "") {
        eng::ui::ImageView* v = file.empty() ? eng::ui::ImageView::create() : eng::ui::ImageView::create(file);
        scene_->addChild(v);
        return v;
    }
    std::unique_ptr<eng::HeadlessDriver> driver_;
    // Borrowed: the driver keeps the running scene alive, so this is valid from SetUp until
    // driver_ is reset.
    eng::Scene* scene_ = nullptr;
};

}  // namespace

TEST_F(WidgetUtilsTest, AttributeIconAndValueColour) {
    for (const char* f : {"waterdamage.png", "firedamage.png", "earthdamage.png", "winddamage.png", "dps.png"})
        cacheImage(std::string("Res/icon/attributeicon/") + f, 24, 24);
    struct Case {
        const char* attribute;
        const char* icon;  // "" hides the icon
        eng::Color3B colour;
    };
    const Case cases[] = {
        {"attack_water", "Res/icon/attributeicon/waterdamage.png", {164, 241, 255}},
        {"attack_fire", "Res/icon/attributeicon/firedamage.png", {255, 74, 87}},
        {"attack_earth", "Res/icon/attributeicon/earthdamage.png", {255, 225, 104}},
        {"attack_wind", "Res/icon/attributeicon/winddamage.png", {211, 164, 255}},
        {"attack_normal", "Res/icon/attributeicon/dps.png", {255, 255, 255}},
        {"attack_light", "", {255, 255, 255}},
        {"", "", {255, 255, 255}},
    };
    // One icon and one text serve all the rows, so a row also runs against whatever the row before
    // it left behind.
    eng::ui::ImageView* icon = addImage();
    eng::ui::Text* text = eng::ui::Text::create("123", "", 20);
    scene_->addChild(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Start from the other state, as a reused list row would.
        text->setColor({1, 2, 3});
        // The icon starts visible exactly when the row wants it hidden. For attack_light it begins
        // shown and must end hidden, so a call that left the visibility alone would fail.
        icon->setVisible(*c.icon == 0);
        setAttribute_Icon_ValTxt(icon, text, c.attribute);
        EXPECT_EQ(text->getColor(), c.colour);
        // The file is checked just for rows that show an icon; what a hidden icon still holds does
        // not matter.
        if (*c.icon) {
            EXPECT_TRUE(icon->isVisible());
            EXPECT_EQ(icon->getImageFile(), c.icon);
        } else {
            EXPECT_FALSE(icon->isVisible());
        }
    }
    // Either side may be missing.
    setAttribute_Icon_ValTxt(nullptr, text, "attack_fire");
    // The last table row left the text white, so this colour can only come from the call that had
    // no icon.
    EXPECT_EQ(text->getColor(), (eng::Color3B{255, 74, 87}));
    setAttribute_Icon_ValTxt(icon, nullptr, "attack_water");
    EXPECT_EQ(icon->getImageFile(), "Res/icon/attributeicon/waterdamage.png");
    setAttribute_Icon_ValTxt(nullptr, nullptr, "attack_water");
}

TEST_F(WidgetUtilsTest, EventTagsByNumberAndKeyword) {
    const std::pair<int, const char*> numbered[] = {{0, "tag_new.png"},     {1, "tag_hot.png"},
                                                    {2, "tag_bigsale.png"}, {3, "tag_limited.png"},
                                                    {4, "tag_bonus.png"},   {999, "tag_purchased.png"}};
    // The width carries the number: 0 to 4 give 40 to 44 pixels and 999 gives 49. All six differ,
    // so the size check below also tells which image the tag took.
    for (const auto& [n, f] : numbered) cacheImage(getLocalImgFname(f), 40 + n % 10, 20);
    eng::ui::ImageView* tag = addImage();
    // A layout gave the image a size of its own; the tag shows at the image's size.
    tag->ignoreContentAdaptWithSize(false);
    // No tag image is 100 x 100, so this size surviving the call would be noticed.
    tag->setContentSize({100, 100});
    for (const auto& [n, f] : numbered) {
        SCOPED_TRACE(n);
        tag->setVisible(false);
        setEventTypeIcon(tag, n);
        EXPECT_TRUE(tag->isVisible());
        EXPECT_EQ(tag->getImageFile(), getLocalImgFname(f));
        EXPECT_EQ(tag->getContentSize(), (eng::Size{float(40 + n % 10), 20}));
    }
    // These sit right beside the known numbers: -1 below 0, 5 above 4, and 998 and 1000 around
    // 999. The tag is shown first so that hiding it must be the call's work.
    for (int n : {-1, 5, 998, 1000}) {
        tag->setVisible(true);
        setEventTypeIcon(tag, n);
        EXPECT_FALSE(tag->isVisible()) << n;
    }

    const std::pair<const char*, const char*> keyed[] = {{"evt_new", "Res/deco/deco_new.png"},
                                                         {"evt_sale", "Res/deco/deco_sale.png"},
                                                         {"evt_hot", "Res/deco/deco_hot.png"},
                                                         {"evt_bigsale", "Res/deco/deco_bigsale.png"},
                                                         {"evt_limited", "Res/deco/deco_limited.png"}};
    for (const auto& [k, f] : keyed) cacheImage(f, 30, 30);
    for (const auto& [k, f] : keyed) {
        // Hidden before the call, so a known keyword has to show the tag again as well as set its
        // image.
        tag->setVisible(false);
        setEventTypeIcon(tag, std::string(k));
        EXPECT_TRUE(tag->isVisible()) << k;
        EXPECT_EQ(tag->getImageFile(), f);
    }
    tag->setVisible(true);
    setEventTypeIcon(tag, std::string("evt_other"));
    EXPECT_FALSE(tag->isVisible());
    // Both overloads get a value they know, so it is the missing widget, not an unknown tag, that
    // they have to cope with.
    setEventTypeIcon(nullptr, 0);
    setEventTypeIcon(nullptr, std::string("evt_new"));
}

TEST_F(WidgetUtilsTest, SlideInFromTheLeftEdge) {
    cacheImage("Res/panel.png", 200, 50);
    eng::ui::ImageView* panel = addImage("Res/panel.png");
    // With the anchor in the middle, the position is the panel's centre, which the start position
    // worked out below relies on.
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setScale(2.f);
    panel->setPosition(640, 300);
    setOutToImageViewPointMoveAni(panel, 0.5f);
    // Its right edge is at x 0: 200 wide at scale 2 around the centre.
    EXPECT_FLOAT_EQ(panel->getBoundingBox().getMaxX(), 0.f);
    // Half the scaled width is 200 * 2 / 2 = 200, so the centre has to stand at -200 for the right
    // edge to touch 0. The height stays as it was.
    EXPECT_FLOAT_EQ(panel->getPosition().x, -200.f);
    EXPECT_FLOAT_EQ(panel->getPosition().y, 300.f);
    driver_->advance(0.25f);
    // Halfway through, the panel just has to be somewhere between start and home; the test does
    // not tie the move to one easing curve.
    EXPECT_GT(panel->getPosition().x, -200.f);
    EXPECT_LT(panel->getPosition().x, 640.f);
    // 0.25 + 0.3 = 0.55 seconds, which is past the duration of 0.5, so the move must have ended on
    // the exact home position.
    driver_->advance(0.3f);
    EXPECT_EQ(panel->getPosition(), (Vec2{640, 300}));
    // A leftover action could still pull the panel away when other code places it later.
    EXPECT_EQ(panel->getNumberOfRunningActions(), 0u);

    // Started again halfway, it still comes home, not to where it was caught.
    setOutToImageViewPointMoveAni(panel, 0.5f);
    driver_->advance(0.2f);
    // At this moment the panel is on its way and its current position is not its home. The helper
    // therefore has to know the home position from the first start rather than read it from the
    // panel.
    setOutToImageViewPointMoveAni(panel, 0.5f);
    EXPECT_FLOAT_EQ(panel->getPosition().x, -200.f);
    driver_->advance(0.6f);
    EXPECT_EQ(panel->getPosition(), (Vec2{640, 300}));

    // A zero or broken duration puts it back at once.
    setOutToImageViewPointMoveAni(panel, std::numeric_limits<float>::quiet_NaN());
    driver_->step();
    // NaN compares unequal to everything, so this also proves that the broken duration did not
    // leak into the position.
    EXPECT_EQ(panel->getPosition(), (Vec2{640, 300}));
    setOutToImageViewPointMoveAni(nullptr, 1.f);
}

TEST_F(WidgetUtilsTest, ZoomInBackToTheFormerScale) {
    eng::ui::ImageView* panel = addImage();
    // The two scales differ, so growing both axes to one common value would fail.
    panel->setScale(1.5f, 0.5f);
    setScaleZoomInImageViewAni(panel, 0.4f);
    // The zero scale is in place before any frame runs, so the panel does not flash at full size
    // first.
    EXPECT_EQ(panel->getScaleX(), 0.f);
    EXPECT_EQ(panel->getScaleY(), 0.f);
    driver_->advance(0.2f);
    // Half of the 0.4 seconds has passed: 1.5 * 0.5 = 0.75 across and 0.5 * 0.5 = 0.25 upwards.
    // The tolerance leaves room for time advancing in whole frames.
    EXPECT_NEAR(panel->getScaleX(), 0.75f, 0.05f);
    EXPECT_NEAR(panel->getScaleY(), 0.25f, 0.05f);
    // Restarted halfway: it grows back to the real scale, not the halfway one.
    setScaleZoomInImageViewAni(panel, 0.4f);
    EXPECT_EQ(panel->getScaleX(), 0.f);
    // 0.5 seconds is longer than the restarted 0.4, so the exact former scale is due, with no
    // action left over.
    driver_->advance(0.5f);
    EXPECT_FLOAT_EQ(panel->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(panel->getScaleY(), 0.5f);
    EXPECT_EQ(panel->getNumberOfRunningActions(), 0u);
    setScaleZoomInImageViewAni(nullptr, 1.f);
}

TEST(MemoryUtilsTest, CleanupDropsFramesAndTexturesButNotWhatIsShown) {
    eng::HeadlessDriver driver;
    auto* textures = eng::TextureCache::getInstance();
    auto* frames = eng::SpriteFrameCache::getInstance();
    cacheImage("Res/a.png", 4, 4);
    cacheImage("Res/b.png", 8, 8);
    // Borrowed from the cache. The cleanup below empties that cache, so the later checks look
    // textures up by name instead of using this pointer.
    eng::Texture* b = textures->getTextureForKey("Res/b.png");
    ASSERT_TRUE(b);
    frames->addSpriteFrame(eng::SpriteFrame::create(b, {0, 0, 4, 4}), "b_part.png");
    // The view has no parent, so this reference is what keeps it alive through the cleanup,
    // standing in for a node that is still on screen.
    eng::RefPtr<eng::ui::ImageView> shown = eng::ui::ImageView::create("Res/a.png");
    ASSERT_EQ(shown->getImageFile(), "Res/a.png");
    // The caches are shared by the process and may hold more than this test put in, hence at least
    // and not exactly.
    ASSERT_GE(textures->textureCount(), 2u);
    ASSERT_GE(frames->frameCount(), 1u);
    // A parsed layout and map are kept for the next battle until the purge.
    eng::test::TempDir dir;
    dir.write("Res/part.csb", R"({"root": {"type": "Node", "name": "part"}})");
    dir.write("Res/map/m.tmx", R"(<map orientation="isometric" width="1" height="1" tilewidth="64" tileheight="32"/>)");
    auto* files = eng::FileUtils::getInstance();
    // The search paths are global. They are saved here and put back after the cleanup, so that
    // later tests do not search a temporary folder that is gone.
    const auto paths = files->getSearchPaths();
    files->setSearchPaths({dir.path()});
    ASSERT_TRUE(eng::ui::LayoutLoader::createNode("Res/part.csb"));
    ASSERT_TRUE(eng::TmxMapNode::create("Res/map/m.tmx"));
    EXPECT_GE(eng::ui::LayoutLoader::cachedDocumentCount(), 1u);
    EXPECT_GE(eng::TmxMapInfo::cachedMapCount(), 1u);

    // Both versions are read just before the cleanup, so a difference afterwards can be put down
    // to it alone.
    const uint64_t kept = keptValuesVersion();
    const uint64_t tables = tableValuesVersion();

    allCleanupMemory();
    // Nothing freed on the way (the textures went after the director's purge) stays pooled.
    EXPECT_EQ(eng::pool::freeBlockStats().bytes, 0u);
    files->setSearchPaths(paths);
    EXPECT_NE(keptValuesVersion(), kept);  // the memory battles keep for later ones goes too
    EXPECT_EQ(tableValuesVersion(), tables);  // what depends on the tables alone stays
    EXPECT_EQ(eng::ui::LayoutLoader::cachedDocumentCount(), 0u);
    EXPECT_EQ(eng::TmxMapInfo::cachedMapCount(), 0u);
    EXPECT_EQ(frames->frameCount(), 0u);
    EXPECT_EQ(textures->textureCount(), 0u);
    EXPECT_EQ(textures->getTextureForKey("Res/a.png"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("b_part.png"), nullptr);
    // The image on screen keeps its own texture alive.
    ASSERT_TRUE(shown->getVirtualRenderer());
    ASSERT_TRUE(shown->getVirtualRenderer()->getTexture());
    // 4 pixels is the width of a.png; b.png is 8 wide, so this also shows that the view kept the
    // right texture.
    EXPECT_EQ(shown->getVirtualRenderer()->getTexture()->getPixelsWide(), 4);
    allCleanupMemory();  // twice, on empty caches
    // The view lets go of its texture while the driver still exists, since the driver is destroyed
    // at the end of the test.
    shown.reset();
    eng::AutoreleasePool::instance().drain();
}

TEST(TileMapUtilsTest, NodeWrapperUsesTheMapsSizes) {
    // Builds a bare isometric map with no layers or tilesets, because the conversion needs just
    // the four sizes. The RefPtr keeps the node alive once the autorelease pool lets go of it.
    auto makeMap = [](int w, int h, int tw, int th) {
        auto info = std::make_unique<eng::TmxMapInfo>();
        info->orientation = eng::TmxOrientation::Isometric;
        info->width = w;
        info->height = h;
        info->tileWidth = tw;
        info->tileHeight = th;
        // The node takes over the map info; info is empty after the move.
        eng::TmxMapNode* node = eng::TmxMapNode::createWithMapInfo(std::move(info));
        return eng::RefPtr<eng::TmxMapNode>(node);
    };
    eng::RefPtr<eng::TmxMapNode> square = makeMap(10, 10, 64, 32);
    ASSERT_TRUE(square);
    // A mix of points inside the map, near its corners, above it and far to its left, so both real
    // tiles and the outside answer are compared.
    const Vec2 points[] = {{320, 319}, {320, 1}, {630, 160}, {320, 360}, {-500, 100}, {10, 160}, {330, 170}};
    for (const Vec2& p : points)
        EXPECT_EQ(GetTileCoordinateWithNodeSpacePosition(square.get(), p),
                  tileCoordinateForNodePosition(p, 10, 10, 64, 32))
            << p.x << "," << p.y;
    // e = 10 - 319 / 32 = 0.03 and 320 / 64 - 10 / 2 = 0, so x and y are both 0.03 and the tile is
    // (0, 0).
    EXPECT_EQ(GetTileCoordinateWithNodeSpacePosition(square.get(), {320, 319}), (TileCoord{0, 0}));
    // e = 10 - 170 / 32 = 4.69 and 330 / 64 - 5 = 0.16, so x is 4.84 and y is 4.53. Both are cut
    // to 4.
    EXPECT_EQ(GetTileCoordinateWithNodeSpacePosition(square.get(), {330, 170}), (TileCoord{4, 4}));
    // On a square map the engine's own conversion agrees.
    for (const Vec2& p : {Vec2{320, 319}, Vec2{330, 170}, Vec2{600, 170}}) {
        TileCoord t = GetTileCoordinateWithNodeSpacePosition(square.get(), p);
        eng::TmxTileCoord e = square->tileCoordAt(p);
        // The engine's column is the game's x and its row is y. The point (600, 170) gives (9, 0),
        // so mixing up the two would show.
        EXPECT_EQ(t.x, e.col);
        EXPECT_EQ(t.y, e.row);
    }

    // A map 6 wide and 2 high keeps the game's formula: e = H - y / h, x = e + x / w - W / 2,
    // y = e - x / w + W / 2, with (-1, -1) outside 0..W-1 / 0..H-1.
    eng::RefPtr<eng::TmxMapNode> wide = makeMap(6, 2, 64, 32);
    struct Case {
        Vec2 p;
        TileCoord t;
    };
    const Case cases[] = {
        {{192, 63}, {0, 0}},    // e 0.03: x 0.03, y 0.03
        {{256, 31}, {2, 0}},    // e 1.03: x 2.03, y 0.03
        {{320, 0.5f}, {3, 0}},  // e 1.98: x 3.98, y -0.02 (integer part 0)
        {{192, 31}, {1, 1}},    // e 1.03: x 1.03, y 1.03
        {{64, 31}, {-1, -1}},   // y 3.03 is past the last row
        {{192, 70}, {0, 0}},    // just above: x and y -0.19, whose integer part is 0
        {{192, 100}, {-1, -1}}, // x and y -1.13
    };
    // Width and height differ here, so swapping them cannot go unnoticed as it could on the square
    // map. With 2 and 6 swapped, (256, 31) would give x 8.03 and fall outside instead of giving
    // (2, 0).
    for (const Case& c : cases)
        EXPECT_EQ(GetTileCoordinateWithNodeSpacePosition(wide.get(), c.p), c.t) << c.p.x << "," << c.p.y;
    // Without a map the answer is the same (-1, -1) that marks a point outside.
    EXPECT_EQ(GetTileCoordinateWithNodeSpacePosition(nullptr, {1, 1}), (TileCoord{-1, -1}));
    square.reset();
    wide.reset();
    eng::AutoreleasePool::instance().drain();
}

namespace {
// The node names form the paths the tests look up, such as base/box_popup_message/text_contents.
// The opacity of 160, the text "-" and the blank image are starting values that differ from what a
// toast should show, so a part left untouched is noticed.
const char* kToastLayout = R"({"version": 1, "root": {"type": "Node", "name": "root", "children": [
  {"type": "Panel", "name": "base", "size": [1280, 720], "bgColorType": "solid", "bgColor": [0, 0, 0],
   "bgOpacity": 160, "children": [
     {"type": "Node", "name": "box_popup_message", "children": [
        {"type": "Text", "name": "text_contents", "text": "-"}]},
     {"type": "ImageView", "name": "icon", "image": "Res/blank.png"}]}]}})";

// Runs the real layout presenter against layout files written to the test's own folder, with a
// tagged screen layer for the toasts to land on.
class ToastTest : public data_test::DataTest {
protected:
    void SetUp() override {
        // The base goes first, since dir_ comes from it and is needed for the search path below.
        DataTest::SetUp();
        data_test::writeText(path("Res/popup_common_shortinfo.csb"), kToastLayout);
        data_test::writeText(path("Res/popup_common_shortinfo_b.csb"), kToastLayout);
        eng::FileUtils::getInstance()->setSearchPaths({dir_});
        cacheImage("Res/blank.png", 4, 4);
        cacheImage("Res/icon/itemicon/potion.png", 30, 30);
        driver_ = std::make_unique<eng::HeadlessDriver>();
        scene_ = eng::Scene::create();
        layer_ = eng::Layer::create();
        // The tag is what lets showShortMessage find the layer; without it no toast is shown.
        scene_->addChild(layer_, 0, kScreenLayerTag);
        driver_->runScene(scene_);
        // A plain pointer to a member of this fixture is registered globally, so TearDown has to
        // take it back before the fixture is destroyed.
        setShortMessagePresenter(&presenter_);
    }
    // Undoes SetUp backwards: the presenter is unregistered first, then the scene goes with the
    // driver, then pooled objects and textures, and the base comes last.
    void TearDown() override {
        setShortMessagePresenter(nullptr);
        driver_.reset();
        eng::AutoreleasePool::instance().drain();
        eng::TextureCache::getInstance()->removeAllTextures();
        DataTest::TearDown();
    }
    // Null when no toast is up, which is how the tests see that one has gone.
    eng::Node* toast() const { return layer_->getChildByName(LayoutShortMessagePresenter::kNodeName); }
    LayoutShortMessagePresenter presenter_;
    std::unique_ptr<eng::HeadlessDriver> driver_;
    eng::Scene* scene_ = nullptr;
    eng::Layer* layer_ = nullptr;
};
}  // namespace

TEST_F(ToastTest, ShowsTextAndGrowingIconThenGoes) {
    ASSERT_TRUE(showShortMessage("Got it", 0xF0CA73, 1.f, "potion.png"));
    // Borrowed from the layer. The toast removes itself when its time is up, so neither t nor the
    // widgets found under it may be used after that.
    eng::Node* t = toast();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getLocalZOrder(), LayoutShortMessagePresenter::kZOrder);
    auto* base = eng::ui::findByPath<eng::ui::Layout>(t, "base");
    ASSERT_TRUE(base);
    // The layout asks for 160, so the zero shows that the toast turns the dark backdrop off.
    EXPECT_EQ(base->getBackGroundColorOpacity(), 0);
    auto* text = eng::ui::findByPath<eng::ui::Text>(t, "base/box_popup_message/text_contents");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getString(), "Got it");
    // The colour is packed as 0xRRGGBB: F0 is 240, CA is 202 and 73 is 115.
    EXPECT_EQ(text->getColor(), (eng::Color3B{240, 202, 115}));
    auto* icon = eng::ui::findByPath<eng::ui::ImageView>(t, "base/icon");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isVisible());
    // The caller passes a bare file name, and the presenter puts the item icon folder in front of
    // it.
    EXPECT_EQ(icon->getImageFile(), "Res/icon/itemicon/potion.png");
    EXPECT_EQ(icon->getScale(), 0.f);
    driver_->advance(0.1f);
    EXPECT_GT(icon->getScale(), 0.5f);
    EXPECT_LT(icon->getScale(), 2.f);
    driver_->advance(0.15f);
    // After 0.25 seconds in total the icon has reached its final scale of 2.
    EXPECT_FLOAT_EQ(icon->getScale(), 2.f);
    driver_->advance(0.5f);
    // 0.75 of the 1 second has passed, so the toast still stands; the next 0.3 bring it to 1.05
    // and it must be gone.
    EXPECT_TRUE(toast());
    driver_->advance(0.3f);
    EXPECT_EQ(toast(), nullptr);
}

TEST_F(ToastTest, IconlessRefusedIconAndMissingLayout) {
    ASSERT_TRUE(showShortMessageB("plain", 0xFF0000, 0.5f, nullptr));
    auto* icon = eng::ui::findByPath<eng::ui::ImageView>(toast(), "base/icon");
    ASSERT_TRUE(icon);
    // The icon view still exists in the layout, it is just hidden when no icon is asked for.
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(eng::ui::findByPath<eng::ui::Text>(toast(), "base/box_popup_message/text_contents")->getColor(),
              (eng::Color3B{255, 0, 0}));
    driver_->advance(0.6f);
    EXPECT_EQ(toast(), nullptr);

    // Names that would lead out of the icon folder: climbing up at the start, an absolute path, a
    // backslash, and climbing up after a harmless first folder.
    for (const char* bad : {"../../save.png", "/etc/x.png", "a\\b.png", "x/../../y.png"}) {
        // A refused icon does not refuse the message: the call still succeeds and the toast
        // appears without a picture.
        ASSERT_TRUE(showShortMessage("bad icon", 0xFFFFFF, 0.5f, bad));
        auto* refused = eng::ui::findByPath<eng::ui::ImageView>(toast(), "base/icon");
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->isVisible()) << bad;
        EXPECT_EQ(refused->getImageFile(), "Res/blank.png") << bad;
        // Longer than the 0.5 second duration, so the toast is gone before the next name is tried
        // and its widgets are not mistaken for new ones.
        driver_->advance(0.6f);
    }

    std::filesystem::remove(path("Res/popup_common_shortinfo.csb"));
    // The earlier toasts already looked this file up, so remembered lookups are dropped to make
    // the removal count.
    eng::FileUtils::getInstance()->purgeCachedEntries();
    showShortMessage("no layout", 0xFFFFFF, 1.f, nullptr);
    EXPECT_EQ(toast(), nullptr);
    // Beyond the named toast being absent, no half-built child may stay on the layer.
    EXPECT_EQ(layer_->getChildren().size(), 0u);
}

TEST(NodeUtilsTest, OffsetsAndRecursiveTagSearch) {
    eng::RefPtr<eng::Node> root = eng::Node::create();
    eng::Node* a = eng::Node::create();
    eng::Node* b = eng::Node::create();
    eng::Node* deep = eng::Node::create();
    root->addChild(a, 0, 1);
    root->addChild(b, 0, 2);
    a->addChild(deep, 0, 7);
    b->addChild(eng::Node::create(), 0, 7);
    EXPECT_EQ(getChildByTagRecursively(2, root.get()), b);
    // Tag 7 occurs twice, under a and under b. The search finds the one below the first child.
    EXPECT_EQ(getChildByTagRecursively(7, root.get()), deep);
    EXPECT_EQ(getChildByTagRecursively(8, root.get()), nullptr);
    EXPECT_EQ(getChildByTagRecursively(1, nullptr), nullptr);

    // With 20 set, the top move adds 20, or 40 when the flag is true; the centre move adds 0 or
    // 20; the bottom move takes away 20, or nothing when true. From 100 the height goes 120, 160,
    // 160, 180, 180, 160.
    setNodeMoveToHalfDiffHeight(20);
    a->setPosition(0, 100);
    nodeMoveToTopPos(a, false);
    EXPECT_EQ(a->getPosition().y, 120);
    nodeMoveToTopPos(a, true);
    EXPECT_EQ(a->getPosition().y, 160);
    nodeMoveToCenterPos(a, false);
    EXPECT_EQ(a->getPosition().y, 160);
    nodeMoveToCenterPos(a, true);
    EXPECT_EQ(a->getPosition().y, 180);
    nodeMoveToBottomPos(a, true);
    EXPECT_EQ(a->getPosition().y, 180);
    nodeMoveToBottomPos(a, false);
    EXPECT_EQ(a->getPosition().y, 160);
    // The half difference is a shared setting, so it goes back to 0 lest it shift nodes in other
    // tests.
    setNodeMoveToHalfDiffHeight(0);
    root.reset();
    eng::AutoreleasePool::instance().drain();
}

namespace {
// Stands in for the real presenter and keeps a copy of each request, since the reference need not
// outlive the call. The layer is the one from the latest call.
struct RecordingPresenter : ShortMessagePresenter {
    std::vector<ShortMessageRequest> shown;
    eng::Node* layer = nullptr;
    void present(eng::Node* screenLayer, const ShortMessageRequest& r) override {
        layer = screenLayer;
        shown.push_back(r);
    }
};
}  // namespace

TEST(NodeUtilsTest, ToastNeedsAScreenLayer) {
    RecordingPresenter rec;
    setShortMessagePresenter(&rec);
    {
        // The inner block ends the driver, and the scene with it, before the pool is drained
        // below.
        eng::HeadlessDriver driver;
        eng::Scene* scene = eng::Scene::create();
        driver.runScene(scene);
        EXPECT_FALSE(showShortMessage("no layer", 0xFF0000, 1.f, nullptr));
        eng::Layer* layer = eng::Layer::create();
        scene->addChild(layer, 0, kScreenLayerTag);
        EXPECT_TRUE(showShortMessage("hello", 0x12FF0000 | 0x00FF00, 2.f, "potion.png"));
        EXPECT_TRUE(showShortMessageB("b", 0xFFFFFF, 1.f, nullptr));
        // Three calls were made but two arrived: the one without a screen layer did not reach the
        // presenter.
        ASSERT_EQ(rec.shown.size(), 2u);
        EXPECT_EQ(rec.layer, layer);
        // 0x12FF0000 | 0x00FF00 is 0x12FFFF00; the top byte is dropped and 0xFFFF00 remains.
        EXPECT_EQ(rec.shown[0].color, 0xFFFF00u);
        EXPECT_EQ(rec.shown[0].text, "hello");
        EXPECT_FLOAT_EQ(rec.shown[0].duration, 2.f);
        EXPECT_EQ(rec.shown[0].icon, "potion.png");
        EXPECT_EQ(rec.shown[0].layout(), "Res/popup_common_shortinfo.csb");
        EXPECT_EQ(rec.shown[1].layout(), "Res/popup_common_shortinfo_b.csb");
        setShortMessagePresenter(nullptr);
        // The screen layer is still there, so it is the missing presenter that makes this call
        // fail.
        EXPECT_FALSE(showShortMessage("nobody", 0, 1.f, nullptr));
    }
    eng::AutoreleasePool::instance().drain();
}
