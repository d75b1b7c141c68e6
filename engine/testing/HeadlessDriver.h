// Drives the engine without a window: frames of a fixed time, touches at world points or
// on nodes found by name path, keys, and access to the running scene. Used by tests and
// by the game's headless mode.
#pragma once

#include <memory>
#include <string>

#include "engine/base/Math.h"
#include "engine/core/Events.h"
#include "engine/core/View.h"

namespace eng {

class Node;
class Scene;
class Renderer;

class HeadlessDriver {
public:
    static constexpr float kFrameTime = 1.0f / 60.0f;

    // Starts a fresh director with the given frame and design sizes.
    explicit HeadlessDriver(Size frame = {1280, 720}, Size design = {1280, 720},
                            ResolutionPolicy policy = ResolutionPolicy::ShowAll);
    // Ends the director (every scene exits and is freed).
    ~HeadlessDriver();
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    // Runs `scene` (or replaces the running one) and steps one frame so it has entered.
    void runScene(Scene* scene);
    void step(int frames = 1, float dt = kFrameTime);
    // Steps whole frames until at least `seconds` have passed.
    void advance(float seconds);

    // Touches in world (design) points; id distinguishes fingers.
    void touchDown(Vec2 world, int id = 0);
    void touchMove(Vec2 world, int id = 0);
    void touchUp(Vec2 world, int id = 0);
    void touchCancel(int id = 0);
    // Down and up at one point (no frame between).
    void tap(Vec2 world, int id = 0);
    // Taps the middle of `node`; false when it is null.
    bool tapNode(Node* node);
    // Taps the node at a child-name path from the running scene, e.g. "1000000/base/btn"
    // where a purely numeric step matches a tag; false (reported as a missing widget) when
    // nothing is there.
    bool tapPath(const std::string& path);
    // Node at such a path, or null (nothing reported).
    Node* find(const std::string& path) const;
    // World point of the middle of a node.
    static Vec2 centerOf(const Node* node);

    void keyDown(KeyCode code);
    void keyUp(KeyCode code);
    void key(KeyCode code);

    Scene* runningScene() const;
    // The renderer the director draws through (a HeadlessRenderer, which records the
    // draws of each frame, unless replaced; never null).
    Renderer* renderer() const { return renderer_.get(); }
    void setRenderer(std::unique_ptr<Renderer> r);

private:
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Touch> touches_[10];
};

}  // namespace eng
