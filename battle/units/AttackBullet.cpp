// The bullet's life outside its hits: creation and the copies of its owner.
#include "battle/units/AttackBullet.h"

#include <algorithm>

#include "battle/units/GameSkillNode.h"

// The bullet is handed to the autorelease pool, so a caller that wants to keep it must retain it
// or add it to a parent. A failed init deletes it and gives null.
AttackBullet* AttackBullet::create() {
    auto* b = new AttackBullet();
    if (b->init()) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

AttackBullet::~AttackBullet() = default;

bool AttackBullet::init() {
    if (!eng::Node::init()) return false;
    target.reset();
    owner.reset();
    attackType = -1;
    ownerKind = -1;
    ownerLeader = false;
    splash = false;
    novaFired = false;
    attackBox.clear();
    hitList.clear();
    facing = 0.f;
    active = true;
    debugNode = nullptr;
    travel = lifeTime = remainingTime = 0.f;
    boneOffset = {0.f, 0.f};
    showDelay = 0.f;
    pierce = 0;
    return true;
}

// Skill and owner are set even for a null owner; the other fields then keep their earlier values.
// The kind and leader flag are copies, so later changes to the owner do not reach them.
void AttackBullet::setupFromOwner(B2DBodyNode* o, const _COMBAT_SKILL_INFO& s) {
    skill = s;
    owner = o;
    if (!o) return;
    attr = o->combat.attr;
    attackType = o->combat.attackType;
    ownerKind = o->kind;
    ownerLeader = o->leader;
    world_ = o->getWorld();
    copyBuffs(o->skillNode());
}

void AttackBullet::copyBuffs(const GameSkillNode* r) {
    // Without a skill node the bullet's present lists stay as they are.
    if (!r) return;
    buffs = r->buffs;
    debuffs = r->debuffs;
    // The copies share no icons or auras with the runner's entries.
    for (auto* l : {&buffs, &debuffs})
        for (auto& e : *l) {
            e.icon.reset();
            e.aura = nullptr;
        }
}

bool AttackBullet::checkAttackedB2dBodyId(int unitIndex) const {
    return std::find(hitList.begin(), hitList.end(), unitIndex) != hitList.end();
}
