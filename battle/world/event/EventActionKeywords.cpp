/*
 * Turns the text of a script action into a typed record by way of one table of keywords.
 * parseEventAction splits a text and hands the pieces to makeEventAction, which generated actions
 * can call directly. That finds the keyword through a hashed index, checks the argument count and
 * walks the keyword's slots to store each argument, pulling in an object's table row or a named
 * JSON array where a slot asks for it. The keyword list and its index are built once, on first
 * use, and not changed afterwards, so pointers to entries stay valid. Wave and flag lists draw on
 * a load budget that can be shared between many parses.
 */
#include "battle/world/event/EventActionKeywords.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventText.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/TableText.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"

namespace {

// For rows with a fixed count, the token count is the slots plus one for the keyword:
// EVENT_FADE_OUT has c0, s0 and i0, so 4. Slots stand in file order while their digits give the
// storage index, so EVENT_SET_OBJECT_FLIP puts its second argument in integer 1 and its third in
// integer 0. The runner reads by storage index, so a changed digit must be changed there too.
std::vector<EventActionKeyword> buildKeywords() {
    std::vector<EventActionKeyword> k = {
        // Map and party placement.
        {"EVENT_MOVE_MAP", EVENT_MOVE_MAP, 4, "s0,i0,i1"},
        {"EVENT_MOVE_MAP_L", EVENT_MOVE_MAP_L, 3, "s0,s1"},
        {"EVENT_MOVE_MAP_L_FX", EVENT_MOVE_MAP_L_FX, 3, "s0,s1"},
        {"EVENT_CHANGE_HERO_SPAWN", EVENT_CHANGE_HERO_SPAWN, 4, "s0,i0,i1"},
        // Map objects (the row columns are added after the script arguments).
        {"EVENT_SPAWN_OBJECT", EVENT_SPAWN_OBJECT, 7, "r,s1,i0,i1,s0,s5"},
        {"EVENT_SPAWN_ARROW", EVENT_SPAWN_ARROW, 5, "rs0,s1,i0,i1"},
        {"EVENT_SPAWN_ARROW_L", EVENT_SPAWN_ARROW_L, 4, "r,s0,s1"},
        {"EVENT_SPAWN_OBJECT_L", EVENT_SPAWN_OBJECT_L, 6, "r,s1,s2,s0,s6"},
        {"EVENT_SPAWN_COL_OBJECT_L", EVENT_SPAWN_COL_OBJECT_L, 6, "r,s1,s2,s0,s6"},
        {"EVENT_SPAWN_OBJECT_L_FX", EVENT_SPAWN_OBJECT_L_FX, 6, "r,s1,s2,s0,s6"},
        {"EVENT_DISAPPEAR_OBJECT", EVENT_DISAPPEAR_OBJECT, 2, "s0"},
        {"EVENT_SET_OBJECT_ALPHA", EVENT_SET_OBJECT_ALPHA, 3, "s0,f0"},
        {"EVENT_SET_OBJECT_ROTATION", EVENT_SET_OBJECT_ROTATION, 3, "s0,f0"},
        {"EVENT_SET_OBJECT_FLIP", EVENT_SET_OBJECT_FLIP, 4, "s0,i1,i0"},
        {"EVENT_CHANGE_OBJ_ANI", EVENT_CHANGE_OBJ_ANI, 3, "s0,s1"},
        {"EVENT_DELETE_OBJ_EVENT", EVENT_DELETE_OBJ_EVENT, 2, "s0"},
        // Units.
        {"EVENT_SPAWN_MONSTER", EVENT_SPAWN_MONSTER, 6, "s0,i2,s1,i0,i1"},
        {"EVENT_SPAWN_MONSTER_CHECK", EVENT_SPAWN_MONSTER_CHECK, 8, "s0,i2,s1,i0,i1,s2,i3"},
        {"EVENT_SPAWN_MONSTER_L", EVENT_SPAWN_MONSTER_L, 6, "s0,i0,s1,s2,s3"},
        {"EVENT_SPAWN_GATE_L", EVENT_SPAWN_GATE_L, 7, "s0,i0,s1,s2,s3,i1"},
        {"EVENT_MULTI_SPAWN_MONSTER_L", EVENT_MULTI_SPAWN_MONSTER_L, 7, "s0,i0,s1,s2,s3,i1"},
        {"EVENT_MULTI_SPAWN_MONSTER_L_FX", EVENT_MULTI_SPAWN_MONSTER_L_FX, 7, "s0,i0,s1,s2,s3,i1"},
        {"EVENT_MULTI_SPAWN_MONSTER_L_FX2", EVENT_MULTI_SPAWN_MONSTER_L_FX2, 7, "s0,i0,s1,s2,s3,i1"},
        {"EVENT_MULTI_SPAWN_SPREAD_L", EVENT_MULTI_SPAWN_SPREAD_L, 7, "s0,i0,s1,s2,s3,i1"},
        {"EVENT_SPAWN_NPC", EVENT_SPAWN_NPC, 7, "s0,i0,s1,s2,s3,s4"},
        {"EVENT_SPAWN_HERO", EVENT_SPAWN_HERO, 7, "s0,i0,s1,s2,s3,s4"},
        {"EVENT_DISAPPEAR_MONSTER", EVENT_DISAPPEAR_MONSTER, 2, "s0"},
        {"EVENT_DISAPPEAR_GATE", EVENT_DISAPPEAR_GATE, 2, "s0"},
        {"EVENT_CHANGE_HIT_STATUS", EVENT_CHANGE_HIT_STATUS, 3, "s0,i0"},
        {"EVENT_CHECK_MONSTER_ANI", EVENT_CHECK_MONSTER_ANI, 3, "s0,s1"},
        {"EVENT_CHECK_MONSTER_DIRECTION", EVENT_CHECK_MONSTER_DIRECTION, 3, "s0,s1"},
        {"EVENT_MOVE_MONSTER_POINT_L", EVENT_MOVE_MONSTER_POINT_L, 3, "s0,s1"},
        {"EVENT_SET_BOSS_COMBAT", EVENT_SET_BOSS_COMBAT, 2, "s0"},
        // Camera, fades and zoom.
        {"EVENT_FADE_OUT", EVENT_FADE_OUT, 4, "c0,s0,i0"},
        {"EVENT_FADE_IN", EVENT_FADE_IN, 3, "c0,s0"},
        {"EVENT_RUN_SCALE", EVENT_RUN_SCALE, 4, "f0,c1,c2"},
        {"EVENT_SHUTTLE_SCALE", EVENT_SHUTTLE_SCALE, 5, "f0,c1,c2,c3"},
        {"EVENT_SHUTTLE_CAMERA", EVENT_SHUTTLE_CAMERA, 6, "s0,i0,i1,f0,f1"},
        {"EVENT_MOVE_CAMERA", EVENT_MOVE_CAMERA, 5, "s0,i0,i1,f0"},
        {"EVENT_RESET_CAMERA", EVENT_RESET_CAMERA, 2, "f0"},
        {"EVENT_OBJECT_MOVE_CAMERA", EVENT_OBJECT_MOVE_CAMERA, 3, "s0,f0"},
        {"EVENT_OBJECT_SHUTTLE_CAMERA", EVENT_OBJECT_SHUTTLE_CAMERA, 4, "s0,f0,f1"},
        // Flags, flow and stage end.
        {"EVENT_SET_EVENT_FLAG", EVENT_SET_EVENT_FLAG, 3, "s0,i0"},
        {"EVENT_RESET_EVENT_FLAG", EVENT_RESET_EVENT_FLAG, -1, ""},
        {"EVENT_CALL_EVENT", EVENT_CALL_EVENT, 2, "s0"},
        {"EVENT_NEXT_EVENT", EVENT_NEXT_EVENT, 3, "s0,f0"},
        {"EVENT_START_STAGE", EVENT_START_STAGE, 2, "s0"},
        {"EVENT_WIN_STAGE", EVENT_WIN_STAGE, 2, "s0"},
        {"EVENT_FAIL_STAGE", EVENT_FAIL_STAGE, 2, "s0"},
        {"EVENT_MAP_NAME_SET", EVENT_MAP_NAME_SET, 3, "s0,s1"},
        // Dialogue, texts, cut-scenes, popups and help.
        {"EVENT_RUN_DIALOG", EVENT_RUN_DIALOG, 2, "s0"},
        {"EVENT_RUN_TEXT", EVENT_RUN_TEXT, 3, "s0,s1"},
        {"EVENT_RUN_CUTSCENE", EVENT_RUN_CUTSCENE, 2, "s0"},
        {"EVENT_SET_POPUP_DUNGEON_INFO", EVENT_SET_POPUP_DUNGEON_INFO, -1, ""},
        {"EVENT_SET_POPUP_STAGE_INFO", EVENT_SET_POPUP_STAGE_INFO, -1, ""},
        {"EVENT_SET_POPUP", EVENT_SET_POPUP, 4, "s0,s1,s2"},
        {"EVENT_RUN_TUTO_PLAYHUD", EVENT_RUN_TUTO_PLAYHUD, 2, "s0"},
        // Items, medals, recovery and level.
        {"EVENT_SET_ITEM", EVENT_SET_ITEM, 4, "s0,s1,i0"},
        {"EVENT_MAIN_SET_ITEM", EVENT_MAIN_SET_ITEM, 4, "s0,s1,i0"},
        {"EVENT_SET_MEDAL", EVENT_SET_MEDAL, 2, "s0"},
        {"EVENT_SET_RECOVER_HP", EVENT_SET_RECOVER_HP, 1, ""},
        {"EVENT_SET_RECOVER_MP", EVENT_SET_RECOVER_MP, 1, ""},
        {"EVENT_SET_DUNGEON_LEVEL", EVENT_SET_DUNGEON_LEVEL, 3, "s0,i0"},
        // Waves, targets, gates and portals.
        {"EVENT_WAVE_INIT", EVENT_WAVE_INIT, 2, "w"},
        {"EVENT_WAVE_READY", EVENT_WAVE_READY, 2, "-"},
        {"EVENT_TARGET_INIT", EVENT_TARGET_INIT, 3, "t,s0"},
        {"EVENT_SET_ELEMENT_GATE", EVENT_SET_ELEMENT_GATE, 3, "s0,s1"},
        {"EVENT_SET_KEY_GATE", EVENT_SET_KEY_GATE, 3, "s0,s1"},
        {"EVENT_SET_KEY_PORTAL", EVENT_SET_KEY_PORTAL, 3, "s0,s1"},
        // Batch keywords: every argument a string.
        {"EVENT_NEKO_BATCH", EVENT_NEKO_BATCH, 4, "s0,s1,s2"},
        {"EVENT_NORMAL_SHUTTLE_PORTAL", EVENT_NORMAL_SHUTTLE_PORTAL, 8, "s0,s1,s2,s3,s4,s5,s6"},
        {"EVENT_SPAWN_HP_SHRINE", EVENT_SPAWN_HP_SHRINE, 4, "s0,s1,s2"},
        {"EVENT_SPAWN_MP_SHRINE", EVENT_SPAWN_MP_SHRINE, 4, "s0,s1,s2"},
    };
    // The lettered batch families: the codes follow the letters.
    static const char* const kLetterNames[] = {
        "EVENT_SPAWN_PUZZLE_GATE_A", "EVENT_SPAWN_PUZZLE_GATE_B", "EVENT_SPAWN_PUZZLE_GATE_C",
        "EVENT_SPAWN_PUZZLE_GATE_D", "EVENT_SPAWN_PUZZLE_GATE_E",
        "EVENT_SPAWN_PUZZLE_PORTAL_A", "EVENT_SPAWN_PUZZLE_PORTAL_B", "EVENT_SPAWN_PUZZLE_PORTAL_C",
        "EVENT_SPAWN_PUZZLE_PORTAL_D", "EVENT_SPAWN_PUZZLE_PORTAL_E",
        "EVENT_TBOX_TYPE_A_BATCH", "EVENT_TBOX_TYPE_B_BATCH", "EVENT_TBOX_TYPE_C_BATCH",
        "EVENT_TBOX_TYPE_D_BATCH", "EVENT_TBOX_TYPE_E_BATCH", "EVENT_TBOX_TYPE_F_BATCH",
        "EVENT_SPAWN_DIS_PUZZLE_GATE_A", "EVENT_SPAWN_DIS_PUZZLE_GATE_B", "EVENT_SPAWN_DIS_PUZZLE_GATE_C",
        "EVENT_SPAWN_DIS_PUZZLE_GATE_D", "EVENT_SPAWN_DIS_PUZZLE_GATE_E",
        "EVENT_SPAWN_DIS_PUZZLE_PORTAL_A", "EVENT_SPAWN_DIS_PUZZLE_PORTAL_B", "EVENT_SPAWN_DIS_PUZZLE_PORTAL_C",
        "EVENT_SPAWN_DIS_PUZZLE_PORTAL_D", "EVENT_SPAWN_DIS_PUZZLE_PORTAL_E",
    };
    // A run of consecutive codes that share one token count and one slot list.
    struct Family {
        int firstCode, count, tokens;
        const char* slots;
    };
    // The families must stand in the same order as kLetterNames and their counts must add up to
    // its length: 5 + 5 + 6 + 5 + 5 = 26 names.
    static const Family kFamilies[] = {
        {EVENT_SPAWN_PUZZLE_GATE_A, 5, 4, "s0,s1,s2"},
        {EVENT_SPAWN_PUZZLE_PORTAL_A, 5, 7, "s0,s1,s2,s3,s4,s5"},
        {EVENT_TBOX_TYPE_A_BATCH, 6, 3, "s0,s1"},
        {EVENT_SPAWN_DIS_PUZZLE_GATE_A, 5, 4, "s0,s1,s2"},
        {EVENT_SPAWN_DIS_PUZZLE_PORTAL_A, 5, 7, "s0,s1,s2,s3,s4,s5"},
    };
    // n runs on across the families while i restarts in each, so the first treasure box takes name
    // 10 and code EVENT_TBOX_TYPE_A_BATCH + 0.
    size_t n = 0;
    for (const Family& f : kFamilies)
        for (int i = 0; i < f.count; ++i) k.push_back({kLetterNames[n++], f.firstCode + i, f.tokens, f.slots});
    return k;
}

// Grows the list as far as the index needs, filling the gap with empty strings or zeros, so slots
// may be stored in any order. Writing integer 1 first gives {0, v}, and a later write to integer 0
// replaces the zero.
template <class T>
void putAt(std::vector<T>& list, size_t index, T value) {
    if (list.size() <= index) list.resize(index + 1);
    list[index] = std::move(value);
}

// Stores one argument by a slot such as "s0", "i2", "f1" or "c0".
void storeSlot(_ST_EVENT_ACTION& a, std::string_view slot, const std::string& arg) {
    // Drops the "-" slot, and also the empty remainder of a plain "r" slot that makeEventAction
    // passes on.
    if (slot.size() < 2) return;
    // The index is a single digit, so a list can hold at most ten addressed arguments, 0 to 9.
    const size_t index = size_t(slot[1] - '0');
    switch (slot[0]) {
        case 's': putAt(a.strArgs, index, arg); break;
        case 'i': putAt(a.intArgs, index, eventTextInt(arg)); break;
        case 'f': putAt(a.floatArgs, index, eventTextFloat(arg)); break;
        case 'c': putAt(a.floatArgs, index, std::max(0.f, eventTextFloat(arg))); break;
        default: break;
    }
}

// Where the columns of an object row go, by keyword.
struct ObjectSlots {
    // image, skeleton, animation and rowId are indexes into the string list; fixedZ is an index
    // into the integer list.
    int image, skeleton, animation, rowId, fixedZ;
};
// These indexes must avoid the keyword's own slots and agree with objectLayout in the runner. For
// EVENT_SPAWN_OBJECT the script fills strings 0, 1 and 5 and integers 0 and 1, which leaves
// strings 2, 3, 4 and 6 and integer 2 for the row. False for a code that takes no row.
bool objectSlotsFor(int code, ObjectSlots* out) {
    switch (code) {
        case EVENT_SPAWN_OBJECT: *out = {2, 3, 4, 6, 2}; return true;
        case EVENT_SPAWN_ARROW: *out = {2, 3, 4, 5, 2}; return true;
        case EVENT_SPAWN_ARROW_L: *out = {2, 3, 4, 5, 0}; return true;
        case EVENT_SPAWN_OBJECT_L:
        case EVENT_SPAWN_COL_OBJECT_L:
        case EVENT_SPAWN_OBJECT_L_FX: *out = {3, 4, 5, 7, 0}; return true;
        default: return false;
    }
}

// The row source when the parse context brings no lookup of its own. A missing id is reported here
// and null is passed on, which makes makeEventAction refuse the action.
const std::string* gameObjectRow(const std::string& id) {
    const std::string* row = GameFileDataInfo::getInstance()->getValueDataFromKeyValMap("object_data", id);
    if (!row) eng::reportMissingLookup(eng::LookupKind::TableRow, id, "object_data");
    return row;
}

// Reads two levels: the named list gives wave names, and each name is in turn the key of an array
// whose elements are that wave's actions. The actions are kept as printed JSON text and not parsed
// here. Elements without a "value" are passed over, and the callbacks return false once a cap is
// reached.
void readWaves(_ST_EVENT_ACTION& a, const std::string& listName, const cJSON* root, EventLoadBudget& budget) {
    a.waves.clear();
    forEachListElement(namedRootArray(root, listName), budget, [&](const cJSON* e) {
        std::string waveName;
        if (!cJSON_IsObject(e) || !cJSON_GetObjectItemValue(e, "value", &waveName)) return true;
        // Tested before the wave is read. Waves without actions are not added below, so they do
        // not count towards the limit.
        if (a.waves.size() >= event_limits::kMaxWaves) {
            budget.wavesCapped = true;
            return false;
        }
        _ST_WAVE_INFO wave;
        wave.name = waveName;
        forEachListElement(namedRootArray(root, waveName), budget, [&](const cJSON* element) {
            // cJSON_Print allocates the text, so the pointer carries cJSON_free as its deleter and
            // every return below releases it.
            std::unique_ptr<char, void (*)(void*)> text(cJSON_Print(element), cJSON_free);
            if (!text) return true;
            const size_t len = std::char_traits<char>::length(text.get());
            // waveTextBytes is what is left for the whole load, not for one wave. The size is
            // tested before a record is taken and the bytes are subtracted only when both pass, so
            // a refused text costs neither.
            if (len > budget.waveTextBytes) {
                budget.waveTextCapped = true;
                return false;
            }
            if (!budget.takeRecord()) return false;
            budget.waveTextBytes -= len;
            wave.actionTexts.emplace_back(text.get(), len);
            return true;
        });
        // A wave cut short by a cap keeps the texts it already has; one that got none is dropped.
        if (!wave.actionTexts.empty()) a.waves.push_back(std::move(wave));
        return true;
    });
}

// Replaces the action's extra strings with the names in the list. Order and duplicates are kept;
// EVENT_TARGET_INIT later resets each of these flags and shows them.
void readFlagNames(_ST_EVENT_ACTION& a, const std::string& listName, const cJSON* root, EventLoadBudget& budget) {
    a.extraStrings.clear();
    forEachListElement(namedRootArray(root, listName), budget, [&](const cJSON* e) {
        std::string name;
        // Empty names are filtered out before the budget is asked, so they use up no record.
        if (cJSON_IsObject(e) && cJSON_GetObjectItemValue(e, "value", &name) && !name.empty()) {
            if (!budget.takeRecord()) return false;
            a.extraStrings.push_back(name);
        }
        return true;
    });
}

}  // namespace

