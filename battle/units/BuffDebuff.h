// Timed buff and debuff entries: a buff adds its value to one attribute of the unit, a
// debuff subtracts it, for as long as the entry's remaining time lasts. Every reader of an
// attribute adds the net value of the entries of that attribute to the working value.
#pragma once

#include <list>
#include <string>

#include "engine/core/Node.h"

namespace eng {
class Node;
class SkeletonNode;
}  // namespace eng

struct _BUFF_DEBUFF_INFO {
    int id = 0;
    std::string skillId;
    float remainingTime = 0.f;
    float value = 0.f;
    int attribute = 0;   // index of ATTR_NAME_KEY_DB
    float baseValue = 0.f;
    float duration = 0.f;
    int stackCount = 1;
    eng::WeakRef<eng::Node> icon;       // in the icon bar, which a HUD box may take with it
    eng::SkeletonNode* aura = nullptr;  // a child of the unit, or null
    int blink = 0;
};

using BuffDebuffList = std::list<_BUFF_DEBUFF_INFO>;

constexpr int kAttrFalldownRatio = 28;
constexpr int kAttrResistFalldown = 29;
constexpr int kAttrDmgAmplify = 30;

// Sum of the buff entries' values of the attribute minus the debuff entries' values.
float calcBuffDebuffApplyValue(int attribute, const BuffDebuffList& buffs, const BuffDebuffList& debuffs);
// The first entry of the attribute, or null.
_BUFF_DEBUFF_INFO* getOneBuffDebuffInfo(int attribute, BuffDebuffList& list);
