// The keywords of the skill tables and the numbers they map to: pattern, control, slot and
// consume type. A text the tables do not know maps to a value no code matches.
#pragma once

#include <string>

enum SkillPattern {
    pattern_area_splash = 0, pattern_barrier = 1, pattern_buff = 2, pattern_bullet = 3,
    pattern_bullet_double = 4, pattern_debuff = 5, pattern_laser = 6, pattern_summon = 7,
    pattern_sword_effect = 8, pattern_trap = 9, pattern_bomb = 10, pattern_sword_c_effect = 11,
    pattern_pull_bomb = 12, pattern_move_bomb = 13, pattern_area_buff = 14, pattern_area_debuff = 15,
    pattern_movable_area_buff = 16, pattern_movable_area_debuff = 17, pattern_bomb_self = 18,
    pattern_bomb_range = 19, pattern_party_buff = 20, pattern_dash = 21,
};
enum SkillControl { drag_disk_type = 0, release_button_type = 1, release_disk_area_type = 2, release_disk_type = 3 };
enum SkillSlot { slot_combat = 0, slot_combat_ai = 1, slot_combat_ui = 2, slot_destruction = 3, slot_protection = 4 };
enum SkillConsume { consume_free = 0, consume_manapoint = 1, consume_hitpoint = 2 };

constexpr int kUnknownSkillKeyword = -1;

int getSkillPatternType(const std::string& text);
int getSkillControlType(const std::string& text);
int getSkillSlotType(const std::string& text);
int getSkillConsumeType(const std::string& text);
