// Running the actions of fired events: the MAP_START path that runs some actions while the
// world is built, the per-frame drains of the stage and common queues, the executor of one
// action and the runner of the batch expanders.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "battle/world/event/BatchEventExpanders.h"
#include "battle/world/event/EventActionKeywords.h"
#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventRunRules.h"
#include "battle/world/event/EventTriggers.h"
#include "battle/world/event/EventWorld.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/EventFlags.h"
#include "data/progress/StagePlay.h"
#include "data/records/RecordTables.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameUtils.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/SafeFormat.h"

namespace {

// The argument counts an action code reads (strings, ints, floats).
struct ArgNeed {
    int s = 0, i = 0, f = 0;
};

// Each count is one more than the highest index the executor reads, row columns included.
// EVENT_SPAWN_OBJECT reads strings 0 to 6 and integers and floats 0 to 2, hence {7, 3, 3}. A new
// read in the executor must raise the count here. Codes that are not listed need nothing.
ArgNeed argsRead(int code) {
    switch (code) {
    case EVENT_MOVE_MAP: return {1, 2, 0};
    case EVENT_MOVE_MAP_L: case EVENT_MOVE_MAP_L_FX: return {2, 0, 0};
    case EVENT_CHANGE_HERO_SPAWN: return {1, 2, 0};
    case EVENT_MAP_NAME_SET: return {2, 0, 0};
    case EVENT_DISAPPEAR_OBJECT: return {1, 0, 0};
    case EVENT_SPAWN_OBJECT: return {7, 3, 3};
    case EVENT_SPAWN_ARROW: return {6, 3, 3};
    case EVENT_SPAWN_ARROW_L: return {6, 1, 3};
    case EVENT_SPAWN_OBJECT_L: case EVENT_SPAWN_COL_OBJECT_L: case EVENT_SPAWN_OBJECT_L_FX: return {8, 1, 3};
    case EVENT_SET_OBJECT_ALPHA: case EVENT_SET_OBJECT_ROTATION: return {1, 0, 1};
    case EVENT_SET_OBJECT_FLIP: return {1, 2, 0};
    case EVENT_CHANGE_OBJ_ANI: return {2, 0, 0};
    case EVENT_DELETE_OBJ_EVENT: return {1, 0, 0};
    case EVENT_SET_ELEMENT_GATE: case EVENT_SET_KEY_GATE: case EVENT_SET_KEY_PORTAL: return {2, 0, 0};
    case EVENT_SPAWN_MONSTER: return {2, 3, 0};
    case EVENT_SPAWN_MONSTER_CHECK: return {3, 4, 0};
    case EVENT_SPAWN_MONSTER_L: return {4, 1, 0};
    case EVENT_SPAWN_GATE_L: return {4, 2, 0};
    case EVENT_SPAWN_NPC: case EVENT_SPAWN_HERO: return {5, 1, 0};
    case EVENT_MULTI_SPAWN_MONSTER_L: case EVENT_MULTI_SPAWN_MONSTER_L_FX: case EVENT_MULTI_SPAWN_MONSTER_L_FX2:
    case EVENT_MULTI_SPAWN_SPREAD_L: return {4, 2, 0};
    case EVENT_DISAPPEAR_MONSTER: case EVENT_DISAPPEAR_GATE: return {1, 0, 0};
    case EVENT_CHANGE_HIT_STATUS: return {1, 1, 0};
    case EVENT_CHECK_MONSTER_ANI: case EVENT_CHECK_MONSTER_DIRECTION: case EVENT_MOVE_MONSTER_POINT_L: return {2, 0, 0};
    case EVENT_SET_BOSS_COMBAT: return {1, 0, 0};
    case EVENT_FADE_OUT: return {1, 1, 1};
    case EVENT_FADE_IN: return {1, 0, 1};
    case EVENT_RUN_SCALE: return {0, 0, 3};
    case EVENT_SHUTTLE_SCALE: return {0, 0, 4};
    case EVENT_SHUTTLE_CAMERA: return {1, 2, 2};
    case EVENT_MOVE_CAMERA: return {1, 2, 1};
    case EVENT_RESET_CAMERA: return {0, 0, 1};
    case EVENT_OBJECT_MOVE_CAMERA: return {1, 0, 1};
    case EVENT_OBJECT_SHUTTLE_CAMERA: return {1, 0, 2};
    case EVENT_SET_EVENT_FLAG: return {1, 1, 0};
    case EVENT_CALL_EVENT: return {1, 0, 0};
    case EVENT_NEXT_EVENT: return {1, 0, 1};
    case EVENT_RUN_DIALOG: case EVENT_RUN_CUTSCENE: return {1, 0, 0};
    case EVENT_RUN_TEXT: case EVENT_RUN_PLAIN_TEXT: return {2, 0, 0};
    case EVENT_SET_POPUP: return {3, 0, 0};
    case EVENT_RUN_TUTO_PLAYHUD: return {1, 0, 0};
    case EVENT_SET_ITEM: case EVENT_MAIN_SET_ITEM: return {2, 1, 0};
    case EVENT_SET_MEDAL: return {1, 0, 0};
    case EVENT_SET_DUNGEON_LEVEL: return {1, 1, 0};
    case EVENT_TARGET_INIT: return {1, 0, 0};
    case EVENT_SKILL_DISK_TOUCH: return {0, 1, 2};
    case EVENT_HOLD_SKILL_TOUCH: return {0, 1, 0};
    default: return {};
    }
}

// The one bounds check before the executor and its helpers index the lists directly. Longer lists
// pass; a shorter one is logged and its action skipped.
bool hasArgs(const _ST_EVENT_ACTION& a) {
    const ArgNeed n = argsRead(a.type);
    if (int(a.strArgs.size()) >= n.s && int(a.intArgs.size()) >= n.i && int(a.floatArgs.size()) >= n.f) return true;
    std::fprintf(stderr, "event action %d: %zu/%zu/%zu arguments, needs %d/%d/%d; skipped\n", a.type, a.strArgs.size(),
                 a.intArgs.size(), a.floatArgs.size(), n.s, n.i, n.f);
    return false;
}

// Draws are capped: a count from a script never spawns more than this in one action.
constexpr int kMaxMultiSpawn = 200;

// Turns a tile of a map into a world point: tile position plus map origin, plus the holder's
// offset when asked for. With tile (96, 64), origin (1000, 0) and holder (0, 50) the result is
// (1096, 114), or (1096, 64) without the holder. On failure out is not written.
bool tilePoint(EventWorld& w, const std::string& map, int x, int y, bool withHolder, eng::Vec2* out) {
    eng::Vec2 tile, mapPos, holder;
    if (!w.eventMapOrigin(map, &mapPos, &holder) || !w.eventTilePosition(map, x, y, &tile)) return false;
    *out = tile + mapPos + (withHolder ? holder : eng::Vec2{});
    return true;
}

// Does nothing without a scene, so callers need not test for one.
void toast(EventScene* scene, const std::string& text, const std::string& colour, const std::string& icon = "") {
    if (scene) scene->showShortMessage(text, colour, 3.f, icon);
}

// Where an object keyword keeps its arguments and row columns (-1: not kept).
struct ObjectLayout {
    // name to rowId are indexes into the strings and fixedZ into the integers. A negative dummy
    // marks a form that is placed by tile.
    int name, map, dummy, image, skeleton, animation, eventId, rowId, fixedZ;
};
// The image, skeleton, animation, rowId and fixedZ columns must agree with objectSlotsFor, which
// stored them. EVENT_SPAWN_ARROW_L has no name argument, so its name and rowId both point at
// string 5, the row's id.
ObjectLayout objectLayout(int code) {
    switch (code) {
    case EVENT_SPAWN_OBJECT: return {0, 1, -1, 2, 3, 4, 5, 6, 2};
    case EVENT_SPAWN_ARROW: return {0, 1, -1, 2, 3, 4, -1, 5, 2};
    case EVENT_SPAWN_ARROW_L: return {5, 0, 1, 2, 3, 4, -1, 5, 0};
    default: return {0, 1, 2, 3, 4, 5, 6, 7, 0};
    }
}

// Map-object placement (codes 2, 38, 49, 50, 51, 114).
void spawnObject(EventWorld& w, const _ST_EVENT_ACTION& a) {
    const int code = a.type;
    const ObjectLayout l = objectLayout(code);
    const bool tileForm = l.dummy < 0;
    const auto& s = a.strArgs;
    const std::string& map = s[size_t(l.map)];
    eng::Vec2 base, mapPos, holder;
    // Needed in both forms, because the holder offset is added even to a dummy position.
    if (!w.eventMapOrigin(map, &mapPos, &holder)) return;
    if (tileForm) {
        if (!w.eventTilePosition(map, a.intArgs[0], a.intArgs[1], &base)) return;
    } else if (!w.getDummyObjectPosition(map, s[size_t(l.dummy)], &base)) {
        return;
    }
    EventObjectSpawn o;
    o.name = s[size_t(l.name)];
    // The arrow keywords carry no event id, so "-1" goes in its place.
    o.eventId = l.eventId < 0 ? "-1" : s[size_t(l.eventId)];
    o.image = s[size_t(l.image)];
    o.skeleton = s[size_t(l.skeleton)];
    o.animation = s[size_t(l.animation)];
    o.rowId = s[size_t(l.rowId)];
    o.mapName = map;
    o.scale = a.floatArgs[2];
    o.fixedZ = a.intArgs[size_t(l.fixedZ)];
    const eng::Vec2 off{a.floatArgs[0], a.floatArgs[1]};
    // Only a tile position gets the map's origin added; a dummy position gets just the holder.
    const eng::Vec2 shift = (tileForm ? mapPos : eng::Vec2{}) + holder;
    // A skeleton takes precedence over an image. With base (100, 200), shift (10, 0) and offset
    // (5, -5), a skeleton stands at (115, 195), an image at (110, 200) with anchor (5, -5), and an
    // object with neither at (100, 200).
    if (o.skeleton != "-1") {
        o.point = base + shift + off;
    } else if (o.image != "-1") {
        o.point = base + shift;
        // The image's size is the world's to know: the offsets travel in pixels and the
        // world divides them by the image's size when it loads the image.
        o.anchor = off;
    } else {
        o.point = base;
    }
    // The lookup takes the finished point, so it has to follow the three cases above. A match ends
    // the action with no object and no light effect.
    if (w.isMapSameObjectExist(o.name, o.point, true)) return;
    o.lifetime = (code == EVENT_SPAWN_ARROW || code == EVENT_SPAWN_ARROW_L) ? 10.f : -1.f;
    o.collision = code == EVENT_SPAWN_COL_OBJECT_L;
    w.addEvtOneObject(o);
    if (code == EVENT_SPAWN_OBJECT_L_FX) w.addLightAni(o.point);
}

// Places the units of the monster, gate, NPC and hero keywords, by tile or at a dummy object. The
// integers differ between the forms: by tile they are x, y, level and hit status, while at a dummy
// they are the level first and then the hit status of a gate or the count of a multi-spawn. If the
// position is not found, nothing is spawned.
void spawnUnits(EventWorld& w, const _ST_EVENT_ACTION& a) {
    const int code = a.type;
    EventUnitSpawn u;
    u.unitId = a.strArgs[0];
    u.mapName = a.strArgs[1];
    switch (code) {
    case EVENT_SPAWN_MONSTER:
    case EVENT_SPAWN_MONSTER_CHECK:
        if (!tilePoint(w, u.mapName, a.intArgs[0], a.intArgs[1], true, &u.point)) return;
        u.level = a.intArgs[2];
        // The plain keyword has no check id or hit status, so it gets "-1" and 1; only the CHECK
        // form may read string 2 and integer 3.
        u.checkId = code == EVENT_SPAWN_MONSTER ? "-1" : a.strArgs[2];
        u.hitStatus = code == EVENT_SPAWN_MONSTER ? 1 : a.intArgs[3];
        w.eventSpawnUnit(u);
        return;
    default:
        break;
    }
    if (!w.getDummyObjectPosition(u.mapName, a.strArgs[2], &u.point)) return;
    u.checkId = a.strArgs[3];
    u.level = a.intArgs[0];
    if (code == EVENT_SPAWN_MONSTER_L || code == EVENT_SPAWN_GATE_L || code == EVENT_SPAWN_NPC ||
        code == EVENT_SPAWN_HERO) {
        // The other dummy forms have no hit status argument and keep the default of
        // EventUnitSpawn.
        if (code == EVENT_SPAWN_GATE_L) u.hitStatus = a.intArgs[1];
        if (code == EVENT_SPAWN_NPC || code == EVENT_SPAWN_HERO) u.clickEventId = a.strArgs[4];
        u.hero = code == EVENT_SPAWN_HERO;
        w.eventSpawnUnit(u);
        return;
    }
    const eng::Vec2 base = u.point;
    if (a.intArgs[1] > kMaxMultiSpawn)
        std::fprintf(stderr, "event action %d: %d units asked, %d spawned\n", code, a.intArgs[1], kMaxMultiSpawn);
    // A negative count becomes 0 and spawns nothing; 500 becomes 200.
    const int count = std::clamp(a.intArgs[1], 0, kMaxMultiSpawn);
    std::vector<eng::Vec2> spread;
    // Shuffled once for the whole action, so the first nine units get nine different places.
    if (code == EVENT_MULTI_SPAWN_SPREAD_L) GameMsgEvent::mixSpawnSpreadPosArray(spread);
    for (int k = 0; k < count; ++k) {
        // A fresh copy for each unit, so its point, effect and drop height do not carry over to
        // the next.
        EventUnitSpawn one = u;
        if (code == EVENT_MULTI_SPAWN_SPREAD_L) {
            // From the tenth unit on the offsets repeat: k = 9 stands at the centre again and k =
            // 10 at the second place.
            one.point = base + spread[size_t(k % 9)];
        } else {
            one.point = base + multiSpawnOffset();
            if (code == EVENT_MULTI_SPAWN_MONSTER_L_FX) one.appearFx = 1;
            if (code == EVENT_MULTI_SPAWN_MONSTER_L_FX2) {
                one.appearFx = 2;
                // Mod 100 plus 300 gives a height of 300 to 399, drawn for each unit.
                one.dropHeight = float(uniformRand(0, 100000) % 100 + 300);
            }
        }
        w.eventSpawnUnit(one);
    }
}

// Gives or removes an item. mainInven matters only for "ADD": it chooses between the main
// inventory and the rewards the scene collects. "DEL" takes the same path for both keywords and
// shows no message, and any other verb does nothing.
void setItem(EventWorld& w, EventScene* scene, const _ST_EVENT_ACTION& a, bool mainInven) {
    const std::string& verb = a.strArgs[0];
    const std::string& id = a.strArgs[1];
    const int count = a.intArgs[0];
    // A count of 0 or less moves nothing; an item without a row is nothing to give or toast.
    if (count <= 0) return;
    if (!records::tableRow("item_data", id)) {
        eng::reportMissingLookup(eng::LookupKind::TableRow, id, "item_data");
        return;
    }
    if (verb == "DEL") {
        w.eventDeleteItem(id, count);
        return;
    }
    if (verb != "ADD") return;
    const std::string nameKey = records::tableField("item_data", id, 1);
    const std::string icon = records::tableField("item_data", id, 4);
    // The main inventory is reached through the world and so works without a scene; the play
    // rewards are kept by the scene and need one.
    if (mainInven) {
        w.eventAddItemToMainInven(id, count);
    } else if (scene) {
        scene->addPlayingRewardItem(id, count, icon);
    }
    toast(scene, eng::formatText(getLocalString("msg_loot_item"), getLocalString(nameKey)), "color_gold", icon);
}

}  // namespace

