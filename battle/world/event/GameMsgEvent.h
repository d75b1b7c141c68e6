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
    // of events added.
    int loadEventFileData(const std::string& name, int* heroSpawnChanged);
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

private:
    GameMsgEvent() = default;
    bool hasEvent(const std::string& id, int trigger) const;
};
