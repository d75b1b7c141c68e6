// Units the running battle brings in: units built from monster data by event actions and
// summons, the party spawned by the script, the giant hero that stands in for the party,
// and the surprise monster with its countdown and life.
#include <algorithm>
#include <cmath>

#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitScene.h"
#include "battle/world/TileMapCombineNode.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/StagePlay.h"
#include "data/records/HeroInfo.h"
#include "data/records/RecordTables.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameUtils.h"
#include "data/util/PhysicsUtils.h"
#include "engine/base/MissingLookup.h"
#include "engine/nodes/Sprite.h"

using eng::Vec2;

namespace {

// Any side other than kSideMonster takes the hero branch in spawnFromMonsterData; kSideGiant
// differs there only in the append call it ends with.
constexpr int kSideMonster = 0, kSideHero = 1, kSideGiant = 2;

// Life of a party hero's summon: the summoner's current skill's summon record gives
// level x growth (column 1) + base (column 5); no skill or no record: unlimited.
float soldierLifeTime(const B2DBodyNode* summoner) {
    // A skill at level 3 with growth 2 and base 10 gives 3 x 2 + 10 = 16. Levels below 1 count as
    // 1, and a negative growth or base counts as 0.
    const GameSkillNode* skills = summoner ? summoner->skillNode() : nullptr;
    const _COMBAT_SKILL_INFO* s = skills ? skills->currentSkill : nullptr;
    // 999999 doubles as the mark for "no limit": the caller starts the life timer only for values
    // below it, so both places must use the same number.
    if (!s || s->summonUnitId.empty() || s->summonUnitId == "-1") return 999999.f;
    const float growth = std::max(0, s->summonColumn1);
    return float(std::max(1, s->level)) * growth + std::max(0.f, s->summonTime);
}

// Moves node and body together. A unit whose body was destroyed gets only its node moved, so
// callers revive the body first.
void placeAt(B2DBodyNode* u, Vec2 p) {
    u->setPosition(p);
    if (u->body) b2BodySetTransform(u->body, u);
}

bool isRangeAttackType(int attackType) { return attackType == 1 || attackType == 3 || attackType == 5; }

}  // namespace

