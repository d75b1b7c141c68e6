// The units a tile map places: the party at its "hero_spawn" point and the monsters of its
// "mon_spawn" group, each made in the order the units' spawn contract gives and handed to
// the battle world's lists.
#include <algorithm>

#include "battle/units/B2DBodyNode.h"
#include "battle/units/UnitScene.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/TileMapNode.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/StagePlay.h"
#include "data/records/HeroInfo.h"
#include "data/records/RecordTables.h"
#include "engine/base/MissingLookup.h"

using eng::Vec2;

namespace {
// The node set-up every spawn shares: anchor, position, content size, map, placement at its
// depth, serial number.
void placeUnit(B2DBodyNode* u, TileMapCombineNode* world, TileMapNode* map, const Vec2& position, float top) {
    u->setIgnoreAnchorPointForPosition(false);
    u->setAnchorPoint({0.5f, 0.5f});
    u->setPosition(position);
    u->setContentSize({u->bodyScale, u->bodyScale});
    u->map = map;
    world->addToObjectLayer(map, u, B2DBodyNode::zOrderForY(top, position.y));
    // The serial is drawn after the early returns of both spawn methods, so a unit refused for a
    // missing record or row uses up no number.
    u->index = world->nextUnitSerial();
}

// Both spawn methods call this right after the physics body is made; all three points start at the
// same spawn position.
void rememberPositions(B2DBodyNode* u, const Vec2& position) {
    u->spawnPoint = u->secondPoint = u->thirdPoint = position;
    u->positionValue = 0.8f;
}
}  // namespace

// Every slot spawns at the same point. A slot whose unit cannot be made is skipped without
// stopping the rest, so four slots with one lacking a record give 3.
int TileMapNode::addHeroCharacterIsometricTileMap(TileMapCombineNode* world, float top) {
    Vec2 spawn;
    if (!world || !getHeroSpawnPoint(&spawn)) return 0;
    int made = 0;
    const int count = int(getPartyListP()->size());
    for (int slot = 0; slot < count; ++slot)
        if (addHeroB2Body(world, spawn, top, slot)) ++made;
    return made;
}

// Each step feeds the next: the record gives the id and combat values, the HP upgrades work on
// those values, and the physics body follows placement. The unit joins the world's list only once
// its animation and HP bar have been set up.
B2DBodyNode* TileMapNode::addHeroB2Body(TileMapCombineNode* world, const Vec2& position, float top, int partySlot) {
    if (!world) return nullptr;
    _ST_J_HERO_INFO* hero = getPartyHeroAt(partySlot);
    if (!hero) return nullptr;
    // Checked before create(), so a refused slot leaves no half-built unit in the object layer or
    // the world's list.
    if (!records::tableRow("char_data", hero->heroId)) {
        eng::reportMissingLookup(eng::LookupKind::TableRow, hero->heroId, "char_data");
        return nullptr;
    }
    B2DBodyNode* u = B2DBodyNode::create();
    if (!u) return nullptr;
    u->setWorld(world);
    u->kind = UNIT_KIND_HERO;
    u->unitId = hero->heroId;
    // Must be set before placeUnit, which uses it as both sides of the content size.
    u->bodyScale = TileMapCombineNode::unitBodySize(hero->heroId);
    u->setHeroCombatValues(hero);
    u->applySpawnHpUpgrades();
    u->partySlot = partySlot;
    placeUnit(u, world, this, position, top);
    u->setB2DBody(world->getPhysicsWorld(), partySlot);
    rememberPositions(u, position);
    u->setDirectionAnimation(hero);
    u->makeHpProgressBar();
    world->appendHero(u);
    GameStatistic::getInstance()->addCreateUnitList(u->unitId, UNIT_KIND_HERO, false);
    return u;
}

