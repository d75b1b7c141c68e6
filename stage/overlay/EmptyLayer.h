// The shared overlay (tag 1000010): cut-scenes with their caption panels and skip button,
// the battle's stage-start and boss-combat animations, the box-opening animation, and the
// common feedback popup, the battle help popups and the dungeon information popup.
//
// A cut-scene finishes exactly once, by its skeleton's end, its skip button, or at once when
// its skeleton cannot be loaded: the music stops, the layer hides, and after 0.001 s
// cutSceneAniEnd decides by the running screen what comes next, reports the name to the
// stage event engine and the layer removes itself. The start animation that cannot load ends
// at once as if it had played. The dungeon information popup closes once, by a tap or after
// 7 s. File names from tables and skeleton events are plain relative names or refused.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

class OverlayBattleScene;
namespace eng {
class Menu;
class MenuItem;
class SkeletonNode;
namespace skel {
struct Event;
}
}  // namespace eng

class EmptyLayer : public eng::Layer {
public:
    static constexpr int kTag = 1000010;
    static constexpr int kCutSceneZOrder = 5;
    static constexpr int kCaptionKeyTag = 99999;
    static constexpr float kFinishDelay = 0.001f;
    static constexpr float kDungeonInfoSeconds = 7.f;
    // The design area the box opening is centred in.
    static constexpr float kDesignWidth = 1280.f, kDesignHeight = 720.f;

    static EmptyLayer* create() { return eng::createAutoreleased<EmptyLayer>(); }
    bool init() override;

    // ---- cut-scenes
    void runCutSceneAnimation(const std::string& name);
    // The end of the skeleton or the skip button: once per cut-scene.
    void finishCutScene();
    void cutSceneAniEnd();
    // Runs once after the running screen has had the cut-scene's end (the asker of the
    // cut-scene route); replaced by a later call.
    void setCutSceneEnd(std::function<void()> end) { cutSceneEnd_ = std::move(end); }
    void initTextPanel();
    void makeSkipBtn();
    // The skeleton's event callback (captions; "aniend" of the box opening).
    void onAnimationEvent(const std::string& name, const std::string& text);

    // ---- battle animations
    void runStartStageAnimation(OverlayBattleScene* battle);
    void runBossCombatAniLayerAnimation(OverlayBattleScene* battle);

    // ---- box opening
    // The owner is a node that implements BoxOpenOwner (held weakly).
    void showBoxOpenAnimation(eng::Node* owner, int kind);

    // ---- popups
    void showCommonFeedbackPopup(const std::string& titleKey, const std::string& contentsKey, int tag);
    void showHelpPopup(const std::string& layoutName);
    void showDpadHelpPopup();
    void showTouchHelpPopup();
    void pressChangeHelpPopupBtn(int tag);
    void pressHelpPopupCloseBtn();
    void showDungeonInfoPopup(const std::string& titleKey, const std::string& textKey);
    void removeDungeonInfoPopup();

    // ---- state, for the owners and tests
    const std::string& cutSceneName() const { return cutSceneName_; }
    const std::string& helpPopupName() const { return helpPopupName_; }
    const std::vector<std::string>& captionPanelNames() const { return captionPanels_; }
    eng::Node* textPanel() const { return textPanel_; }
    eng::Menu* skipMenu() const { return skipMenu_; }
    eng::SkeletonNode* animation() const { return animation_; }
    int boxKind() const { return boxKind_; }
    bool isFinishing() const { return finishing_; }

private:
    // The empty layout as a backdrop (its "base" at opacity 0 unless keepOpacity).
    void addEmptyBackdrop(bool keepOpacity = false);
    eng::Node* addPopupLayout(const std::string& file, int z);
    // The pad or touch help: its layout per language, the tag of its switch button, and the
    // children of its "bg_panel_pad" moved to the bottom position.
    void showControlHelp(const std::string& layoutStem, int switchTag, std::initializer_list<const char*> bottomNames);
    void playBattleAnimation(OverlayBattleScene* battle, const std::string& stem, bool boss);
    void endBattleAnimation(bool boss);
    // Runs the 0.001 s sequence: `then`, then removal of the layer.
    void runFinishSequence(std::function<void()> then);

    std::string helpPopupName_;
    std::string cutSceneName_;
    std::function<void()> cutSceneEnd_;
    eng::Menu* skipMenu_ = nullptr;
    eng::MenuItem* skipItem_ = nullptr;
    eng::Node* textPanel_ = nullptr;
    std::vector<std::string> captionPanels_;
    int boxKind_ = 0;
    eng::WeakRef<eng::Node> boxOwner_;
    bool boxHasOwner_ = false;
    eng::WeakRef<eng::Node> battle_;  // the battle scene's layer of the start and boss animations
    eng::SkeletonNode* animation_ = nullptr;  // a child of this layer
    bool finishing_ = false;
    bool battleAnimationEnded_ = false;
    bool dungeonInfoClosed_ = false;
};

// Plays a cut-scene in a new overlay over `layer` (z 5), replacing the overlay it has.
// Nothing when the layer is null.
EmptyLayer* runCutsceneAniLayerWithScene(const std::string& name, eng::Node* layer);
// The same over the running screen's layer.
EmptyLayer* runCutsceneAniLayer(const std::string& name);
// The feedback popup over the stage win screen (tag 1, z 3); null over any other screen.
EmptyLayer* runCommonFeedbackPopup(const std::string& titleKey, const std::string& contentsKey);
// Fills transitSceneActions().runCutsceneAniLayerWithScene and the cut-scene route (over the
// asking screen, else the running one; its `done` runs once at the end, or at once when there
// is no screen to play over); the start-up calls it once.
void installOverlayHooks();
