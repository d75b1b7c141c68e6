/*
 * Carries a battle from the leader's fall to a revive or to its end. The fall sets the play state
 * to 2 and, after a delay, reviveGemBuyOk picks one offer; accepting takes the payment first and
 * then sets the state back to 1, while declining books a loss or goes back to the weekly dungeon.
 * A decided battle instead plays an end animation whose timer hands the battle over. Popups are
 * held in weak slots, so an empty slot means that no such popup is open. The flag ended_ is shared
 * by both exits, so only one of them hands over.
 */
#include "stage/play/StagePlayEndFlow.h"

#include "app/services/AdServices.h"
#include "data/progress/EventFlags.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/Progress.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameUtils.h"
#include "data/util/NodeUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/UiHelpers.h"
#include "host/HostBridge.h"
#include "stage/GoldGemInfo.h"
#include "stage/ScreenWidgets.h"
#include "stage/hud/StagePlayHUDLayer.h"
#include "stage/overlay/EffColorLayer.h"
#include "stage/play/PlayEndHost.h"

using stage_ui::need;

namespace {

constexpr const char* kFreeLayout = "Res/popup_revive_free.csb";
constexpr const char* kAdLayout = "Res/popup_revive_ad.csb";
constexpr const char* kGemLayout = "Res/popup_revive.csb";
constexpr const char* kGemBuyLayout = "Res/popup_not_enough.csb";
constexpr const char* kFeedbackLayout = "Res/popup_common_feedback.csb";
constexpr const char* kParticleFile = "Res/dummy/particle_01.plist";
constexpr const char* kVasharnFlag = "event_vasharn_skill";
constexpr int kFreeKind = 0, kGemKind = 1, kAdKind = 2;

// Empties the slot as well as detaching the node, so an empty slot is harmless here and a later
// get() reads null even if something else still holds the node.
void removeNode(eng::WeakRef<eng::Node>& ref) {
    if (eng::Node* n = ref.get()) n->removeFromParent();
    ref = nullptr;
}

void resumeEngine() { eng::Director::getInstance()->resume(); }

int gems() {
    // A missing gem record counts as 0 gems, so the price checks then take the path for too few
    // gems.
    const _ST_GEM* g = getGemP();
    return g ? g->gem : 0;
}

void reviveLog(const char* action) { sendGoogleGoogleAnalyticsLogEvent("Gem Revive", action, "All Hero Revive", 1); }

// Colours a price label: red when short.
void colourPrice(eng::Node* label, bool short_) {
    const eng::Color4B c = short_ ? eng::Color4B(255, 0, 0, 255) : eng::Color4B(255, 255, 255, 255);
    // Text widgets are coloured through their text colour; any other label takes the node colour,
    // built from the same red, green and blue.
    if (auto* t = dynamic_cast<eng::ui::Text*>(label)) t->setTextColor(c);
    else if (label) label->setColor(eng::Color3B(c.r, c.g, c.b));
}

}  // namespace

int& StagePlayEndFlow::gemReviveCount() {
    // The static outlives any single flow, so gem revives from earlier battles still count towards
    // the card.
    static int count = 0;
    return count;
}

StagePlayEndFlow::StagePlayEndFlow(PlayEndHost& host) : host_(host) {}

StagePlayEndFlow::~StagePlayEndFlow() {
    // failNode_ and endAni_ are listed with the popups because their delayed calls hold this as
    // well.
    for (eng::WeakRef<eng::Node>* n : {&revive_, &gemBuy_, &feedback_, &failNode_, &endAni_}) removeNode(*n);
}

// Puts a new popup into a slot. The old one goes first, so the slot is left empty when the layout
// does not load; the revive offers return on null before setting their kind, and reviveKind() then
// reads -1.
eng::Node* StagePlayEndFlow::addPopup(const char* layout, int z, eng::WeakRef<eng::Node>& slot) {
    removeNode(slot);
    eng::Node* popup = eng::ui::LayoutLoader::createNode(layout);
    eng::Node* scene = host_.sceneNode();
    if (!popup) {
        eng::reportMissingLookup(eng::LookupKind::File, layout, "battle revive and end popups");
        return nullptr;
    }
    if (!scene) return nullptr;
    scene->addChild(popup, z);
    slot = popup;
    return popup;
}

bool StagePlayEndFlow::busy() { return buttonBusy_; }

// ---------------------------------------------------------------- the leader's fall

