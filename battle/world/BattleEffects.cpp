/*
 * Wraps each visual in a positioned holder node under the battle world, so that removing the
 * holder takes the visual with it. The light, the bursts, the combo count and the banner start a
 * timed removal on creation, while addSkeletonEffect leaves the end to its animation listener.
 * dashMapScaleActionRun acts on the world node itself, and checkRunPullAction only writes pull
 * values into units. Without a world node the effect methods do nothing.
 */
#include "battle/world/BattleEffects.h"

#include <cmath>

#include "battle/units/AttackBulletAniEventNode.h"
#include "battle/units/B2DBodyNode.h"
#include "data/util/GameUtils.h"
#include "data/util/Language.h"
#include "data/util/SkeletonUtils.h"
#include "engine/actions/MoveActions.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/Sprite.h"

#include "engine/actions/CompositeActions.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/ScaleActions.h"
#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonNode.h"

eng::Node* BattleEffects::addLightAni(eng::Vec2 point) {
    if (!host_.world || !host_.makeSkeleton) return nullptr;
    eng::SkeletonNode* light = host_.makeSkeleton(kLightSkeleton, kLightAtlas);
    if (!light) return nullptr;
    light->setAnimation(0, "stand", false);
    eng::Node* holder = eng::Node::create();
    holder->setPosition(point);
    holder->addChild(light);
    // Points lower on the map get a higher z and draw in front, in steps of 10 pixels. With
    // topEdge 640 and y 215, 42.5 is cut to 42 and z is 85.
    host_.world->addChild(holder, 2 * int((host_.topEdge - point.y) / 10.f) + 1);
    holder->runAction(eng::Sequence::create({eng::DelayTime::create(3.f), eng::RemoveSelf::create()}));
    return holder;
}

void BattleEffects::dashMapScaleActionRun(float scale, float duration) {
    if (!host_.world) return;
    // Two running zooms would both write the world's scale, so the tagged one is stopped first.
    // The new zoom starts from whatever scale the old one had reached.
    host_.world->stopActionByTag(kDashZoomTag);
    eng::Action* zoom = eng::ScaleTo::create(duration, scale);
    zoom->setTag(kDashZoomTag);
    host_.world->runAction(zoom);
}

eng::Node* BattleEffects::addSkeletonEffect(const BattleEffectFiles& files, eng::Vec2 point, int z, B2DBodyNode* unit) {
    if (!host_.world || !host_.makeSkeleton) return nullptr;
    eng::SkeletonNode* skeleton = host_.makeSkeleton(files.first, files.second);
    // Checked before the holder exists, so a failed load leaves no empty node in the world.
    if (!skeleton) return nullptr;
    eng::Node* holder = eng::Node::create();
    holder->setPosition(point);
    host_.world->addChild(holder, z + 1);
    holder->addChild(skeleton);
    auto* listener = AttackBulletAniEventNode::create();
    listener->world = host_.units;
    listener->owner = unit;
    listener->screenEffect = true;
    listener->removeParentOnEnd = true;  // the holder goes when "stand" ends
    holder->addChild(listener);
    // The listener is filled in and attached before the animation starts, because it is what
    // removes the holder; nothing here sets a timer as a fallback.
    listener->listenTo(skeleton);
    skeleton->setAnimation(0, "stand", false);
    return holder;
}

eng::Node* BattleEffects::addParticleBurst(const BattleEffectFiles& files, eng::Vec2 point, int z) {
    if (!host_.world) return nullptr;
    eng::ParticleSystem* system = eng::ParticleSystem::create(files.second);
    if (!system) return nullptr;
    eng::Node* holder = eng::Node::create();
    holder->setPosition(point);
    eng::Node* batch = eng::Node::create();  // the batch of one texture: a plain parent here
    // The texture path serves only as the node's name here; the system itself is loaded from the
    // second file.
    batch->setName(files.first);
    holder->addChild(batch);
    system->setPositionType(eng::ParticleSystem::PositionType::Grouped);
    system->setBlendAdditive(true);
    system->setAnchorPoint({0.5f, 0.5f});
    system->setPosition(eng::Vec2());
    if (system->getTotalParticles() > kBurstCapacity) system->setTotalParticles(kBurstCapacity);
    batch->addChild(system);
    host_.world->addChild(holder, z);
    // A system without end (duration -1) would take its holder at once (-0.9 s) or, waited
    // for, never: it gets a fixed time instead.
    const float duration = system->getDuration();
    // A duration of 0.5 gives 0.6 seconds. Negative, infinite and NaN durations all take the fixed
    // time.
    const float life = std::isfinite(duration) && duration >= 0.f ? duration + 0.1f : kEndlessBurstSeconds;
    holder->runAction(eng::Sequence::create({eng::DelayTime::create(life), eng::RemoveSelf::create()}));
    return holder;
}

