/*
 * Gives unit tests a working world: it spawns heroes and monsters with Box2D bodies, moves them by
 * stepping the physics and answers the calls that units make. Both spawn functions set kind, id
 * and combat values first, pass through place() for the map parent and the serial, and then create
 * the body. Nodes work in pixels and bodies in metres, so positions are scaled by kPixelsPerMetre
 * on the way in and out. Units, map boxes and walls share one b2World, which has to outlive the
 * nodes whose bodies it holds.
 */
#include "battle/units/testing/UnitTestWorld.h"

#include <algorithm>

#include "battle/units/GameAINode.h"
#include "engine/core/Scene.h"
#include "engine/skeleton/SkeletonData.h"
#include "data/records/RecordTables.h"

namespace {
// "char_data" column 15: the body size in pixels.
float records_bodySize(const std::string& unitId) { return records::toFloat(records::tableField("char_data", unitId, 15)); }
}  // namespace

// With zero gravity a body at rest stays where it was spawned until something drives it.
UnitTestWorld::UnitTestWorld(eng::Scene* stage) : physics_(std::make_unique<b2World>(b2Vec2(0.f, 0.f))) {
    map_ = eng::Node::create();
    util_ = StageUtilNode::create();
    if (stage) stage->addChild(map_.get());
}

UnitTestWorld::~UnitTestWorld() {
    // Every node that holds a body goes before the physics world.
    heroes_.clear();
    monsters_.clear();
    if (map_) {
        map_->removeAllChildren();
        map_->removeFromParent();
    }
    map_.reset();
    util_.reset();
    // The pool may still hold references to nodes removed above. Draining it here lets them go
    // while the b2World exists; a node freed later would hold a body of a destroyed world.
    eng::AutoreleasePool::instance().drain();
    physics_.reset();
}

// bodyScale must be set before this call, as the content size is a square of it. Heroes and
// monsters draw serials from the same counter, whose first value is 1, so a serial identifies one
// unit across both lists.
B2DBodyNode* UnitTestWorld::place(B2DBodyNode* u, eng::Vec2 position) {
    u->setWorld(this);
    u->setAnchorPoint({0.5f, 0.5f});
    u->setPosition(position);
    u->setContentSize({u->bodyScale, u->bodyScale});
    u->map = map_.get();
    map_->addChild(u, B2DBodyNode::zOrderForY(top, position.y));
    u->index = nextUnitSerial();
    return u;
}

B2DBodyNode* UnitTestWorld::spawnHero(_ST_J_HERO_INFO* hero, int partySlot, eng::Vec2 position, bool leader) {
    if (!hero) return nullptr;
    B2DBodyNode* u = B2DBodyNode::create();
    u->setWorld(this);
    u->kind = UNIT_KIND_HERO;
    u->unitId = hero->heroId;
    // A table size below 1 is raised to 1 pixel, so 0 still gives a box with an area, while 40
    // stays 40.
    u->bodyScale = std::max(1.f, records_bodySize(hero->heroId));
    u->setHeroCombatValues(hero);
    u->applySpawnHpUpgrades();
    u->partySlot = partySlot;
    u->leader = leader;
    place(u, position);
    u->setB2DBody(physics_.get(), partySlot);
    u->spawnPoint = u->secondPoint = u->thirdPoint = position;
    u->setDirectionAnimation(hero);
    u->makeHpProgressBar();
    heroes_.push_back(u);
    return u;
}

B2DBodyNode* UnitTestWorld::spawnMonster(const std::string& unitId, int level, eng::Vec2 position, int activity,
                                         const std::string& checkId) {
    B2DBodyNode* u = B2DBodyNode::create();
    u->setWorld(this);
    u->kind = UNIT_KIND_MONSTER;
    u->unitId = unitId;
    u->activity = activity;
    u->checkId = checkId;
    u->bodyScale = std::max(1.f, records_bodySize(unitId));
    u->setMonsterCombatValues(unitId, level);
    u->applySpawnHpUpgrades();
    place(u, position);
    // Monsters have no party slot and pass -1 where heroes pass theirs.
    u->setB2DBody(physics_.get(), -1);
    u->spawnPoint = u->secondPoint = u->thirdPoint = position;
    u->setDirectionAnimation(nullptr);
    u->makeHpProgressBar();
    monsters_.push_back(u);
    return u;
}

// Both lists are searched, so the caller need not know the unit's kind. Leaving the lists comes
// first, so lookups no longer find the unit; removeFromParent() comes last because it may drop the
// last reference, after which the pointer must not be used.
void UnitTestWorld::removeUnit(B2DBodyNode* u) {
    if (!u) return;
    heroes_.erase(std::remove(heroes_.begin(), heroes_.end(), u), heroes_.end());
    monsters_.erase(std::remove(monsters_.begin(), monsters_.end(), u), monsters_.end());
    u->removed = true;
    u->destroyBody();
    u->removeMapEffectHolder();
    u->removeFromParent();
}

void UnitTestWorld::stepPhysics(float dt) {
    physics_->Step(dt, 8, 3);
    for (auto* list : {&heroes_, &monsters_})
        for (B2DBodyNode* u : *list)
            if (u->body) {
                // A unit whose body was destroyed, as on death, is skipped and keeps its last
                // position.
                b2Vec2 p = u->body->GetPosition();
                u->setPosition(p.x * kPixelsPerMetre, p.y * kPixelsPerMetre);
            }
}

B2DBodyNode* UnitTestWorld::getHeroLeaderB2DBodyNode() const {
    for (B2DBodyNode* h : heroes_)
        if (h->leader) return h;
    return nullptr;
}

