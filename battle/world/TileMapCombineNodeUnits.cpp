// The battle world as its units see it: the unit lists and their lookups, the spawns of the
// build, the removal of a unit, the pre-built map bodies a unit adopts, and the routing that
// turns a point into move entries on a unit.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "battle/units/GameAINode.h"
#include "battle/units/StageUtilNode.h"
#include "battle/units/UnitScene.h"
#include "battle/world/TileMapCombineNode.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Medals.h"
#include "data/progress/StagePlay.h"
#include "data/records/HeroInfo.h"
#include "data/records/RecordTables.h"
#include "data/util/KeptValues.h"

using eng::Vec2;
using SkeletonDataPtr = std::shared_ptr<const eng::skel::SkeletonData>;

// ---- lists

namespace {
// Each list entry owns one reference, given back by removeUnit or releaseAllUnits. Nothing here
// looks for duplicates, and removeUnit releases once however many entries it erased, so a unit
// must be appended once, to one list.
void appendRetained(std::vector<B2DBodyNode*>& list, B2DBodyNode* unit) {
    if (!unit) return;
    unit->retain();
    list.push_back(unit);
}
}  // namespace

void TileMapCombineNode::appendHero(B2DBodyNode* unit) { appendRetained(heroes_, unit); }
void TileMapCombineNode::appendMonster(B2DBodyNode* unit) { appendRetained(monsters_, unit); }
void TileMapCombineNode::appendGiant(B2DBodyNode* unit) { appendRetained(giant_, unit); }

// Erases from the live lists, so a caller that loops over one of them must walk a copy, as
// delMapMonster does. A unit in no list still loses its body and its parent, but no reference is
// released for it.
void TileMapCombineNode::removeUnit(B2DBodyNode* unit) {
    if (!unit) return;
    bool listed = false;
    for (auto* list : {&heroes_, &monsters_, &giant_}) {
        auto it = std::find(list->begin(), list->end(), unit);
        if (it == list->end()) continue;
        list->erase(it);
        listed = true;
    }
    unit->removed = true;
    unit->destroyBody();
    unit->removeMapEffectHolder();
    unit->removeFromParent();
    // Comes last because this may be the final reference: removeFromParent has already detached
    // the unit, and only the list's reference is sure to keep it alive through the steps above.
    if (listed) unit->release();
}

void TileMapCombineNode::releaseAllUnits() {
    // Bodies go while the physics world still exists; nobody may reach one afterwards.
    for (auto* list : {&heroes_, &monsters_, &giant_}) {
        for (B2DBodyNode* u : *list) {
            u->removed = true;
            u->destroyBody();
            u->removeMapEffectHolder();
            u->removeFromParent();
            // A unit that something else still retains outlives this loop, so its way back to the
            // world is cut before the list's reference goes.
            u->setWorld(nullptr);
            u->release();
        }
        list->clear();
    }
    surpriseMonster_.reset();
}

// In giant mode the front of the giant list leads, whatever its leader flag says. Otherwise the
// flag set by changeHeroLeader decides, and the result is null when no hero carries it, so callers
// have to test it.
B2DBodyNode* TileMapCombineNode::getHeroLeaderB2DBodyNode() const {
    if (giantMode_) return giant_.empty() ? nullptr : giant_.front();
    for (B2DBodyNode* h : heroes_)
        if (h->leader) return h;
    return nullptr;
}

// The hero list can hold units of other kinds; the kind test keeps one with the same id from being
// taken for the hero.
B2DBodyNode* TileMapCombineNode::getHeroB2DBodyNode(const std::string& heroId) const {
    for (B2DBodyNode* h : heroes_)
        if (h->kind == UNIT_KIND_HERO && h->unitId == heroId) return h;
    return nullptr;
}

// The first match wins, with monsters searched before heroes and giants.
B2DBodyNode* TileMapCombineNode::findUnitBySerial(int serial) const {
    for (auto* list : {&monsters_, &heroes_, &giant_})
        for (B2DBodyNode* u : *list)
            if (u->index == serial) return u;
    return nullptr;
}

B2DBodyNode* TileMapCombineNode::getB2DBodyNodeByCheckId(const std::string& checkId) const {
    // An empty id and "-1" both stand for no check id. Without this test such a lookup would
    // return the first unit that has none.
    if (checkId.empty() || checkId == "-1") return nullptr;
    for (auto* list : {&monsters_, &heroes_})
        for (B2DBodyNode* u : *list)
            if (u->checkId == checkId) return u;
    return nullptr;
}