// Shared builder behind the event, request, giant and surprise spawns. It returns null before any
// list or counter changes if the map, the table row or the new node is missing. After that the
// order matters: combat values first, then layer and body, then the final kind, and last the list
// the unit joins.
B2DBodyNode* TileMapCombineNode::spawnFromMonsterData(const std::string& unitId, const std::string& checkId, int level,
                                                      int activity, Vec2 position, TileMapNode* map,
                                                      B2DBodyNode* summoner, int side) {
    const bool heroSide = side != kSideMonster;
    // 1.
    if (!map) return nullptr;
    if (!records::tableRow("char_data", unitId)) {
        eng::reportMissingLookup(eng::LookupKind::TableRow, unitId, "char_data");
        return nullptr;
    }
    // 2.-3.
    int lv = level >= 1 ? level : getStagePlayP()->level;
    // A level below 1 asks for the stage's level, with 1 as the floor: -1 on a level 12 stage
    // gives 12, and on a level 0 stage gives 1.
    if (lv < 1) lv = 1;
    // 4.
    B2DBodyNode* u = B2DBodyNode::create();
    if (!u) return nullptr;
    u->setWorld(this);
    u->kind = UNIT_KIND_MONSTER;
    // The stored id is cut to 63 characters, while the table lookups here use the full one.
    u->unitId = unitId.substr(0, 63);
    u->bodyScale = unitBodySize(unitId);
    u->setMonsterCombatValues(unitId, lv);
    u->setIgnoreAnchorPointForPosition(false);
    u->setAnchorPoint({0.5f, 0.5f});
    u->setPosition(position);
    u->setContentSize({u->bodyScale, u->bodyScale});
    u->map = map;
    // 5.
    u->applySpawnHpUpgrades();
    // 6.
    if (checkId != "-1") u->checkId = checkId;
    // Out-of-range values are pulled to the nearest end: 7 becomes 4 and -2 becomes 0.
    u->activity = std::clamp(activity, 0, 4);
    addToObjectLayer(map, u, zOrderForY(position.y));
    u->index = nextUnitSerial();
    u->setB2DBody(world_.get(), -1);
    // spawnPoint is what the tick compares node and body positions with, so starting all three
    // points here keeps the first frame from seeing a move that never happened.
    u->spawnPoint = u->secondPoint = u->thirdPoint = position;
    u->positionValue = 0.8f;
    const std::string& homeName = u->combat.column21;
    // The spawn position serves as column20Point only when column20 is positive and column21 names
    // nothing, either empty or "-1".
    if (u->combat.column20 > 0.f && (homeName.empty() || homeName == "-1")) u->combat.column20Point = position;
    UnitScene* scene = getStagePlayScenePoint();
    // Set after the upgrade step, so that step cannot change the 1 again.
    if (scene && scene->debugSwitches().monstersOneHp) u->combat.hp = 1.f;
    // 7.
    const bool soldier = !heroSide && summoner && summoner->kind == UNIT_KIND_HERO;
    // A soldier is built through the monster side but has a hero as summoner, so it changes to
    // hero kind here. Units it summons in turn pass the same test and become soldiers too.
    if (heroSide || soldier) {
        u->kind = UNIT_KIND_HERO;
        if (soldier) {
            u->soldier = true;
            u->lifeTime = soldierLifeTime(summoner);
            u->lifeTimerOn = u->lifeTime < 999999.f;
        }
    }
    // 8.
    u->setDirectionAnimation(nullptr);
    u->makeHpProgressBar();
    u->changeAnimationColor();
    u->checkShowHpBarByAtkAvailable();
    // Hero-side units leave here: they get no summon offset, no boss entrance and no place in the
    // wave count.
    if (heroSide) {
        u->setPosition(position);
        if (side == kSideGiant)
            appendGiant(u);
        else
            appendHero(u);
        GameStatistic::getInstance()->addCreateUnitList(u->unitId, UNIT_KIND_HERO, false);
        return u;
    }
    if (soldier)
        appendHero(u);
    else
        appendMonster(u);
    // 9. a summon stands in front of (melee) or behind (range) its summoner when it can
    Vec2 final = position;
    if (summoner) {
        // Adding 180 degrees turns the offset round for range types. With the summoner facing 90
        // and a body scale of 60, the angle is 270 and the distance 60 x 0.5 + 50 = 80, so the
        // unit lands 80 below the given position.
        float angle = summoner->facing + (isRangeAttackType(u->combat.attackType) ? 180.f : 0.f);
        const float r = angle * 3.14159265f / 180.f;
        const float distance = summoner->bodyScale * 0.5f + 50.f;
        const Vec2 ahead = position + Vec2(std::cos(r) * distance, std::sin(r) * distance);
        // The shifted point counts only if it lies on the same map; otherwise the unit stays at
        // the requested position and keeps its move queue.
        if (getTileMapNodeOfPoint(ahead) == map) {
            u->moveQueue.clear();
            final = ahead;
        }
    }
    // spawnPoint still holds the original position, so a shifted node differs from it and
    // carryBody in the tick brings the body along.
    u->setPosition(final);  // the body follows with the unit's next move
    // 10. the scripted bosses' entrances
    if (u->unitId == "chmon_dem21") {
        if (scene) {
            scene->setHudBossUnit(u);
            scene->setBossMonHpGauge();
            scene->setMapScale(1.1f);
        }
        setScale(1.1f);
        u->unbeatable[2] = true;
        u->changeUnbeatAniNode(false);
    } else if (u->unitId == "chmon_deboss") {
        u->changeMoveDirectionAnimation(1);
    }
    // 11. every fighting unit of a wave dungeon counts towards the wave's target
    if (!soldier && getStagePlayP()->playType == PLAY_WEEKLY_WAVE && u->combat.aiType != 11 &&
        u->combat.aiType != 12) {
        // Raised before the scene is told, so the display can read the new total.
        ++getStagePlayP()->waveTarget;
        if (scene) scene->showWaveKillMonsterNum();
    }
    // 12.
    GameStatistic::getInstance()->addCreateUnitList(u->unitId, u->kind, false);
    return u;
}

