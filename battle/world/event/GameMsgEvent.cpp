/*
 * Turns stage event scripts into event records and holds them together with the action queues and
 * the kill counters. Both loaders go through parseEventScript, which hands each condition and
 * action text to its keyword parser, and then append the result to the events already held.
 * clearEventFileData therefore has to come first when a new stage must not see the old one's
 * events. When an event fires, copies of its actions go into the stage queue while the marks of
 * that firing stay on the event's own records.
 */
#include "battle/world/event/GameMsgEvent.h"

#include <climits>
#include <memory>
#include <vector>

#include "battle/world/event/EventActionKeywords.h"
#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventConditions.h"
#include "battle/world/event/EventText.h"
#include "battle/world/event/EventTriggers.h"
#include "data/store/Container.h"
#include "data/store/FileContainer.h"
#include "data/store/JsonHelpers.h"
#include "data/util/KeptValues.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/platform/ParsedFileCache.h"

namespace {
GameMsgEvent* g_instance = nullptr;

constexpr const char* kNone = "N";

// A string member of an event: false when missing; a member of another type is noted.
bool eventString(const cJSON* ev, const char* key, std::string* out, bool* wrongType) {
    // On false, out keeps its former text, so callers may use it only after a true result. An
    // absent member is normal and leaves wrongType alone.
    const cJSON* item = cJSON_GetObjectItem(ev, key);
    if (!item) return false;
    if (!cJSON_IsString(item) || !item->valuestring) {
        *wrongType = true;
        return false;
    }
    *out = item->valuestring;
    return true;
}
}  // namespace

GameMsgEvent* GameMsgEvent::getInstance() {
    // Created on first use without a lock. After destroyInstance the next call builds a new, empty
    // engine, and pointers taken earlier are dangling.
    if (!g_instance) g_instance = new GameMsgEvent();
    return g_instance;
}

void GameMsgEvent::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

void GameMsgEvent::clearEventFileData() {
    // The common queue and the generated id counter are left as they are. Pointers from
    // getOneStageEventData end here.
    events.clear();
    stageQueue.clear();
    killCounts.clear();
}

