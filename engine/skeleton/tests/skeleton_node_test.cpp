// SkeletonNode: per-frame playback through the scheduler and drawing through the renderer.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/testing/HeadlessDriver.h"

using namespace eng;
using namespace eng::skel;

namespace {

// A small skeleton is built from the two texts below, played, and checked by what its listeners
// hear and what reaches the renderer. In the first test the driver's steps run the scene: the
// scheduler updates the node, events go to its listener, and the headless renderer keeps the draws
// of the last frame. The second test has no scene and calls update() itself, so it can place each
// callback exactly. Listeners are set before the animation starts, or its start would be missed.
const char* kAtlas =
    "skelnode_test_page.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "box\n  rotate: false\n  xy: 0, 0\n  size: 20, 10\n  orig: 20, 10\n  offset: 0, 0\n  index: -1\n"
    "glow\n  rotate: false\n  xy: 32, 32\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n";

// Slots are drawn in this order: box, additive glow, then a mesh that uses the box's image through
// "path". The root moves 60 to the right in one second and passes "hit" at 0.25; the key has no
// string, so the event's own "boom" is used.
const char* kJson = R"({
 "bones": [{"name": "root"}, {"name": "tip", "parent": "root", "x": 100}],
 "slots": [{"name": "base", "bone": "root", "attachment": "box"},
           {"name": "fx", "bone": "tip", "attachment": "glow", "blend": "additive", "color": "ffffff80"},
           {"name": "skin", "bone": "root", "attachment": "quad"}],
 "skins": {"default": {
   "base": {"box": {"width": 20, "height": 10}},
   "fx": {"glow": {"width": 8, "height": 8}},
   "skin": {"quad": {"type": "mesh", "path": "box", "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
            "vertices": [0, 0, 10, 0, 10, 10, 0, 10], "hull": 4, "width": 10, "height": 10}}}},
 "events": {"hit": {"string": "boom"}},
 "animations": {"walk": {
   "bones": {"root": {"translate": [{"time": 0}, {"time": 1, "x": 60}]}},
   "events": [{"time": 0.25, "name": "hit"}]}}
})";

// Four bytes per pixel, all 255: opaque white, so drawn colours come from the slot and node alone.
// The cast makes the product a size_t from the start.
std::vector<uint8_t> whitePixels(int w, int h) { return std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 255); }

}  // namespace

TEST(SkeletonNode, PlaysOnTheSchedulerAndDrawsAttachments) {
    HeadlessDriver driver;
    driver.setRenderer(std::make_unique<HeadlessRenderer>());
    // Stored under the name of the atlas page, so the page is found in the cache and no image file
    // is needed.
    TextureCache::getInstance()->addImageFromRGBA("skelnode_test_page.png", 64, 64, whitePixels(64, 64));
    auto atlas = Atlas::fromText(kAtlas, "");
    ASSERT_TRUE(atlas);
    auto data = SkeletonData::fromJson(kJson, atlas);
    ASSERT_TRUE(data);

    Scene* scene = Scene::create();
    driver.runScene(scene);
    SkeletonNode* node = SkeletonNode::createWithData(data);
    ASSERT_TRUE(node);
    node->setPosition({200, 100});
    scene->addChild(node);
    std::vector<std::string> events;
    node->setEventListener([&](TrackEntry&, const skel::Event& e) { events.push_back(e.stringValue); });
    ASSERT_TRUE(node->setAnimation(0, "walk", true));
    node->setTimeScale(2.0f);
    driver.step(15, 1.0f / 60.0f);  // 0.25 s of frames at double speed = 0.5 s of animation
    // Half of the 60 units. One frame moves the root 2 units (1/60 s, doubled, times 60), so the
    // tolerance would not hide a frame too many or too few.
    EXPECT_NEAR(node->findBone("root")->worldX(), 30, 0.5);
    EXPECT_EQ(events, std::vector<std::string>{"boom"});
    EXPECT_NEAR(node->skeletonToWorld(node->findBone("tip")->worldPosition()).x, 200 + 30 + 100, 0.5);

    // Draws of the last frame: the two plain-blend attachments batch into one call, the
    // additive one gets its own.
    auto* headless = static_cast<HeadlessRenderer*>(driver.renderer());
    ASSERT_TRUE(headless);
    const auto& frame = headless->lastFrame();
    std::vector<const DrawRecord*> mine;
    for (const auto& d : frame)
        if (d.texturePath.find("skelnode_test_page.png") != std::string::npos) mine.push_back(&d);
    // The glow lies between the other two in slot order, so box and mesh can't be joined without
    // changing what covers what.
    ASSERT_EQ(mine.size(), 3u);  // box | glow (additive) | mesh
    // The draws are compared with where the root really is, which allows a much tighter tolerance
    // than above.
    float rootX = node->findBone("root")->worldX();
    EXPECT_EQ(mine[0]->vertexCount, 4u);
    // The box is 20 x 10 and centred on its bone, so it reaches 10 to the left and 5 up from
    // there.
    EXPECT_NEAR(mine[0]->bounds().getMinX(), 200 + rootX - 10, 0.01);
    EXPECT_NEAR(mine[0]->bounds().getMaxY(), 100 + 5, 0.01);
    EXPECT_EQ(mine[1]->blend, BlendFunc::additive());
    // The slot colour ends in 80, which is 128 in hex.
    EXPECT_EQ(mine[1]->vertices[0].color.a, 128);
    EXPECT_NEAR(mine[1]->bounds().getMidX(), 200 + rootX + 100, 0.01);
    // The glow starts at pixel 32 of the 64 wide page.
    EXPECT_FLOAT_EQ(mine[1]->vertices[0].uv.x, 32 / 64.0f);
    EXPECT_EQ(mine[2]->indexCount, 6u);

    // Tint and opacity of the node reach the vertices.
    node->setColor({255, 0, 0});
    node->setOpacity(51);
    driver.step();
    for (const auto& d : headless->lastFrame()) {
        // The glow is left out because its own alpha of 128 also lowers the result, so it would
        // not be 51.
        if (d.texturePath.find("skelnode_test_page.png") == std::string::npos || d.blend == BlendFunc::additive()) continue;
        EXPECT_EQ(d.vertices[0].color.g, 0);
        EXPECT_EQ(d.vertices[0].color.a, 51);
    }

    // A texture put in a slot at run time is drawn with its whole image.
    Texture* cape = TextureCache::getInstance()->addImageFromRGBA("skelnode_test_cape", 16, 32, whitePixels(16, 32));
    ASSERT_TRUE(node->setSlotTexture("base", cape));
    EXPECT_FALSE(node->setSlotTexture("nope", cape));
    // The cast gives the null the type of a texture pointer. Both refused calls leave the slots as
    // they were: the cape is still drawn below.
    EXPECT_FALSE(node->setSlotTexture("base", static_cast<Texture*>(nullptr)));
    driver.step();
    bool drewCape = false;
    for (const auto& d : headless->lastFrame())
        if (d.texturePath == "skelnode_test_cape") {
            drewCape = true;
            // 32 is the height of the cape image; the box it replaces is 10 high.
            EXPECT_NEAR(d.bounds().size.height, 32, 0.01);
        }
    EXPECT_TRUE(drewCape);

    // A listener may remove the node while it updates.
    node->setEventListener([&](TrackEntry&, const skel::Event&) { node->removeFromParentAndCleanup(true); });
    // The steps carry the looping walk past its event again, so the node is removed in the middle
    // of its own update. The pointer must not be used after this.
    driver.step(60);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(SkeletonNode::createWithData(nullptr), nullptr);
}

