// The waves of the wave dungeon, and what the stage event engine asks of the world about its
// units: the leader and party, counts and removals of monsters by id, their activity, looks
// and moves, the party's recovery and the battle's result.
#include <algorithm>

#include "battle/units/GameAINode.h"
#include "battle/units/UnitScene.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/StagePlay.h"
#include "data/records/HeroStats.h"
#include "data/util/PhysicsUtils.h"

using eng::Vec2;

namespace {
// Whether an event action's id names the unit (unit id or check id); an empty id or "-1"
// names nobody, so units without a check id are never matched by accident.
bool namedBy(const B2DBodyNode* u, const std::string& id) {
    if (id.empty() || id == "-1") return false;
    return u->unitId == id || u->checkId == id;
}
bool hasCheckIdOf(const B2DBodyNode* u, const std::string& checkId) {
    return !checkId.empty() && checkId != "-1" && u->checkId == checkId;
}
}  // namespace

// ---- waves

void TileMapCombineNode::initWaveInfo(const _ST_EVENT_ACTION& action) {
    _ST_STAGE_PLAY* play = getStagePlayP();
    play->firstWaveIndex = 0;
    play->waveState = 0;
    play->waveCount = int(action.waves.size());
    play->currentWaveIndex = -1;
    waves_ = action.waves;
}

void TileMapCombineNode::waveMonsterSpawn() {
    _ST_STAGE_PLAY* play = getStagePlayP();
    if (play->currentWaveIndex < 0 || play->currentWaveIndex >= play->waveCount)
        play->currentWaveIndex = play->firstWaveIndex;
    play->waveState = 1;
    const int wave = play->currentWaveIndex;
    if (wave < 0 || size_t(wave) >= waves_.size()) return;
    std::vector<_ST_EVENT_ACTION> actions = GameMsgEvent::getInstance()->parseWaveActions(waves_[size_t(wave)]);
    if (!actions.empty()) GameMsgEvent::getInstance()->addListRunEvtAction(actions);
}

void TileMapCombineNode::startNextWave() {
    ++getStagePlayP()->currentWaveIndex;
    waveMonsterSpawn();
    GameMsgEvent::getInstance()->waveStartEventActionCheck(*this);
}

// ---- the leader and the party

bool TileMapCombineNode::eventLeader(std::string* unitId, Vec2* position) const {
    const B2DBodyNode* leader = getHeroLeaderB2DBodyNode();
    if (!leader) return false;
    if (unitId) *unitId = leader->unitId;
    if (position) *position = leader->getPosition();
    return true;
}

bool TileMapCombineNode::eventHasPartyHero(const std::string& unitId) const {
    for (const B2DBodyNode* h : heroes_)
        if (h->kind == UNIT_KIND_HERO && !h->soldier && h->partySlot >= 0 && h->unitId == unitId) return true;
    return false;
}

void TileMapCombineNode::runRecoverHpMp(int which) {
    if (which != 1 && which != 2) return;
    UnitScene* scene = getStagePlayScenePoint();
    bool sounded = false;
    for (B2DBodyNode* h : heroes_) {
        const int s = h->ai() ? h->ai()->state : AI_STAT_IDLE;
        if (s == AI_STAT_DEAD || s == AI_STAT_VANISH || s == 9) continue;
        if (which == 1) {
            h->combat.hp = h->combat.maxHp;
            h->changeHpBarGauge();
            if (scene) scene->changeHeroHpBarRatio(h->unitId, 100.f);
        } else {
            h->combat.mp = h->combat.maxMp;
            if (scene) scene->changeHeroMpBarRatio(h->unitId, 100.f);
        }
        h->addRecoverHpMpParticle(which);
        if (!sounded && scene) scene->playEffectSound("sdfx_recovery");
        sounded = true;
    }
    if (which == 2 && scene) scene->changeSkillCollTimeByRunRecoverMp();
}

