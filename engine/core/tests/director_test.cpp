// The director: pause, scene switches (plain, faded, pushed and popped) and stopped animation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/SmallObjectPool.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Transition.h"
#include "engine/core/tests/CoreTestUtil.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/HeadlessDriver.h"

using namespace eng;
using eng::ctest::Probe;
using eng::ctest::sceneWithProbe;

// Each test builds a headless driver, gives it a scene and moves frames by hand, then reads what
// the probes recorded: a count of updates, or a log of enters and exits. The driver comes before
// any scene or node is created. A log that probes write to is declared before the driver, so it is
// destroyed after it. The last test works on the texture and frame caches instead and destroys
// them once its driver is gone.
TEST(DirectorTest, PauseStopsTimersButNotInput) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    Probe* p = Probe::create();
    scene->addChild(p);
    int touches = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        ++touches;
        return true;
    };
    scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, p);
    driver.runScene(scene);
    p->scheduleUpdate();
    driver.step(3);
    EXPECT_EQ(p->updates, 3);
    Director::getInstance()->pause();
    driver.step(5);
    driver.tap({1, 1});
    EXPECT_EQ(p->updates, 3);
    EXPECT_EQ(touches, 1);
    Director::getInstance()->resume();
    driver.step(1);
    // The count goes from 3 to 4, not to 9: the five paused frames are not made up after the
    // resume.
    EXPECT_EQ(p->updates, 4);
}

TEST(DirectorTest, ScheduledCallbacksOfANodeOutsideTheSceneWaitUntilItEnters) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    driver.runScene(scene);
    Probe* p = Probe::create();
    p->scheduleUpdate();
    // A created node belongs to the autorelease pool, which gives up its reference at the end of a
    // frame. Without this retain, p would be freed during the steps below, before the scene takes
    // it.
    p->retain();
    driver.step(2);
    EXPECT_EQ(p->updates, 0);
    scene->addChild(p);
    driver.step(2);
    // Only the two frames after entering count; the two spent outside the scene are not caught up.
    EXPECT_EQ(p->updates, 2);
    p->release();
}

TEST(DirectorTest, FadeReplaceSwapsScenesHalfWayAndFinishes) {
    std::vector<std::string> log;  // outlives the driver, whose teardown still logs exits
    HeadlessDriver driver;
    Scene* a = sceneWithProbe("a", &log);
    driver.runScene(a);

    Scene* b = sceneWithProbe("b", &log);
    Director::getInstance()->replaceScene(b, 1.0f);
    // The first frame begins the fade but swaps nothing: a is still the entered scene.
    driver.step();
    EXPECT_TRUE(Director::getInstance()->isInTransition());
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter"}));
    // Half of the one-second fade has now passed, which is where the scenes change; a exits before
    // b enters.
    driver.advance(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.exit", "b.enter"}));
    // The total is now 1.1 s, a little over the fade's length, so the end is passed even if the
    // frames do not add up to exactly 1.0.
    driver.advance(0.6f);
    EXPECT_FALSE(Director::getInstance()->isInTransition());
    EXPECT_EQ(driver.runningScene(), b);
    EXPECT_EQ(Director::getInstance()->sceneStackSize(), 1u);
}

TEST(DirectorTest, PushAndPopReenterTheCoveredScene) {
    std::vector<std::string> log;  // outlives the driver, whose teardown still logs exits
    HeadlessDriver driver;
    Scene* a = sceneWithProbe("a", &log);
    driver.runScene(a);
    // This scene has no probe, so the log holds only what happens to a.
    Scene* b = Scene::create();
    Director::getInstance()->pushScene(b);
    driver.step();
    EXPECT_EQ(driver.runningScene(), b);
    Director::getInstance()->popScene();
    driver.step();
    EXPECT_EQ(driver.runningScene(), a);
    // Covering a makes it exit and uncovering it makes it enter again, so code that runs on enter
    // must stand being run more than once for the same scene.
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.exit", "a.enter"}));
}

TEST(DirectorTest, StoppedAnimationTicksAndDrawsNothing) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    Probe* p = Probe::create();
    scene->addChild(p);
    driver.runScene(scene);
    p->scheduleUpdate();
    Director* d = Director::getInstance();
    d->stopAnimation();
    // Read after the stop, so that the comparison covers only the five steps that follow.
    uint64_t frames = d->getTotalFrames();
    driver.step(5);
    EXPECT_EQ(p->updates, 0);
    EXPECT_EQ(d->getTotalFrames(), frames);
    d->startAnimation();
    driver.step(1);
    EXPECT_EQ(p->updates, 1);
}

// Purging runs the caches that registered first, then drops the unused sprite frames and the
// textures no one holds any more: those only a frame held, and those a cache above let go.
TEST(DirectorTest, PurgeEmptiesCachesAboveThenFramesThenTextures) {
    {
        // The inner scope ends the driver and both texture references before the caches are
        // destroyed below.
        HeadlessDriver driver;
        TextureCache* textures = TextureCache::getInstance();
        auto rgba = [] { return std::vector<uint8_t>(4, 255); };
        RefPtr<Texture> held = textures->addImageFromRGBA("held", 1, 1, rgba());
        // A plain pointer adds no reference, so apart from the cache only the sprite frame made
        // next keeps this texture.
        Texture* framed = textures->addImageFromRGBA("framed", 1, 1, rgba());
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(framed, Rect(0, 0, 1, 1)), "frame");
        RefPtr<Texture> heldAbove = textures->addImageFromRGBA("above", 1, 1, rgba());
        // The hook drops the last outside reference during the purge itself. If textures were
        // purged before the hooks ran, "above" would still have a holder and would stay cached.
        Director::getInstance()->addPurgeHook("above", [&] { heldAbove.reset(); });
        // A reference still waiting in the pool would count as a holder and keep its object
        // through the purge, so the pool is emptied first.
        AutoreleasePool::instance().drain();
        ASSERT_EQ(textures->textureCount(), 3u);

        Director::getInstance()->purgeCachedData();
        EXPECT_EQ(SpriteFrameCache::getInstance()->frameCount(), 0u);
        EXPECT_EQ(textures->getTextureForKey("framed"), nullptr);
        EXPECT_EQ(textures->getTextureForKey("above"), nullptr);
        EXPECT_EQ(textures->getTextureForKey("held"), held.get());
        // The blocks of the objects freed so far (the frames and textures above among them)
        // go back to the system; the live ones stay.
        EXPECT_EQ(pool::freeBlockStats().blocks, 0u);
        EXPECT_EQ(held->getPixelsWide(), 1);
    }
    // Frames go before textures, as in the purge, because a frame holds its texture.
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
}
