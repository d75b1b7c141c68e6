// A battle scene stand-in for unit and world tests: it keeps the scene's record and
// switches and records every call the units make, one text a call ("shake:40,8,0.07").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "battle/units/UnitScene.h"
#include "data/records/IdLists.h"
#include "data/progress/Progress.h"
#include "engine/core/Node.h"

// Answers the scene's queries from plain fields that a test sets, and turns each void call from
// the units into one text appended to calls. The units act on those answers, then the test
// compares the texts through called() or reads the list in order. Two of the recorded calls also
// change what later queries return: setCameraMoveNode stores the node, and forgetHudBossUnit
// clears the boss. Queries leave no entry, so reading the scene never disturbs the recorded order.
class RecordingUnitScene : public UnitScene {
public:
    // ---- BattleSceneLink
    BattleSceneRecord& record() override { return record_; }
    // Only this answer depends on hud; the HUD calls below are recorded even when a test sets it
    // to false.
    bool hasHud() const override { return hud; }
    void hudCheckWeeklyTargetInfo(const std::string& flag) override { calls.push_back("weekly:" + flag); }
    void showFeedbackMessage(const std::string& key) override { calls.push_back("feedback:" + key); }
    void releaseBattleResources(int mode) override { calls.push_back("release:" + std::to_string(mode)); }

    // ---- UnitScene
    int playState() const override { return state; }
    bool anyRunCheck() const override { return runCheck; }
    bool screenEffectRunning() const override { return effectRunning; }
    const UnitSceneDebugSwitches& debugSwitches() const override { return debug; }
    eng::Node* cameraMoveNode() const override { return camera.get(); }
    // Stores the node as well as recording, so cameraMoveNode() hands back what the units set
    // last; the text does not say which node it was.
    void setCameraMoveNode(const eng::WeakRef<eng::Node>& node) override { camera = node; calls.push_back("camera-node"); }
    void screenEffect_Shake(const std::string& t) override { calls.push_back("shake:" + t); }
    void screenEffect_Scale(const std::string& t) override { calls.push_back("scale:" + t); }
    void screenEffect_Color(const std::string& t) override { calls.push_back("color:" + t); }
    void screenEffect_Color_white_out() override { calls.push_back("white-out"); }
    void screenEffect_Focusline(const std::string& t) override { calls.push_back("focusline:" + t); }
    void startAniEnd() override { calls.push_back("start-ani-end"); }
    void bossAniEnd() override { calls.push_back("boss-ani-end"); }
    void readyAniEnd() override { calls.push_back("ready-ani-end"); }
    void waveStartAniEnd() override { calls.push_back("wave-start-ani-end"); }
    void playEffectSound(const std::string& n) override { calls.push_back("sound:" + n); }
    // The two numbers are dropped from the text, so a test can tell that the call came but not
    // with what values.
    void screenEffect_SoldierSkillRunCamAni(float, float) override { calls.push_back("soldier-cam"); }
    void setMapScaleAni(float s, float t) override { calls.push_back("map-scale:" + num(s) + "," + num(t)); }
    void startFailScreenEffect() override { calls.push_back("fail-effect"); }
    void checkVasharnCommonMsgPopupShow() override { calls.push_back("vasharn-hint"); }
    void screenVasharnSkillEffect() override { calls.push_back("vasharn-screen"); }
    void removeScrVasharnSkillEffect() override { calls.push_back("vasharn-screen-off"); }
    // The start flag is written as 1 or 0: slot 2, id "sk_a" and true give "soldier-btn:2,sk_a,1".
    void initSoldierSkillBtnTouch(int slot, const std::string& id, bool start) override {
        calls.push_back("soldier-btn:" + std::to_string(slot) + "," + id + "," + (start ? "1" : "0"));
    }
    void showSkillName(const std::string& u, const std::string& s) override { calls.push_back("skill-name:" + u + "," + s); }
    void showSkillCancelBtn(int slot, const std::string& s) override { calls.push_back("cancel-btn:" + std::to_string(slot) + "," + s); }
    void checkLeaderDashGaugeAni(B2DBodyNode*) override { calls.push_back("dash-gauge"); }
    // The float argument is left out of the entry; a test matches on the text and the colour
    // alone.
    void showShortMessageB(const std::string& t, const std::string& c, float) override { calls.push_back("message:" + t + "," + c); }
    bool padVisible() const override { return pad; }
    bool pad = false;
    void setSkillScreenEffect(bool on, int type, const std::string&) override {
        // The std::string wrapper is needed because a literal cannot be added to the plain char
        // pointer the conditional yields. With on true and type 3 the entry is "skill-screen:1,3";
        // the string argument is not recorded.
        calls.push_back("skill-screen:" + std::string(on ? "1," : "0,") + std::to_string(type));
    }
    void addPlayingRewardItem(const std::string& id, int n, const std::string& icon) override {
        calls.push_back("reward:" + id + "," + std::to_string(n) + "," + icon);
    }
    void showGetItemInfo(const std::string& id, const std::string& icon) override { calls.push_back("item-info:" + id + "," + icon); }
    void setBossMonHpGauge() override { calls.push_back("boss-gauge"); }
    void showAttackedMonsterInfo(B2DBodyNode*) override { calls.push_back("monster-info"); }
    void changeHeroHpBarRatio(const std::string& id, float p) override { calls.push_back("hp:" + id + "," + num(p)); }
    void changeHeroMpBarRatio(const std::string& id, float p) override { calls.push_back("mp:" + id + "," + num(p)); }
    eng::Node* getBoxPartyHero(int slot) override {
        // Uses find rather than operator[], so asking for a slot the test never filled returns
        // null without adding an entry to the map.
        auto it = boxes.find(slot);
        return it == boxes.end() ? nullptr : it->second;
    }
    B2DBodyNode* hudBossUnit() const override { return boss; }
    // Clears the pointer before recording, so hudBossUnit() returns null from here on until a test
    // sets boss again.
    void forgetHudBossUnit() override { boss = nullptr; calls.push_back("boss-gauge-hidden"); }
    // Points at the member itself and is never null, so a change a test makes to stage shows at
    // once to code that kept the pointer. hudOptions() works the same way.
    const _ST_STAGE_OBJECT* hudStageObject() const override { return &stage; }
    const OPTION_DATA* hudOptions() const override { return &options; }
    void showGetGoldInfo(int gold, int combo) override { calls.push_back("gold:" + std::to_string(gold) + "," + std::to_string(combo)); }
    void showWaveKillMonsterNum() override { calls.push_back("wave-kills"); }
    void showHudMenu() override { calls.push_back("hud-menu"); }
    void hideHudMenu() override { calls.push_back("hud-menu-hidden"); }
    void initSkillBtnTouch(int slot, const std::string& id, bool start) override {
        calls.push_back("skill-btn:" + std::to_string(slot) + "," + id + "," + (start ? "1" : "0"));
    }
    bool padSteering() const override { return steering; }

