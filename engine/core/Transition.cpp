/*
 * Plays a scene change as a fade through a colour, driven by the per-frame update. Elapsed time
 * against half the duration decides which scene is visited and how opaque the overlay above it is,
 * and crossing the half-way point swaps the scenes' life cycles once. The event dispatcher is
 * disabled on entry and enabled again on completion or exit.
 */
#include "engine/core/Transition.h"

#include "engine/core/Director.h"
#include "engine/core/Events.h"

namespace eng {

TransitionScene::~TransitionScene() {
    if (inScene_) inScene_->release();
    if (outScene_) outScene_->release();
}

void TransitionScene::setOutScene(Scene* scene) {
    // Retaining before releasing keeps the scene alive when the same one is set again.
    if (scene) scene->retain();
    if (outScene_) outScene_->release();
    outScene_ = scene;
}

TransitionFade* TransitionFade::create(float seconds, Scene* scene, Color3B color) {
    auto* t = new TransitionFade();
    if (t->initWithDuration(seconds, scene, color)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

bool TransitionFade::initWithDuration(float seconds, Scene* scene, Color3B color) {
    if (!scene || !Scene::init()) return false;
    duration_ = seconds > 0 ? seconds : 0;
    inScene_ = scene;
    inScene_->retain();
    overlay_ = LayerColor::create(Color4B{color, 0});
    overlay_->retain();
    return true;
}

TransitionFade::~TransitionFade() {
    if (overlay_) overlay_->release();
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    Director* d = Director::getInstance();
    d->getEventDispatcher()->setEnabled(false);
    scheduleUpdate();
    // A zero duration completes inside this call: 0 >= 0 passes both the half-way and the end
    // test.
    if (duration_ <= 0) update(0);
}

void TransitionFade::reachHalf() {
    half_ = true;
    if (outScene_ && outScene_->isRunning()) {
        outScene_->onExitTransitionDidStart();
        outScene_->onExit();
        outScene_->cleanup();
    }
    if (!inScene_->isRunning()) inScene_->onEnter();
}

void TransitionFade::update(float dt) {
    if (finished_) return;
    elapsed_ += dt;
    float half = duration_ / 2;
    if (!half_ && elapsed_ >= half) reachHalf();
    // With a 1 s duration, 0.25 s gives 0.25 / 0.5 = 0.5 going up and 0.75 s gives 1 - 0.25 / 0.5
    // = 0.5 coming down, both opacity 127. A frame that overshoots the end goes negative and is
    // clamped.
    float alpha = duration_ > 0 ? (elapsed_ < half ? elapsed_ / half : 1.f - (elapsed_ - half) / half) : 0.f;
    overlay_->setOpacity(static_cast<uint8_t>(clampf(alpha, 0.f, 1.f) * 255));
    if (elapsed_ >= duration_) {
        // Set before the director is told, so that onExit skips its interruption branch and leaves
        // the incoming scene running.
        finished_ = true;
        unscheduleUpdate();
        Director* d = Director::getInstance();
        d->getEventDispatcher()->setEnabled(true);
        inScene_->onEnterTransitionDidFinish();
        d->finishTransition(inScene_);
    }
}

void TransitionFade::onExit() {
    Scene::onExit();
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    if (!finished_) {
        // Interrupted by another scene change: leave whichever scene is entered.
        if (outScene_ && outScene_->isRunning()) {
            outScene_->onExit();
            outScene_->cleanup();
        }
        if (inScene_->isRunning()) {
            inScene_->onExit();
            inScene_->cleanup();
        }
        finished_ = true;
    }
}

void TransitionFade::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!half_) {
        if (outScene_) outScene_->visit(renderer, parentToWorld);
    } else {
        inScene_->visit(renderer, parentToWorld);
    }
    overlay_->visit(renderer, parentToWorld);
}

}  // namespace eng
