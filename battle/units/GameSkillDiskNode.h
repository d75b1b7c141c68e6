// The skill disk of the party leader's ground-aimed casts: an animated marker on the battle
// map (a bullet arrow, an area circle, a trap circle or a laser line) that shows where the
// skill lands. The world creates, places and moves it; releasing it, an event action or the
// end of its own animation fires the leader's current skill: the next casting step, or the
// skill's bullets at the disk. The disk owns neither the caster nor the skill.
#pragma once

#include <array>
#include <string>

#include "engine/base/Math.h"
#include "engine/core/Node.h"

namespace eng::ui {
class Armature;
class Bone;
}  // namespace eng::ui
class UnitWorld;

enum SkillDiskType { DISK_BULLET = 0, DISK_AREA = 1, DISK_TRAP = 2, DISK_LASER = 3 };

class GameSkillDiskNode : public eng::Node {
public:
    static GameSkillDiskNode* create(UnitWorld* world);
    bool init() override;

    // Builds the five armatures (once, after the world has added the disk) and hides it.
    void load_disk_animation();
    void showSkillDisk();
    void hideSkillDisk();
    void stopSkillDiskAnimation();
    bool isShowSkillDisk() const;
    void changeMapPos(eng::Vec2 point);
    // Fires the current skill of the unit of that serial number at the point.
    void skillDiskUseSkillRun(int unitSerial, eng::Vec2 point);
    void onSkillDiskAniFrameEvent(eng::ui::Bone* bone, const std::string& name, int origin, int current);

    int diskType = DISK_BULLET;
    bool grabbed = false;  // the screens' touch flag
    float size = 1.f;
    bool shown = false;    // the screens' animating flag
    std::array<eng::ui::Armature*, 4> disks{};    // children of this node or of the ground node
    std::array<float, 4> diskScales{0.5f, 0.5f, 0.5f, 0.5f};
    std::array<eng::ui::Armature*, 4> circles{};  // under the area and trap disks
    eng::WeakRef<eng::Node> ground;                // on the world beside the disk

private:
    UnitWorld* world_ = nullptr;  // outlives the disk
};

// The pierce rule of a roll: with piercing above 0 the bullets pierce when the roll (0..99)
// is greater than the piercing value.
bool piercesOnRoll(float piercing, int roll);
