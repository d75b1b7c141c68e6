// Units leaving the running battle and coming back: the removal passes of dead monsters and
// heroes with what a death sets off (kill counters and triggers, summon bookkeeping, drops,
// play gems, the medal revive), the clearing of everything that pointed at a unit, and the
// revives of the party.
#include <algorithm>
#include <climits>
#include <utility>

#include "battle/units/AttackBullet.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitScene.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/event/EventCodes.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/StagePlay.h"
#include "data/records/RecordTables.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameUtils.h"
#include "data/util/PhysicsUtils.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/SafeFormat.h"
#include "engine/skeleton/SkeletonNode.h"

using eng::Vec2;

namespace {

// The lists searched here hold unit serials rather than pointers, so an entry can outlive its unit
// without dangling.
bool contains(const std::vector<int>& serials, int serial) {
    return std::find(serials.begin(), serials.end(), serial) != serials.end();
}
// Takes out each copy of the serial and keeps the order of the rest. A serial that is not listed
// changes nothing, so callers need not check first.
void erase(std::vector<int>& serials, int serial) {
    serials.erase(std::remove(serials.begin(), serials.end(), serial), serials.end());
}
// Only the vanish state counts. A unit in AI_STAT_DEAD is still left alone by the removal passes,
// and so is a unit without an AI node.
bool isGone(const B2DBodyNode* u) { return u->ai() && u->ai()->state == AI_STAT_VANISH; }
// An empty string and "-1" both stand for "no id", so neither may reach the kill list.
bool hasCheckId(const B2DBodyNode* u) { return !u->checkId.empty() && u->checkId != "-1"; }

// Clears the AI target and the marked target independently, and just where they point at this
// unit. A holder aiming at something else keeps its aim.
void forgetTarget(B2DBodyNode* holder, const B2DBodyNode* unit) {
    if (GameAINode* ai = holder->ai(); ai && ai->target.get() == unit) ai->target.reset();
    if (holder->markedTarget.get() == unit) holder->markedTarget.reset();
}

}  // namespace

// ---- who points at a unit

bool TileMapCombineNode::unitOwnsLiveBullet(const B2DBodyNode* unit) const {
    // Inactive bullets still in the list do not count. While this is true, processDeath keeps the
    // owner alive, because the bullet still refers to it.
    bool owns = false;
    for (const eng::RefPtr<AttackBullet>& b : bullets_)
        if (b->active && b->owner.get() == unit) owns = true;
    return owns;
}

// Tells whether the once-only part of processDeath has run for this unit. A null unit gives false.
bool TileMapCombineNode::isDeathProcessed(const B2DBodyNode* unit) const {
    return unit && contains(deathProcessed_, unit->index);
}
// The party-hero counterpart of isDeathProcessed: removeDeadHero sets the mark and reviveOne takes
// it away, so a hero can go through it again after a revive.
bool TileMapCombineNode::isDownProcessed(const B2DBodyNode* unit) const {
    return unit && contains(downProcessed_, unit->index);
}

// Makes no check of the monster's state. Callers that are not sure it is dead go through
// checkDeadMonsterAtkTarget.
void TileMapCombineNode::removekHeroTargetByDeadMonster(B2DBodyNode* monster) {
    for (auto* list : {&heroes_, &giant_})
        for (B2DBodyNode* h : *list) forgetTarget(h, monster);
}

void TileMapCombineNode::removekMonsterTargetByDeadHero(B2DBodyNode* hero) {
    for (B2DBodyNode* m : monsters_) forgetTarget(m, hero);
}

// Does nothing unless the monster is dead or vanished. Bullets aimed at it stay in the list and
// lose just their target.
void TileMapCombineNode::checkDeadMonsterAtkTarget(B2DBodyNode* monster) {
    if (!monster || !monster->ai()) return;
    const int s = monster->ai()->state;
    if (s != AI_STAT_DEAD && s != AI_STAT_VANISH) return;
    removekHeroTargetByDeadMonster(monster);
    for (const eng::RefPtr<AttackBullet>& b : bullets_)
        if (b->target.get() == monster) b->target.reset();
}