B2DBodyNode* UnitTestWorld::findUnitBySerial(int serial) const {
    for (auto* list : {&heroes_, &monsters_})
        for (B2DBodyNode* u : *list)
            if (u->index == serial) return u;
    return nullptr;
}

std::shared_ptr<const eng::skel::SkeletonData> UnitTestWorld::getSpineSkeletonRenderer(const std::string& json,
                                                                                      const std::string& atlas) {
    // A miss returns null and loads nothing; loading is left to addSpineSkeletonRenderer(), which
    // stores under the same joined key.
    auto it = skeletonCache_.find(json + "|" + atlas);
    return it == skeletonCache_.end() ? nullptr : it->second;
}

std::shared_ptr<const eng::skel::SkeletonData> UnitTestWorld::addSpineSkeletonRenderer(const std::string& json,
                                                                                      const std::string& atlas) {
    // Counts attempts, so a failed load counts too. A failure is not cached, and the next lookup
    // misses again.
    ++skeletonLoads;
    std::shared_ptr<const eng::skel::SkeletonData> data = eng::skel::SkeletonData::fromFiles(json, atlas);
    if (data) skeletonCache_[json + "|" + atlas] = data;
    return data;
}

eng::Vec2 UnitTestWorld::getDummyObjectPosition(const std::string& name) const {
    auto it = dummyPoints.find(name);
    return it == dummyPoints.end() ? eng::Vec2{} : it->second;
}

b2Body* UnitTestWorld::addMapBody(const std::string& name, eng::Vec2 position, float halfSize) {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(position.x / kPixelsPerMetre, position.y / kPixelsPerMetre);
    b2Body* b = physics_->CreateBody(&def);
    b2PolygonShape box;
    // SetAsBox() takes half extents: a halfSize of 32 pixels makes a square of 64.
    box.SetAsBox(halfSize / kPixelsPerMetre, halfSize / kPixelsPerMetre);
    b->CreateFixture(&box, 0.f);
    mapBodies_[name] = b;
    return b;
}

b2Body* UnitTestWorld::addWall(eng::Vec2 centre, eng::Vec2 halfSize) {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(centre.x / kPixelsPerMetre, centre.y / kPixelsPerMetre);
    b2Body* b = physics_->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(halfSize.x / kPixelsPerMetre, halfSize.y / kPixelsPerMetre);
    b->CreateFixture(&box, 0.f);
    return b;
}

namespace {

// Tells whether a wall lies on a ray. Box2D may report fixtures in any order, which does not
// matter here because only the existence of a hit is asked for. Returning 0 ends the cast, and -1
// ignores the fixture and goes on, so a non-static body with user data does not block the way.
class WallHit : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float) override {
        b2Body* b = f->GetBody();
        if (b->GetUserData().pointer == 0 || b->GetType() == b2_staticBody) {
            hit = true;
            return 0.f;
        }
        return -1.f;
    }
    bool hit = false;
};

}  // namespace

bool UnitTestWorld::checkMonTapWithPoint(const eng::Vec2& p, B2DBodyNode* u) {
    // Refused requests are counted as well.
    ++routeRequests;
    if (!u || !u->map) return false;
    // The edges belong to the area: with the default maximum, x = 4000 is accepted and 4001 is
    // refused.
    if (p.x < routableMin.x || p.y < routableMin.y || p.x > routableMax.x || p.y > routableMax.y) return false;
    const eng::Vec2 from = u->getPosition();
    const b2Vec2 a{from.x / kPixelsPerMetre, from.y / kPixelsPerMetre}, b{p.x / kPixelsPerMetre, p.y / kPixelsPerMetre};
    // Box2D does not accept a ray of zero length, so a request for the unit's own position skips
    // the wall check.
    if ((b - a).LengthSquared() > 0.f) {
        WallHit cb;
        physics_->RayCast(&cb, a, b);
        if (cb.hit) return false;
    }
    // Cleared only once the route is accepted, so a refused request leaves the earlier route as it
    // was.
    u->moveQueue.clear();
    u->addMovePoints(0, {p});
    u->setMoveAction();
    return true;
}

b2Body* UnitTestWorld::checkMapB2dBody(const std::string& checkId) {
    auto it = mapBodies_.find(checkId);
    if (it == mapBodies_.end()) return nullptr;
    b2Body* b = it->second;
    // Each named body is handed out once; asking again for the same id gives null.
    mapBodies_.erase(it);
    calls.push_back("adopt-map-body:" + checkId);
    return b;
}

b2Body* UnitTestWorld::checkNoAstarB2dBody(const std::string&) { return nullptr; }

void UnitTestWorld::addToObjectLayer(eng::Node* map, eng::Node* node, int z) {
    if (!node) return;
    (map ? map : map_.get())->addChild(node, z);
}

B2DBodyNode* UnitTestWorld::addEvtOneMonster(const UnitSpawnRequest& r) {
    spawnRequests.push_back(r);
    calls.push_back("spawn:" + r.unitId);
    B2DBodyNode* u = spawnMonster(r.unitId, r.level, r.position, r.activity, r.checkId);
    if (u) u->summonerIndex = r.summonerIndex;
    return u;
}

bool UnitTestWorld::isMedalActive(const std::string& id) const {
    return std::find(activeMedals.begin(), activeMedals.end(), id) != activeMedals.end();
}

std::string UnitTestWorld::stayElementalFeedbackName(int type) const {
    return type == 6 ? "eff_stay_fire" : "";
}

void UnitTestWorld::addAttackBullet(AttackBullet* b) {
    if (!b) return;
    // The list keeps its own reference, so a test can still inspect a bullet after it has left the
    // map.
    bullets.emplace_back(b);
    if (!b->getParent()) map_->addChild(b, 0);
}