// Takes the same steps, with the same forty draws, as the free function of this name in
// BatchEventTables.cpp. spawnUnits calls this one, so a change to the spread belongs in both.
void GameMsgEvent::mixSpawnSpreadPosArray(std::vector<eng::Vec2>& out) {
    out.clear();
    for (float x : {-60.f, 0.f, 60.f})
        for (float y : {-60.f, 0.f, 60.f}) out.push_back({x, y});
    std::swap(out[0], out[4]);
    for (int n = 0; n < 20; ++n) {
        const int a = uniformRand(0, 100000) % 8 + 1;
        const int b = uniformRand(0, 100000) % 8 + 1;
        std::swap(out[size_t(a)], out[size_t(b)]);
    }
}

// Takes the actions of a MAP_START event. Those that runsAtOnceAtMapStart names are executed here,
// and the rest wait in stageQueue for the frame drain. Without a scene nothing is run, queued or
// marked as started.
void GameMsgEvent::runEvtActionBeforScreenOn(EventWorld& world, std::vector<_ST_EVENT_ACTION>& actions) {
    if (!world.eventScene()) return;
    for (auto& a : actions) {
        if (runsAtOnceAtMapStart(a.type)) {
            // Copied before the marks are set: msgStageEventOneAction tests started and may skip
            // the action, so it must see the value from before this run. The queue branch pushes
            // its copy before marking for the same reason.
            const _ST_EVENT_ACTION copy = a;
            a.started = true;
            ++a.runCount;
            msgStageEventOneAction(world, copy);
        } else {
            stageQueue.push_back(a);
            a.started = true;
            ++a.runCount;
        }
    }
}

