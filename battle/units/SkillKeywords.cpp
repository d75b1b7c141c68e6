/*
 * Turns a skill keyword into its enum number by searching a fixed list of names, where the
 * position found is the result. Pattern, control and slot share one linear, case-sensitive search
 * that ends in -1 for an unknown text. The consume type is compared by hand instead.
 */
#include "battle/units/SkillKeywords.h"

#include <array>

namespace {

template <size_t N>
int indexOf(const std::array<const char*, N>& names, const std::string& text) {
    for (size_t i = 0; i < N; ++i)
        if (text == names[i]) return int(i);
    return kUnknownSkillKeyword;
}

}  // namespace

int getSkillPatternType(const std::string& text) {
    // The order must match SkillPattern, because the index is returned as the enum value:
    // "pattern_dash" stands last at index 21, which is pattern_dash = 21. A name inserted earlier
    // would shift the ones after it.
    static const std::array<const char*, 22> names = {
        "pattern_area_splash", "pattern_barrier",      "pattern_buff",          "pattern_bullet",
        "pattern_bullet_double", "pattern_debuff",     "pattern_laser",         "pattern_summon",
        "pattern_sword_effect", "pattern_trap",        "pattern_bomb",          "pattern_sword_c_effect",
        "pattern_pull_bomb",   "pattern_move_bomb",    "pattern_area_buff",     "pattern_area_debuff",
        "pattern_movable_area_buff", "pattern_movable_area_debuff", "pattern_bomb_self", "pattern_bomb_range",
        "pattern_party_buff",  "pattern_dash"};
    return indexOf(names, text);
}

int getSkillControlType(const std::string& text) {
    static const std::array<const char*, 4> names = {"drag_disk_type", "release_button_type",
                                                     "release_disk_area_type", "release_disk_type"};
    return indexOf(names, text);
}

int getSkillSlotType(const std::string& text) {
    static const std::array<const char*, 5> names = {"slot_combat", "slot_combat_ai", "slot_combat_ui",
                                                     "slot_destruction", "slot_protection"};
    return indexOf(names, text);
}

int getSkillConsumeType(const std::string& text) {
    if (text == "manapoint") return consume_manapoint;
    if (text == "hitpoint") return consume_hitpoint;
    // Other texts, the empty one included, count as free, so this lookup never returns
    // kUnknownSkillKeyword.
    return consume_free;
}
