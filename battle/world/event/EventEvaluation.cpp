// The evaluation of an event's conditions against the running battle and the trigger
// checks the world, the scene and the overlays call when a trigger occurs.
#include <algorithm>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventConditions.h"
#include "battle/world/event/EventRunRules.h"
#include "battle/world/event/EventTriggers.h"
#include "battle/world/event/EventWorld.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/EventFlags.h"
#include "data/progress/StagePlay.h"
#include "data/records/Items.h"
#include "data/util/GameUtils.h"

// The inventory calls in this group pass the same first argument, 0, so counting, free room,
// removal and adding must be changed together.
int EventWorld::eventItemTotalCount(const std::string& itemId) const { return getItemTotalCountWithID(0, itemId); }
int EventWorld::eventInventoryRoom() const { return std::max(0, getItemEmptySpaceCount(0)); }
_ST_STAGE_PLAY* EventWorld::eventStagePlay() const { return getStagePlayP(); }
void EventWorld::eventDeleteItem(const std::string& itemId, int count) { deleteItemFromInvenWithID(0, itemId, count); }
void EventWorld::eventAddItemToMainInven(const std::string& itemId, int count) {
    int pk = 0;
    addItemToInven(0, itemId, count, &pk);
}

namespace {

// A point has to lie in every polygon, so the result is their intersection. An empty list returns
// true.
bool insideAll(const eng::Vec2& p, const std::vector<std::vector<eng::Vec2>>& polygons) {
    for (const auto& poly : polygons)
        if (!posInPoly(p, poly)) return false;
    return true;
}

}  // namespace

// Adds one condition per call, so two areas given to the same event must both contain the point.
// Returns false, changing nothing, for another kind or an unknown event id.
bool GameMsgEvent::addMapAreaCondition(const std::string& eventId, int kind, const std::vector<eng::Vec2>& polygon) {
    if (kind != EVENT_CHECK_STEP_AREA && kind != EVENT_CHECK_TOUCH_AREA) return false;
    _ST_EVENT_DATA* e = getOneStageEventData(eventId);
    if (!e) return false;
    _ST_EVENT_CONDITION c;
    c.kind = kind;
    c.polygons.push_back(polygon);
    e->conditions.push_back(std::move(c));
    return true;
}

// Membership is yes or no, so only two operators can hold: STATUS_EQUAL when the hero is in the
// party and STATUS_NOT_EQUAL when he is not. Any other operator gives 0.
int GameMsgEvent::checkPartyConditionOperator(EventWorld& world, int op, const std::string& heroId) {
    return world.eventHasPartyHero(heroId) ? (op == STATUS_EQUAL ? 1 : 0) : (op == STATUS_NOT_EQUAL ? 1 : 0);
}