namespace {
// A node that records what it hears from skeletons.
class HeardLog : public Node, public SkeletonListener {
public:
    // Not owned, and used without a check: it must be set before the first callback and outlive
    // the last one.
    std::vector<std::string>* log = nullptr;
    SkeletonNode* expected = nullptr;
    // The added words make the log differ from the expected list, so a callback with the wrong
    // node fails the test.
    void note(SkeletonNode& from, std::string what) {
        if (&from != expected) what += " (wrong node)";
        log->push_back(std::move(what));
    }
    void skeletonStarted(SkeletonNode& n, TrackEntry& e) override { note(n, "start " + e.animation().name); }
    void skeletonEnded(SkeletonNode& n, TrackEntry& e) override { note(n, "end " + e.animation().name); }
    void skeletonCompleted(SkeletonNode& n, TrackEntry&, int loops) override { note(n, "complete " + std::to_string(loops)); }
    void skeletonEvent(SkeletonNode& n, TrackEntry&, const skel::Event& ev) override { note(n, "event " + ev.stringValue); }
};
}  // namespace

TEST(SkeletonNode, OneListenerHearsAllFourAfterTheFunctionsWhileItsOwnerLives) {
    auto atlas = Atlas::fromText(kAtlas, "");
    auto data = SkeletonData::fromJson(kJson, atlas);
    ASSERT_TRUE(data);
    // No scene holds this node, so the RefPtr keeps it alive.
    RefPtr<SkeletonNode> node(SkeletonNode::createWithData(data));
    ASSERT_TRUE(node);
    std::vector<std::string> log;
    auto* heard = new HeardLog;
    heard->log = &log;
    heard->expected = node.get();
    // The same object is both listener and owner. The node does not keep it alive; the test holds
    // the reference and releases it below.
    node->setSkeletonListener(heard, heard);
    node->setStartListener([&](TrackEntry&) { log.push_back("function start"); });

    node->setAnimation(0, "walk", false);
    node->update(0.5f);  // passes the event
    node->update(0.6f);  // completes
    node->update(0.1f);  // ends (nothing queued after a one-shot)
    // The function was set after the listener and still comes first, so the order does not depend
    // on which was set first. The end comes one update after the completion.
    EXPECT_EQ(log, (std::vector<std::string>{"function start", "start walk", "event boom", "complete 1", "end walk"}));

    // Once its owner is gone the listener hears nothing (the function still does).
    log.clear();
    heard->release();
    node->setAnimation(0, "walk", true);
    // This passes the event at 0.25, which the listener would have logged if it were still called.
    node->update(0.5f);
    EXPECT_EQ(log, std::vector<std::string>{"function start"});

    // A new listener replaces the old one; null clears it.
    auto* second = new HeardLog;
    second->log = &log;
    second->expected = node.get();
    node->setSkeletonListener(second, second);
    // Set twice on purpose: each callback must still be logged once.
    node->setSkeletonListener(second, second);
    log.clear();
    node->setAnimation(0, "walk", true);
    // The looping walk from before is still playing, so starting it anew ends the old entry first.
    EXPECT_EQ(log, (std::vector<std::string>{"end walk", "function start", "start walk"}));
    node->setSkeletonListener(nullptr, nullptr);
    log.clear();
    // Passes the event once more, now with no listener to hear it.
    node->update(0.5f);
    EXPECT_TRUE(log.empty());
    second->release();
}