void StagePlayEndFlow::startFailScreenEffect() {
    const int state = host_.playState();
    // A second fall while the offer runs, a quit under way or a decided stage offers nothing.
    if (state == 2 || state == 3 || ended_ || endAniStarted_ || host_.battleResult() != 0) return;
    // Set before the timer starts: state 2 turns away a second fall, and both reviveGemBuyOk and
    // PopupReviveYesBtnRun require it later.
    host_.changeGamePlayState(2);
    eng::Node* scene = host_.sceneNode();
    if (!scene) return;
    auto* node = eng::Node::create();
    node->setPosition({0.f, 0.f});
    // With the default HUD order of 1 the fade lies at 2, above the HUD and below the offer at
    // kPopupZ, 3.
    scene->addChild(node, host_.hudZOrder() + 1);
    failNode_ = node;
    host_.initScrColorEffRun();
    if (EffColorLayer* grey = EffColorLayer::create()) {
        const eng::Size win = eng::Director::getInstance()->getWinSize();
        grey->setContentSize(win);
        grey->setColor(eng::Color3B(200, 200, 200));
        // Starts transparent; the fade to 150 takes 5 seconds and so ends half a second before the
        // offer appears at 5.5.
        grey->setOpacity(0);
        node->addChild(grey);
        nodeMoveToBottomPos(grey, false);
        grey->runAction(eng::FadeTo::create(kFailFadeTime, 150));
    }
    // The timer sits on the parent of the grey layer, so removing failNode_ cancels the offer
    // together with the fade. RemoveSelf runs last and takes the grey away once the offer is up;
    // the popup hangs on the scene and stays.
    node->runAction(eng::Sequence::create({eng::DelayTime::create(kReviveOfferDelay),
                                           eng::CallFunc::create([this] { reviveGemBuyOk(); }),
                                           eng::RemoveSelf::create()}));
}

// Chooses the offer in a fixed order: card, video, gems. It runs again after a gem top-up, when no
// video can be shown and when the card cannot be taken, so the state is checked on each call and
// not just when the timer fires.
void StagePlayEndFlow::reviveGemBuyOk() {
    if (ended_ || endAniStarted_ || host_.battleResult() != 0 || host_.playState() != 2) return;
    const _ST_ITEM* card = searchItem(0, kReviveCard);
    // The card is taken when the free revive happens, so declining keeps it.
    if (card && card->count > 0) show_popup_revive_free();
    else if (isAdReviveOk()) show_popup_ad_revive();
    else show_popup_revive();
}

bool StagePlayEndFlow::isAdReviveOk() {
    // With kMaxAdRevives at 5, a count of 4 still allows a video and 5 does not.
    // PopupReviveYesBtnRun raises the count after the revive, not when a video starts.
    if (GamePlayCommonInfo::getInstance()->adReviveCount > kMaxAdRevives - 1) return false;
    return vungleIsAvailable("reward") || adColonyIsAvailable("v4vc");
}

void StagePlayEndFlow::show_popup_revive_free() {
    eng::Node* popup = addPopup(kFreeLayout, kPopupZ, revive_);
    if (!popup) return;
    reviveKind_ = kFreeKind;
    adEarned_ = false;
    eng::Node* box = eng::ui::requireByPath(popup, "base/box");
    // Both buttons of this popup accept the revive; the back key is what declines it.
    stage_ui::onClick(box ? need(box, "btn_buy") : nullptr, [this] { pressFreeReviveButton(); });
    stage_ui::onClick(box ? need(box, "btn_close") : nullptr, [this] { pressFreeReviveButton(); });
}

void StagePlayEndFlow::show_popup_ad_revive() {
    eng::Node* popup = addPopup(kAdLayout, kPopupZ, revive_);
    if (!popup) return;
    reviveKind_ = kAdKind;
    // addPopup empties the slot but leaves the flags, so the offer resets this one itself;
    // otherwise a reward earned for an earlier offer would pay for the new one.
    adEarned_ = false;
    eng::Node* base = need(popup, "base");
    if (!base) return;
    stage_ui::setTextOf(base, "text_title", getLocalString("revive"));
    stage_ui::setTextOf(base, "text_question", getLocalString("ask_revive_ad_gem"));
    eng::Node* ok = need(base, "button_ok");
    stage_ui::setText(ok, getLocalString("popup_ok"));
    stage_ui::onClick(ok, [this] { pressReviveAdOkButton(); });
    // Hidden until a reward is earned; adShowEndButtonChange then swaps it for the other buttons.
    stage_ui::setVisible(ok, false);
    eng::Node* ad = need(base, "button_ad");
    stage_ui::setTextOf(ad, "text", getLocalString("free"));
    stage_ui::onClick(ad, [this] { pressReviveAdButton(); });
    // This popup sells the gem revive too, which is why pressReviveYesButton accepts the ad kind
    // as well as the gem kind.
    stage_ui::onClick(need(base, "btn_buy"), [this] { pressReviveYesButton(); });
    stage_ui::onClick(need(base, "btn_close"), [this] { pressReviveNoButton(); });
    fillPricePanel(popup);
}

