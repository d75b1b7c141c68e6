/*
 * Shows an animated aiming marker and fires the party leader's current skill at its position when
 * the animation ends. The marker is split between this node and a ground node beside it, which
 * have to move and tilt together. load_disk_animation must run before showSkillDisk, which plays
 * the armature chosen by diskType. The "ani_end" frame event then leads to skillDiskUseSkillRun,
 * which either goes on to the next casting step or makes the bullets, and hides the disk.
 */
#include "battle/units/GameSkillDiskNode.h"

#include <algorithm>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/B2DBodyNode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "engine/render/SpriteFrame.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/ui/Armature.h"

namespace {

constexpr int kAttrPiercing = 48;
// Indexed by SkillDiskType, so the order must match that enum.
const char* const kDiskNames[4] = {"ani_disk_skill_bullet", "ani_disk_skill_area", "ani_disk_skill_trap",
                                   "ani_disk_skill_laser"};

// The scale multiplies the one the armature was created with. The result may be null, which
// callers have to test.
eng::ui::Armature* makeArmature(const char* name, float scale) {
    eng::ui::Armature* a = eng::ui::Armature::create(name);
    if (!a) return nullptr;
    a->setScale(a->getScaleX() * scale, a->getScaleY() * scale);
    a->setVisible(false);
    return a;
}

}  // namespace

bool piercesOnRoll(float piercing, int roll) { return piercing > 0.f && float(roll) > piercing; }

GameSkillDiskNode* GameSkillDiskNode::create(UnitWorld* world) {
    GameSkillDiskNode* d = eng::createAutoreleased<GameSkillDiskNode>();
    if (d) d->world_ = world;
    return d;
}

bool GameSkillDiskNode::init() {
    diskType = DISK_BULLET;
    grabbed = shown = false;
    size = 1.f;
    disks.fill(nullptr);
    circles.fill(nullptr);
    // load_disk_animation reads these scales once, so another value has to be set after init and
    // before loading.
    diskScales.fill(0.5f);
    return Node::init();
}

void GameSkillDiskNode::load_disk_animation() {
    if (ground.get()) return;
    auto* g = eng::Node::create();
    g->setPosition(getPosition());
    // The disk needs a parent by now, or the ground node is attached to nothing.
    if (getParent()) getParent()->addChild(g, getLocalZOrder());
    ground = g;
    auto* frames = eng::SpriteFrameCache::getInstance();
    for (const char* sheet : {"ani_disk_skill_area", "ani_disk_skill_trap", "ani_disk_skill_laser",
                              "ani_disk_skill_bullet", "ani_area_disk"}) {
        // For "ani_area_disk" the two paths are Res/control/ani_area_disk0.plist and
        // Res/control/ani_area_disk.ExportJson. All sheets are registered before makeArmature
        // looks the armatures up by name.
        frames->addSpriteFramesWithFile(std::string("Res/control/") + sheet + "0.plist");
        eng::ui::ArmatureDataManager::getInstance()->addArmatureFileInfo(std::string("Res/control/") + sheet +
                                                                         ".ExportJson");
    }
    for (int t = 0; t < 4; ++t) {
        disks[size_t(t)] = makeArmature(kDiskNames[t], diskScales[size_t(t)]);
        // A type whose armature could not be made stays null, and showSkillDisk then refuses that
        // type while the others still work.
        if (!disks[size_t(t)]) continue;
        if (t == DISK_AREA || t == DISK_TRAP) {
            disks[size_t(t)]->setRotation(308.f);
            g->addChild(disks[size_t(t)]);
            circles[size_t(t)] = makeArmature("ani_area_disk", 1.f);
            if (circles[size_t(t)]) g->addChild(circles[size_t(t)], -1);
        } else {
            addChild(disks[size_t(t)]);
        }
    }
    hideSkillDisk();
}