// Built on the first call. Entry addresses must not change afterwards, because
// findEventActionKeyword returns them and keywordSlots computes an index from them.
const std::vector<EventActionKeyword>& eventActionKeywords() {
    static const std::vector<EventActionKeyword> keywords = buildKeywords();
    return keywords;
}

namespace {
// Every script action looks its keyword up and reads its argument slots: a hashed index of
// the keywords (the first entry of a keyword wins) and each entry's slots split once.
struct KeywordIndex {
    // The keys view the string literals of the keyword table, which live as long as the program,
    // so no copies are needed.
    std::unordered_map<std::string_view, size_t> byName;
    std::vector<std::vector<std::string>> slots;  // parallel to eventActionKeywords()
};
const KeywordIndex& keywordIndex() {
    static const KeywordIndex index = [] {
        KeywordIndex x;
        const auto& keywords = eventActionKeywords();
        for (size_t i = 0; i < keywords.size(); ++i) {
            // emplace leaves an existing key alone, which is what makes the first entry win. The
            // slots are still pushed for a duplicate, so both vectors keep the same indexes.
            x.byName.emplace(keywords[i].keyword, i);
            x.slots.push_back(splitEventText(keywords[i].slots));
        }
        return x;
    }();
    return index;
}
// Finds the slots by the entry's position in the table, so k must be a reference into
// eventActionKeywords() itself; a copy of an entry has no position there.
const std::vector<std::string>& keywordSlots(const EventActionKeyword& k) {
    return keywordIndex().slots[size_t(&k - eventActionKeywords().data())];
}
}  // namespace