void StagePlayEndFlow::show_popup_revive() {
    eng::Node* popup = addPopup(kGemLayout, kPopupZ, revive_);
    if (!popup) return;
    reviveKind_ = kGemKind;
    adEarned_ = false;
    stage_ui::setTextOf(popup, "text_taunt", getLocalString(eng::formatText("continue_%d", getRandom(5))));
    eng::Node* box = eng::ui::requireByPath(popup, "base/box");
    if (box) {
        stage_ui::setTextOf(box, "text_question", getLocalString("wanna_continue"));
        stage_ui::onClick(need(box, "btn_buy"), [this] { pressReviveYesButton(); });
        stage_ui::onClick(need(box, "btn_close"), [this] { pressReviveNoButton(); });
    }
    fillPricePanel(popup);
}

void StagePlayEndFlow::fillPricePanel(eng::Node* popup) {
    if (eng::Node* buy = need(popup, "btn_buy")) {
        stage_ui::setVisible(need(buy, "cash_icon"), false);
        if (eng::Node* vc = need(buy, "vc_icon")) {
            eng::Node* price = need(vc, "price_number");
            stage_ui::setText(price, eng::formatText("%d", kRevivePrice));
            // The colour is set once when the popup is built: 9 gems against the price of 10 make
            // it red, 10 leave it white.
            colourPrice(price, gems() < kRevivePrice);
        }
    }
    if (eng::Node* panel = need(popup, "panel_vc")) {
        showGoldGemInfo(panel);
        nodeMoveToBottomPos(panel, false);
        stage_ui::setVisible(need(panel, "box_vc1"), false);
        panel->setVisible(true);
    }
}

void StagePlayEndFlow::removeRevivePopupNode() {
    removeNode(revive_);
    // The kind and the earned flag belong to the open offer, so they are cleared together with its
    // node.
    reviveKind_ = -1;
    adEarned_ = false;
}

// ---------------------------------------------------------------- the video

void StagePlayEndFlow::showAdButtonRun() {
    eng::Node* scene = host_.sceneNode();
    // Availability is asked again because it may have changed since the offer opened. The purpose
    // passed along lets onRewardedVideoEarned tell this reward from one for something else.
    if (vungleIsAvailable("reward")) {
        showVungleScreen("reward", kAdPurposeRevive, scene);
    } else if (adColonyIsAvailable("v4vc")) {
        showAdColonyScreen("v4vc", kAdPurposeRevive, scene);
    } else {
        // No video to show after all: the offer falls back to gems.
        reviveGemBuyOk();
    }
    // "button_ok" waits for onRewardedVideoEarned: a skipped or failed video leaves the offer.
}

void StagePlayEndFlow::onRewardedVideoEarned(int purpose) {
    // A reward for another purpose, or one that arrives after the ad offer has closed, changes
    // nothing.
    if (purpose != kAdPurposeRevive || reviveKind() != kAdKind) return;
    // Earning the reward does not revive yet: the flag unlocks pressReviveAdOkButton, and the
    // revive runs when that button is pressed.
    adEarned_ = true;
    adShowEndButtonChange();
}

void StagePlayEndFlow::adShowEndButtonChange() {
    eng::Node* popup = revive_.get();
    if (!popup) return;
    stage_ui::setVisible(eng::ui::seekByName(popup, "button_ok"), true);
    // With the reward earned, hiding these keeps the player from watching again, paying gems on
    // top or closing the popup by mistake.
    for (const char* name : {"button_ad", "btn_buy", "btn_close"}) stage_ui::setVisible(eng::ui::seekByName(popup, name), false);
}

// ---------------------------------------------------------------- buttons

void StagePlayEndFlow::pressFreeReviveButton() {
    // reviveKind() is -1 once the popup is gone, so a late touch does nothing. buttonBusy_ covers
    // just the call below and turns away a press that arrives inside it.
    if (busy() || reviveKind() != kFreeKind) return;
    buttonBusy_ = true;
    PopupReviveYesBtnRun(kFreeKind);
    buttonBusy_ = false;
}