void TileMapCombineNode::changeHeroLeader() {
    // Every entry is rewritten, so the former leader loses its flag in the same pass. With
    // formationLeader_ at 2, only a hero in slot 2 gets it. The range test matters for a value
    // such as -1, which would otherwise match units whose slot is also -1.
    for (B2DBodyNode* h : heroes_)
        h->leader = h->kind == UNIT_KIND_HERO && h->partySlot >= 0 && h->partySlot <= 3 && h->partySlot == formationLeader_;
}

void TileMapCombineNode::moveHeroAllStop() {
    for (B2DBodyNode* h : heroes_) h->removeMovePointInfoList();
}

void TileMapCombineNode::changeHeroPartyHp() {
    for (_ST_J_HERO_INFO* hero : *getPartyListP()) {
        if (!hero) continue;
        // A party member with no unit in the world keeps the hp already on its record.
        if (B2DBodyNode* u = getHeroB2DBodyNode(hero->heroId)) hero->hp = u->combat.hp;
    }
}

// ---- services

UnitScene* TileMapCombineNode::getStagePlayScenePoint() { return sceneViews().unit; }

SkeletonDataPtr TileMapCombineNode::getSpineSkeletonRenderer(const std::string& json, const std::string& atlas) {
    return getSpineSkeletonRenderer(json, atlas, nullptr);
}

SkeletonDataPtr TileMapCombineNode::addSpineSkeletonRenderer(const std::string& json, const std::string& atlas) {
    return addSpineSkeletonRenderer(json, atlas, nullptr);
}

Vec2 TileMapCombineNode::getDummyObjectPosition(const std::string& name) const {
    for (const MAP_DUMMY_POINT_INFO& d : dummyPoints_)
        if (d.name == name) return Vec2(d.x, d.y);
    return Vec2();
}

// Hands a body over once: the entry is erased as it is returned, so a second call with the same id
// finds the next entry of that name or null.
b2Body* TileMapCombineNode::checkMapB2dBody(const std::string& checkId) {
    auto& pending = bodyHandOver_.objectBodies;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->name != checkId) continue;
        b2Body* body = it->body;
        pending.erase(it);
        return body;
    }
    return nullptr;
}

b2Body* TileMapCombineNode::checkNoAstarB2dBody(const std::string& checkId) {
    // Box2D allows no body to be created while the world is stepping. The entry stays pending in
    // that case, so a later call can still build it.
    if (!world_ || world_->IsLocked()) return nullptr;
    auto& pending = bodyHandOver_.noPathBodies;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->name != checkId) continue;
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(it->x, it->y);
        b2Body* body = world_->CreateBody(&def);
        it->fixture.createFixtures(body);
        pending.erase(it);
        return body;
    }
    return nullptr;
}

float TileMapCombineNode::unitBodySize(const std::string& unitId) {
    static KeptUnder<std::unordered_map<std::string, float>> sizes;
    auto& kept = sizes.get();
    if (auto it = kept.find(unitId); it != kept.end()) return it->second;
    // The floor of 1 applies to every result: a cell of 0.4 gives 1, a cell of 35 gives 35.
    const float size = std::max(1.f, records::toFloat(records::tableField("char_data", unitId, 15)));
    // Only ids with a row are kept, so unknown ids cannot make the list grow.
    if (records::tableRow("char_data", unitId)) kept.emplace(unitId, size);
    return size;
}

void TileMapCombineNode::addToObjectLayer(eng::Node* map, eng::Node* node, int z) {
    (void)map;
    if (node) addChild(node, z);
}

bool TileMapCombineNode::isMedalActive(const std::string& medalId) const {
    const _MEDAL_INFO* medal = GamePlayCommonInfo::getInstance()->getOneMedalInfoByMedalId(medalId);
    return medal && medal->owned;
}

std::string TileMapCombineNode::stayElementalFeedbackName(int type) const {
    const std::string name = getSkillElementalFeedbackFileName(type);
    return name == "-1" ? "" : name;
}

// ---- build steps 8 and 9

void TileMapCombineNode::spawnStageUnits() {
    const int level = getStagePlayP()->level;
    for (const eng::RefPtr<TileMapNode>& map : maps_) {
        if (!scriptSpawnsParty_ && map->isPossibleAddHeroCharacter()) {
            map->addHeroCharacterIsometricTileMap(this, topEdge_);
            // The leader flag depends on the party slots of listed heroes, so it can only be set
            // after they are added. getHeroLeaderB2DBodyNode finds nobody until then.
            changeHeroLeader();
        }
        map->addAllMonsterIsometricTileMap(this, topEdge_, level);
    }
}