// The same rule for the hero side: the state is checked first, then monsters and bullets let go of
// the hero.
void TileMapCombineNode::checkDeadHeroAtkTarget(B2DBodyNode* hero) {
    if (!hero || !hero->ai()) return;
    const int s = hero->ai()->state;
    if (s != AI_STAT_DEAD && s != AI_STAT_VANISH) return;
    removekMonsterTargetByDeadHero(hero);
    for (const eng::RefPtr<AttackBullet>& b : bullets_)
        if (b->target.get() == hero) b->target.reset();
}

// Drops the world's references to a unit whatever its state, so it must run before removeUnit,
// while the pointer is still good for comparing. Other units' own targets are kept.
void TileMapCombineNode::forgetUnit(B2DBodyNode* unit) {
    if (!unit) return;
    if (surpriseMonster_.get() == unit) initSurpriseMonsterDataInfo();
    // Without a stage scene there is no camera or HUD to detach, and the rest of the clearing
    // still runs.
    if (UnitScene* scene = getStagePlayScenePoint()) {
        eng::Node* camera = scene->cameraMoveNode();
        if (camera && camera->getParent() == unit) scene->setCameraMoveNode(nullptr);
        if (scene->hudBossUnit() == unit) scene->forgetHudBossUnit();
    }
    // The unit's own targets are skipped; what matters here is who points at it.
    for (auto* list : {&heroes_, &monsters_, &giant_})
        for (B2DBodyNode* u : *list)
            if (u != unit) forgetTarget(u, unit);
    for (const eng::RefPtr<AttackBullet>& b : bullets_)
        if (b->target.get() == unit) b->target.reset();
    // Both marks go with the unit, so the lists do not grow over a long battle and a stale serial
    // cannot make another unit look processed.
    erase(deathProcessed_, unit->index);
    erase(downProcessed_, unit->index);
}

// ---- the removal passes

bool TileMapCombineNode::processDeath(B2DBodyNode* u, bool monsterSide) {
    // 1.-2.
    const bool ownsBullet = unitOwnsLiveBullet(u);
    // This runs on each call, also while the unit waits for its bullet. The bullet test above was
    // taken before the death's side effects, so a bullet that ends during them still holds the
    // unit until a later pass.
    if (UnitScene* scene = getStagePlayScenePoint()) {
        eng::Node* camera = scene->cameraMoveNode();
        if (camera && camera->getParent() == u) scene->setCameraMoveNode(nullptr);
    }
    // 3. once per unit
    if (!isDeathProcessed(u)) {
        GameMsgEvent* events = GameMsgEvent::getInstance();
        // Marked before the triggers below run. A unit held back by its bullet comes through here
        // again on later passes, and this mark is what keeps its kill and drop from being counted
        // twice.
        deathProcessed_.push_back(u->index);
        u->removeMapEffectHolder();
        if (monsterSide)
            removekHeroTargetByDeadMonster(u);
        else
            removekMonsterTargetByDeadHero(u);
        // One death can add two entries, one under the unit's kind and one under its own check id,
        // so a trigger can wait for either.
        if (u->countsAsKill) {
            events->addMonsterKill(u->unitId);
            if (hasCheckId(u)) events->addMonsterKill(u->checkId);
        }
        // The summoner's count is lowered before the kill triggers run, so they see the new count.
        // Monsters pass null, which makes the search go through the monster list.
        if (u->summoned) checkDecreaseSummonCount(u->unitId, u->summonerIndex, monsterSide ? nullptr : u);
        // Runs after both ids have been added; checked earlier, a trigger would miss the kill that
        // should set it off.
        if (u->countsAsKill) events->monsterKillCheck(*this);
        // The physics body goes at once, even if the unit itself has to stay listed for its
        // bullet.
        u->destroyBody();
        if (monsterSide) {
            // The surprise monster drops its item just when time is left on surpriseLife_. That
            // value is read before the reset that follows, so the two steps must keep this order.
            if (u == surpriseMonster_.get()) {
                if (surpriseLife_ > 0.f) addMonsterDropItem(u);
                initSurpriseMonsterDataInfo();
            } else if (!u->summoned && !u->combat.dropItemId.empty() && u->combat.dropItemId != "-1") {
                // Reached by ordinary monsters with a real drop id; summoned ones leave nothing.
                // The rate is rolled inside the call.
                addMonsterDropItem(u);
            }
            checkMonsterKillPlayGem();
        }
    }
    // 4. a unit whose bullet still flies stays (hidden) until the bullet is gone
    if (ownsBullet) return false;
    // References first, removal second. Once true is returned the caller must not touch the unit,
    // and its list is shorter by one.
    forgetUnit(u);
    removeUnit(u);
    return true;
}

