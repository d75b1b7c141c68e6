/*
 * Scans the buff and debuff lists by attribute alone, ignoring remaining time and stack count, so
 * an entry counts until it is taken out of its list.
 */
#include "battle/units/BuffDebuff.h"

float calcBuffDebuffApplyValue(int attribute, const BuffDebuffList& buffs, const BuffDebuffList& debuffs) {
    float v = 0.f;
    for (const auto& b : buffs)
        if (b.attribute == attribute) v += b.value;
    for (const auto& d : debuffs)
        if (d.attribute == attribute) v -= d.value;
    return v;
}

_BUFF_DEBUFF_INFO* getOneBuffDebuffInfo(int attribute, BuffDebuffList& list) {
    for (auto& e : list)
        if (e.attribute == attribute) return &e;
    return nullptr;
}