const EventActionKeyword* findEventActionKeyword(std::string_view keyword) {
    const auto& byName = keywordIndex().byName;
    auto it = byName.find(keyword);
    return it == byName.end() ? nullptr : &eventActionKeywords()[it->second];
}

// The views point into row, while the record holds strings of its own and can outlive it.
ObjectDataRow parseObjectDataRow(const std::string& row) {
    const std::vector<std::string_view> f = table_text::fieldViews(row);
    ObjectDataRow r;
    r.id = table_text::fieldAt(f, 0);
    r.image = table_text::fieldAt(f, 1);
    r.xOffset = eventTextFloat(table_text::fieldAt(f, 2));
    r.yOffset = eventTextFloat(table_text::fieldAt(f, 3));
    r.scale = eventTextFloat(table_text::fieldAt(f, 4));
    r.fixedZ = eventTextInt(table_text::fieldAt(f, 5));
    r.skeleton = table_text::fieldAt(f, 6);
    r.animation = table_text::fieldAt(f, 7);
    return r;
}

// Needs no result of its own: a refused text leaves action untouched, so its type stays -1. An
// empty split returns before t[0] is read.
void parseEventAction(std::string_view text, _ST_EVENT_ACTION& action, const EventActionParseContext& ctx) {
    std::vector<std::string> t = splitEventText(text);
    if (t.empty()) return;
    const std::string keyword = std::move(t[0]);
    t.erase(t.begin());
    makeEventAction(keyword, t, action, ctx);
}