int TileMapNode::addAllMonsterIsometricTileMap(TileMapCombineNode* world, float top, int stageLevel) {
    const eng::TmxObjectGroup* group = tmxMap_ && world ? tmxMap_->getObjectGroup("mon_spawn") : nullptr;
    if (!group) return 0;
    int made = 0;
    for (const eng::TmxObject& o : group->objects) {
        if (!o.properties.has("mon_id")) continue;
        // The conversion gives a point in this node's space; adding the node's position moves it
        // into battle-world pixels. With the node at (1000, 200), a converted point (64, 32)
        // becomes (1064, 232).
        const Vec2 p = getScreenPointIsometricTileMapObject(Vec2(o.x, o.y)) + getPosition();
        const std::string checkId = o.properties.has("check_id") ? o.properties.getString("check_id") : "";
        const std::string eventId = o.properties.has("event_id") ? o.properties.getString("event_id") : "";
        // An absent hit_status counts as 1; the range is enforced later, in addMonB2Body.
        const int hitStatus = o.properties.has("hit_status") ? o.properties.getInt("hit_status", 1) : 1;
        if (addMonB2Body(world, p, o.properties.getString("mon_id"), top, stageLevel, checkId, hitStatus, eventId))
            ++made;
    }
    return made;
}

// Unlike a hero, a monster gets its HP upgrades after placement and joins the world's list before
// its animation and HP bar are made.
B2DBodyNode* TileMapNode::addMonB2Body(TileMapCombineNode* world, const Vec2& position, const std::string& monsterId,
                                       float top, int stageLevel, const std::string& checkId, int hitStatus,
                                       const std::string& eventId) {
    if (!world) return nullptr;
    // 1. the row (its key, at most 63 characters, is the unit id)
    if (!records::tableRow("char_data", monsterId)) {
        eng::reportMissingLookup(eng::LookupKind::TableRow, monsterId, "char_data");
        return nullptr;
    }
    B2DBodyNode* u = B2DBodyNode::create();
    if (!u) return nullptr;
    // 2.-3.
    u->setWorld(world);
    u->kind = UNIT_KIND_MONSTER;
    // The table lookup and the value calls use the full id, while the boss comparisons and the
    // statistics below use this cut one; they differ only beyond 63 characters.
    u->unitId = monsterId.substr(0, 63);
    u->bodyScale = TileMapCombineNode::unitBodySize(monsterId);
    u->setMonsterCombatValues(monsterId, stageLevel);
    placeUnit(u, world, this, position, top);
    // 4.-5.
    u->applySpawnHpUpgrades();
    u->checkId = checkId;
    // Map data may hold other integers: 7 becomes 4 and -2 becomes 0.
    u->activity = std::clamp(hitStatus, 0, 4);
    u->clickEventId = eventId;
    // 6.
    u->setB2DBody(world->getPhysicsWorld(), -1);
    rememberPositions(u, position);
    // 7. the developer switch for one-point monsters
    UnitScene* scene = world->getStagePlayScenePoint();
    // Comes after the combat values and HP upgrades, which would otherwise replace or change the
    // 1, and before the HP bar is made.
    if (scene && scene->debugSwitches().monstersOneHp) u->combat.hp = 1.f;
    // 8. a home value without a home point name stays home at its spawn point
    const std::string& homeName = u->combat.column21;
    // An empty name and "-1" both count as no name; with a real name the home point is left
    // untouched here.
    if (u->combat.column20 > 0.f && (homeName.empty() || homeName == "-1")) u->combat.column20Point = position;
    // 9.
    world->appendMonster(u);
    u->setDirectionAnimation(nullptr);
    u->makeHpProgressBar();
    u->checkShowHpBarByAtkAvailable();
    // 10. the scripted boss's entrance
    if (u->unitId == "chmon_dem21") {
        // Without a scene this unit gets neither the flag nor the animation change; the other
        // boss's branch needs no scene.
        if (scene) {
            u->unbeatable[2] = true;
            u->changeUnbeatAniNode(false);
        }
    } else if (u->unitId == "chmon_deboss") {
        u->changeMoveDirectionAnimation(1);
    }
    // 11. every fighting monster of a wave dungeon counts towards the wave's target
    if (getStagePlayP()->playType == PLAY_WEEKLY_WAVE && u->combat.aiType != 11 && u->combat.aiType != 12) {
        // Raised once per spawn, so monsters made later in the battle add to the target too. The
        // display call follows the increment so that it can read the new total.
        ++getStagePlayP()->waveTarget;
        if (scene) scene->showWaveKillMonsterNum();
    }
    // 12.
    GameStatistic::getInstance()->addCreateUnitList(u->unitId, UNIT_KIND_MONSTER, false);
    return u;
}
