// The slow changes of a unit's points: regeneration ticks once a second (HP only after three
// quiet seconds since the last IDLE entry) and the damage-over-time entries, which tick once
// a second, show their number and aura, never kill, and take their aura with them when
// they run out.
#include <algorithm>
#include <cmath>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/SafeFormat.h"
#include "engine/nodes/Label.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// These numbers index both the loaded attributes and the skill node's buff values.
constexpr int kAttrHpRegen = 2, kAttrMpRegen = 3;

float buffOf(const B2DBodyNode* u, int attribute) {
    return u->skillNode() ? u->skillNode()->buffValue(attribute) : 0.f;
}

UnitScene* hudScene(UnitWorld* world) {
    UnitScene* s = world ? world->getStagePlayScenePoint() : nullptr;
    return s && s->hasHud() ? s : nullptr;
}

}  // namespace

// Adds up frame time and regenerates once a full second is reached. Attacking, death, vanishing, a
// running last stand or no HP return before the timers move, so they pause rather than restart.
void GameAINode::checkHpMpRegenTime(float dt, UnitWorld* world, B2DBodyNode* u) {
    if (!u || state == AI_STAT_ATTACK || state == AI_STAT_DEAD || state == AI_STAT_VANISH) return;
    if ((world && world->vasharnData().running) || u->combat.hp <= 0.f) return;
    // A negative delay is the quiet time still to wait: from -3 it takes three seconds of counted
    // time to reach 0 and let HP regenerate.
    if (hpRegenDelay < 0.f) hpRegenDelay += dt;
    regenAccumulator += dt;
    if (regenAccumulator < 1.f) return;
    // Subtracting keeps the remainder, so 1.25 carries 0.25 over. One call gives one tick at most;
    // after a long frame the rest is made up on the following calls.
    regenAccumulator -= 1.f;
    _ST_COMBAT_INFO& c = u->combat;
    UnitScene* scene = hudScene(world);
    if (hpRegenDelay >= 0.f) {
        if (c.hp < c.maxHp) {
            // A tick gives at least 1 HP, even with no regeneration attribute or buff, and stops
            // at the maximum: 98 of 100 with 5 regeneration becomes 100.
            c.hp = std::min(c.maxHp, c.hp + std::max(1.f, c.loadedAttr[kAttrHpRegen] + buffOf(u, kAttrHpRegen)));
            u->changeHpBarGauge();
            if (scene) scene->changeHeroHpBarRatio(u->unitId, u->hpRatio() * 100.f);
        }
        hpRegenDelay = 0.f;
    }
    // MP does not wait for the quiet delay, so it can rise on ticks where HP is held back.
    if (c.mp < c.maxMp) {
        c.mp = std::min(c.maxMp, c.mp + std::max(1.f, c.loadedAttr[kAttrMpRegen] + buffOf(u, kAttrMpRegen)));
        if (scene) scene->changeHeroMpBarRatio(u->unitId, u->mpRatio() * 100.f);
    }
}

void GameAINode::hideAuraAniNodeAction(eng::Node* node) {
    if (node) node->setVisible(false);
}

// Ages the damage entries, applies the ticks that are due and flashes one aura. With steps of
// 0.25, an entry with 3 seconds left and a zero timer ticks on calls 1, 6 and 11 and is removed on
// call 12.
void GameAINode::checkDotAttacked(float dt, UnitWorld* world, B2DBodyNode* u) {
    if (!u) return;
    eng::SkeletonNode* flash = nullptr;
    for (auto it = dots.begin(); it != dots.end();) {
        // Time is taken off before the tick test, so an entry that expires in this call deals no
        // further damage.
        it->remainingTime -= dt;
        if (it->remainingTime <= 0.f) {
            // The aura goes with its entry; otherwise every expired entry left one animating.
            if (it->aura) it->aura->removeFromParent();
            it = dots.erase(it);
            continue;
        }
        if (it->tickTimer <= 0.f) {
            // When several entries deal damage in the same call, the last one with an aura gets
            // the flash.
            if (calcDotAttackkDamage(world, *it, u) > 0.f && it->aura) flash = it->aura;
            it->tickTimer = 1.f;
        } else {
            it->tickTimer -= dt;
        }
        ++it;
    }
    if (flash) {
        flash->setVisible(true);
        // Stops the hide action of an earlier flash, which would otherwise cut this one short.
        flash->stopActionByTag(0x5d07);
        // The callback holds the aura weakly because the node may be removed with its entry before
        // the half second is over.
        eng::WeakRef<eng::Node> aura(flash);
        eng::Action* hide = eng::Sequence::create({eng::DelayTime::create(0.5f), eng::CallFunc::create([aura] {
                                                       hideAuraAniNodeAction(aura.get());
                                                   })});
        hide->setTag(0x5d07);
        flash->runAction(hide);
    }
}