namespace {
// The events of a script's plaintext, in file order, appended to out; where names it in
// messages. False when a message was given (a cap, a member of the wrong type, no script).
bool parseEventScript(GameMsgEvent& engine, std::string_view text, int* heroSpawnChanged, std::string_view where,
                      std::vector<_ST_EVENT_DATA>* out) {
    const std::string w(where);
    // Checked before parsing, so an oversized text costs no JSON tree.
    if (text.size() > event_limits::kMaxScriptBytes) {
        ENG_WARN("event script %s: %zu bytes, more than the %zu a script may have; not read", w.c_str(), text.size(),
                 event_limits::kMaxScriptBytes);
        return false;
    }
    // The tree lives until this function returns; list, root and every element point into it,
    // while the records keep their own strings.
    CJsonPtr doc(cJSON_ParseWithLength(text.data(), text.size()));
    if (!doc || !cJSON_IsObject(doc.get())) {
        ENG_WARN("event script %s: not a JSON object; no events", w.c_str());
        return false;
    }
    const cJSON* root = doc.get();
    const cJSON* list = cJSON_GetObjectItem(root, "events");
    if (!cJSON_IsArray(list)) {
        ENG_WARN("event script %s: no \"events\" array; no events", w.c_str());
        return false;
    }

    EventLoadBudget budget;
    bool wrongType = false, eventsCapped = false;
    size_t seen = 0;
    for (const cJSON* ev = list->child; ev; ev = ev->next) {
        // Elements that are not objects count too. Exactly 2048 elements pass without a message;
        // the 2049th sets the flag and ends the loop.
        if (seen++ >= event_limits::kMaxEvents) {
            eventsCapped = true;
            break;
        }
        if (!cJSON_IsObject(ev)) {
            wrongType = true;
            continue;
        }
        _ST_EVENT_DATA data;
        eventString(ev, "id", &data.id, &wrongType);
        std::string s;
        // With no trigger member, or an unknown name, the code stays -1 and the event is still
        // kept for calls by id.
        if (eventString(ev, "trigger", &s, &wrongType)) data.trigger = eventTriggerCode(s);

        // "condition" holds the condition text itself (mode 1), whereas "Mcondition" names a root
        // array whose elements carry theirs under "value" (mode 2). An event may have both; the
        // single one goes first. "N" stands for none.
        if (eventString(ev, "condition", &s, &wrongType) && s != kNone) {
            _ST_EVENT_CONDITION c;
            engine.setEventConditionByFile(cJSON_GetObjectItem(ev, "condition"), c, 1);
            // The kind is tested first, so a text that did not parse takes nothing from the
            // budget, which all events of the script share.
            if (c.kind != -1 && budget.takeRecord()) data.conditions.push_back(std::move(c));
        }
        if (eventString(ev, "Mcondition", &s, &wrongType) && s != kNone) {
            forEachListElement(namedRootArray(root, s), budget, [&](const cJSON* e) {
                _ST_EVENT_CONDITION c;
                engine.setEventConditionByFile(e, c, 2);
                if (c.kind != -1 && budget.takeRecord()) data.conditions.push_back(std::move(c));
                return true;
            });
        }
        // Actions follow the same pattern as conditions. Their order here is the order they are
        // queued in: "result" first, then the elements of the "Mresult" array.
        if (eventString(ev, "result", &s, &wrongType) && s != kNone) {
            _ST_EVENT_ACTION a;
            engine.setEventActionByFile(cJSON_GetObjectItem(ev, "result"), a, 1, heroSpawnChanged, root, &budget);
            if (a.type != -1 && budget.takeRecord()) data.actions.push_back(std::move(a));
        }
        if (eventString(ev, "Mresult", &s, &wrongType) && s != kNone) {
            forEachListElement(namedRootArray(root, s), budget, [&](const cJSON* e) {
                _ST_EVENT_ACTION a;
                engine.setEventActionByFile(e, a, 2, heroSpawnChanged, root, &budget);
                if (a.type != -1 && budget.takeRecord()) data.actions.push_back(std::move(a));
                return true;
            });
        }
        // An event without actions can never do anything: it is not kept.
        if (!data.actions.empty()) out->push_back(std::move(data));
    }

    // The flags were gathered over the whole loop, so each kind of problem gives one message
    // however often it occurred.
    if (wrongType) ENG_WARN("event script %s: members of the wrong type were skipped", w.c_str());
    if (eventsCapped) ENG_WARN("event script %s: only the first %zu events were read", w.c_str(), event_limits::kMaxEvents);
    if (budget.listCapped)
        ENG_WARN("event script %s: only the first %zu elements of a named array were read", w.c_str(),
                 event_limits::kMaxListElements);
    if (budget.wavesCapped)
        ENG_WARN("event script %s: only the first %zu waves of a wave list were read", w.c_str(), event_limits::kMaxWaves);
    if (budget.recordsCapped)
        ENG_WARN("event script %s: more than %zu conditions and actions; the rest were dropped", w.c_str(),
                 event_limits::kMaxRecords);
    if (budget.waveTextCapped)
        ENG_WARN("event script %s: the wave texts passed %zu bytes; the rest were dropped", w.c_str(),
                 event_limits::kMaxWaveTextBytes);
    // False does not mean empty: out still holds what was read up to a cap. The file loader uses
    // this result to decide whether the script may be cached.
    return !wrongType && !eventsCapped && !budget.listCapped && !budget.wavesCapped && !budget.recordsCapped &&
           !budget.waveTextCapped;
}

// A script as its file and the tables gave it.
struct KeptEventScript {
    std::vector<_ST_EVENT_DATA> events;
    // Stored with the events because a load served from the cache does not parse, and must still
    // tell its caller.
    bool spawnsParty = false;
};

// Scripts kept parsed. The parse reads the object table as well as the file: a table change
// lets them all go.
eng::ParsedFileCache<KeptEventScript>& keptScripts() {
    static KeptUnder<eng::ParsedFileCache<KeptEventScript>> cache(tableValuesVersion);
    return cache.get();
}
}  // namespace

