/*
 * Builds a one-button layout and two input listeners, which init creates and onEnter registers
 * with the dispatcher. The touch listener takes itself out once the first touch ends, after which
 * the layout's button can be reached. The button and the back key lead to different places: the
 * first to the lobby, the second out of the program.
 */
#include "frontend/CraftScene.h"

#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "frontend/LobbyScene.h"
#include "frontend/TitleScene.h"

namespace {
constexpr int kClaimPriority = -1;
}  // namespace

eng::Scene* CraftScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    CraftScene* layer = create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

bool CraftScene::init() {
    if (!Layer::init()) return false;
    touches_ = eng::EventListenerTouchOneByOne::create();
    touches_->setSwallowTouches(true);
    // Returning true claims the touch, which is what makes the dispatcher deliver its end to
    // onTouchEnded; swallowing keeps that same touch from the listeners behind.
    touches_->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touches_->onTouchEnded = [this](eng::Touch*, eng::Event*) { removeTouchListener(); };
    keys_ = eng::EventListenerKeyboard::create();
    keys_->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) onBackKeyReleased();
    };
    eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout);
    eng::Node* base = root ? eng::ui::requireByName(root, "base") : nullptr;
    // Without the layout the layer still comes up, with no button but with both listeners in
    // place, so the back key keeps working.
    if (!base) return true;
    addChild(root);
    base_ = base;
    eng::ui::setTouchEndedHandler(eng::ui::requireByName(base, "button_back"),
                                  [this](eng::ui::Widget*) { pressBackButton(); });
    return true;
}

void CraftScene::onEnter() {
    Layer::onEnter();
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    // Ahead of every widget of the screen, so it claims the touch before they see it.
    if (touches_) dispatcher->addEventListenerWithFixedPriority(touches_.get(), kClaimPriority);
    if (keys_) dispatcher->addEventListenerWithSceneGraphPriority(keys_.get(), this);
}

void CraftScene::onExit() {
    // Needed for a screen left before any touch has ended: a fixed-priority listener is not tied
    // to a node, and its callback captures this layer.
    removeTouchListener();
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(keys_.get());
    Layer::onExit();
}

void CraftScene::removeTouchListener() {
    // Called from inside the listener's own call too: the dispatcher defers the removal, and
    // the listener itself stays alive (held here) until the screen goes.
    if (touches_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(touches_.get());
}

// Asks the listener itself, so there is no separate flag to keep in step with the dispatcher.
bool CraftScene::isSwallowingTouches() const { return touches_ && touches_->isRegistered(); }

void CraftScene::pressBackButton() { gotoLobby(false); }

void CraftScene::onBackKeyReleased() {
    // A quitProgram hook, when one is set, replaces the director's own end.
    if (titleHooks().quitProgram) titleHooks().quitProgram();
    else eng::Director::getInstance()->end();
}
