// Fixture of the battle tick and map input tests: the sample stage "stga0_0" built with a party
// of three under a battle host that is also the units' scene, so the world reads the scene's
// touch, pad and HUD from fields the test sets and records what it asks of the HUD.
#pragma once

#include <string>
#include <vector>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/testing/RecordingUnitScene.h"
#include "battle/units/testing/UnitTestContent.h"
#include "battle/world/tests/BattleHostTestSupport.h"
#include "data/records/HeroInfo.h"

namespace world_test {

class InputBattleHost : public RecordingBattleHost, public RecordingUnitScene {
public:
    static InputBattleHost* create() { return eng::createAutoreleased<InputBattleHost>(); }

    bool currentTouchPoint(eng::Vec2* p) const override {
        if (touching && p) *p = touch;
        return touching;
    }
    eng::Vec2 touchEndWorldPoint() const override { return touchEnd; }
    bool touchMoved() const override { return moved; }
    bool hasVirtualPad() const override { return virtualPad; }
    bool padDragging() const override { return padDrag; }
    eng::Vec2 padBasePosition() const override { return padBase; }
    eng::Vec2 padBallPosition() const override { return padBall; }
    float padValue() const override { return padHold; }
    void setPadValue(float v) override { padHold = v; }
    void setTouchedMonsterSerial(int serial) override { touchedMonster = serial; }
    void setNpcCharClickMenuBtnShow(bool show, const std::string& id, int kind, bool enabled) override {
        clickMenu.push_back(std::string(show ? "1," : "0,") + id + "," + std::to_string(kind) + (enabled ? ",1" : ",0"));
    }
    void setVasharnSkillCooldownProgress(float f) override { cooldownGauge.push_back(f); }
    void showTargetMonsterInfo(B2DBodyNode* u) override { targetPanel = u ? u->index : -1; }
    void hideTargetMonsterInfo() override { targetPanel = 0; }

    bool touching = false;
    eng::Vec2 touch, touchEnd;
    bool moved = false;
    bool virtualPad = false, padDrag = false;
    eng::Vec2 padBase, padBall;
    float padHold = 0.f;
    int touchedMonster = -1;
    int targetPanel = 0;  // serial of the shown panel's monster, 0 hidden
    std::vector<std::string> clickMenu;
    std::vector<float> cooldownGauge;
};

// The units' hero record maker (a hero as the party holds it after the stat calculation).
struct PartyHeroRecords : UnitTestContent {
    using UnitTestContent::makeHero;
};

class BattleTickTest : public BattleWorldTest {
protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        for (const char* id : {"chhero_3", "chhero_10", "chhero_17"}) heroes_.push_back(PartyHeroRecords::makeHero(id));
        for (auto& h : heroes_) getPartyListP()->push_back(&h);
    }
    // Builds the sample stage under the input host; the built world, or null.
    TileMapCombineNode* build(const std::string& stageId = "stga0_0", int playType = PLAY_STAGE) {
        setStagePlay(stageId, playType);
        getStagePlayP()->stageId = stageId;
        getStagePlayP()->playType = playType;
        scene_ = eng::Scene::create();
        input_ = InputBattleHost::create();
        host_ = input_;
        scene_->addChild(input_, 0, kScreenTag);
        input_->holder = eng::Node::create();
        input_->addChild(input_->holder);
        input_->world = TileMapCombineNode::create();
        input_->holder->addChild(input_->world);
        world_ = input_->world;
        return world_->loadIsolTileMap() ? world_ : nullptr;
    }
    B2DBodyNode* leader() const { return world_->getHeroLeaderB2DBodyNode(); }
    B2DBodyNode* monster(const std::string& checkId) const {
        for (B2DBodyNode* u : world_->monsterList())
            if (u->checkId == checkId) return u;
        return nullptr;
    }
    // A point inside the unit's touch polygon (its vertices' mean).
    static eng::Vec2 insideTouchBox(const B2DBodyNode* u) {
        std::vector<eng::Vec2> box = u->slotBoxOnMap("touch_box", "touch_box");
        eng::Vec2 c;
        for (const eng::Vec2& p : box) c = c + p;
        return box.empty() ? u->getPosition() : c / float(box.size());
    }
    // Gives the leader a dash skill record with some charges.
    // (The unit's skill records must not be referenced by a running skill: they may move.)
    static _COMBAT_SKILL_INFO* giveDash(B2DBodyNode* u, int charges) {
        EXPECT_EQ(u->skillNode()->currentSkill, nullptr);
        _COMBAT_SKILL_INFO dash;
        dash.id = "sk_test_dash";
        dash.pattern = pattern_dash;
        dash.dashCharges = charges;
        dash.dashMaxCharges = 5;
        u->combat.skills.push_back(dash);
        return u->getDashSkillInfo();
    }

    std::vector<_ST_J_HERO_INFO> heroes_;
    InputBattleHost* input_ = nullptr;
    TileMapCombineNode* world_ = nullptr;
};

}  // namespace world_test
