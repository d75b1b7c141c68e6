// The crafting screen: a layout with a way back to the act stage map. Until its first touch
// ends, a listener claims every touch; the back key ends the program. No screen of the game
// opens it.
#pragma once

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

namespace eng {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
}  // namespace eng

class CraftScene : public eng::Layer {
public:
    static constexpr const char* kLayout = "Res/ui_craft.csb";

    static eng::Scene* createScene();
    static CraftScene* create() { return eng::createAutoreleased<CraftScene>(); }
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void pressBackButton();
    void onBackKeyReleased();
    // Whether the touch-claiming listener is still registered.
    bool isSwallowingTouches() const;
    eng::Node* base() const { return base_.get(); }

private:
    void removeTouchListener();

    eng::WeakRef<eng::Node> base_;
    eng::RefPtr<eng::EventListenerTouchOneByOne> touches_;
    eng::RefPtr<eng::EventListenerKeyboard> keys_;
};
