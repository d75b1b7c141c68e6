/*
 * Builds map nodes from TMX text and checks their queries and the draw records they produce, using
 * a headless renderer and a texture put in the cache by hand. The fixture makes a fresh node for
 * each of its tests, draws frames through drawFrame and releases the node before it empties the
 * autorelease pool and removes the texture. Expected positions have y pointing up from the bottom
 * of the map, while tile offsets and object points in the TMX text have y pointing down. The last
 * test works without the fixture, on absent images and unusable input.
 */
#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/tmx/TmxMapNode.h"
#include "engine/tmx/tests/TmxTestUtil.h"

using namespace eng;
using namespace tmxtest;

namespace {

// The large numbers are gids with flip bits on top: 2147483652 is gid 4 flipped horizontally,
// 1073741830 is 6 flipped vertically, 536870919 is 7 flipped diagonally and 3758096385 is 1 with
// all three. Two of the 12 cells are 0, which leaves 10 tiles to draw.
const char* kMap = R"(<map orientation="isometric" width="4" height="3" tilewidth="64" tileheight="32">
 <properties><property name="bgm" value="song.mp3"/></properties>
 <tileset firstgid="1" name="ground" tilewidth="64" tileheight="32" spacing="2" margin="1" tilecount="8" columns="4">
  <tileoffset x="3" y="-4"/>
  <image source="img/ground.png" width="264" height="68"/>
  <tile id="1"><properties><property name="walk" value="no"/></properties></tile>
 </tileset>
 <layer name="base" width="4" height="3"><data encoding="csv">
1,2,0,3,
2147483652,5,1073741830,0,
536870919,8,3758096385,2
 </data></layer>
 <objectgroup name="info_object"><object id="1" name="hero_spawn" x="32" y="32"><point/></object></objectgroup>
 <layer name="hidden" width="4" height="3" visible="0"><data encoding="csv">1,1,1,1,1,1,1,1,1,1,1,1</data></layer>
</map>)";

class TmxMapNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The key equals the folder plus the image source in kMap, so the node finds this texture
        // and no image file is needed. The buffer holds 4 bytes per pixel.
        TextureCache::getInstance()->addImageFromRGBA("maps/img/ground.png", 264, 68,
                                                      std::vector<uint8_t>(264 * 68 * 4, 255));
        node_ = TmxMapNode::createWithXml(kMap, "maps/");
        ASSERT_TRUE(node_);
        // The fixture's own reference keeps the node alive when a test drains the autorelease
        // pool.
        node_->retain();
    }
    void TearDown() override {
        // A test may release the node itself and set node_ to null, so it is not released twice.
        if (node_) node_->release();
        AutoreleasePool::instance().drain();
        TextureCache::getInstance()->removeTextureForKey("maps/img/ground.png");
    }
    // Draws n alone as one frame. The result refers to the renderer's last frame, so finish
    // reading it before drawing again.
    const std::vector<DrawRecord>& drawFrame(Node* n) {
        renderer_.beginFrame(Color4B(0, 0, 0, 255));
        n->visit(renderer_, AffineTransform::identity());
        renderer_.endFrame();
        return renderer_.lastFrame();
    }
    TmxMapNode* node_ = nullptr;
    HeadlessRenderer renderer_;
};

}  // namespace

TEST_F(TmxMapNodeTest, QueriesLayersObjectsAndProperties) {
    // An isometric map spans columns plus rows in half tiles: (4 + 3) * 32 = 224 wide and (4 + 3)
    // * 16 = 112 high.
    EXPECT_EQ(node_->getContentSize(), Size(224, 112));
    EXPECT_EQ(node_->getMapSize(), Size(4, 3));
    EXPECT_EQ(node_->getTileSize(), Size(64, 32));
    EXPECT_EQ(node_->getProperty("bgm"), "song.mp3");
    EXPECT_EQ(node_->getProperty("nope"), "");
    TmxLayerNode* base = node_->getLayer("base");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->getParent(), node_);
    TmxLayerNode* hidden = node_->getLayer("hidden");
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_LT(base->getLocalZOrder(), hidden->getLocalZOrder());
    EXPECT_EQ(node_->getLayer("info_object"), nullptr);
    ASSERT_TRUE(node_->getObjectGroup("info_object"));
    EXPECT_TRUE(node_->getObjectGroup("info_object")->findObject("hero_spawn"));
    EXPECT_EQ(node_->getObjectGroup("mon_spawn"), nullptr);

    EXPECT_EQ(node_->tileGIDAt("base", {3, 0}), 3u);
    // tileGIDAt keeps the flip bits, so the id has to be masked out before it is compared. Cells
    // outside the layer and unknown layers give 0, as the next lines check.
    EXPECT_EQ(tmxGidId(node_->tileGIDAt("base", {0, 1})), 4u);
    EXPECT_EQ(node_->tileGIDAt("base", {4, 0}), 0u);
    EXPECT_EQ(node_->tileGIDAt("other", {0, 0}), 0u);
    EXPECT_EQ(node_->positionAt({0, 0}), Vec2(64, 80));
    EXPECT_EQ(node_->tileCoordAt(Vec2(96, 96)), (TmxTileCoord{0, 0}));
    EXPECT_EQ(node_->objectPointToNode(Vec2(32, 32)), Vec2(96, 80));  // the top corner of tile (1,1)
    // With firstgid 1, gid 2 is local id 1, the one tile with properties in kMap.
    ASSERT_TRUE(node_->getPropertiesForGID(2));
    EXPECT_EQ(node_->getPropertiesForGID(2)->getString("walk"), "no");
    EXPECT_EQ(node_->getPropertiesForGID(3), nullptr);
}