    // What a test sets.
    bool hud = true;
    int state = 1;
    bool runCheck = false;
    bool effectRunning = false;
    bool steering = false;
    UnitSceneDebugSwitches debug;
    eng::WeakRef<eng::Node> camera;
    B2DBodyNode* boss = nullptr;
    _ST_STAGE_OBJECT stage;
    OPTION_DATA options;
    std::map<int, eng::Node*> boxes;  // party boxes (owned by the test's scene graph)

    // Entries stay in call order and nothing here empties the list; a test that cares only about
    // later calls must clear it first.
    std::vector<std::string> calls;
    // Matches a whole entry, arguments included: with "shake:40,8,0.07" recorded, called("shake")
    // is false. It tells neither how often nor in what order a call came; for that, read calls
    // directly.
    bool called(const std::string& c) const {
        for (const auto& x : calls)
            if (x == c) return true;
        return false;
    }

private:
    // Formats with %g so the expected texts stay short: 1.7f gives "1.7" and 1.0f gives "1", where
    // std::to_string would give "1.700000" and "1.000000". Values are rounded to six significant
    // digits, which hides float noise and also any smaller difference.
    static std::string num(float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", double(v));
        return b;
    }
    // Handed out by reference through record(), so the units and the test read and write the same
    // record.
    BattleSceneRecord record_;
};
