// The battle world's frame tick and the player's input on the map. For now a plain frame:
// every unit thinks, moved nodes carry their bodies, the physics world steps once and
// moved bodies carry their nodes.
#include <cmath>

#include "battle/units/GameAINode.h"
#include "battle/world/TileMapCombineNode.h"

namespace {

void thinkAndCarryBody(TileMapCombineNode& world, B2DBodyNode* unit, float dt) {
    if (!unit || !unit->ai()) return;
    unit->ai()->gameAiUpdate(dt, &world, unit);
    if (unit->body) {
        const eng::Vec2 p = unit->getPosition();
        unit->body->SetTransform(b2Vec2(p.x / TileMapCombineNode::kPixelsPerMetre, p.y / TileMapCombineNode::kPixelsPerMetre),
                                 unit->body->GetAngle());
    }
}

}  // namespace

void TileMapCombineNode::IsometricTileMapTick(UnitScene* scene, float dt, const std::vector<int>& heldKeys) {
    (void)scene;
    (void)heldKeys;
    const std::vector<B2DBodyNode*> heroes = heroes_, monsters = monsters_;
    for (B2DBodyNode* u : heroes) thinkAndCarryBody(*this, u, dt);
    for (B2DBodyNode* u : monsters) thinkAndCarryBody(*this, u, dt);
    if (!world_) return;
    world_->Step(dt, 8, 3);
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
        auto* unit = reinterpret_cast<B2DBodyNode*>(b->GetUserData().pointer);
        if (!unit) continue;
        const b2Vec2 p = b->GetPosition();
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        unit->setPosition(eng::Vec2(p.x * kPixelsPerMetre, p.y * kPixelsPerMetre));
    }
}

void TileMapCombineNode::setTouchPointAnimation() {}
void TileMapCombineNode::setSkillDiskAnimation() {}
bool TileMapCombineNode::checkSkillDiskTouch(const eng::Vec2& point) { (void)point; return false; }
bool TileMapCombineNode::checkBaseBallTouch(const eng::Vec2& point) { (void)point; return false; }
bool TileMapCombineNode::checkAniDistBaseTouch(const eng::Vec2& point) const { (void)point; return false; }
void TileMapCombineNode::checkMapTouchRun() {}
bool TileMapCombineNode::check_Move_Target_Monster_Point(const eng::Vec2& basePoint, const eng::Vec2& touchPoint,
                                                         B2DBodyNode** out, std::vector<B2DBodyNode*>* list) {
    (void)basePoint;
    (void)touchPoint;
    if (out) *out = nullptr;
    if (list) list->clear();
    return false;
}
void TileMapCombineNode::checkMoveStopSkillRun(B2DBodyNode* unit) { (void)unit; }
void TileMapCombineNode::allHeroShowExclamationMark() {}