TEST_F(TmxMapNodeTest, DrawsVisibleTilesInOneBatchWithFlips) {
    const auto& frame = drawFrame(node_);
    ASSERT_EQ(frame.size(), 1u);  // one texture; the hidden layer draws nothing
    const DrawRecord& d = frame[0];
    EXPECT_EQ(d.texturePath, "maps/img/ground.png");
    EXPECT_EQ(d.triangleCount(), 20u);  // 10 non-empty tiles
    ASSERT_EQ(d.vertices.size(), 40u);
    // Tile (0,0), gid 1: cell (64, 80), tile offset (3, -4) written y down.
    const Vertex& bl = d.vertices[0];
    EXPECT_EQ(bl.pos, Vec2(67, 84));
    EXPECT_TRUE(bl.uv.fuzzyEquals(Vec2(1.f / 264, 33.f / 68), 1e-6f));
    EXPECT_EQ(d.vertices[2].pos, Vec2(67 + 64, 84 + 32));
    EXPECT_TRUE(d.vertices[2].uv.fuzzyEquals(Vec2(65.f / 264, 1.f / 68), 1e-6f));
    // Tile (0,1) is the fourth quad: gid 4 flipped horizontally takes its left edge from the
    // source's right edge (local id 3: x 199..263).
    const Vertex& flipped = d.vertices[12];
    EXPECT_EQ(flipped.pos, tmxTilePosition(node_->getMapInfo(), 0, 1) + Vec2(3, 4));
    EXPECT_TRUE(flipped.uv.fuzzyEquals(Vec2(263.f / 264, 33.f / 68), 1e-6f));
    EXPECT_EQ(renderer_.lastFrame()[0].vertices[0].color.a, 255);

    // Moving the map moves what it draws.
    node_->setPosition(100, 50);
    EXPECT_EQ(drawFrame(node_)[0].vertices[0].pos, Vec2(167, 134));
}

// The layer is retained, then the map goes away and the pool is drained, so the layer must hold
// whatever it needs for drawing and gid lookups. Setting node_ to null tells TearDown there is
// nothing left to release.
TEST_F(TmxMapNodeTest, LayerNodeKeptAfterItsMapStillDraws) {
    TmxLayerNode* base = node_->getLayer("base");
    base->retain();
    node_->release();
    node_ = nullptr;
    AutoreleasePool::instance().drain();
    EXPECT_EQ(drawFrame(base).size(), 1u);
    EXPECT_EQ(base->getTileGIDAt({3, 0}), 3u);
    base->release();
}

TEST(TmxMapNode, MissingImagesAndBadMapsDoNotCrash) {
    {
        LogCatcher log;
        std::string xml = kMap;
        // Both names are 14 characters long. The new one has no texture in the cache and no file,
        // so the node is still created but draws nothing and logs the image's name.
        xml.replace(xml.find("img/ground.png"), 14, "img/absent.png");
        TmxMapNode* n = TmxMapNode::createWithXml(xml, "maps/");
        ASSERT_TRUE(n);
        HeadlessRenderer r;
        r.beginFrame({});
        n->visit(r, AffineTransform::identity());
        r.endFrame();
        EXPECT_EQ(r.lastFrame().size(), 0u);
        EXPECT_TRUE(log.contains("img/absent.png")) << log.all();
    }
    {
        LogCatcher log;
        EXPECT_EQ(TmxMapNode::createWithXml("<map>", ""), nullptr);
        EXPECT_EQ(TmxMapNode::create("no/such/map.tmx"), nullptr);
        EXPECT_EQ(TmxMapNode::createWithMapInfo(nullptr), nullptr);
    }
    AutoreleasePool::instance().drain();
}