void TileMapCombineNode::sendPartyToFormation() {
    B2DBodyNode* leader = getHeroLeaderB2DBodyNode();
    if (!leader) return;
    const Vec2 base = leader->getPosition();
    for (B2DBodyNode* h : heroes_) {
        if (h == leader || h->kind != UNIT_KIND_HERO) continue;
        // With the leader at (100, 50) and an offset of (-30, 10), the member is sent to (70, 60).
        // If that point lies on no map, the member's queue is left alone.
        checkHeroPointWithLeaderPoint(h, base + formationOffset(h->partySlot));
    }
}

// ---- routing

bool TileMapCombineNode::checkMoveTileMapNode(B2DBodyNode* unit) {
    // Routing starts from unit->map, so this has to follow a change of map. When the position is
    // on no map, the unit keeps its previous one.
    if (!unit) return false;
    TileMapNode* map = getTileMapNodeOfPoint(unit->getPosition());
    if (!map) return false;
    unit->map = map;
    return true;
}

void TileMapCombineNode::queueLegs(B2DBodyNode* unit, std::vector<MAP_MOVE_LEG>& legs) {
    for (MAP_MOVE_LEG& leg : legs) unit->addMovePoints(0, leg.points);
    unit->setMoveAction();
}

// The queue is emptied before planning, so a failed route leaves the unit with no points rather
// than its old ones.
bool TileMapCombineNode::checkAddMoveHeroInfoList(B2DBodyNode* unit, TileMapNode* targetMap, const Vec2& point) {
    if (!unit) return false;
    unit->moveQueue.clear();
    std::vector<MAP_MOVE_LEG> legs;
    if (!planRouteAcross(dynamic_cast<TileMapNode*>(unit->map), targetMap, unit->getPosition(), point, legs))
        return false;
    queueLegs(unit, legs);
    return true;
}

// Returns the map the point lies on, or null when no route was queued. A point on another map is
// planned across maps, one on the unit's own map within it.
TileMapNode* TileMapCombineNode::checkHeroPointWithLeaderPoint(B2DBodyNode* unit, const Vec2& point) {
    if (!unit) return nullptr;
    TileMapNode* target = getTileMapNodeOfPoint(point);
    if (!target) return nullptr;  // a point on no map: the queue stays as it was
    TileMapNode* from = dynamic_cast<TileMapNode*>(unit->map);
    if (target != from) return checkAddMoveHeroInfoList(unit, target, point) ? target : nullptr;
    unit->moveQueue.clear();
    return queueRouteOnMap(unit, from, point, false) ? target : nullptr;
}

bool TileMapCombineNode::queueRouteOnMap(B2DBodyNode* unit, TileMapNode* map, const Vec2& point, bool firstOnly) {
    MAP_MOVE_LEG leg;
    // Taken out while planning, so a route planned from inside the unit's move starts afresh.
    leg.points.swap(routePoints_);
    const bool found = planRouteOnMap(map, unit->getPosition(), point, leg);
    if (found) {
        if (firstOnly) leg.points.resize(1);
        unit->addMovePoints(0, leg.points);
        unit->setMoveAction();
    }
    // The buffer goes back whether or not a route was found, so its storage serves the next plan.
    routePoints_.swap(leg.points);
    return found;
}

bool TileMapCombineNode::checkHeroTapWithPoint(const Vec2& point) {
    return checkHeroPointWithLeaderPoint(getHeroLeaderB2DBodyNode(), point) != nullptr;
}

bool TileMapCombineNode::checkMonTapWithPoint(const Vec2& point, B2DBodyNode* unit) {
    if (!unit) return false;
    TileMapNode* map = dynamic_cast<TileMapNode*>(unit->map);
    // A point off the unit's own map is refused before the queue is cleared, so the current route
    // survives.
    if (!map || getTileMapNodeOfPoint(point) != map) return false;
    unit->moveQueue.clear();
    // In AI_STAT_MOVE_TARGET only the first point is queued: of a route of five points the unit
    // gets one, and going further takes another call. In other states, or without an AI, it gets
    // the whole route.
    return queueRouteOnMap(unit, map, point, unit->ai() && unit->ai()->state == AI_STAT_MOVE_TARGET);
}