void TileMapCombineNode::removeDeadMonster() {
    // Reads the event flag and clears it in one step, so a removal made by an event is taken into
    // account by exactly one pass.
    bool removedAny = std::exchange(monstersRemovedByEvent_, false);
    size_t i = 0;
    // Walks by index because processDeath can shrink the list. With A, B, C and B removed at index
    // 1, C moves to index 1 and is looked at next; a unit held by its bullet is stepped over and
    // tried again on a later pass.
    while (i < monsters_.size()) {
        B2DBodyNode* u = monsters_[i];
        if (isGone(u) && processDeath(u, true))
            removedAny = true;  // the walk goes on with the unit that followed it
        else
            ++i;
    }
    // 5. the last monster of a running wave (gone in this pass, or taken by an event since the last)
    if (!removedAny || !monsters_.empty()) return;
    // Beyond this point only the two weekly play types with a wave in state 1 go on, so an empty
    // field elsewhere ends nothing.
    _ST_STAGE_PLAY* play = getStagePlayP();
    if ((play->playType != PLAY_WEEKLY && play->playType != PLAY_WEEKLY_WAVE) ||
        play->currentWaveIndex < play->firstWaveIndex || play->waveState != 1)
        return;
    // Set to 0 before the clear events run. This stops a second clear of the same wave and lets
    // the test below notice an event that has changed the state itself.
    play->waveState = 0;
    GameMsgEvent* events = GameMsgEvent::getInstance();
    events->waveClearEventActionCheck(*this);
    // Queues the next wave if one is left. With firstWaveIndex 3 and waveCount 4 the waves are 3
    // to 6: at 5, 6 is below 7 and a wave follows; at 6, 7 is not below 7 and none does.
    if (play->waveState == 0 && play->currentWaveIndex + 1 < play->firstWaveIndex + play->waveCount) {
        std::vector<_ST_EVENT_ACTION> ready(1);
        ready[0].type = EVENT_WAVE_READY;
        events->addListRunEvtAction(ready);
    }
}

void TileMapCombineNode::removeDeadHero() {
    UnitScene* scene = getStagePlayScenePoint();
    size_t i = 0;
    while (i < heroes_.size()) {
        B2DBodyNode* u = heroes_[i];
        if (!isGone(u)) {
            ++i;
            continue;
        }
        // Soldiers and side units leave like monsters (no drops, gems or surprise rule).
        if (u->soldier || u->partySlot < 0) {
            // A removed unit leaves the next one at the same index, so the index moves on just
            // when the unit stays.
            if (!processDeath(u, false)) ++i;
            continue;
        }
        // A party hero goes down once and stays listed until a revive.
        if (isDownProcessed(u)) {
            ++i;
            continue;
        }
        // Marked before the triggers, as in processDeath. Since the hero stays in the list in its
        // vanished state, later passes would otherwise count the fall again.
        downProcessed_.push_back(u->index);
        removekMonsterTargetByDeadHero(u);
        // A fallen hero is counted in the kill list monsters share, and the HERO_KILL
        // triggers see it (a script may fail the stage on it).
        GameMsgEvent* events = GameMsgEvent::getInstance();
        events->addMonsterKill(u->unitId);
        if (hasCheckId(u)) events->addMonsterKill(u->checkId);
        events->monsterKillCheck(*this);
        // Status 0 marks the fall; reviveOne sends 1 for the same hero.
        if (scene) {
            scene->showHeroStatusTextSprite(u->unitId, 0);
            scene->changeHeroStatus(u->unitId, true);
        }
        u->destroyBody();
        // The leader's fall ends the pass here, so it neither raises the medal counter nor can be
        // undone by the medal.
        if (u->leader) return;
        // Counts falls whether or not the medal is active.
        ++medal5Deaths_;
        // The remainder runs from 0 to 99 and 0 to 20 succeed, so 21 values in 100 do. Reaching
        // the threshold succeeds whatever the roll: with a threshold of 5, the fifth fall since
        // the last success does.
        if (isMedalActive("emblem_id_5") &&
            (uniformRand(0, 100000) % 100 <= 20 || medal5Deaths_ >= medal5Threshold_)) {
            medal5Deaths_ = 0;
            const std::string heroId = u->unitId;
            // The revive depends on a countdown having been stopped. If there was none, or no
            // scene, the hero stays down although the counter has already restarted.
            if (scene && scene->stopHeroBoxReviveCountdown(heroId)) {
                oneSoldierRevive(heroId);
                scene->hideHeroBoxReviveGauge(heroId);
            }
        }
        return;  // one party hero's fall a frame
    }
}