// An armature of another type that is still visible is not hidden here, so call hideSkillDisk
// before changing diskType.
void GameSkillDiskNode::showSkillDisk() {
    if (diskType < 0 || diskType > 3 || !disks[size_t(diskType)]) return;
    eng::Node* g = ground.get();
    const bool lying = diskType == DISK_AREA || diskType == DISK_TRAP;
    // Both nodes serve all four types, so the tilt has to be set back to 0 for the bullet and
    // laser or they would keep that of an earlier area or trap.
    for (eng::Node* n : {static_cast<eng::Node*>(this), g}) {
        if (!n) continue;
        n->setSkewX(lying ? 25.f : 0.f);
        n->setRotation(lying ? 40.f : 0.f);
    }
    if (lying && circles[size_t(diskType)]) {
        // size scales only the circle; the disk above it keeps its value from diskScales.
        circles[size_t(diskType)]->setScale(size);
        circles[size_t(diskType)]->setVisible(true);
    }
    eng::ui::Armature* a = disks[size_t(diskType)];
    // The callback holds the disk weakly, so an event that arrives after the disk is gone does
    // nothing.
    eng::WeakRef<GameSkillDiskNode> self(this);
    a->getAnimation()->setFrameEventCallFunc([self](eng::ui::Bone* b, const std::string& n, int o, int c) {
        if (auto* d = self.get()) d->onSkillDiskAniFrameEvent(b, n, o, c);
    });
    a->getAnimation()->play("Animation1", -1, 1);
    a->setVisible(true);
    setVisible(true);
    grabbed = false;
    shown = true;
}

// The armatures stay visible, and skillDiskUseSkillRun depends on that: it fires only if the disk
// can still be seen. isShowSkillDisk therefore stays true after a stop, while shown is already
// false.
void GameSkillDiskNode::stopSkillDiskAnimation() {
    for (eng::ui::Armature* a : disks)
        if (a) a->getAnimation()->stop();
    shown = false;
}

void GameSkillDiskNode::hideSkillDisk() {
    stopSkillDiskAnimation();
    for (eng::ui::Armature* a : disks)
        if (a) a->setVisible(false);
    for (eng::ui::Armature* c : circles)
        if (c) c->setVisible(false);
    grabbed = false;
    shown = false;
}

bool GameSkillDiskNode::isShowSkillDisk() const {
    if (!isVisible()) return false;
    return std::any_of(disks.begin(), disks.end(), [](const eng::ui::Armature* a) { return a && a->isVisible(); });
}

void GameSkillDiskNode::changeMapPos(eng::Vec2 p) {
    setPosition(p);
    if (eng::Node* g = ground.get()) g->setPosition(p);
}

void GameSkillDiskNode::onSkillDiskAniFrameEvent(eng::ui::Bone*, const std::string& name, int, int) {
    if (name != "ani_end") return;
    stopSkillDiskAnimation();
    B2DBodyNode* leader = world_ ? world_->getHeroLeaderB2DBodyNode() : nullptr;
    if (leader) skillDiskUseSkillRun(leader->index, getPosition());
}

void GameSkillDiskNode::skillDiskUseSkillRun(int serial, eng::Vec2 point) {
    B2DBodyNode* u = world_ ? world_->findUnitBySerial(serial) : nullptr;
    GameSkillNode* r = u ? u->skillNode() : nullptr;
    if (!r || !r->currentSkill) return;  // the disk stays as it is
    _COMBAT_SKILL_INFO* s = r->currentSkill;
    const int n = int(s->casting.steps.size());
    bool laterStep = false;
    // With three steps, step 0 and step 1 lead on to the next one and step 2 fires the bullets. A
    // skill without steps fires at once.
    for (int i = s->casting.step + 1; i < n; ++i) laterStep = true;
    if (laterStep) {
        r->hodTouchTypeSkillRun(u);
        r->checkSkillCastingScreenEffectRun();
        hideSkillDisk();
        return;
    }
    const eng::ui::Armature* a = diskType >= 0 && diskType <= 3 ? disks[size_t(diskType)] : nullptr;
    if (isVisible() && a && a->isVisible()) {
        const float piercing = u->combat.attr[kAttrPiercing];
        // One roll is made for the whole volley, so its bullets either all pierce or none do.
        // Without piercing no roll is made.
        const int pierce = piercing > 0.f && piercesOnRoll(piercing, uniformRand(0, 100000) % 100) ? 1 : 0;
        const int shots = std::clamp(s->shots, 1, kMaxShotsPerFire);
        // At least one bullet is tried even when shots is 0. The current skill is tested again
        // before each shot, so the volley ends if a shot leaves the runner without one.
        for (int i = 0; i < shots && r->currentSkill; ++i) r->makeAttackBullet("", i, point, nullptr, pierce);
        r->checkSkillMovePointScreenEffectRun();
        if (UnitScene* sc = world_->getStagePlayScenePoint()) sc->initSkillBtnTouch(u->partySlot, s->id, true);
    }
    // The node itself is hidden only on this path; hideSkillDisk alone hides the armatures, and
    // showSkillDisk makes both visible again.
    setVisible(false);
    hideSkillDisk();
}