// Only exact matches count: 2 to 9, but also 0 or 11, get the small file.
const char* BattleEffects::goldParticleFile(int killCombo) {
    if (killCombo == 1) return "Res/effects/particle/zv_gold_1.plist";
    if (killCombo == 10) return "Res/effects/particle/zv_gold_many.plist";
    return "Res/effects/particle/zv_gold_small.plist";
}

eng::Node* BattleEffects::showKillComboCount(eng::Vec2 point, int count) {
    if (!host_.world || count < 1 || count > 10) return nullptr;
    eng::Label* label = eng::Label::createWithBMFont(kComboFont, "X" + std::to_string(count));
    if (!label) return nullptr;
    label->setAnchorPoint({0.5f, 0.f});
    eng::Node* node = eng::Node::create();
    node->addChild(label);
    node->setPosition(point + eng::Vec2(0.f, 100.f));
    // The z-order is taken from the raised position, 100 pixels up, so it is 20 less than at the
    // point itself: with topEdge 640 and y 200 it is 69 instead of 89.
    host_.world->addChild(node, 2 * int((host_.topEdge - (point.y + 100.f)) / 10.f) + 1);
    node->setScale(0.5f);
    const int r = uniformRand(0, 100000);
    // Growing runs beside the sequence below, which rises 30 to 39 pixels (r = 47 gives 37), waits
    // and removes the node 1.9 seconds after the start.
    node->runAction(eng::ScaleTo::create(0.3f, 0.8f));
    node->runAction(eng::Sequence::create({eng::MoveBy::create(0.4f, {0.f, float(r % 10 + 30)}),
                                           eng::DelayTime::create(1.5f), eng::RemoveSelf::create()}));
    return node;
}

eng::Node* BattleEffects::showVasharnSkillRunText(eng::Vec2 point, int z) {
    if (!host_.world) return nullptr;
    // The shared name is how an earlier banner is found, so at most one is meant to show at a
    // time.
    host_.world->removeChildByName(kBannerName, true);
    eng::Node* node = eng::Node::create();
    node->setName(kBannerName);
    // When the image cannot be loaded, the node is still placed, returned and removed on time,
    // just without a picture.
    if (eng::Sprite* banner = eng::Sprite::create(getLocalImgFname(kBannerImage))) node->addChild(banner);
    node->setPosition(point + eng::Vec2(0.f, 130.f));
    host_.world->addChild(node, z);
    node->setScale(0.5f);
    const int r = uniformRand(0, 100000);
    node->runAction(eng::ScaleTo::create(0.3f, 1.f));
    node->runAction(eng::MoveBy::create(0.4f, {0.f, float(r % 10 + 30)}));
    // The three actions run side by side, so the delay counts from the start and includes the 0.4
    // seconds of rising.
    node->runAction(eng::Sequence::create({eng::DelayTime::create(kBannerSeconds), eng::RemoveSelf::create()}));
    return node;
}

int BattleEffects::checkRunPullAction(const eng::SkeletonNode* skeleton, const B2DBodyNode* puller,
                                      const std::vector<B2DBodyNode*>& candidates) {
    if (!skeleton || !puller) return 0;
    std::vector<eng::Vec2> box;
    getDefaultSkinBoundingboxPoint(skeleton->getSkeleton(), "pull_box", "pull_box", box);
    // Fewer than three points enclose no area, which also covers a skeleton without that box.
    if (box.size() < 3) return 0;
    const eng::Vec2 at = puller->getPosition();
    // The box comes in skeleton coordinates; adding the puller's position makes it comparable with
    // the unit positions tested below.
    for (eng::Vec2& p : box) p = p + at;
    int pulled = 0;
    for (B2DBodyNode* unit : candidates) {
        if (!unit || unit == puller || !unit->body || unit->body->GetType() == b2_staticBody) continue;
        if (unit->pullAllowed != 1 || !posInPoly(unit->getPosition(), box)) continue;
        float angle = 0.f;
        getAngleTwoPoint(at, unit->getPosition(), &angle);  // from the unit towards the puller
        // Only units that pass every test are written; the others keep the pull values they had.
        // Nothing is moved here, the angle and distance are merely recorded.
        unit->pullValues[0] = angle;
        unit->pullValues[1] = distanceP1toP2(unit->getPosition(), at);
        ++pulled;
    }
    return pulled;
}
