/*
 * Runs the frame loop and owns the scene stack. Calls such as pushScene() and popScene() change
 * the stack and record nextScene_; the switch itself waits for setNextScene(), which mainLoop()
 * calls after the scheduler has run. The running scene, the pending scene and each stack slot hold
 * references of their own, so one scene can be held several times over. A fade puts a transition
 * scene in the stack until finishTransition() puts the real scene in its place.
 */
#include "engine/core/Director.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/SmallObjectPool.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Events.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Transition.h"
#include "engine/platform/ParsedFileCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"

namespace eng {

Director* Director::getInstance() { return Singleton<Director>::get(); }

Director* Director::peekInstance() { return Singleton<Director>::peek(); }

void Director::destroyInstance() { Singleton<Director>::destroy(); }

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()) {
    // Actions run before the other per-frame callbacks.
    ActionManager* am = actionManager_.get();
    // The callback holds a plain pointer to the action manager, so it must not run once that
    // manager is gone; the destructor unschedules it first.
    scheduler_->scheduleUpdate(am, -1000000, false, [am](float dt) { am->update(dt); });
}

Director::~Director() {
    if (runningScene_) {
        if (runningScene_->isRunning()) {
            runningScene_->onExitTransitionDidStart();
            runningScene_->onExit();
        }
        runningScene_->cleanup();
        runningScene_->release();
        runningScene_ = nullptr;
    }
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    for (Scene* s : sceneStack_) s->release();
    sceneStack_.clear();
    // Free what the pool still holds while the services exist.
    AutoreleasePool::instance().drain();
    AutoreleasePool::instance().drain();
    actionManager_->removeAllActions();
    eventDispatcher_->removeAllEventListeners();
    scheduler_->unscheduleAll();
}

static void assign(Scene*& slot, Scene* scene) {
    // Retain before release: if the slot already holds this scene with a single reference, the
    // count goes 1, 2, 1 instead of reaching 0 and freeing it.
    if (scene) scene->retain();
    if (slot) slot->release();
    slot = scene;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (runningScene_ || !sceneStack_.empty()) {
        replaceScene(scene);
        return;
    }
    pushScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (sceneStack_.empty()) {
        pushScene(scene);
        return;
    }
    scene->retain();
    sceneStack_.back()->release();
    sceneStack_.back() = scene;
    sendCleanupToScene_ = true;
    // A second replace before the switch overwrites the pending scene, which is released without
    // being entered.
    assign(nextScene_, scene);
}

void Director::replaceScene(Scene* scene, float seconds, Color3B color) {
    if (!scene) return;
    // With no running scene there is nothing to fade out, and a zero or negative time means a
    // plain cut.
    if (seconds <= 0 || !runningScene_) {
        replaceScene(scene);
        return;
    }
    replaceScene(TransitionFade::create(seconds, scene, color));
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    scene->retain();
    sceneStack_.push_back(scene);
    // The covered scene stays in the stack and can come back, so setNextScene() makes it exit
    // without cleanup.
    sendCleanupToScene_ = false;
    assign(nextScene_, scene);
}

void Director::popScene() {
    if (sceneStack_.empty()) return;
    sceneStack_.back()->release();
    sceneStack_.pop_back();
    if (sceneStack_.empty()) {
        // No next scene is set: the running scene keeps its own reference and stays in place while
        // the driver is asked to stop.
        end();
        return;
    }
    sendCleanupToScene_ = true;
    assign(nextScene_, sceneStack_.back());
}

bool Director::isInTransition() const { return dynamic_cast<TransitionScene*>(runningScene_) != nullptr; }

void Director::finishTransition(Scene* scene) {
    auto* transition = dynamic_cast<TransitionScene*>(runningScene_);
    if (!transition || !scene) return;
    // Called from inside the transition's own update: let it live to the end of the frame.
    transition->retain();
    transition->autorelease();
    // The stack must hold the real scene too, or popping a scene pushed on top would bring the
    // finished transition back.
    for (Scene*& s : sceneStack_) {
        if (s == transition) {
            scene->retain();
            s->release();
            s = scene;
        }
    }
    transition->onExit();
    transition->cleanup();
    assign(runningScene_, scene);
}

