// The director: owns the running scene, the scheduler, the action manager and the event
// dispatcher, and runs one frame at a time when its driver (window loop or test driver)
// calls mainLoop().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Singleton.h"
#include "engine/core/View.h"

namespace eng {

class Scene;
class Scheduler;
class ActionManager;
class EventDispatcher;
class Renderer;

class Director {
public:
    static Director* getInstance();
    // The director if it exists, null otherwise (never creates it).
    static Director* peekInstance();
    // Ends the running scenes and frees everything the director owns.
    static void destroyInstance();

    // ---- scenes (the switch happens at the start of the next frame)
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    // Fades the old scene out to `color` and the new one in, `seconds` in all.
    void replaceScene(Scene* scene, float seconds, Color3B color = Color3B::black());
    void pushScene(Scene* scene);
    void popScene();
    // The scene shown now; during a fade it is the transition scene itself.
    Scene* getRunningScene() const { return runningScene_; }
    bool isSendCleanupToScene() const { return sendCleanupToScene_; }
    size_t sceneStackSize() const { return sceneStack_.size(); }
    bool isInTransition() const;
    // Called by a transition scene when it has finished: `scene` becomes the running scene
    // (it is already entered).
    void finishTransition(Scene* scene);

    // ---- pause: the scheduler (and so timers and actions) stops; input still flows.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // ---- animation: while stopped, frames are neither ticked nor drawn (the app is in the
    // background); the main-thread queue waits too.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // ---- timing
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    float getDeltaTime() const { return deltaTime_; }
    uint64_t getTotalFrames() const { return totalFrames_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    // ---- view
    View& getView() { return view_; }
    const View& getView() const { return view_; }
    Size getWinSize() const { return view_.getDesignResolutionSize(); }
    Size getVisibleSize() const { return view_.getVisibleSize(); }
    Vec2 getVisibleOrigin() const { return view_.getVisibleOrigin(); }
    void setClearColor(Color4B c) { clearColor_ = c; }
    Color4B getClearColor() const { return clearColor_; }

    // ---- services
    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }
    void setRenderer(Renderer* r) { renderer_ = r; }  // not owned
    Renderer* getRenderer() const { return renderer_; }

    // Caches above the director (fonts, skeletons, ...) register here; purgeCachedData() empties
    // them in the order they registered, then the parsed files (clearParsedFileCaches), then
    // the render caches (sprite frames, then textures); last, the small-object pool gives the
    // free blocks of the engine objects freed so far back to the system.
    void addPurgeHook(const std::string& name, std::function<void()> fn);
    // A function run at the start of every frame, paused or not (a scripted input driver that
    // must go on while a popup has paused the game); replaced by a later one of that name,
    // removed with an empty function.
    void setFrameHook(const std::string& name, std::function<void()> fn);
    void purgeCachedData();

    // Asks the driver to stop after this frame.
    void end() { ending_ = true; }
    bool isEnding() const { return ending_; }

    // One frame: main-thread queue, scheduler (unless paused), scene switch, drawing,
    // autorelease pool drain.
    void mainLoop(float dt);

private:
    friend class Singleton<Director>;
    Director();
    ~Director();
    void setNextScene();
    void drawScene();

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    Renderer* renderer_ = nullptr;
    View view_;
    Scene* runningScene_ = nullptr;  // retained
    Scene* nextScene_ = nullptr;     // retained
    std::vector<Scene*> sceneStack_; // retained
    bool sendCleanupToScene_ = false;
    bool paused_ = false;
    bool animating_ = true;
    bool ending_ = false;
    bool displayStats_ = false;
    double animationInterval_ = 1.0 / 60.0;
    float deltaTime_ = 0;
    uint64_t totalFrames_ = 0;
    Color4B clearColor_{0, 0, 0, 255};
    std::vector<std::pair<std::string, std::function<void()>>> purgeHooks_;
    std::vector<std::pair<std::string, std::function<void()>>> frameHooks_;
};

}  // namespace eng