// ---- what a death sets off

void TileMapCombineNode::checkDecreaseSummonCount(const std::string& summonId, int summonerSerial,
                                                  B2DBodyNode* dying) {
    // Only a dying soldier has its summoner looked up among the heroes; any other case, null
    // included, searches the monsters.
    const auto& list = dying && dying->soldier ? heroes_ : monsters_;
    B2DBodyNode* summoner = nullptr;
    for (B2DBodyNode* u : list)
        if (u->index == summonerSerial) summoner = u;
    // The summoner may have left before its summons, and then there is no count to keep.
    if (!summoner) return;
    _COMBAT_SKILL_INFO* record = nullptr;
    for (_COMBAT_SKILL_INFO& s : summoner->combat.skills)
        if (s.summonUnitId == summonId) {
            record = &s;
            break;
        }
    if (!record) return;
    // Held at zero, so a surplus death cannot push the count negative and allow too many summons
    // later.
    record->liveCount = std::max(0, record->liveCount - 1);
    // Tested after the decrease: with maxAlive 3, going from 4 to 3 switches summoning back on,
    // while going from 5 to 4 does not.
    if (!record->maySummon && record->liveCount <= record->maxAlive) record->maySummon = 1;
    const std::string& id = summoner->unitId;
    // These bosses lose their protection when the matching skill's count reaches zero; other
    // summon skills of the same boss are not looked at. The condition below also frees chmon_hmb1
    // at any counted loss, and chmon_sk26 at the loss of a chmon_hm15.
    const bool bossWithAll = id == "chmon_sk26" || id == "chmon_deboss" || id == "chmon_dem20" || id == "chmon_dem21";
    if (id == "chmon_hmb1" || (id == "chmon_sk26" && summonId == "chmon_hm15") ||
        (bossWithAll && record->liveCount == 0)) {
        summoner->unbeatable[1] = false;
        summoner->changeUnbeatAniNode(false);
    }
}

void TileMapCombineNode::addMonsterDropItem(B2DBodyNode* unit) {
    if (!unit) return;
    const _ST_COMBAT_INFO& c = unit->combat;
    if (c.dropItemCount <= 0) return;
    // Gives 0 to 99, and a drop needs a rate above the roll: rate 30 succeeds on 0 to 29, rate 0
    // never, rate 100 always.
    const int roll = uniformRand(0, 100000) % 100;
    if (c.dropItemRate <= roll) return;
    UnitScene* scene = getStagePlayScenePoint();
    if (!scene) return;
    // An id missing from the item table is reported and gives no reward, so no unknown item gets
    // into the stage's reward list.
    if (!records::tableRow("item_data", c.dropItemId)) {
        eng::reportMissingLookup(eng::LookupKind::TableRow, c.dropItemId, "item_data");
        return;
    }
    scene->showShortMessageB(eng::formatText(getLocalString("msg_loot_item"), getLocalString(c.dropItemName)),
                             "color_gold", 3.f);
    scene->addPlayingRewardItem(c.dropItemId, c.dropItemCount, c.dropItemIcon);
    scene->showGetItemInfo(c.dropItemId, c.dropItemIcon);
}

void TileMapCombineNode::checkMonsterKillPlayGem() {
    GamePlayCommonInfo* info = GamePlayCommonInfo::getInstance();
    // Pays nothing while the timer still has seconds left, or for another kind than 1.
    if (info->kind != 1 || info->secondsLeft > 0.f) return;
    UnitScene* scene = getStagePlayScenePoint();
    if (!scene) return;
    const int gems = std::max(0, info->gemCount);
    // Added in 64 bits and then cut to the int range: 2147483640 plus 10 is stored as 2147483647
    // instead of wrapping to a negative balance.
    const long long total = (long long)scene->record().gems + gems;
    scene->record().gems = int(std::min<long long>(INT_MAX, total));
    // Called after the amount was copied to gems, so the message below reports what was paid even
    // if this call changes the stored count.
    info->setPlayGemInfo();
    scene->showShortMessageB(eng::formatText(getLocalString("play_mon_kill_gem"), gems), "color_gold", 3.f);
}

