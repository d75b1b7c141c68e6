// The act stage map: every stage and act dungeon of the current act as a tappable marker
// (clear and lock marks, stars, head count, server multiplier badges), an information box and
// an attack button that lead to the stage start screen, the band's leader level, gold and
// gems, the act's medal progress, one-time notices, the act introduction on the first visit
// and the epilogue after the first episode. Rebuilt on every entry; the selected stage lives
// on only as the progress's current stage id.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

struct _ST_STAGE_OBJECT;
namespace eng {
class EventListenerKeyboard;
class SkeletonNode;
}  // namespace eng
namespace eng::ui {
class Widget;
}

class LobbyScene : public eng::Layer {
public:
    static constexpr int kTag = 1000000;
    static constexpr const char* kMenuLayout = "Res/ui_playing_menu.csb";
    static constexpr const char* kCursorJson = "Res/effects/skill_effect/actcursor.json";
    static constexpr const char* kCursorAtlas = "Res/effects/skill_effect/actcursor.atlas";
    static constexpr const char* kBossPart = "part_act_stage_boss_icon";
    static constexpr const char* kLobbyMusic = "sdbgm_lobby2";
    static constexpr float kHelpSeconds = 3.f;

    static eng::Scene* createScene();
    static LobbyScene* create() { return eng::createAutoreleased<LobbyScene>(); }
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void selectStage(const std::string& stageId);
    void showBottomStageInfoBox();
    void quickBattleStart(int mode);
    void removePopupNode();
    void setGetMedalInfo();
    void showBandInfo();
    void checkOpenMsgShow();
    void showCommonFeedbackMessage(const std::string& key);
    void checkEpliogueCutsceneShow();
    void showHelpActMenuPopup();
    // The overlay calls these when the act introduction or the epilogue ends.
    void onIntroCutsceneEnd();
    void onEpilogueCutsceneEnd();

    // Handlers.
    void moveToActSelectScene();
    void pressAttackButton();
    void pressStageHelpButton() { showHelpActMenuPopup(); }
    void pressGoldShop();
    void pressGemShop();
    void pressBandInfoButton();
    void pressMedalButton();
    void moveToStageStartScene(eng::ui::Widget* marker);
    void moveToDungeonStartScene(eng::ui::Widget* marker);
    void pressPopUpCloseButton();
    void pressCommonHelpPopupCloseBtn();
    void onBackKeyReleased();
    // Bound to no widget.
    void pressBottomStageBoxHideButton();
    void pressBottomStageBoxStageStartButton();
    void pressDungeonHelpButton();
    void pressCheatButton();
    void pressAskPopupYesButton();

    // The state a test (or the medal popup) reads.
    eng::Node* mapBase() const { return mapBase_.get(); }
    eng::Node* menuBase() const { return menuBase_.get(); }
    eng::Node* popupHolder() const { return popupHolder_.get(); }
    eng::Node* askPopup() const { return askPopup_.get(); }
    eng::Node* helpPopup() const { return helpPopup_.get(); }
    eng::Node* cursor() const;
    const std::string& selectedStageId() const { return selectedId_; }
    bool selectionIsDungeon() const { return dungeon_; }
    bool cutscenePlaying() const { return cutscenePlaying_; }
    bool epiloguePlaying() const { return epiloguePlaying_; }
    // An options layer the screen holds (the back key closes it); none opens one here.
    void setOptionLayer(eng::Node* layer) { optionLayer_ = layer; }

private:
    void setStageInfo();
    void buildMarkers(bool dungeons);
    eng::Node* loadPart(const std::string& type, const std::string& where) const;
    void showStars(eng::Node* part, const _ST_STAGE_OBJECT& stage) const;
    void checkActIntro();
    void setupMenu();
    eng::Node* menuWidget(const std::string& name) const;
    void removeAskPopup();
    void removeHelpPopup();
    void playCutscene(const std::string& file, bool epilogue);

    eng::WeakRef<eng::Node> mapBase_;
    eng::WeakRef<eng::Node> menuBase_;
    eng::WeakRef<eng::Node> popupHolder_;
    eng::WeakRef<eng::Node> optionLayer_;
    eng::WeakRef<eng::Node> askPopup_;
    eng::WeakRef<eng::Node> helpPopup_;
    bool epiloguePlaying_ = false;
    bool cutscenePlaying_ = false;
    std::string selectedId_;
    bool dungeon_ = false;
    eng::WeakRef<eng::SkeletonNode> cursor_;
    eng::WeakRef<eng::Node> cutsceneBackdrop_;
    eng::RefPtr<eng::EventListenerKeyboard> keys_;
};

// Replaces the running scene by a new act stage map, with a fade of 1 s (gotoLobby) or at
// once (gotoLobby2); stops the music first when asked.
void gotoLobby(bool stopMusic);
void gotoLobby2(bool stopMusic);

// The stage id's number: the integer after its last "_" (0 when none).
int trailingIdNumber(const std::string& id);
// The act's number for its map button image: after "act_id_e2_" when it begins so (episode
// two), else from the eighth character on; `episodeTwo` tells which.
int actButtonNumber(const std::string& actId, bool* episodeTwo);

// Fills the routes the front end answers (the act stage map, the options layer) and the ad
// transit scene's way back to the act stage map. Called once at start-up.
void registerFrontendRoutesC();