// Stage actions run before common ones. While there is no bound world or no scene, the stage queue
// is left as it is, but the common queue is still drained.
void GameMsgEvent::gmMsgEventAction() {
    if (boundWorld_ && boundWorld_->eventScene()) gmMsgStageEventAction(*boundWorld_);
    gmMsgCommonEventAction();
}

// Runs queued actions in order until the queue is empty or the frame's limit is reached. An action
// can queue more, through a batch for example, and those run in the same drain; the limit keeps
// such a chain from holding up the frame. What is left stays queued in order.
void GameMsgEvent::gmMsgStageEventAction(EventWorld& world) {
    int run = 0;
    while (!stageQueue.empty()) {
        if (run++ >= kMaxActionsPerFrame) {
            std::fprintf(stderr, "stage events: %zu actions left for the next frame\n", stageQueue.size());
            return;
        }
        // Taken out of the queue before it runs, because the action may itself push to stageQueue.
        const _ST_EVENT_ACTION front = std::move(stageQueue.front());
        stageQueue.pop_front();
        msgStageEventOneAction(world, front);
    }
}

// Has a limit of its own, counted apart from the stage actions of the same frame.
void GameMsgEvent::gmMsgCommonEventAction() {
    int run = 0;
    while (!commonQueue.empty()) {
        if (run++ >= kMaxActionsPerFrame) return;
        const _ST_EVENT_ACTION front = std::move(commonQueue.front());
        commonQueue.pop_front();
        msgCommonEventOneAction(front);
    }
}