B2DBodyNode* TileMapCombineNode::addEvtOneMonster(const std::string& unitId, const std::string& checkId, int level,
                                                  int activity, Vec2 position, const std::string& mapName,
                                                  B2DBodyNode* summoner) {
    return spawnFromMonsterData(unitId, checkId, level, activity, position, getOneTileMapNode(mapName), summoner,
                                kSideMonster);
}

B2DBodyNode* TileMapCombineNode::addEvtOneMonster(const UnitSpawnRequest& request) {
    TileMapNode* map = dynamic_cast<TileMapNode*>(request.map);
    // A request without a usable map falls back to the map under its position; if there is none,
    // the spawn returns null.
    if (!map) map = getTileMapNodeOfPoint(request.position);
    B2DBodyNode* summoner = request.summonerIndex >= 0 ? findUnitBySerial(request.summonerIndex) : nullptr;
    B2DBodyNode* u = spawnFromMonsterData(request.unitId, request.checkId, request.level, request.activity,
                                          request.position, map, summoner, kSideMonster);
    // Keeps the requested serial even when no unit with that serial was found, in which case the
    // spawn itself ran without a summoner.
    if (u) u->summonerIndex = request.summonerIndex;
    return u;
}

B2DBodyNode* TileMapCombineNode::addEvtOneHero(const std::string& unitId, const std::string& checkId, int level,
                                               int activity, Vec2 position, const std::string& mapName,
                                               B2DBodyNode* summoner) {
    (void)summoner;
    // The summoner is dropped on purpose: the hero branch returns before the step that would place
    // the unit relative to one.
    return spawnFromMonsterData(unitId, checkId, level, activity, position, getOneTileMapNode(mapName), nullptr,
                                kSideHero);
}

// Returns the new unit's serial, or 0 when nothing was spawned. The event's hitStatus travels as
// the activity and is therefore limited to 0 to 4.
int TileMapCombineNode::eventSpawnUnit(const EventUnitSpawn& spawn) {
    B2DBodyNode* u = spawn.hero ? addEvtOneHero(spawn.unitId, spawn.checkId, spawn.level, spawn.hitStatus,
                                                spawn.point, spawn.mapName, nullptr)
                                : addEvtOneMonster(spawn.unitId, spawn.checkId, spawn.level, spawn.hitStatus,
                                                   spawn.point, spawn.mapName, nullptr);
    if (!u) return 0;
    if (!spawn.clickEventId.empty()) u->clickEventId = spawn.clickEventId;
    GameAINode* ai = u->ai();
    // Both appearance effects are finished by the AI, so a unit without one skips them and simply
    // stands there visible. Effect 1 hides the unit and leaves 0.6 on the AI's timer.
    if (spawn.appearFx == 1 && ai) {
        u->setVisible(false);
        ai->appearancePending = true;
        ai->wanderTimer = 0.6f;
    } else if (spawn.appearFx == 2 && ai) {
        // dropPoint.y holds the height of the fall, not a coordinate. A spawn at y 300 with a drop
        // height of 200 starts at y 500.
        ai->dropPoint.y = spawn.dropHeight;
        ai->wanderTimer = 0.f;
        u->setPositionY(u->getPositionY() + spawn.dropHeight);
        // Without a body the raised unit collides with nothing, and the physics pass cannot pull
        // its node back to the ground position.
        u->destroyBody();
    }
    return u->index;
}