float GameAINode::calcDotAttackkDamage(UnitWorld* world, const _DOT_ATK_INFO& e, B2DBodyNode* u) {
    (void)world;
    // The range also guards the colour index below, which is the attribute minus 44.
    if (!u || e.attribute < 44 || e.attribute > 47) return 0.f;
    // Attributes 44 to 47 pair with resistances 15 to 18 and defences 10 to 13.
    const int resist = e.attribute - 29, defence = e.attribute - 34;
    const float R = u->combat.attr[size_t(resist)], Rb = buffOf(u, resist);
    const float D = u->combat.attr[size_t(defence)], Db = buffOf(u, defence);
    const float v = e.value;
    float tick = 0.f;
    // With value 200, total resistance 25 and total defence 50, the tick is (200 - 50 - 50) / 10 =
    // 10. A base resistance of 100 or more blocks it without counting the buff; a negative result
    // becomes 0.
    if (R < 100.f) tick = std::max(0.f, (v - v * (R + Rb) / 100.f - (D + Db)) / 10.f);
    if (!std::isfinite(tick)) tick = 0.f;
    u->combat.hp -= tick;
    if (u->combat.hp <= 0.f) u->combat.hp = 1.f;  // damage over time never kills
    const bool partyHero = u->kind == UNIT_KIND_HERO;
    if (partyHero) u->hitWhiteFlashActionRun();
    else if (!u->leaderTargetTint) u->hitTintActionRun();
    u->changeHpBarGauge();
    // The number over the unit.
    eng::Node* parent = u->getParent();
    if (parent) {
        static const eng::Color3B kColours[4] = {{0, 0, 255}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}};
        auto* label = eng::Label::createWithBMFont("Res/font/font_koolbeans.fnt",
                                                   eng::formatText("%d", int(tick * 10.f)));
        label->setAnchorPoint({0.5f, 0.f});
        label->setColor(partyHero ? eng::Color3B{255, 0, 0} : kColours[e.attribute - 44]);
        label->setName("dot_value");
        auto* holder = eng::Node::create();
        holder->setName("dot_value_holder");
        holder->addChild(label);
        // One offset from -19 to 19 serves both x and y, so successive numbers spread along a
        // diagonal instead of covering each other.
        int s = uniformRand(0, 100000) % 20;
        if (uniformRand(0, 100000) % 100 < 50) s = -s;
        holder->setPosition({u->getPositionX() + float(s), u->getPositionY() + 100.f + float(s)});
        holder->setScale(0.5f);
        // The holder is a sibling of the unit, so the number stays where it appeared when the unit
        // moves on.
        parent->addChild(holder, u->getLocalZOrder() + 2);
        holder->runAction(eng::ScaleTo::create(0.3f, 1.f));
        // Runs beside the scaling and removes the holder, with its label, after half a second.
        holder->runAction(eng::Sequence::create({eng::MoveBy::create(0.4f, {0.f, 30.f + float(uniformRand(0, 100000) % 10)}),
                                                 eng::DelayTime::create(0.1f), eng::RemoveSelf::create()}));
    }
    // This is the computed tick, not the HP lost: at 4 HP a tick of 10 leaves 1 HP and still
    // returns 10.
    return tick;
}