// Handles only dialogs and texts. The caller has already removed the action from the queue, so
// without a scene it is dropped, not kept for later.
int GameMsgEvent::msgCommonEventOneAction(const _ST_EVENT_ACTION& a) {
    EventScene* scene = boundWorld_ ? boundWorld_->eventScene() : nullptr;
    if (!scene) return 1;
    if (a.type == EVENT_RUN_DIALOG && !a.strArgs.empty()) {
        scene->runDialog(a.strArgs[0]);
    } else if (a.type == EVENT_RUN_TEXT) {
        // This path does not go through hasArgs, so the lists are tested here. The layout differs
        // from a stage text: the colour is an integer, and the time comes from the first float.
        if (a.strArgs.empty() || a.intArgs.empty() || a.floatArgs.empty()) {
            std::fprintf(stderr, "common event text: needs a text, a colour value and a time; skipped\n");
            return 1;
        }
        scene->showShortMessageColor(getLocalString(a.strArgs[0]), a.intArgs[0], a.floatArgs[0]);
    }
    return 1;
}

// Executes one action. A started copy may be skipped first, then batch codes branch off to
// runBatchEvent, and only then are the argument counts checked for the switch. Every path returns
// 1, including skipped and unknown codes.
int GameMsgEvent::msgStageEventOneAction(EventWorld& world, const _ST_EVENT_ACTION& a) {
    const _ST_STAGE_PLAY* play = world.eventStagePlay();
    if (a.started && skipsStartedCopy(a.type, play ? play->playType : 0)) return 1;
    // Has to come before hasArgs, which knows no counts for batch codes and would let them through
    // to a switch that has no case for them.
    if (isBatchEventCode(a.type)) {
        runBatchEvent(world, a);
        return 1;
    }
    // Everything below indexes the lists without further tests and relies on this line.
    if (!hasArgs(a)) return 1;
    // May be null, so each case that uses it tests it; cases that act on the world alone still
    // work.
    EventScene* scene = world.eventScene();
    const auto& s = a.strArgs;
    const auto& i = a.intArgs;
    const auto& f = a.floatArgs;
    eng::Vec2 p;
    switch (a.type) {
    case EVENT_MOVE_MAP:
        // The one tile position taken without the holder's offset; units and cameras add it.
        if (tilePoint(world, s[0], i[0], i[1], false, &p)) world.changeAllHeroLocation(s[0], p, false);
        break;
    case EVENT_MOVE_MAP_L:
    case EVENT_MOVE_MAP_L_FX:
        if (world.getDummyObjectPosition(s[0], s[1], &p)) world.changeAllHeroLocation(s[0], p, a.type == EVENT_MOVE_MAP_L_FX);
        break;
    case EVENT_CHANGE_HERO_SPAWN: world.addEventHeroSpawn(s[0], i[0], i[1]); break;
    case EVENT_MAP_NAME_SET: world.addMapNameSetting(s[0], s[1]); break;
    case EVENT_DISAPPEAR_OBJECT:
        if (world.isMapSameObjectExist(s[0], {0, 0}, false)) world.delMapObject(s[0], true);
        break;
    case EVENT_SPAWN_OBJECT: case EVENT_SPAWN_ARROW: case EVENT_SPAWN_ARROW_L: case EVENT_SPAWN_OBJECT_L:
    case EVENT_SPAWN_COL_OBJECT_L: case EVENT_SPAWN_OBJECT_L_FX:
        spawnObject(world, a);
        break;
    case EVENT_SET_OBJECT_ALPHA: world.changeObjectAlpha(s[0], f[0]); break;
    case EVENT_SET_OBJECT_ROTATION: world.changeObjectRotation(s[0], f[0]); break;
    case EVENT_SET_OBJECT_FLIP: world.changeObjectFlipXY(s[0], i[0], i[1]); break;
    case EVENT_CHANGE_OBJ_ANI: world.changeObjectAnimation(s[0], s[1]); break;
    case EVENT_DELETE_OBJ_EVENT: world.deleteObjectEvent(s[0]); break;
    case EVENT_SET_ELEMENT_GATE: world.setElementGateAtkAvailable(s[0], s[1]); break;
    case EVENT_SET_KEY_GATE: world.setKeyGateEnable(s[0], s[1]); break;
    case EVENT_SET_KEY_PORTAL: world.setKeyPortalEnable(s[0], s[1]); break;
    case EVENT_SPAWN_MONSTER: case EVENT_SPAWN_MONSTER_CHECK: case EVENT_SPAWN_MONSTER_L: case EVENT_SPAWN_GATE_L:
    case EVENT_SPAWN_NPC: case EVENT_SPAWN_HERO: case EVENT_MULTI_SPAWN_MONSTER_L: case EVENT_MULTI_SPAWN_MONSTER_L_FX:
    case EVENT_MULTI_SPAWN_MONSTER_L_FX2: case EVENT_MULTI_SPAWN_SPREAD_L:
        spawnUnits(world, a);
        break;
    case EVENT_DISAPPEAR_MONSTER:
        if (world.isMapSameMonsterExist(s[0]) > 0) world.delMapMonster(s[0], true);
        break;
    // The message is shown only when a gate of this id was found and removed, so repeating the
    // action stays silent.
    case EVENT_DISAPPEAR_GATE:
        if (world.isMapSameMonsterExist(s[0]) >= 1) {
            world.delMapMonster(s[0], true);
            toast(scene, getLocalString("msg_gate_opened"), "color_gui_green_text");
        }
        break;
    case EVENT_CHANGE_HIT_STATUS: world.getChangeHitStatusMonster(s[0], i[0]); break;
    case EVENT_CHECK_MONSTER_ANI: world.eventChangeMonsterAni(s[0], s[1]); break;
    case EVENT_CHECK_MONSTER_DIRECTION: world.eventChangeMonsterDirection(s[0], s[1]); break;
    case EVENT_MOVE_MONSTER_POINT_L: world.allMonsterSettingMoveToPoint(s[0], s[1]); break;
    case EVENT_SET_BOSS_COMBAT: if (scene) scene->showBossCombatInfo(s[0]); break;
    case EVENT_SET_RECOVER_HP: world.runRecoverHpMp(1); break;
    case EVENT_SET_RECOVER_MP: world.runRecoverHpMp(2); break;
    case EVENT_FADE_OUT: if (scene) scene->setFullScreenFadeInOutAni(2, f[0], s[0], i[0]); break;
    case EVENT_FADE_IN: if (scene) scene->setFullScreenFadeInOutAni(1, f[0], s[0], 0); break;
    // Passes exactly 3 or 4 floats even if the list is longer, along with the world's current map
    // scale.
    case EVENT_RUN_SCALE:
    case EVENT_SHUTTLE_SCALE:
        if (scene)
            scene->setMapScaleAni(std::vector<float>(f.begin(), f.begin() + (a.type == EVENT_RUN_SCALE ? 3 : 4)),
                                  world.currentMapScale());
        break;
    // The camera cases differ in the first argument of setCamMoveAni: 0 for the shuttles and the
    // reset, 1 for the plain moves. Only the shuttles pass a second time value; the others pass 0.
    // If the target is not found, the camera is left alone.
    case EVENT_SHUTTLE_CAMERA:
        if (scene && tilePoint(world, s[0], i[0], i[1], true, &p)) scene->setCamMoveAni(0, p, f[0], f[1]);
        break;
    case EVENT_MOVE_CAMERA:
        if (scene && tilePoint(world, s[0], i[0], i[1], true, &p)) scene->setCamMoveAni(1, p, f[0], 0);
        break;
    case EVENT_RESET_CAMERA:
        // The target is the leader's position at the moment the action runs.
        if (scene && world.eventLeader(nullptr, &p)) scene->setCamMoveAni(0, p, f[0], 0);
        break;
    case EVENT_OBJECT_MOVE_CAMERA:
        if (scene && world.isGetObjectPoint(s[0], &p)) scene->setCamMoveAni(1, p, f[0], 0);
        break;
    case EVENT_OBJECT_SHUTTLE_CAMERA:
        if (scene && world.isGetObjectPoint(s[0], &p)) scene->setCamMoveAni(0, p, f[0], f[1]);
        break;
    case EVENT_SET_EVENT_FLAG: setEventFlageArrayOneData(s[0], i[0]); break;
    case EVENT_RESET_EVENT_FLAG: resetPlayEventFlageArrayData(); break;
    case EVENT_CALL_EVENT: checkRunCallEvent(world, s[0]); break;
    case EVENT_NEXT_EVENT: if (scene) scene->addNextEventDataNode(s[0], f[0]); break;
    case EVENT_START_STAGE: if (scene) scene->showSpineAnimation(1); break;
    case EVENT_WIN_STAGE:
    case EVENT_FAIL_STAGE:
        // The first result stands: a fail that follows a win in the same drain changes nothing and
        // does not save the flags again.
        if (world.battleResult() != 0) break;
        saveGlobalEventFlagData();
        // Only a win updates the party's HP, and it does so before the result is set.
        if (a.type == EVENT_WIN_STAGE) world.changeHeroPartyHp();
        world.setBattleResult(a.type == EVENT_WIN_STAGE ? 1 : 2);
        if (scene) scene->setGamePlayEndAni();
        break;
    case EVENT_RUN_DIALOG:
        if (scene) {
            // The running mark, 1 for a dialog and 0 for a cut-scene, is set before the scene
            // starts playing it.
            scene->setIsRunCheck(1, true);
            scene->runDialog(s[0]);
        }
        break;
    case EVENT_RUN_CUTSCENE:
        if (scene) {
            scene->setIsRunCheck(0, true);
            scene->runCutsceneAniLayerWithScene(s[0]);
        }
        break;
    case EVENT_RUN_TEXT:
        toast(scene, getLocalString(s[0]), s[1], s[0] == "msg_find_neko" ? "icon_mastery_big.png" : "");
        break;
    // Shows the string as it stands, while EVENT_RUN_TEXT treats it as a key and looks up its
    // text.
    case EVENT_RUN_PLAIN_TEXT: toast(scene, s[0], s[1]); break;
    case EVENT_SET_POPUP_DUNGEON_INFO:
    case EVENT_SET_POPUP_STAGE_INFO: {
        std::string title, text;
        // Only for play type 0, and only when the world can supply both keys.
        if (scene && play && play->playType == 0 && world.eventStageInfoKeys(&title, &text))
            scene->showDeungeonInfoPopup(title, text);
        break;
    }
    case EVENT_SET_POPUP: if (scene) scene->showCommonMsgPopup(s[0], s[1], s[2]); break;
    case EVENT_RUN_TUTO_PLAYHUD: if (scene) scene->showHelpPopup(s[0]); break;
    case EVENT_SET_ITEM: setItem(world, scene, a, false); break;
    case EVENT_MAIN_SET_ITEM: setItem(world, scene, a, true); break;
    case EVENT_SET_MEDAL:
        // eventSetMedal stands first so that it runs for every medal, even without a scene; the
        // reveal is for "emblem_id_0" alone.
        if (world.eventSetMedal(s[0]) && s[0] == "emblem_id_0" && scene) scene->revealDashMedal(s[0]);
        break;
    case EVENT_SET_DUNGEON_LEVEL:
        if (_ST_STAGE_PLAY* sp = world.eventStagePlay()) {
            // Saturating, and never below 1; a count of 0 or less changes nothing.
            const long long step = std::max(0, i[0]);
            // The sum is made in 64 bits so that it cannot overflow before it is limited. Adding 5
            // to INT_MAX - 1 gives INT_MAX, and taking 5 from level 3 gives 1.
            if (s[0] == "ADD") sp->level = int(std::min<long long>(INT_MAX, (long long)sp->level + step));
            else if (s[0] == "DEL") sp->level = int(std::max<long long>(1, (long long)sp->level - step));
        }
        break;
    case EVENT_WAVE_INIT: world.initWaveInfo(a); break;
    case EVENT_WAVE_READY: if (scene) scene->showWaveInfoPopUp(); break;
    case EVENT_TARGET_INIT:
        if (!a.extraStrings.empty()) {
            // The flags are cleared before the target panel is shown. An empty list does neither.
            for (const auto& flag : a.extraStrings) setEventFlageArrayOneData(flag, 0);
            if (scene) scene->showWeeklyTargetInfo(a.extraStrings, s[0]);
        }
        break;
    case EVENT_SKILL_DISK_TOUCH: world.eventSkillDiskTouch(i[0], {f[0], f[1]}); break;
    case EVENT_HOLD_SKILL_TOUCH: world.eventHoldSkillTouch(i[0]); break;
    default: break;
    }
    return 1;
}

// Runs the steps one at a time, in order: each event is appended, run if it is due and followed by
// its switch-off before the next one is appended.
void GameMsgEvent::runBatchEvent(EventWorld& world, const _ST_EVENT_ACTION& batch) {
    for (BatchStep& step : expandBatchEvent(*this, batch)) {
        events.push_back(std::move(step.event));
        _ST_EVENT_DATA& e = events.back();
        // Only MAP_START events are tried here, and only when their conditions pass. Events with
        // other triggers are just appended to events.
        if (e.trigger == TRIGGER_MAP_START)
            if (auto* actions = checkStageEventCondition(world, e, nullptr)) runEvtActionBeforScreenOn(world, *actions);
        // Comes last because the gate or portal it names is placed by the event just run. "OFF"
        // stands first, as in the script forms of EVENT_SET_KEY_GATE and EVENT_SET_KEY_PORTAL.
        if (!step.keyGatesOff.empty()) world.setKeyGateEnable("OFF", step.keyGatesOff);
        if (!step.keyPortalOff.empty()) world.setKeyPortalEnable("OFF", step.keyPortalOff);
    }
}