// Events already loaded are copies and stay; only the next load has to read its file again.
void GameMsgEvent::clearKeptEventScripts() { keptScripts().clear(); }

int GameMsgEvent::loadEventFileData(const std::string& name, int* heroSpawnChanged) {
    // Generated ids start again from 0 with each load, even one that then fails.
    generatedCount = 0;
    if (!eng::isPlainRelativePath(name)) {
        ENG_WARN("event script: '%s' is not a plain relative name; the stage runs without a script", name.c_str());
        return 0;
    }
    const std::string path = "Res/map/" + name;
    // A script whose reading gave a message (a cap, a missing table row) is not kept, so the
    // message is given at every load; its events are still used.
    bool missing = false;
    // Carries a script with messages out of the lambda, which returns null to keep it from being
    // cached.
    std::shared_ptr<const KeptEventScript> unkept;
    std::shared_ptr<const KeptEventScript> script =
        keptScripts().get(path, [&](std::vector<std::string>& read) -> std::shared_ptr<const KeptEventScript> {
            std::string text;
            if (!getFileDataString(path, text)) {
                missing = true;
                return nullptr;
            }
            read.push_back(path);
            auto parsed = std::make_shared<KeptEventScript>();
            // Lookups that fail during the parse raise this global count without making
            // parseEventScript return false, so it is compared before and after.
            const size_t lookups = eng::missingLookupCount();
            // A local flag, not the caller's pointer, so that the answer can be stored with the
            // script.
            int spawns = 0;
            const bool clean = parseEventScript(*this, text, &spawns, path, &parsed->events);
            parsed->spawnsParty = spawns != 0;
            if (clean && eng::missingLookupCount() == lookups) return parsed;
            unkept = std::move(parsed);
            return nullptr;
        });
    if (!script) script = unkept;
    if (!script) {
        if (missing) eng::reportMissingLookup(eng::LookupKind::File, path, "stage event script");
        return 0;
    }
    // Copied, not moved: the cached script is shared, and firing changes started and runCount in
    // these records. The next load must find them fresh.
    for (const _ST_EVENT_DATA& e : script->events) events.push_back(e);
    // The flag is only raised here, not cleared, so the caller sets it to 0 beforehand.
    if (script->spawnsParty && heroSpawnChanged) *heroSpawnChanged = 1;
    return int(script->events.size());
}

int GameMsgEvent::loadEventScriptText(std::string_view text, int* heroSpawnChanged, std::string_view where) {
    generatedCount = 0;
    std::vector<_ST_EVENT_DATA> parsed;
    parseEventScript(*this, text, heroSpawnChanged, where, &parsed);
    // This text is not cached, so its records can be moved; the vector keeps its size, and the
    // count returned below is still right.
    for (_ST_EVENT_DATA& e : parsed) events.push_back(std::move(e));
    return int(parsed.size());
}

_ST_EVENT_DATA* GameMsgEvent::getOneStageEventData(const std::string& id) {
    // With duplicate ids the first one loaded wins. The pointer goes into the events vector, so a
    // later load or clear may invalidate it.
    for (auto& e : events)
        if (e.id == id) return &e;
    return nullptr;
}

void GameMsgEvent::setEventConditionByFile(const cJSON* item, _ST_EVENT_CONDITION& cond, int mode) {
    std::string text;
    // Without a usable text cond stays untouched; its kind of -1 is how the parse loop knows to
    // drop it.
    if (eventItemText(item, mode, &text)) parseEventCondition(text, cond);
}

void GameMsgEvent::setEventActionByFile(const cJSON* item, _ST_EVENT_ACTION& action, int mode, int* heroSpawnChanged,
                                        const cJSON* root, EventLoadBudget* budget) {
    std::string text;
    if (!eventItemText(item, mode, &text)) return;
    EventActionParseContext ctx;
    ctx.heroSpawnChanged = heroSpawnChanged;
    // The root goes along because an action may refer to other arrays of the script, as the waves
    // of EVENT_WAVE_INIT do by name.
    ctx.root = root;
    ctx.budget = budget;
    parseEventAction(text, action, ctx);
}