// Returns the event's own action list when all conditions hold, else nullptr. The pointer refers
// into the event and is valid only as long as that event stays in place. This is not a pure query,
// since the not-remain check can write an event flag while being evaluated.
std::vector<_ST_EVENT_ACTION>* GameMsgEvent::checkStageEventCondition(EventWorld& world, _ST_EVENT_DATA& event,
                                                                      const _CHECK_EVT_DATA* context) {
    // An event without conditions passes at once; callers that do not want this test for an empty
    // list first.
    if (event.conditions.empty()) return &event.actions;
    int passed = 0;
    for (auto& c : event.conditions) {
        int result = -1;  // -1 does not count, 0 fails, 1 holds
        switch (c.kind) {
        case EVENT_CHECK_EVENT_FLAG: {
            int status = 0;
            // A flag that cannot be read fails the condition whatever the operator, even
            // STATUS_NOT_EQUAL.
            result = isGetEventFlageArrayOneData(c.flagName, &status) ? checkConditionOperator(c.op, c.value, status) : 0;
            break;
        }
        case EVENT_CHECK_MONSTER_KILL:
            // The not-remain check holds once per arming: the flag must be 0 and no target may
            // remain, and then the flag becomes 1, so the next evaluation fails. If the flag
            // cannot be read, the condition holds without looking at the monsters.
            if (c.checkMode == 1) {
                int status = 0;
                if (!isGetEventFlageArrayOneData(c.flagName, &status)) {
                    result = 1;
                } else if (status != 0 || world.isGetMonsterRemainNumberOneData(c.targetName) != 0) {
                    result = 0;
                } else {
                    setEventFlageArrayOneData(c.flagName, 1);
                    result = 1;
                }
            } else {
                result = checkConditionOperator(c.op, c.value, isGetMonsterKillNumberOneData(c.targetName));
            }
            break;
        case EVENT_CHECK_HERO_KILL:
            // Hero kills are read from the same counter as monster kills, keyed by the target
            // name.
            result = checkConditionOperator(c.op, c.value, isGetMonsterKillNumberOneData(c.targetName));
            break;
        case EVENT_CHECK_LEADER: {
            std::string id;
            // Without a leader the result stays -1, which still keeps the event from passing.
            if (world.eventLeader(&id, nullptr)) result = checkConditionOperator(c.op, c.targetName, id);
            break;
        }
        case EVENT_CHECK_PARTY:
            result = checkPartyConditionOperator(world, c.op, c.targetName);
            break;
        case EVENT_CHECK_STEP_AREA: {
            eng::Vec2 pos;
            if (world.eventLeader(nullptr, &pos)) result = insideAll(pos, c.polygons) ? 1 : 0;
            break;
        }
        case EVENT_CHECK_TOUCH_AREA:
            // Only the first touch point is tested, and a call without a context fails the
            // condition.
            result = context && !context->touchPoints.empty() && insideAll(context->touchPoints[0], c.polygons) ? 1 : 0;
            break;
        case EVENT_CHECK_DIALOG_END:
        case EVENT_CHECK_CUTSCENE_END:
            result = context && !context->endedIds.empty() && context->endedIds[0] == c.targetName ? 1 : 0;
            break;
        case EVENT_CHECK_ITEM:
            result = checkConditionOperator(c.op, c.value, world.eventItemTotalCount(c.targetName));
            break;
        case EVENT_CHECK_INVENTORY:
            result = checkConditionOperator(c.op, c.value, std::max(0, world.eventInventoryRoom()));
            break;
        case EVENT_CHECK_WAVE_CLEAR: {
            const _ST_STAGE_PLAY* play = world.eventStagePlay();
            // The index counts from 0 and the script from 1: a condition value of 3 holds while
            // currentWaveIndex is 2.
            result = play ? checkConditionOperator(c.op, c.value, play->currentWaveIndex + 1) : 0;
            break;
        }
        default:
            break;
        }
        // A 0 stops at once, so later conditions are not evaluated and their flag writes do not
        // happen.
        if (result == 0) return nullptr;
        if (result == 1) ++passed;
    }
    // Results of 1, -1 and 1 give passed 2 out of 3, so an uncounted condition blocks the event
    // too.
    return passed == int(event.conditions.size()) ? &event.actions : nullptr;
}

void GameMsgEvent::heroLeaderStepPosStageEventActionCheck(float dt, EventWorld& world) {
    (void)dt;
    for (auto& e : events)
        if (e.trigger == TRIGGER_STEP_POS && !e.conditions.empty())
            if (auto* actions = checkStageEventCondition(world, e, nullptr)) addListRunEvtAction(*actions);
}

// The first event whose conditions hold takes the touch and ends the search, so list order decides
// between overlapping areas. Returns 1 when an event took it, else 0.
int GameMsgEvent::checkTouchPosEventTrage(EventWorld& world, const eng::Vec2& point) {
    _CHECK_EVT_DATA ctx;
    ctx.touchPoints.push_back(point);
    for (auto& e : events)
        if (e.trigger == TRIGGER_TOUCH_POS && !e.conditions.empty())
            if (auto* actions = checkStageEventCondition(world, e, &ctx)) {
                addListRunEvtAction(*actions);
                return 1;
            }
    return 0;
}

// Receives no id of what died; the conditions read running counts, so a kill must be counted
// before this is called. Every matching event is checked, not just the first.
void GameMsgEvent::monsterKillCheck(EventWorld& world) {
    for (auto& e : events)
        if ((e.trigger == TRIGGER_MONSTER_KILL || e.trigger == TRIGGER_HERO_KILL) && !e.conditions.empty())
            if (auto* actions = checkStageEventCondition(world, e, nullptr)) addListRunEvtAction(*actions);
}

void GameMsgEvent::checkMapStartEvent(EventWorld& world) {
    // Events appended while this runs (batch actions are queued, not run here) are not
    // visited twice: the end is taken first.
    auto end = events.end();
    // Unlike the step, touch and kill checks, this one accepts events without conditions. Their
    // actions go to runEvtActionBeforScreenOn directly instead of being queued.
    for (auto it = events.begin(); it != end; ++it)
        if (it->trigger == TRIGGER_MAP_START)
            if (auto* actions = checkStageEventCondition(world, *it, nullptr)) runEvtActionBeforScreenOn(world, *actions);
}