// Fails only when the map is unknown; it returns true even if each hero was already in the battle.
bool TileMapCombineNode::spawnPartyOnTile(const std::string& mapName, int tileX, int tileY) {
    TileMapNode* map = getOneTileMapNode(mapName);
    if (!map) return false;
    // The tile position is relative to its map, so the map's own position is added to get the
    // space units are placed in.
    const Vec2 spawn = map->getMapTilePosition(tileX, tileY) + map->getPosition();
    const int count = int(getPartyListP()->size());
    for (int slot = 0; slot < count; ++slot) {
        const _ST_J_HERO_INFO* hero = (*getPartyListP())[size_t(slot)];
        // A second spawn action moves nobody twice into the battle: heroes already there stay.
        if (!hero || getHeroB2DBodyNode(hero->heroId)) continue;
        map->addHeroB2Body(this, spawn, topEdge_, slot);
    }
    // The leader is chosen only after the loop has added the heroes, and the formation, touch
    // point and skill disk are set up after that choice.
    changeHeroLeader();
    sendPartyToFormation();
    setTouchPointAnimation();
    setSkillDiskAnimation();
    if (UnitScene* scene = getStagePlayScenePoint()) scene->setStagePlayHUDBoxHeroSlot();
    return true;
}

// ---- the giant hero

namespace {
// Soldiers and script-spawned heroes share the hero kind, so kind alone does not prove party
// membership; the soldier flag and the slot number settle it.
bool isPartyUnit(const B2DBodyNode* u) { return u->kind == UNIT_KIND_HERO && !u->soldier && u->partySlot >= 0; }
bool isDownOrDying(const B2DBodyNode* u) {
    return u->ai() && (u->ai()->state == AI_STAT_DEAD || u->ai()->state == AI_STAT_VANISH);
}
}  // namespace

// The first call builds the giant and parks it hidden without a body. Later calls ignore unitId
// and bring the existing giant to the leader.
void TileMapCombineNode::addGiantHero(const std::string& unitId) {
    B2DBodyNode* leader = getHeroLeaderB2DBodyNode();
    if (!leader) return;
    if (!giant_.empty()) {
        B2DBodyNode* g = giant_.front();
        g->setReviveB2DBody(world_.get());
        placeAt(g, leader->getPosition());
        if (g->ai()) g->ai()->changeAiStat(this, g, AI_STAT_IDLE);
        g->setVisible(true);
        return;
    }
    TileMapNode* map = dynamic_cast<TileMapNode*>(leader->map);
    if (!map) return;
    B2DBodyNode* g = spawnFromMonsterData(unitId, "-1", std::max(1, leader->combat.level), 0, leader->getPosition(),
                                          map, nullptr, kSideGiant);
    if (!g) return;
    g->kind = UNIT_KIND_HERO;
    eng::Node* arrow = eng::Node::create();
    arrow->setPosition(g->centre());
    if (eng::Sprite* s = eng::Sprite::create("Res/control/party_arrow_green.png")) {
        s->setScale(1.f);
        arrow->addChild(s);
    }
    arrow->setSkewX(25.f);
    // Only a starting angle: while the giant has a body, the upkeep step turns this same node with
    // the unit's facing.
    arrow->setRotation(40.f);
    g->addChild(arrow);
    g->partyArrow = arrow;
    g->soldier = false;
    g->leader = true;
    g->combat.aiType = 0;
    // The parked giant stays in giant_, which is where showGiantHero finds it and gives it a body
    // again.
    g->destroyBody();
    g->setVisible(false);
}

