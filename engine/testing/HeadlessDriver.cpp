/*
 * Drives the engine's single Director by hand, with no window or real clock. Construction replaces
 * any existing director and destruction ends it, so only one driver should be alive at a time.
 * Input goes straight to the director's event dispatcher at the moment of the call, while scenes
 * advance only when frames are stepped. Path-based taps find a node, compute its world centre and
 * then go through the same touch calls.
 */
#include "engine/testing/HeadlessDriver.h"

#include <vector>

#include "engine/base/MissingLookup.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/HeadlessRenderer.h"

namespace eng {

HeadlessDriver::HeadlessDriver(Size frame, Size design, ResolutionPolicy policy) {
    Director::destroyInstance();
    Director* d = Director::getInstance();
    d->getView().setFrameSize(frame.width, frame.height);
    d->getView().setDesignResolutionSize(design.width, design.height, policy);
    renderer_ = std::make_unique<HeadlessRenderer>();
    d->setRenderer(renderer_.get());
}

HeadlessDriver::~HeadlessDriver() {
    // The director holds only a raw pointer to the renderer, so it must go before renderer_ is
    // destroyed as a member. Draining afterwards releases what the teardown left in the pool.
    Director::destroyInstance();
    AutoreleasePool::instance().drain();
}

void HeadlessDriver::setRenderer(std::unique_ptr<Renderer> r) {
    if (!r) r = std::make_unique<HeadlessRenderer>();
    renderer_ = std::move(r);
    Director::getInstance()->setRenderer(renderer_.get());
}

void HeadlessDriver::runScene(Scene* scene) {
    Director* d = Director::getInstance();
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
    step();
}

void HeadlessDriver::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Director::getInstance()->mainLoop(dt);
}

void HeadlessDriver::advance(float seconds) {
    // Adding 0.999 before truncating rounds a partial frame up: 0.11 s is 6.6 frames and runs 7,
    // while 0.1 s stays at 6.
    int frames = static_cast<int>(seconds / kFrameTime + 0.999f);
    step(frames);
}

static EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

void HeadlessDriver::touchDown(Vec2 world, int id) {
    if (id < 0 || id >= 10) return;
    // The slot keeps one Touch per finger, ids 0 to 9, so later phases pass the same object;
    // without a down they do nothing.
    touches_[id] = std::make_unique<Touch>(id, world);
    dispatcher()->dispatchTouch(TouchPhase::Began, touches_[id].get());
}

void HeadlessDriver::touchMove(Vec2 world, int id) {
    if (id < 0 || id >= 10 || !touches_[id]) return;
    touches_[id]->moveTo(world);
    dispatcher()->dispatchTouch(TouchPhase::Moved, touches_[id].get());
}

void HeadlessDriver::touchUp(Vec2 world, int id) {
    if (id < 0 || id >= 10 || !touches_[id]) return;
    touches_[id]->moveTo(world);
    dispatcher()->dispatchTouch(TouchPhase::Ended, touches_[id].get());
    // Freed only after dispatch, which uses the raw pointer.
    touches_[id].reset();
}

void HeadlessDriver::touchCancel(int id) {
    if (id < 0 || id >= 10 || !touches_[id]) return;
    dispatcher()->dispatchTouch(TouchPhase::Cancelled, touches_[id].get());
    touches_[id].reset();
}

void HeadlessDriver::tap(Vec2 world, int id) {
    touchDown(world, id);
    touchUp(world, id);
}

Vec2 HeadlessDriver::centerOf(const Node* node) {
    Size s = node->getContentSize();
    return node->convertToWorldSpace(Vec2{s.width / 2, s.height / 2});
}

// True means a tap was sent, not that anything handled it.
bool HeadlessDriver::tapNode(Node* node) {
    if (!node) return false;
    tap(centerOf(node));
    return true;
}

Node* HeadlessDriver::find(const std::string& path) const {
    Scene* scene = runningScene();
    return scene ? scene->getChildByPath(path) : nullptr;
}

bool HeadlessDriver::tapPath(const std::string& path) {
    Node* n = find(path);
    // A miss is reported here, then tapNode turns the null into false.
    if (!n) reportMissingLookup(LookupKind::Widget, path, "the running scene (a tap)");
    return tapNode(n);
}

void HeadlessDriver::keyDown(KeyCode code) { dispatcher()->dispatchKey(code, true); }
void HeadlessDriver::keyUp(KeyCode code) { dispatcher()->dispatchKey(code, false); }
void HeadlessDriver::key(KeyCode code) {
    keyDown(code);
    keyUp(code);
}

Scene* HeadlessDriver::runningScene() const { return Director::getInstance()->getRunningScene(); }

}  // namespace eng
