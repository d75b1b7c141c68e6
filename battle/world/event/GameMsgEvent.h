// The stage event engine: one per process, it holds the loaded event script of the battle
// being played (events in file order, then generated ones), the stage and common run
// queues of action copies and the kill counters. The battle scene empties it when it is
// created and destroyed; the battle world loads the stage's script into it while it builds.
// Everything here runs on the main thread.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <vector>

#include <cjson/cJSON.h>

#include "battle/world/event/EventRecords.h"
#include "battle/world/event/EventScriptLimits.h"
#include "engine/base/Math.h"

class EventWorld;
class EventScene;

class GameMsgEvent {
public:
    static GameMsgEvent* getInstance();
    static void destroyInstance();

    // Numbers the ids of generated events; 0 at each load.
    int generatedCount = 0;
    // Lists keep their elements in place, so an event or action found here stays valid
    // while further events are appended.
    std::list<_ST_EVENT_DATA> events;
    std::list<_ST_EVENT_ACTION> stageQueue;
    std::list<_ST_EVENT_ACTION> commonQueue;
    std::vector<_KILL_MON_DATA> killCounts;

    // Empties events, stageQueue and killCounts (commonQueue and generatedCount stay).
    void clearEventFileData();

    // Appends the events of the script "Res/map/" + name (a plain relative name) read
    // through the enciphered container. heroSpawnChanged (may be null; the caller sets it
    // to 0) becomes 1 when the script holds EVENT_CHANGE_HERO_SPAWN. A missing, damaged or
    // hostile script adds nothing or what could be read, with a message. Returns the number
    // of events added. A script read without a message is kept parsed (a parsed-file cache,
    // engine/platform/ParsedFileCache.h) and copied from there while its file and the tables
    // are unchanged, until the purge or clearKeptEventScripts.
    int loadEventFileData(const std::string& name, int* heroSpawnChanged);
    static void clearKeptEventScripts();
    // The same from a script's plaintext in memory; where names it in messages.
    int loadEventScriptText(std::string_view text, int* heroSpawnChanged, std::string_view where = "(memory)");

    // The first event whose id equals id, or null.
    _ST_EVENT_DATA* getOneStageEventData(const std::string& id);

    // The parsers, over a JSON item: mode 1 the item's own string, mode 2 its "value".
    // The record keeps kind / type -1 when the text is not accepted. root holds the named
    // arrays of EVENT_WAVE_INIT and EVENT_TARGET_INIT (may be null).
    void setEventConditionByFile(const cJSON* item, _ST_EVENT_CONDITION& cond, int mode);
    void setEventActionByFile(const cJSON* item, _ST_EVENT_ACTION& action, int mode, int* heroSpawnChanged,
                              const cJSON* root, EventLoadBudget* budget = nullptr);

    // The actions of a wave as it starts: each text is one element of the wave's array, read
    // in mode 2 with the element as its own root; texts not accepted are left out.
    std::vector<_ST_EVENT_ACTION> parseWaveActions(const _ST_WAVE_INFO& wave);

    // Queues a copy of each action in order; each source is then marked started and its
    // run count incremented, so only the first copy of a source carries started false.
    void addListRunEvtAction(std::vector<_ST_EVENT_ACTION>& actions);
    // Appends a copy to the common queue (no bookkeeping).
    void addCommonEventAction(const _ST_EVENT_ACTION& action);
    // Queues the skill-disk shot of unit serial at point (code 33), and the hold-type skill
    // of unit serial (code 98).
    void addSkillDiskTouchStageEvent(const eng::Vec2& point, int serial);
    void addHoldTypeSkillTouchStageEvent(int serial);

    // Kill counters by unit or check id, in order of first kill.
    void addMonsterKill(const std::string& id);
    int isGetMonsterKillNumberOneData(const std::string& id) const;

    static void initCheckEventData(_CHECK_EVT_DATA& data);

    // 1 when an event with that id and the click trigger exists.
    int isNpcClickEvent(const std::string& id) const;
    int isCharClickEvent(const std::string& id) const;
    int isDirectNpcClickEvent(const std::string& id) const;
    int isDirectCharClickEvent(const std::string& id) const;