// Works as a toggle: a call while the giant is out puts the party back instead.
void TileMapCombineNode::showGiantHero() {
    if (giantMode_) {
        hideGiantHero();
        return;
    }
    B2DBodyNode* leader = getHeroLeaderB2DBodyNode();
    if (giant_.empty() || !leader) return;
    B2DBodyNode* g = giant_.front();
    // While this flag is set, the follower pass in the tick returns at once, so the hidden heroes
    // do not think or move.
    giantMode_ = true;
    // The body has to exist before placeAt, or only the node would go to the leader.
    g->setReviveB2DBody(world_.get());
    g->map = leader->map;
    placeAt(g, leader->getPosition());
    if (g->ai()) g->ai()->changeAiStat(this, g, AI_STAT_IDLE);
    g->setVisible(true);
    g->activity = 1;
    for (B2DBodyNode* h : heroes_) {
        if (!isPartyUnit(h)) continue;
        // The heroes lose their bodies but stay in heroes_, so hideGiantHero can restore them from
        // the same list.
        h->destroyBody();
        h->setVisible(false);
    }
    if (UnitScene* scene = getStagePlayScenePoint()) {
        scene->setHudChildVisible("skill_panel_direct", false);
        scene->setHudChildVisible("skill_panel", false);
        scene->setHudChildVisible("giant_skill", true);
    }
    setScale(0.6f);
}

void TileMapCombineNode::hideGiantHero() {
    if (giant_.empty()) return;
    B2DBodyNode* g = giant_.front();
    g->activity = 0;
    // Taken before the giant is put away; the returning heroes all start from this one point.
    const Vec2 at = g->getPosition();
    for (B2DBodyNode* h : heroes_) {
        // A fallen hero stays down: only a revive brings it back.
        if (!isPartyUnit(h) || isDownOrDying(h)) continue;
        h->setReviveB2DBody(world_.get());
        placeAt(h, at);
        if (h->ai()) h->ai()->changeAiStat(this, h, AI_STAT_IDLE);
        h->setVisible(true);
    }
    // Uses the giant's map rather than the one the heroes were hidden on, as the giant may have
    // crossed to another since.
    if (auto* map = dynamic_cast<TileMapNode*>(g->map)) changeAllHeroLocation(map->getMapName(), at, false);
    giantMode_ = false;
    g->destroyBody();
    g->setVisible(false);
    if (UnitScene* scene = getStagePlayScenePoint()) {
        scene->changeHeroLeaderSkillSlotPos();
        // Showing the giant hid both skill panels, so the one to bring back is chosen again from
        // the current pad setting.
        scene->setHudChildVisible(scene->padVisible() ? "skill_panel" : "skill_panel_direct", true);
        scene->setHudChildVisible("giant_skill", false);
    }
    setScale(1.2f);
}

// ---- the surprise monster

namespace {
void mirrorSurprise(UnitScene* scene, float countdown, float life) {
    if (!scene) return;
    scene->record().surpriseCountdown = countdown;
    scene->record().surpriseLife = life;
}
}  // namespace

// State 0 matches neither branch of checkSurpriseMonsterTime, so nothing runs until a new spawn
// time is set. Only the reference to the monster is dropped here; the unit itself is not touched.
void TileMapCombineNode::initSurpriseMonsterDataInfo() {
    surpriseState_ = 0;
    surpriseMonster_.reset();
    surpriseCountdown_ = 0.f;
    surpriseLife_ = 0.f;
    mirrorSurprise(getStagePlayScenePoint(), 0.f, 0.f);
}

void TileMapCombineNode::setSurpriseMonsterSpawnTime() {
    initSurpriseMonsterDataInfo();
    surpriseState_ = 1;
    // The remainder lies between 0 and 29, so the wait is 30 to 59 seconds: a draw of 100 leaves
    // 10 and gives 40.
    surpriseCountdown_ = float(uniformRand(0, 100000) % 30 + 30);
    mirrorSurprise(getStagePlayScenePoint(), surpriseCountdown_, surpriseLife_);
}

void TileMapCombineNode::setSurpriseMonsterSurvivalTime() {
    surpriseState_ = 2;
    surpriseLife_ = 20.f;
    mirrorSurprise(getStagePlayScenePoint(), surpriseCountdown_, surpriseLife_);
}

