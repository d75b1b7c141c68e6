/*
 * Turns one batch action into the list of ordinary events it stands for: spawns at map start,
 * click handlers, and the conditional events those handlers call. expandBatchEvent checks the code
 * and the argument count, then hands a Builder to the one function for that family. These
 * functions draw their ids first, then append events in order, filling each with conditions and
 * actions before starting the next. Events refer to each other only through id strings, so a spawn
 * can name a click event that is appended after it. Random drops are rolled during expansion, not
 * when the player clicks.
 */
#include "battle/world/event/BatchEventExpanders.h"

#include "battle/world/event/BatchEventTables.h"
#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventConditions.h"
#include "battle/world/event/EventTriggers.h"
#include "battle/world/event/GameMsgEvent.h"

namespace {

using Args = std::vector<std::string>;

// Builds the generated events of one expansion.
class Builder {
public:
    // The row lookup goes into the parse context, which action() passes to makeEventAction with
    // every keyword.
    Builder(GameMsgEvent& engine, const ObjectRowLookup& rows) : engine_(engine) { ctx_.objectRow = rows; }

    // Callers ask several times with the same format (keyGate does so four times) and rely on a
    // different id each time, since the ids are what links a spawn to its click event.
    std::string id(const char* format) { return engine_.nextGeneratedEventId(format); }

    // Starts a new step and makes it the target of later action() and condition() calls, so it
    // must come before them. The returned reference points into the steps vector, and the next
    // event() may reallocate that and leave it dangling.
    _ST_EVENT_DATA& event(const std::string& id, int trigger) {
        steps.push_back({});
        steps.back().event.id = id;
        steps.back().event.trigger = trigger;
        return steps.back().event;
    }
    // Appends an action to the last event (left out when not accepted).
    void action(const char* keyword, const Args& args) {
        _ST_EVENT_ACTION a;
        if (makeEventAction(keyword, args, a, ctx_)) steps.back().event.actions.push_back(std::move(a));
    }
    // Adds to the last event, like action(). An event flag's name and the name of an item or other
    // target live in different fields, so the kind decides which one is filled.
    void condition(int kind, const std::string& name, int op, int value) {
        _ST_EVENT_CONDITION c;
        c.kind = kind;
        (kind == EVENT_CHECK_EVENT_FLAG ? c.flagName : c.targetName) = name;
        c.op = op;
        c.value = value;
        steps.back().event.conditions.push_back(std::move(c));
    }
    // The refusal and the opening of a key gate or key portal, the opening's own actions
    // following its key being spent.
    void keyEvents(const std::string& refusal, const std::string& opening, const KeyGateLetter& letter) {
        // The two conditions split on a key count of 1: with 0 keys only the refusal holds, with 1
        // or more only the opening. Callers list the refusal's call first, because spending the
        // last key brings the count to 0, where the refusal's condition would hold as well.
        event(refusal, TRIGGER_ETC_TRIGGER);
        condition(EVENT_CHECK_ITEM, letter.keyItem, STATUS_SMALLER, 1);
        action("EVENT_RUN_TEXT", {letter.needKeyText, "color_gui_red_text"});
        event(opening, TRIGGER_ETC_TRIGGER);
        condition(EVENT_CHECK_ITEM, letter.keyItem, STATUS_GREATER_EQUAL, 1);
        // The opening stays the last event when this returns, so whatever the caller appends next
        // runs after the key is taken.
        action("EVENT_SET_ITEM", {"DEL", letter.keyItem, "1"});
    }