// ---- monsters by id

int TileMapCombineNode::isMapSameMonsterExist(const std::string& id) const {
    return int(std::count_if(monsters_.begin(), monsters_.end(), [&](const B2DBodyNode* m) { return namedBy(m, id); }));
}

int TileMapCombineNode::isGetMonsterRemainNumberOneData(const std::string& unitId) const {
    return int(std::count_if(monsters_.begin(), monsters_.end(), [&](const B2DBodyNode* m) {
        return m->unitId == unitId && !(m->ai() && m->ai()->state == AI_STAT_VANISH);
    }));
}

void TileMapCombineNode::delMapMonster(const std::string& id, bool all) {
    const std::vector<B2DBodyNode*> monsters = monsters_;
    bool removed = false;
    for (B2DBodyNode* m : monsters) {
        if (!namedBy(m, id)) continue;
        m->removeMapEffectHolder();
        removekHeroTargetByDeadMonster(m);
        // A summon taken away frees its summoner's room as a death would (once: a dead summon
        // still waiting for its bullet was counted by the death pass).
        if (m->summoned && !isDeathProcessed(m)) checkDecreaseSummonCount(m->unitId, m->summonerIndex, nullptr);
        forgetUnit(m);
        m->destroyBody();
        removeUnit(m);
        removed = true;
        if (!all) break;
    }
    // The death pass counts a running wave as cleared when it empties the list; a removal
    // that empties it leaves that to the next pass (if nothing has spawned by then).
    if (removed && monsters_.empty()) monstersRemovedByEvent_ = true;
}

void TileMapCombineNode::changeMonsterHpMinimumVal() {
    for (B2DBodyNode* m : monsters_) m->combat.hp = 1.f;
}

void TileMapCombineNode::getChangeHitStatusMonster(const std::string& checkId, int status) {
    const int next = std::clamp(status, 0, 4);
    for (B2DBodyNode* m : monsters_) {
        if (!hasCheckIdOf(m, checkId)) continue;
        const int old = m->activity;
        m->activity = next;
        m->changeAnimationColor();
        if ((old == 3 || old == 4) && next == 1) {
            m->setReviveB2DBody(world_.get());
            if (m->body) b2BodySetTransform(m->body, m);
            if (old == 3) m->addVasharnRevieAni();
        }
        m->checkShowHpBarByAtkAvailable();
    }
}

void TileMapCombineNode::eventChangeMonsterAni(const std::string& checkId, const std::string& ani) {
    for (B2DBodyNode* m : monsters_)
        if (hasCheckIdOf(m, checkId)) m->changeUnitAnimation(ani, true);
}

void TileMapCombineNode::eventChangeMonsterDirection(const std::string& checkId, const std::string& dir) {
    const int d = GameAINode::getHeroMoveDirection(dir);
    for (B2DBodyNode* m : monsters_)
        if (hasCheckIdOf(m, checkId) && m->direction != d) m->changeMoveDirectionAnimation(d);
}

void TileMapCombineNode::allMonsterSettingMoveToPoint(const std::string& mapName, const std::string& pointName) {
    const TileMapNode* map = getOneTileMapNode(mapName);
    if (!map) return;
    const MAP_DUMMY_POINT_INFO* point = nullptr;
    for (const MAP_DUMMY_POINT_INFO& d : dummyPoints_)
        if (d.map == map->getMapName() && d.name == pointName) {
            point = &d;
            break;
        }
    if (!point) return;
    const Vec2 to(point->x, point->y);
    const std::vector<B2DBodyNode*> monsters = monsters_;
    for (B2DBodyNode* m : monsters) {
        if (m->combat.attr[ATTR_MOVE_SPEED] <= 0.f || !m->ai()) continue;
        if (!checkHeroPointWithLeaderPoint(m, to)) continue;
        m->ai()->changeAiStat(this, m, AI_STAT_COERCIVE_MOVE);
    }
}