// Shared by the dialog and cutscene endings. The ended id travels in the context, where the end
// conditions compare it with their target name; an event without conditions therefore reacts to
// any id. Needs a bound world, and does nothing without one.
void GameMsgEvent::checkEndTrigger(int trigger, int runCheckBit, const std::string& id) {
    if (events.empty() || !boundWorld_) return;
    _CHECK_EVT_DATA ctx;
    ctx.endedIds.push_back(id);
    for (auto& e : events) {
        if (e.trigger != trigger) continue;
        EventScene* scene = boundWorld_->eventScene();
        if (!scene) return;
        auto* actions = checkStageEventCondition(*boundWorld_, e, &ctx);
        // Cleared for each event with this trigger, whether or not its conditions held, and before
        // its actions are queued.
        scene->setIsRunCheck(runCheckBit, false);
        if (actions) addListRunEvtAction(*actions);
    }
}

void GameMsgEvent::checkDialogEndTrage(const std::string& dialogId) { checkEndTrigger(TRIGGER_DIALOG_END, 1, dialogId); }

void GameMsgEvent::checkCutSceneAnimationEndTrage(const std::string& name) {
    checkEndTrigger(TRIGGER_CUTSCENE_END, 0, name);
}

void GameMsgEvent::waveClearEventActionCheck(EventWorld& world) {
    for (auto& e : events) {
        if (e.trigger != TRIGGER_WAVE_CLEAR || e.conditions.empty()) continue;
        auto* actions = checkStageEventCondition(world, e, nullptr);
        if (!actions) continue;
        // When the actions end the stage, waveState is changed before they are queued, so the
        // stage record already shows it by the time they run.
        if (endsStage(*actions))
            if (_ST_STAGE_PLAY* play = world.eventStagePlay()) play->waveState = 2;
        addListRunEvtAction(*actions);
    }
}

// Events without conditions fire here as well, unlike in the wave clear check above.
void GameMsgEvent::waveStartEventActionCheck(EventWorld& world) {
    for (auto& e : events)
        if (e.trigger == TRIGGER_WAVE_START)
            if (auto* actions = checkStageEventCondition(world, e, nullptr)) addListRunEvtAction(*actions);
}

void GameMsgEvent::checkRunCallEvent(EventWorld& world, const std::string& id) {
    if (auto* actions = checkCallEventCondition(world, id)) addListRunEvtAction(*actions);
}

// The first event matching both id and trigger decides alone: if its conditions fail, nullptr is
// returned and no later duplicate is tried. The actions are handed to the caller and not queued
// here.
std::vector<_ST_EVENT_ACTION>* GameMsgEvent::checkClick(EventWorld& world, const std::string& id, int trigger) {
    for (auto& e : events)
        if (e.id == id && e.trigger == trigger) return checkStageEventCondition(world, e, nullptr);
    return nullptr;
}

std::vector<_ST_EVENT_ACTION>* GameMsgEvent::checkNpcClickEventCondition(EventWorld& world, const std::string& id) {
    return checkClick(world, id, TRIGGER_NPC_CLICK);
}
std::vector<_ST_EVENT_ACTION>* GameMsgEvent::checkCharClickEventCondition(EventWorld& world, const std::string& id) {
    return checkClick(world, id, TRIGGER_CHAR_CLICK);
}
std::vector<_ST_EVENT_ACTION>* GameMsgEvent::checkDirectNpcClickEventCondition(EventWorld& world,
                                                                               const std::string& id) {
    return checkClick(world, id, TRIGGER_DIRECT_NPC_CLICK);
}
std::vector<_ST_EVENT_ACTION>* GameMsgEvent::checkDirectCharClickEventCondition(EventWorld& world,
                                                                                const std::string& id) {
    return checkClick(world, id, TRIGGER_DIRECT_CHAR_CLICK);
}
// Looks the event up by id only and ignores its trigger, so an event of any trigger type can be
// called. An unknown id gives nullptr. checkRunCallEvent is the variant that also queues the
// result.
std::vector<_ST_EVENT_ACTION>* GameMsgEvent::checkCallEventCondition(EventWorld& world, const std::string& id) {
    _ST_EVENT_DATA* e = getOneStageEventData(id);
    return e ? checkStageEventCondition(world, *e, nullptr) : nullptr;
}