    // Public because the gate and portal functions mark the newest step directly and
    // expandBatchEvent moves the whole list out.
    std::vector<BatchStep> steps;

private:
    GameMsgEvent& engine_;
    EventActionParseContext ctx_;
};

// Builds four events: the spawn, its click, and the refusal and opening which that click calls.
// s[2] names the gate both when it is spawned and when the opening removes it.
void keyGate(Builder& b, const Args& s, const KeyGateLetter& letter, bool startsOff) {
    const std::string spawn = b.id(startsOff ? batch_ids::kSpawnDisGateKey : batch_ids::kSpawnGateKey);
    const std::string click = b.id(startsOff ? batch_ids::kSpawnDisGateKey : batch_ids::kSpawnGateKey);
    const std::string refusal = b.id(startsOff ? batch_ids::kSpawnDisGateKey : batch_ids::kSpawnGateKey);
    const std::string opening = b.id(startsOff ? batch_ids::kSpawnDisGateKey : batch_ids::kSpawnGateKey);
    // map s0, dummy s1, check id s2
    b.event(spawn, TRIGGER_MAP_START);
    b.action("EVENT_SPAWN_NPC", {letter.gateUnit, "-1", s[0], s[1], s[2], click});
    // The mark belongs to the spawn step, so it has to be set before the next event() changes what
    // back() means.
    if (startsOff) b.steps.back().keyGatesOff = s[2];
    b.event(click, TRIGGER_CHAR_CLICK);
    b.action("EVENT_CALL_EVENT", {refusal});
    b.action("EVENT_CALL_EVENT", {opening});
    b.keyEvents(refusal, opening, letter);
    b.action("EVENT_DISAPPEAR_MONSTER", {s[2]});
}

// Builds seven events. Side A starts with a locked portal whose click goes through the key check;
// side B gets an open portal at map start, leading back to A.
void keyPortal(Builder& b, const Args& s, const KeyGateLetter& letter, bool startsOff) {
    const char* portalFormat = startsOff ? batch_ids::kSpawnDisPuzzlePortal : batch_ids::kSpawnPuzzlePortal;
    // map A s0, dummy A s1, portal name s2, map B s3, dummy B s4, name B s5
    const std::string spawnA = b.id(portalFormat);
    const std::string clickLocked = b.id(portalFormat);
    const std::string refusal = b.id(batch_ids::kSpawnGateKey);
    const std::string opening = b.id(batch_ids::kSpawnGateKey);
    const std::string clickOpenA = b.id(portalFormat);
    const std::string spawnB = b.id(portalFormat);
    const std::string clickOpenB = b.id(portalFormat);

    b.event(spawnA, TRIGGER_MAP_START);
    b.action("EVENT_SPAWN_OBJECT_L", {letter.lockedPortal, s[0], s[1], s[2], clickLocked});
    if (startsOff) b.steps.back().keyPortalOff = s[2];
    b.event(clickLocked, TRIGGER_NPC_CLICK);
    b.action("EVENT_CALL_EVENT", {refusal});
    b.action("EVENT_CALL_EVENT", {opening});
    b.keyEvents(refusal, opening, letter);
    b.action("EVENT_DISAPPEAR_OBJECT", {s[2]});
    b.action("EVENT_MOVE_MAP_L", {s[3], s[4]});
    // The opened portal stands at the same dummy as the locked one but under a name of its own,
    // s[2] plus "in": a portal "p1" is replaced by "p1in". Its click moves the player without
    // another key check.
    b.action("EVENT_SPAWN_OBJECT_L", {letter.openPortal, s[0], s[1], s[2] + "in", clickOpenA});
    b.event(clickOpenA, TRIGGER_DIRECT_NPC_CLICK);
    b.action("EVENT_MOVE_MAP_L", {s[3], s[4]});
    b.event(spawnB, TRIGGER_MAP_START);
    b.action("EVENT_SPAWN_OBJECT_L", {letter.openPortal, s[3], s[4], s[5], clickOpenB});
    b.event(clickOpenB, TRIGGER_DIRECT_NPC_CLICK);
    b.action("EVENT_MOVE_MAP_L", {s[0], s[1]});
}

void shuttlePortal(Builder& b, const Args& s) {
    // object s0, map A s1, dummy A s2, name A s3, map B s4, dummy B s5, name B s6
    for (int side = 0; side < 2; ++side) {
        // Each pass builds one end. Side 0 spawns at map A (s[1], s[2]) under the name s[3] and
        // leads to s[4], s[5]; side 1 swaps the roles, so the two ends lead to each other.
        const Args here = side == 0 ? Args{s[1], s[2], s[3]} : Args{s[4], s[5], s[6]};
        const Args there = side == 0 ? Args{s[4], s[5]} : Args{s[1], s[2]};
        const std::string spawn = b.id(batch_ids::kSpawnNormalPortal);
        const std::string click = b.id(batch_ids::kSpawnNormalPortal);
        b.event(spawn, TRIGGER_MAP_START);
        b.action("EVENT_SPAWN_OBJECT_L", {s[0], here[0], here[1], here[2], click});
        b.event(click, TRIGGER_DIRECT_NPC_CLICK);
        b.action("EVENT_MOVE_MAP_L", there);
    }
}

void treasureBox(Builder& b, const Args& s, int kind) {
    const auto& table = treasureBoxDrops(kind);
    // An unknown or empty table adds no steps, so the expansion comes back empty.
    if (table.empty()) return;
    // Only the mixed kinds draw a roll.
    const WeightedDrop& drop = table[table.size() > 1 ? rollWeightedChoice(table) : 0];
    const std::string box = b.id(batch_ids::kTboxSpawnBatch);
    const std::string click = b.id(batch_ids::kTboxSpawnBatch);
    const std::string full = b.id(batch_ids::kTboxSpawnBatch);
    const std::string take = b.id(batch_ids::kTboxSpawnBatch);
    // map s0, dummy s1
    b.event(box, TRIGGER_MAP_START);
    // The box's own event id doubles as its object name, which is how the take event finds it to
    // remove it.
    b.action("EVENT_SPAWN_COL_OBJECT_L", {drop.object, s[0], s[1], box, click});
    b.event(click, TRIGGER_DIRECT_NPC_CLICK);
    // The full check is called before the take: adding the item may use up the last free place,
    // after which the "no space" condition would hold too.
    b.action("EVENT_CALL_EVENT", {full});
    b.action("EVENT_CALL_EVENT", {take});
    b.event(full, TRIGGER_ETC_TRIGGER);
    b.condition(EVENT_CHECK_INVENTORY, "", STATUS_SMALLER, 1);
    b.action("EVENT_RUN_TEXT", {"msg_no_inven_space", "color_gui_red_text"});
    b.event(take, TRIGGER_ETC_TRIGGER);
    b.condition(EVENT_CHECK_INVENTORY, "", STATUS_GREATER_EQUAL, 1);
    b.action("EVENT_DISAPPEAR_OBJECT", {box});
    b.action("EVENT_SET_ITEM", {"ADD", drop.item, "1"});
}

void luckyCat(Builder& b, const Args& s) {
    // name (object name and event flag) s0, map s1, dummy s2
    const std::string cat = b.id(batch_ids::kNekoBatch);
    const std::string catClick = b.id(batch_ids::kNekoBatch);
    const std::string drop = b.id(batch_ids::kNekoBatch);
    const std::string dropClick = b.id(batch_ids::kNekoBatch);
    // One entry supplies both the object shown and the item given, so the two always match.
    const WeightedDrop& chosen = luckyCatDrops()[rollWeightedChoice(luckyCatDrops())];
    b.event(cat, TRIGGER_MAP_START);
    b.condition(EVENT_CHECK_EVENT_FLAG, s[0], STATUS_EQUAL, 0);
    b.action("EVENT_SPAWN_COL_OBJECT_L", {kLuckyCatObject, s[1], s[2], s[0], catClick});
    b.event(catClick, TRIGGER_DIRECT_NPC_CLICK);
    b.action("EVENT_RUN_TEXT", {"msg_find_neko", "color_gold"});
    b.action("EVENT_DISAPPEAR_OBJECT", {s[0]});
    // This flag is the switch between the two map-start events: at 0 the cat is spawned, at 1 the
    // drop. The drop therefore appears at a map start after the cat was clicked, not at the click
    // itself.
    b.action("EVENT_SET_EVENT_FLAG", {s[0], "1"});
    // The drop stands where the cat was found, under the cat's name.
    b.event(drop, TRIGGER_MAP_START);
    b.condition(EVENT_CHECK_EVENT_FLAG, s[0], STATUS_EQUAL, 1);
    b.action("EVENT_SPAWN_COL_OBJECT_L", {chosen.object, s[1], s[2], s[0], dropClick});
    b.event(dropClick, TRIGGER_DIRECT_NPC_CLICK);
    b.action("EVENT_DISAPPEAR_OBJECT", {s[0]});
    b.action("EVENT_SET_ITEM", {"ADD", chosen.item, "1"});
}

void shrine(Builder& b, const Args& s, bool hp) {
    // map s0, dummy s1, object name s2
    const std::string spawn = b.id(hp ? batch_ids::kSpawnHpShrine : batch_ids::kSpawnMpShrine);
    const std::string get = b.id(hp ? batch_ids::kGetShrineHp : batch_ids::kGetShrineMp);
    const std::string off = b.id(hp ? batch_ids::kOffHpShrine : batch_ids::kOffMpShrine);
    b.event(spawn, TRIGGER_MAP_START);
    b.action("EVENT_SPAWN_OBJECT_L", {hp ? kHpShrineOn : kMpShrineOn, s[0], s[1], s[2], get});
    b.event(get, TRIGGER_DIRECT_NPC_CLICK);
    b.action("EVENT_RUN_TEXT", {hp ? "msg_recover_hp" : "msg_recover_mp", "color_gold"});
    // The used-up shrine takes over the name s[2], so the active one is removed before its
    // replacement is spawned.
    b.action("EVENT_DISAPPEAR_OBJECT", {s[2]});
    b.action("EVENT_SPAWN_OBJECT_L", {hp ? kHpShrineOff : kMpShrineOff, s[0], s[1], s[2], off});
    b.action(hp ? "EVENT_SET_RECOVER_HP" : "EVENT_SET_RECOVER_MP", {});
}

// The string arguments each batch family reads.
size_t batchArgCount(int code) {
    if (code == EVENT_NEKO_BATCH || code == EVENT_SPAWN_HP_SHRINE || code == EVENT_SPAWN_MP_SHRINE) return 3;
    if (code == EVENT_NORMAL_SHUTTLE_PORTAL) return 7;
    if (code >= EVENT_SPAWN_PUZZLE_GATE_A && code < EVENT_SPAWN_PUZZLE_GATE_A + 5) return 3;
    if (code >= EVENT_SPAWN_PUZZLE_PORTAL_A && code < EVENT_SPAWN_PUZZLE_PORTAL_A + 5) return 6;
    if (code >= EVENT_TBOX_TYPE_A_BATCH && code < EVENT_TBOX_TYPE_A_BATCH + 6) return 2;
    if (code >= EVENT_SPAWN_DIS_PUZZLE_GATE_A && code < EVENT_SPAWN_DIS_PUZZLE_GATE_A + 5) return 3;
    if (code >= EVENT_SPAWN_DIS_PUZZLE_PORTAL_A && code < EVENT_SPAWN_DIS_PUZZLE_PORTAL_A + 5) return 6;
    return 0;
}

}  // namespace