    // A generated id: format with its one %d filled from generatedCount, which then grows.
    std::string nextGeneratedEventId(std::string_view format);

    // ---- the running battle (EventWorld.h)
    // The world of the battle being played: bound by the world when it is built, cleared
    // (null) before it goes. The dialogue and cut-scene end checks and the per-frame runner
    // reach the battle through it; without it they do nothing with the stage queue.
    void setEventWorld(EventWorld* world) { boundWorld_ = world; }
    EventWorld* eventWorld() const { return boundWorld_; }

    // ---- conditions and triggers
    // Appends a map-area condition (kind 14 step or 16 touch) with one polygon to the first
    // event named eventId; false when there is no such event or the kind is neither.
    bool addMapAreaCondition(const std::string& eventId, int kind, const std::vector<eng::Vec2>& polygon);
    // The event's actions when every condition holds, else null. context may be null.
    std::vector<_ST_EVENT_ACTION>* checkStageEventCondition(EventWorld& world, _ST_EVENT_DATA& event,
                                                            const _CHECK_EVT_DATA* context);
    int checkPartyConditionOperator(EventWorld& world, int op, const std::string& heroId);
    void heroLeaderStepPosStageEventActionCheck(float dt, EventWorld& world);
    int checkTouchPosEventTrage(EventWorld& world, const eng::Vec2& point);
    void monsterKillCheck(EventWorld& world);
    void checkMapStartEvent(EventWorld& world);
    // The overlays' end reports (the dialogue layer's destruction, the cut-scene's end).
    void checkDialogEndTrage(const std::string& dialogId);
    void checkCutSceneAnimationEndTrage(const std::string& name);
    void waveClearEventActionCheck(EventWorld& world);
    void waveStartEventActionCheck(EventWorld& world);
    void checkRunCallEvent(EventWorld& world, const std::string& id);
    // Click checks: the first event with the id and the trigger, its actions when it passes.
    std::vector<_ST_EVENT_ACTION>* checkNpcClickEventCondition(EventWorld& world, const std::string& id);
    std::vector<_ST_EVENT_ACTION>* checkCharClickEventCondition(EventWorld& world, const std::string& id);
    std::vector<_ST_EVENT_ACTION>* checkDirectNpcClickEventCondition(EventWorld& world, const std::string& id);
    std::vector<_ST_EVENT_ACTION>* checkDirectCharClickEventCondition(EventWorld& world, const std::string& id);
    std::vector<_ST_EVENT_ACTION>* checkCallEventCondition(EventWorld& world, const std::string& id);

    // ---- running actions
    // At most this many actions run in one drain of a queue; the rest wait for the next
    // frame, so a script whose event calls itself cannot hang a frame.
    static constexpr int kMaxActionsPerFrame = 2000;
    void runEvtActionBeforScreenOn(EventWorld& world, std::vector<_ST_EVENT_ACTION>& actions);
    // The per-frame runner: the stage queue with the bound world's scene, then the common queue.
    void gmMsgEventAction();
    void gmMsgStageEventAction(EventWorld& world);
    void gmMsgCommonEventAction();
    int msgStageEventOneAction(EventWorld& world, const _ST_EVENT_ACTION& action);
    int msgCommonEventOneAction(const _ST_EVENT_ACTION& action);
    // Appends a batch action's generated events, runs the MAP_START ones that pass at once
    // and applies the switch-offs.
    void runBatchEvent(EventWorld& world, const _ST_EVENT_ACTION& batch);
    // The nine spread offsets, centre first, shuffled by twenty swaps (index 0 stays).
    static void mixSpawnSpreadPosArray(std::vector<eng::Vec2>& out);

private:
    GameMsgEvent() = default;
    bool hasEvent(const std::string& id, int trigger) const;
    std::vector<_ST_EVENT_ACTION>* checkClick(EventWorld& world, const std::string& id, int trigger);
    void checkEndTrigger(int trigger, int runCheckBit, const std::string& id);
    EventWorld* boundWorld_ = nullptr;
};