void StagePlayEndFlow::pressReviveAdButton() {
    // After the reward is earned, the same offer starts no second video.
    if (busy() || reviveKind() != kAdKind || adEarned_) return;
    buttonBusy_ = true;
    showAdButtonRun();
    buttonBusy_ = false;
}

void StagePlayEndFlow::pressReviveAdOkButton() {
    if (busy() || reviveKind() != kAdKind || !adEarned_) return;
    buttonBusy_ = true;
    PopupReviveYesBtnRun(kAdKind);
    buttonBusy_ = false;
}

void StagePlayEndFlow::pressReviveYesButton() {
    const int kind = reviveKind();
    if (busy() || (kind != kGemKind && kind != kAdKind)) return;
    buttonBusy_ = true;
    // When gems are short, the top-up question opens at order 5 over the offer at 3, which stays
    // open. Otherwise the gem kind is passed even from the ad popup, because this button pays in
    // gems.
    if (gems() < kRevivePrice) showGemBuyAskPopupNode();
    else PopupReviveYesBtnRun(kGemKind);
    buttonBusy_ = false;
}

void StagePlayEndFlow::pressReviveNoButton() {
    if (reviveKind() < 0) return;
    declineRevive();
}

void StagePlayEndFlow::declineRevive() {
    if (ended_) return;
    // Marked as ended before anything else, so that nothing reached from the steps below can hand
    // the battle over a second time.
    handOver();
    removeRevivePopupNode();
    removeGemBuyAskPopupNode();
    host_.unscheduleFrameTick();
    // The pause belongs to the shared director, not to this scene, so it must be lifted before
    // leaving or the next screen would inherit it.
    resumeEngine();
    // Weekly dungeons, types 2 and 3, go straight back to their screen without statistics or a
    // loss booking; types 0 and 1 continue below.
    if (host_.playType() > 1) {
        host_.gotoWeeklyDungeon();
        return;
    }
    // A declined revive loses the stage as a decided loss does.
    countStageEnd(false);
    host_.bookStageFail();
}

// Works in three steps: take the payment that the kind asks for, revive the party, then do the
// follow-up of that kind. A false return comes from the first step, before anyone is revived.
bool StagePlayEndFlow::PopupReviveYesBtnRun(int kind) {
    if (ended_ || host_.playState() != 2) return false;
    // Pay first: a revive that cannot be paid revives no one.
    if (kind == kGemKind) {
        const int before = gems();
        if (before < kRevivePrice) return false;
        useGem(kRevivePrice);
        // The balance is read back as proof of payment: starting from 25 gems it must now be
        // exactly 15, or nobody is revived.
        if (gems() != before - kRevivePrice) return false;
    } else if (kind == kFreeKind) {
        const _ST_ITEM* card = searchItem(0, kReviveCard);
        // The card is looked up again because it may be gone since the offer was made. If it
        // cannot be removed, a new offer is chosen from what is available now.
        if (!card || card->count < 1 || deleteItemFromInvenWithID(0, kReviveCard, 1) != kInvenOk) {
            reviveGemBuyOk();
            return false;
        }
    } else if (kind == kAdKind) {
        if (!adEarned_) return false;
    } else {
        return false;
    }
    // This closes the offer and clears reviveKind_ and adEarned_, so the payment checks must come
    // before it and the code after it relies on the kind parameter.
    leaderRevive();
    if (kind == kGemKind) {
        int& count = gemReviveCount();
        // On the fourth gem revive the count becomes 4, which is above 3: one card is added and
        // counting restarts at 0.
        if (++count > kGemRevivesPerCard - 1) {
            count = 0;
            int pk = -1;
            addItemToInven(0, kReviveCard, 1, &pk);
        }
        reviveLog("Revive");
    } else if (kind == kAdKind) {
        // A pause around the video has three parts, and all must go before play continues: the
        // popup, the scene's flag and the engine's own pause.
        host_.removePausePopup();
        host_.setPausedFlag(false);
        resumeEngine();
        reviveLog("Ad Revive");
        GamePlayCommonInfo::getInstance()->addAdReviveCount();
    } else {
        reviveLog("Free Revive");
    }
    return true;
}