bool isBatchEventCode(int code) { return batchArgCount(code) > 0; }

std::vector<BatchStep> expandBatchEvent(GameMsgEvent& engine, const _ST_EVENT_ACTION& batch,
                                        const ObjectRowLookup& objectRow) {
    const int code = batch.type;
    const size_t need = batchArgCount(code);
    // Too few arguments give an empty list, even for a code isBatchEventCode accepts; surplus ones
    // are ignored.
    if (need == 0 || batch.strArgs.size() < need) return {};
    const Args& s = batch.strArgs;
    Builder b(engine, objectRow);
    if (code == EVENT_NEKO_BATCH) luckyCat(b, s);
    else if (code == EVENT_SPAWN_HP_SHRINE || code == EVENT_SPAWN_MP_SHRINE) shrine(b, s, code == EVENT_SPAWN_HP_SHRINE);
    else if (code == EVENT_NORMAL_SHUTTLE_PORTAL) shuttlePortal(b, s);
    else if (code >= EVENT_TBOX_TYPE_A_BATCH && code <= EVENT_TBOX_TYPE_A_BATCH + 5) treasureBox(b, s, code - EVENT_TBOX_TYPE_A_BATCH);
    else if (code >= EVENT_SPAWN_PUZZLE_GATE_A && code <= EVENT_SPAWN_PUZZLE_GATE_A + 4)
        keyGate(b, s, *keyGateLetter(code - EVENT_SPAWN_PUZZLE_GATE_A), false);
    else if (code >= EVENT_SPAWN_DIS_PUZZLE_GATE_A && code <= EVENT_SPAWN_DIS_PUZZLE_GATE_A + 4)
        keyGate(b, s, *keyGateLetter(code - EVENT_SPAWN_DIS_PUZZLE_GATE_A), true);
    else if (code >= EVENT_SPAWN_PUZZLE_PORTAL_A && code <= EVENT_SPAWN_PUZZLE_PORTAL_A + 4)
        keyPortal(b, s, *keyGateLetter(code - EVENT_SPAWN_PUZZLE_PORTAL_A), false);
    else if (code >= EVENT_SPAWN_DIS_PUZZLE_PORTAL_A && code <= EVENT_SPAWN_DIS_PUZZLE_PORTAL_A + 4)
        keyPortal(b, s, *keyGateLetter(code - EVENT_SPAWN_DIS_PUZZLE_PORTAL_A), true);
    // The move is needed because steps is a member of a local, which a plain return would copy.
    return std::move(b.steps);
}