// Fills a copy and assigns it at the very end, so an early return leaves the caller's record as it
// was. The arguments are matched to the slots one by one; for example EVENT_FADE_IN with "-2" and
// a colour name stores float 0 as 0, because its slot is c0, and the name as string 0.
bool makeEventAction(std::string_view keyword, const std::vector<std::string>& args, _ST_EVENT_ACTION& action,
                     const EventActionParseContext& ctx) {
    const EventActionKeyword* k = findEventActionKeyword(keyword);
    if (!k) return false;
    // Only the type is set, so lists already in the record stay as they are.
    if (k->tokens < 0) {  // any count, no argument read
        action.type = k->code;
        return true;
    }
    // The count must match exactly, with the keyword added: EVENT_SET_ITEM has 4 tokens and takes
    // three arguments, no more and no fewer. It also keeps keywords with an empty slot list out of
    // the loop, where slot[0] is read.
    if (args.size() + 1 != size_t(k->tokens)) return false;

    EventLoadBudget ownBudget;
    // With no shared budget the caps apply to this one action alone.
    EventLoadBudget& budget = ctx.budget ? *ctx.budget : ownBudget;
    const std::vector<std::string>& slots = keywordSlots(*k);
    _ST_EVENT_ACTION a = action;
    a.type = k->code;
    for (size_t n = 0; n < slots.size() && n < args.size(); ++n) {
        const std::string& slot = slots[n];
        const std::string& arg = args[n];
        // An object id brings in the whole row: text columns go where objectSlotsFor says, and the
        // offsets and scale go to floats 0, 1 and 2, where spawnObject reads them.
        if (slot[0] == 'r') {
            // A lookup in the context replaces the game table completely; there is no second try
            // in the table when it returns null.
            const std::string* row = ctx.objectRow ? ctx.objectRow(arg) : gameObjectRow(arg);
            ObjectSlots os;
            if (!row || !objectSlotsFor(k->code, &os)) return false;  // no row: not accepted
            const ObjectDataRow r = parseObjectDataRow(*row);
            putAt(a.strArgs, size_t(os.image), r.image);
            putAt(a.strArgs, size_t(os.skeleton), r.skeleton);
            putAt(a.strArgs, size_t(os.animation), r.animation);
            putAt(a.strArgs, size_t(os.rowId), r.id);
            putAt(a.intArgs, size_t(os.fixedZ), r.fixedZ);
            putAt(a.floatArgs, 0, r.xOffset);
            putAt(a.floatArgs, 1, r.yOffset);
            putAt(a.floatArgs, 2, r.scale);
            // For "rs0" this stores the id itself as string 0, which EVENT_SPAWN_ARROW uses as the
            // object's name.
            storeSlot(a, std::string_view(slot).substr(1), arg);
        } else if (slot == "w") {
            readWaves(a, arg, ctx.root, budget);
        } else if (slot == "t") {
            readFlagNames(a, arg, ctx.root, budget);
        } else {
            storeSlot(a, slot, arg);
        }
    }
    // Set only once every argument has been accepted, so a refused action does not raise the flag.
    if (k->code == EVENT_CHANGE_HERO_SPAWN && ctx.heroSpawnChanged) *ctx.heroSpawnChanged = 1;
    action = std::move(a);
    return true;
}