void StagePlayEndFlow::leaderRevive() {
    host_.removeScrVasharnSkillEffect();
    host_.allHeroRevive();
    // Back to playing; this also lets a later fall start a new offer, since startFailScreenEffect
    // refuses state 2.
    host_.changeGamePlayState(1);
    if (StagePlayHUDLayer* hud = host_.hud()) {
        eng::Node* party = eng::ui::seekByName(hud->panelRoot(), "party_panel");
        for (int i = 0; i < 4; ++i) {
            eng::Node* box = party ? eng::ui::seekByName(party, eng::formatText("box_party_hero%d", i)) : nullptr;
            // Boxes that are missing or whose box_yellow is not shown are passed over. The loop
            // touches the display alone, so the heroes are revived even without a party panel.
            if (!box || !eng::ui::isShown(eng::ui::seekByName(box, "box_yellow"))) continue;
            stage_ui::setVisible(eng::ui::seekByName(box, "box_hero_status"), false);
            stage_ui::setVisible(hud->partyBox(i).reviveRing, false);
            stage_ui::setVisible(eng::ui::seekByName(box, "dead"), false);
        }
    }
    removeRevivePopupNode();
    resumeEngine();
    host_.restartBattleMusic();
}

// ---------------------------------------------------------------- gems short

void StagePlayEndFlow::showGemBuyAskPopupNode() {
    eng::Node* popup = addPopup(kGemBuyLayout, kGemBuyZ, gemBuy_);
    if (!popup) return;
    buying_ = false;
    eng::Node* box = eng::ui::requireByPath(popup, "base/box");
    if (!box) return;
    stage_ui::setTextOf(box, "text_warning", getLocalString("msg_gold_buy_nogem"));
    stage_ui::setTextOf(box, "text_question", eng::formatText(getLocalString("ask_gem_buy_d"), kGemTopUp));
    stage_ui::onClick(need(box, "btn_close"), [this] { pressGemBuyPopupCloseButton(); });
    eng::Node* yes = need(box, "button_yes");
    stage_ui::setTextOf(yes, "text", getLocalString("popup_yes"));
    stage_ui::onClick(yes, [this] { pressGemBuyPopUpYesButton(); });
}

void StagePlayEndFlow::removeGemBuyAskPopupNode() {
    removeNode(gemBuy_);
    buying_ = false;
}

void StagePlayEndFlow::pressGemBuyPopUpYesButton() {
    // buying_ turns away further presses on this question while the store's answer is pending.
    if (!gemBuy_.get() || buying_ || ended_) return;
    buying_ = true;
    // Real money: the gems come only with the store's confirmation, and the scene may be
    // gone by the time it answers.
    eng::WeakRef<eng::Node> scene(host_.sceneNode());
    // The callback holds a plain this, so it needs a sign that the flow still exists: life_ dies
    // with the flow and the weak copy expires. That test must stay ahead of the first use of a
    // member.
    std::weak_ptr<int> life = life_;
    requestRealMoneyPurchase(kGemTopUpProduct, [this, scene, life](bool granted) {
        if (life.expired() || !scene.get()) return;
        // Cleared for a refusal as well, so the question stays open and can be tried again.
        buying_ = false;
        if (!granted) return;
        addGem(kGemTopUp);
        removeGemBuyAskPopupNode();
        // The offer is built anew rather than reused, which also recolours the price: 4 gems plus
        // the top-up of 60 now cover the 10.
        reviveGemBuyOk();
    });
}

// ---------------------------------------------------------------- the end of play

void StagePlayEndFlow::setGamePlayEndAni() {
    if (endAniStarted_ || ended_) return;
    eng::Node* scene = host_.sceneNode();
    if (!scene) return;
    // From here on startFailScreenEffect and reviveGemBuyOk refuse, so an offer timer that is
    // still running opens nothing over the end animation.
    endAniStarted_ = true;
    removeGemBuyAskPopupNode();
    removeRevivePopupNode();
    // Only result 1 counts as a win; any other value is shown as a loss here and handled as one in
    // goGamePlayEndNextScene.
    const bool won = host_.battleResult() == 1;
    auto* node = eng::Node::create();
    scene->addChild(node);
    endAni_ = node;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    if (eng::ParticleSystem* stars = eng::ParticleSystem::create(kParticleFile)) {
        stars->setAnchorPoint({0.5f, 0.5f});
        stars->setPosition({win.width * 0.5f, win.height * 0.5f + (won ? 20.f : 0.f)});
        stars->setScale(won ? 2.f : 1.f);
        node->addChild(stars);
    } else {
        // The hand-over must not wait on an effect.
        eng::reportMissingLookup(eng::LookupKind::File, kParticleFile, "battle end animation");
    }
    // The delay runs on endAni_, so destroying the flow within these 5 seconds cancels the
    // hand-over.
    node->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kEndAniDelay), eng::CallFunc::create([this] { goGamePlayEndNextScene(); })}));
}