bool TileMapCombineNode::checkSpawnPointSurpriseMonster(Vec2 point) const {
    // The limit is inclusive: a point 6 across and 8 up is exactly 10 away and still counts as
    // near.
    auto near = [&](Vec2 p) { return std::hypot(p.x - point.x, p.y - point.y) <= 10.f; };
    for (const MAP_OBJ_NODE& o : mapObjects_) {
        for (eng::Node* n : {o.sprite.get(), o.secondNode.get(), static_cast<eng::Node*>(o.effectSkeleton.get())})
            if (n && near(n->getPosition())) return false;
    }
    for (const B2DBodyNode* m : monsters_) {
        if (!near(m->getPosition())) continue;
        // A nearby monster blocks the point only if its body is static or its aiType is 11 to 14;
        // others may stand there.
        if (m->body && m->body->GetType() == b2_staticBody) return false;
        if (m->combat.aiType >= 11 && m->combat.aiType <= 14) return false;
    }
    return true;
}

B2DBodyNode* TileMapCombineNode::addSurpriseMonster() {
    B2DBodyNode* leader = getHeroLeaderB2DBodyNode();
    auto* map = leader ? dynamic_cast<TileMapNode*>(leader->map) : nullptr;
    if (!map) return nullptr;
    const Vec2 from = leader->getPosition();
    // The leader's own position is the fallback when its map has no free dummy point.
    Vec2 best = from;
    double bestDistance = 1e10;
    for (const MAP_DUMMY_POINT_INFO& d : dummyPoints_) {
        if (d.map != map->getMapName()) continue;
        const Vec2 p(d.x, d.y);
        if (!checkSpawnPointSurpriseMonster(p)) continue;
        const double distance = std::hypot(double(p.x - from.x), double(p.y - from.y));
        // With free points at 300 and 120 the one at 120 wins; on a tie the earlier entry stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = p;
        }
    }
    const char* id = uniformRand(0, 100000) % 2 == 0 ? "chmon_spc0" : "chmon_spc1";
    // Level -1 selects the stage's level, and with no summoner the unit stays exactly at the
    // chosen point.
    B2DBodyNode* u = spawnFromMonsterData(id, "-1", -1, 1, best, map, nullptr, kSideMonster);
    if (u) surpriseMonster_ = u;
    return u;
}

// State 1 waits for the appearance, 2 counts down the monster's life, and 3 means it has been
// hidden because its time ran out. States 0 and 3 do nothing here.
void TileMapCombineNode::checkSurpriseMonsterTime(float dt) {
    UnitScene* scene = getStagePlayScenePoint();
    auto toast = [&](const char* key) {
        if (scene) scene->showShortMessageB(getLocalString(key), "color_gold", 3.f);
    };
    if (surpriseState_ == 1) {
        surpriseCountdown_ -= dt;
        if (surpriseCountdown_ <= 0.f) {
            // Held at zero while the HUD or leader is not ready, so the spawn is tried again on
            // each tick until both are.
            surpriseCountdown_ = 0.f;
            // Without a visible HUD the appearance waits; without a leader there is nobody
            // to surprise yet.
            if (scene && scene->hasHud() && scene->hudVisible() && getHeroLeaderB2DBodyNode()) {
                if (addSurpriseMonster()) {
                    toast("msg_spawn_soul_mob");
                    setSurpriseMonsterSurvivalTime();
                } else {
                    // Back to state 0, so a failed spawn is not repeated every frame.
                    initSurpriseMonsterDataInfo();  // no unit to show (logged by the spawn)
                }
            }
        }
    } else if (surpriseState_ == 2) {
        surpriseLife_ -= dt;
        if (surpriseLife_ <= 0.f) {
            surpriseLife_ = 0.f;
            // An empty reference means there is no unit left to hide, so everything is reset
            // without the message.
            if (B2DBodyNode* u = surpriseMonster_.get()) {
                surpriseState_ = 3;
                toast("msg_disap_soul_mob");
                u->setVisible(false);
            } else {
                initSurpriseMonsterDataInfo();
            }
        }
    }
    mirrorSurprise(scene, surpriseCountdown_, surpriseLife_);
}
