// The part of a start screen that assembles the party for one stage: the party panel (or the
// leader-only panel), the band list with its party marks, the party's attack gauges, the entry
// conditions, the stage description popup and the formation reset before a play. The stage
// start screen and the weekly dungeon start screen are built on it; each finds its stage and
// fills its own information panel.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/progress/Progress.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiHelpers.h"

namespace eng::ui {
class Widget;
enum class TouchEventType;
}

class StagePartyPanels : public eng::Layer {
public:
    // ---- builders
    // The party builders in their order, after the screen's own information panel:
    // showPartyList(true), showBandList, checkBandPartySymbol, showPartyAttackInfo and
    // checkBattleAttackCondition.
    void showPartyPanels();
    // Hides both panels, trims the party to the stage's size (saved), shows the leader-only
    // panel for a one-hero stage, else the four party slots; slot taps are wired when `first`.
    void showPartyList(bool first);
    void showBandList();
    void checkBandPartySymbol();
    void showPartyAttackInfo();
    // Whether the play may start; enables or disables "button_start" accordingly.
    bool checkBattleAttackCondition();

    // ---- handlers
    void pressPartySlotButton(int slot);
    // Band row `bandIndex` (its button's tag): began marks, ended adds the hero when it was a tap.
    void pressBandSoldierButton(int bandIndex, eng::ui::TouchEventType type);
    void pressHeroMenuButton();
    void pressMoreButton();
    void pressPopuCmdMsgCloseButton();
    void removePopuCmdMsg();

    // The stage the screen is for; null when the record names no stage.
    _ST_STAGE_OBJECT* stage() const { return stage_; }
    eng::Node* base() const { return base_.get(); }
    eng::Node* messagePopup() const { return msgPopup_.get(); }
    size_t bandRowCount() const { return bandRows_.size(); }

    // The attack gauge maxima of "attack_normal" and of the four elements.
    static constexpr float kNormalAttackGaugeMax = 32000.f;
    static constexpr float kElementAttackGaugeMax = 25200.f;
    // The party's summed attack of one attribute (class weight times the hero's final value).
    static float partyAttackSum(const std::string& attribute);

protected:
    // Loads the layout, keeps its "base"; false (logged) when it has none.
    bool loadScreenLayout(const std::string& file);
    // Moves "box_text", "text_title" and "button_back" of "bg" up to the top of the screen.
    void moveTitleBarToTop();
    // The panel texts "text_leader", "text_heroes" and "text_band".
    void showPanelTexts();
    // Saves the default formation when the saved one does not match the party.
    static void resetFormationForParty();
    // Starts the play record, resets the formation and goes to the loading scene.
    static void startPlayAndLoad();
    // The back key calls `onBack` on release.
    void listenToBackKey(std::function<void()> onBack);
    // The value given to the hero menu's back target (1 stage start, 2 weekly start).
    virtual int heroMenuBackTarget() const = 0;

    _ST_STAGE_OBJECT* stage_ = nullptr;  // a record of the game progress, which outlives the screen
    eng::WeakRef<eng::Node> base_;
    eng::WeakRef<eng::Node> msgPopup_;
    eng::WeakRef<eng::Node> attackInfo_;

private:
    int requiredPartySize() const { return stage_ ? stage_->condition.number : -1; }
    struct BandRow {
        eng::WeakRef<eng::Node> illust;  // the row's "illust_hero_small"
        int heroPK = 0;
        eng::WeakRef<eng::Node> button;
        eng::ui::TapMarker marker;  // where the row was when the touch began
    };
    std::vector<BandRow> bandRows_;
};