void Director::setNextScene() {
    Scene* next = nextScene_;
    nextScene_ = nullptr;  // its reference moves to runningScene_
    auto* transition = dynamic_cast<TransitionScene*>(next);
    if (runningScene_) {
        if (transition) {
            // The transition takes the old scene over and leaves it half-way.
            transition->setOutScene(runningScene_);
        } else if (runningScene_->isRunning()) {
            runningScene_->onExitTransitionDidStart();
            runningScene_->onExit();
            // Set by a replace or pop, where the old scene has left the stack, and cleared by a
            // push.
            if (sendCleanupToScene_) runningScene_->cleanup();
        }
        runningScene_->release();
    }
    runningScene_ = next;
    if (runningScene_ && !runningScene_->isRunning()) {
        runningScene_->onEnter();
        // A transition has only begun at this point, so the finished call is left out for it.
        if (!transition) runningScene_->onEnterTransitionDidFinish();
    }
}

void Director::pause() { paused_ = true; }
void Director::resume() { paused_ = false; }

void Director::setFrameHook(const std::string& name, std::function<void()> fn) {
    // A replaced hook moves to the end of the running order, unlike a purge hook, which keeps its
    // place. Empty functions are not stored, so mainLoop() can call each hook untested.
    std::erase_if(frameHooks_, [&](const auto& h) { return h.first == name; });
    if (fn) frameHooks_.emplace_back(name, std::move(fn));
}

void Director::addPurgeHook(const std::string& name, std::function<void()> fn) {
    for (auto& h : purgeHooks_) {
        if (h.first == name) {
            h.second = std::move(fn);
            return;
        }
    }
    purgeHooks_.emplace_back(name, std::move(fn));
}

void Director::purgeCachedData() {
    for (auto& h : purgeHooks_)
        if (h.second) h.second();
    clearParsedFileCaches();  // layouts, maps and skeleton data are parsed again
    // The render caches sit below the director and do not know it: it empties them last, once
    // the caches above have let their frames and textures go. Frames hold their textures, so
    // the frames go first and the textures they held after them.
    if (SpriteFrameCache* frames = SpriteFrameCache::peekInstance()) frames->removeUnusedSpriteFrames();
    if (TextureCache* textures = TextureCache::peekInstance()) textures->removeUnusedTextures();
    // Last, so that blocks freed by the purges above can be given back too.
    pool::releaseFreeBlocks();
}

void Director::drawScene() {
    // Without a renderer the frame still ticks and counts; only the drawing is skipped.
    if (!renderer_) return;
    renderer_->beginFrame(clearColor_);
    if (runningScene_) runningScene_->visit(*renderer_, AffineTransform::identity());
    renderer_->endFrame();
}

void Director::mainLoop(float dt) {
    if (!animating_) {
        // Draining goes on while stopped, so autoreleased objects do not pile up; dt is dropped
        // and the frame is not counted.
        AutoreleasePool::instance().drain();
        return;
    }
    deltaTime_ = dt;
    // Copied: a hook may replace itself or another.
    const auto frameHooks = frameHooks_;
    for (const auto& h : frameHooks) h.second();
    if (paused_) {
        // Functions queued for the main thread still run during a pause, while timers and actions
        // stand still.
        scheduler_->runPendingFunctions();
    } else {
        scheduler_->update(dt);
    }
    // Switching after the scheduler returns means a callback that calls replaceScene() does not
    // have its scene torn down beneath it, and the new scene is drawn in this same frame.
    if (nextScene_) setNextScene();
    drawScene();
    AutoreleasePool::instance().drain();
    ++totalFrames_;
}

}  // namespace eng