// ---- revives

void TileMapCombineNode::reviveOne(B2DBodyNode* u, Vec2 at, bool withGems) {
    UnitScene* scene = getStagePlayScenePoint();
    if (GameSkillNode* skills = u->skillNode()) skills->allSkillBuffDebuffApplyTimeinit();
    if (u->effectsOn) u->effectsOn->removeAllChildren();
    if (eng::Node* under = u->effectsUnder.get()) under->removeAllChildren();
    // The position must be set before the body is rebuilt, since the body's transform is taken
    // from the unit further down.
    u->setPosition(at);
    // Filled before the gauge is refreshed, so that the refresh shows the full bar.
    u->combat.hp = u->combat.maxHp;
    u->combat.mp = u->combat.maxMp;
    if (scene) {
        scene->changeHeroHpBarRatio(u->unitId, 100.f);
        scene->changeHeroMpBarRatio(u->unitId, 100.f);
        scene->initSoldierSkillCooldTime(u->unitId);
    }
    u->changeHpBarGauge();
    u->setReviveB2DBody(world_.get());
    if (u->body) b2BodySetTransform(u->body, u);
    if (GameSkillNode* skills = u->skillNode()) skills->resetRunSkillInfo();
    if (GameAINode* ai = u->ai()) {
        ai->state = AI_STAT_MOVE;  // out of the dead states, which accept no other change
        ai->changeAiStat(this, u, AI_STAT_IDLE);
    }
    u->setVisible(true);
    if (eng::SkeletonNode* sk = u->shownSkeleton()) sk->setVisible(true);
    // Takes the fall mark away; without this the hero's next fall would be passed over by
    // removeDeadHero.
    erase(downProcessed_, u->index);
    if (withGems) u->changeUnbeatAniNode(false);
    u->addRevieParticle();
    u->addVasharnRevieAni();
    if (scene) scene->showHeroStatusTextSprite(u->unitId, 1);
    if (withGems)
        GameStatistic::getInstance()->addGemReviveUnitList(u->unitId);
    else
        GameStatistic::getInstance()->addNoGemReviveUnitList(u->unitId);
}

void TileMapCombineNode::allHeroRevive() {
    B2DBodyNode* leader = getHeroLeaderB2DBodyNode();
    if (!leader) return;
    UnitScene* scene = getStagePlayScenePoint();
    if (scene) scene->runSkillCancel();
    // The shield is up before the first hero returns, with its time set to 5.
    vasharn_.shieldOn = true;
    vasharn_.shieldTime = 5.f;
    const Vec2 at = leader->getPosition();
    // Iterates over a copy, so the loop does not depend on the world's list staying unchanged
    // during the revives.
    const std::vector<B2DBodyNode*> heroes = heroes_;
    // There is no test for being down: party heroes still standing are refilled and brought to the
    // leader's position too.
    for (B2DBodyNode* h : heroes)
        if (!h->summoned && !h->soldier && h->partySlot >= 0) reviveOne(h, at, true);
    vasharn_.cooldown = 0.f;
    killCombo_.count = 0;
    killCombo_.timer = 0.f;
    if (scene) {
        scene->playEffectSound("sdfx_recovery");
        scene->setVasharnSkillCooldownProgress(0.f);
        scene->initSkillBtnTouch(leader->partySlot, "", false);
        scene->screenEffect_Scale("0,0,1");
        scene->showHudMenu();
    }
    showAniDistInit();
}

void TileMapCombineNode::oneSoldierRevive(const std::string& unitId) {
    B2DBodyNode* leader = getHeroLeaderB2DBodyNode();
    if (!leader) return;
    // Takes the first listed party hero with this id and leaves soldiers out. It does not check
    // that the hero is down; an unknown id does nothing, not even the sound.
    for (B2DBodyNode* h : heroes_) {
        if (h->kind != UNIT_KIND_HERO || h->soldier || h->partySlot < 0 || h->unitId != unitId) continue;
        reviveOne(h, leader->getPosition(), false);
        if (UnitScene* scene = getStagePlayScenePoint()) scene->playEffectSound("sdfx_recovery");
        return;
    }
}