std::vector<_ST_EVENT_ACTION> GameMsgEvent::parseWaveActions(const _ST_WAVE_INFO& wave) {
    std::vector<_ST_EVENT_ACTION> out;
    EventLoadBudget budget;
    for (const std::string& text : wave.actionTexts) {
        // The script's tree is gone by the time a wave starts, so each text is parsed anew and the
        // element serves as its own root. A text that is not valid JSON gives a null element,
        // leaves the type at -1 and is dropped.
        CJsonPtr element(cJSON_ParseWithLength(text.data(), text.size()));
        _ST_EVENT_ACTION a;
        setEventActionByFile(element.get(), a, 2, nullptr, element.get(), &budget);
        if (a.type != -1) out.push_back(std::move(a));
    }
    return out;
}

void GameMsgEvent::addListRunEvtAction(std::vector<_ST_EVENT_ACTION>& actions) {
    for (auto& a : actions) {
        // The copy is taken before the source is marked. On the first firing it carries started =
        // false and runCount 0, on the second true and 1; skipsStartedCopy depends on this order.
        stageQueue.push_back(a);
        a.started = true;
        ++a.runCount;
    }
}

void GameMsgEvent::addCommonEventAction(const _ST_EVENT_ACTION& action) { commonQueue.push_back(action); }

void GameMsgEvent::addSkillDiskTouchStageEvent(const eng::Vec2& point, int serial) {
    _ST_EVENT_ACTION a;
    a.type = EVENT_SKILL_DISK_TOUCH;
    // The serial travels as the first int argument and the point as two floats, x then y, so
    // whatever runs the action must read them in that order.
    a.intArgs = {serial};
    a.floatArgs = {point.x, point.y};
    stageQueue.push_back(std::move(a));
}

void GameMsgEvent::addHoldTypeSkillTouchStageEvent(int serial) {
    _ST_EVENT_ACTION a;
    a.type = EVENT_HOLD_SKILL_TOUCH;
    a.intArgs = {serial};
    stageQueue.push_back(std::move(a));
}

void GameMsgEvent::addMonsterKill(const std::string& id) {
    for (auto& k : killCounts) {
        if (k.name == id) {
            // Stops at INT_MAX, since going past it would overflow a signed int.
            if (k.count < INT_MAX) ++k.count;
            return;
        }
    }
    killCounts.push_back({id, 1});
}

int GameMsgEvent::isGetMonsterKillNumberOneData(const std::string& id) const {
    for (const auto& k : killCounts)
        if (k.name == id) return k.count;
    // An id without a counter reads as 0 and gets no entry.
    return 0;
}

void GameMsgEvent::initCheckEventData(_CHECK_EVT_DATA& data) {
    data.endedIds.clear();
    data.touchPoints.clear();
}

bool GameMsgEvent::hasEvent(const std::string& id, int trigger) const {
    // Id and trigger must match on the same event, so one with this id but another trigger does
    // not hide a later match. Conditions are not tested here.
    for (const auto& e : events)
        if (e.trigger == trigger && e.id == id) return true;
    return false;
}

int GameMsgEvent::isNpcClickEvent(const std::string& id) const { return hasEvent(id, TRIGGER_NPC_CLICK); }
int GameMsgEvent::isCharClickEvent(const std::string& id) const { return hasEvent(id, TRIGGER_CHAR_CLICK); }
int GameMsgEvent::isDirectNpcClickEvent(const std::string& id) const { return hasEvent(id, TRIGGER_DIRECT_NPC_CLICK); }
int GameMsgEvent::isDirectCharClickEvent(const std::string& id) const {
    return hasEvent(id, TRIGGER_DIRECT_CHAR_CLICK);
}

std::string GameMsgEvent::nextGeneratedEventId(std::string_view format) {
    // The first id after a load carries 0, the next 1. At INT_MAX the counter stands still and ids
    // repeat.
    std::string id = eng::formatText(format, generatedCount);
    if (generatedCount < INT_MAX) ++generatedCount;
    return id;
}
