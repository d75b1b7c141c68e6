// The battle scene's side of the leader's fall and the end of play: the grey fade and the
// revive offer (a free revive by card, one by rewarded video, one for gems, with the gem
// top-up when gems are short), the revive itself, the end animation of a decided stage and
// the hand-over to the win or fail bookings, the feedback popup, the first last-stand
// message and the back key's revive branch. The battle scene owns it and calls it through
// the methods of the same names; its popups go on the scene's own layer.
//
// The end of play is handed over once: after a booking (won, lost, or the revive declined)
// no further end, decline or back key books anything, and no revive is offered.
#pragma once

#include <memory>
#include <string>

#include "app/services/ScreenHooks.h"
#include "engine/base/Ref.h"
#include "engine/core/Node.h"

class PlayEndHost;

class StagePlayEndFlow : public RewardedVideoReceiver {
public:
    static constexpr int kRevivePrice = 10;
    static constexpr int kGemTopUp = 60;
    static constexpr int kMaxAdRevives = 5;
    static constexpr int kGemRevivesPerCard = 4;
    static constexpr float kFailFadeTime = 5.f;
    static constexpr float kReviveOfferDelay = 5.5f;
    static constexpr float kEndAniDelay = 5.f;
    static constexpr int kPopupZ = 3;
    static constexpr int kGemBuyZ = 5;
    static constexpr const char* kReviveCard = "card_resurrect_l";
    static constexpr const char* kGemTopUpProduct = "gem_revive_60";

    explicit StagePlayEndFlow(PlayEndHost& host);
    // Takes its popups and timers off the scene (they call back into the flow).
    ~StagePlayEndFlow() override;
    StagePlayEndFlow(const StagePlayEndFlow&) = delete;
    StagePlayEndFlow& operator=(const StagePlayEndFlow&) = delete;

    // ---- the leader's fall and the offer
    void startFailScreenEffect();
    void reviveGemBuyOk();
    void show_popup_revive_free();
    void show_popup_ad_revive();
    void show_popup_revive();
    void removeRevivePopupNode();
    static bool isAdReviveOk();
    void showAdButtonRun();
    void adShowEndButtonChange();
    void onRewardedVideoEarned(int purpose) override;

    // ---- buttons (touch end)
    void pressFreeReviveButton();
    void pressReviveAdButton();
    void pressReviveAdOkButton();
    void pressReviveYesButton();
    void pressReviveNoButton();
    void pressGemBuyPopUpYesButton();
    void pressGemBuyPopupCloseButton() { removeGemBuyAskPopupNode(); }
    void showGemBuyAskPopupNode();
    void removeGemBuyAskPopupNode();
    // kind 0 free, 1 gems, 2 rewarded video; false when the revive could not be paid.
    bool PopupReviveYesBtnRun(int kind);
    void leaderRevive();

    // ---- the end of play
    void setGamePlayEndAni();
    void goGamePlayEndNextScene();

    // ---- feedback and the last-stand message
    void showCommonFeedbackMessage(const std::string& textKey, const std::string& titleKey);
    void removeComMsgPopupNode();
    void pressPopUpCloseButton() { removeComMsgPopupNode(); }
    void checkVasharnCommonMsgPopupShow();
    // Unbound handlers: the gem shop tab and the "no" of a popup do nothing in battle.
    void showShopGemTap() {}
    void runPopupNoBtn() {}

    // The back key after loading: true when it was used (gem-buy popup closed or revive
    // declined).
    bool onBackKey();

    eng::Node* revivePopup() const { return revive_.get(); }
    eng::Node* gemBuyPopup() const { return gemBuy_.get(); }
    eng::Node* feedbackPopup() const { return feedback_.get(); }
    eng::Node* endAniNode() const { return endAni_.get(); }
    bool isFeedbackPaused() const { return feedbackPause_; }
    bool isEnded() const { return ended_; }
    // Which revive popup is open: 0 free, 1 gems, 2 ad, -1 none.
    int reviveKind() const { return revive_.get() ? reviveKind_ : -1; }

    // Gem revives of this process towards a free card (not saved).
    static int& gemReviveCount();

private:
    eng::Node* addPopup(const char* layout, int z, eng::WeakRef<eng::Node>& slot);
    void fillPricePanel(eng::Node* popup);
    void declineRevive();
    // A stage or act dungeon's end in its statistics record (win or loss count); nothing
    // without a record.
    void countStageEnd(bool won);
    bool busy();
    void handOver() { ended_ = true; }

    PlayEndHost& host_;
    eng::WeakRef<eng::Node> revive_, gemBuy_, feedback_, failNode_, endAni_;
    int reviveKind_ = -1;
    bool buttonBusy_ = false;
    bool adEarned_ = false;
    bool feedbackPause_ = false;
    bool ended_ = false;
    bool endAniStarted_ = false;
    bool buying_ = false;
    // Outlived by nothing the store's answer holds: the answer checks it before it grants.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