void StagePlayEndFlow::goGamePlayEndNextScene() {
    if (ended_) return;
    handOver();
    host_.unscheduleFrameTick();
    const bool won = host_.battleResult() == 1;
    const int type = host_.playType();
    // Weekly dungeons keep no count here: a win is booked, a loss just returns to their screen.
    if (type >= 2) {
        if (won) host_.bookWeeklyWin();
        else host_.gotoWeeklyDungeon();
        return;
    }
    // The count reads the current stage play and progress, so it comes before the booking, which
    // could change them.
    countStageEnd(won);
    if (won) host_.bookStageWin();
    else host_.bookStageFail();
}

void StagePlayEndFlow::countStageEnd(bool won) {
    const _ST_STAGE_PLAY* play = getStagePlayP();
    const _ST_STAGE_OBJECT* record = nullptr;
    // A stage is found by its id alone; for the other play types the lookup also needs the current
    // act, and without one the record stays null.
    if (play && host_.playType() == 0) record = getStageObjectP(play->stageId);
    else if (play && getGameProgressP() && getGameProgressP()->currentAct)
        record = getActDungeonObjectP(getGameProgressP()->currentAct->id, play->stageId);
    _STATISTIC_STAGE_PLAY_INFO* stat =
        record ? GameStatistic::getInstance()->getStagePlayInfo(record->actId, record->id) : nullptr;
    if (!stat) {
        // Booked without counting.
        eng::reportMissingLookup(eng::LookupKind::Other, play ? play->stageId : "-1", "stage play statistics");
        return;
    }
    // The conditional yields the counter itself, not a copy, so the increment lands in the
    // statistics record: a win takes win_num from 3 to 4 and leaves fail_num alone.
    ++(won ? stat->win_num : stat->fail_num);
}

// ---------------------------------------------------------------- feedback

void StagePlayEndFlow::showCommonFeedbackMessage(const std::string& textKey, const std::string& titleKey) {
    eng::Node* popup = addPopup(kFeedbackLayout, kPopupZ, feedback_);
    if (!popup) return;
    eng::Node* box = eng::ui::requireByPath(popup, "base/box_popup_message");
    if (!box) return;
    stage_ui::setTextOf(box, "text_contents", getLocalString(textKey));
    // An empty key and "-1" both mean no title; the title node then stays as the layout has it.
    if (!titleKey.empty() && titleKey != "-1") {
        eng::Node* title = need(box, "text_title");
        stage_ui::setText(title, getLocalString(titleKey));
        stage_ui::setVisible(title, true);
    }
    stage_ui::onClick(need(box, "button_ok"), [this] { pressPopUpCloseButton(); });
    stage_ui::onClick(need(box, "button_close"), [this] { pressPopUpCloseButton(); });
}

void StagePlayEndFlow::removeComMsgPopupNode() {
    removeNode(feedback_);
    // Resumes only a pause that came with the last-stand message, so closing an ordinary feedback
    // popup leaves any other pause in place.
    if (feedbackPause_) {
        feedbackPause_ = false;
        resumeEngine();
    }
}

void StagePlayEndFlow::checkVasharnCommonMsgPopupShow() {
    int status = -1;
    // The flag must be found and still read 0; writing 1 at the end keeps the message from
    // appearing again.
    if (!isGetEventFlageArrayOneData(kVasharnFlag, &status) || status != 0) return;
    showCommonFeedbackMessage("msg_vasharn_skill", "title_vasharn_skill");
    // Tells removeComMsgPopupNode that closing the popup has to lift the pause set on the next
    // line.
    feedbackPause_ = true;
    eng::Director::getInstance()->pause();
    setEventFlageArrayOneData(kVasharnFlag, 1);
}

// ---------------------------------------------------------------- the back key

bool StagePlayEndFlow::onBackKey() {
    // The gem question lies over the offer, so it goes first: with both open, one press returns to
    // the offer and a second declines it.
    if (gemBuy_.get()) {
        removeGemBuyAskPopupNode();
        return true;
    }
    if (revive_.get()) {
        declineRevive();
        return true;
    }
    return false;
}
