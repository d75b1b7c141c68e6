// The events the batch keywords generate: ids, triggers, conditions and action layouts.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "battle/world/event/BatchEventExpanders.h"
#include "battle/world/event/BatchEventTables.h"
#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventConditions.h"
#include "battle/world/event/EventTriggers.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/util/GameSeams.h"

namespace {

using S = std::vector<std::string>;

// Each test gets its own GameMsgEvent instance and a fixed random seed. The number that ends a
// generated id is a running count kept by that instance, so the exact ids and counts checked below
// hold only when the count starts from zero and the calls to expand come in the order written.
class BatchEventExpandersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The instance is destroyed before it is fetched, so one left by an earlier test cannot
        // bring its count along.
        GameMsgEvent::destroyInstance();
        ev = GameMsgEvent::getInstance();
        game_seams::seedRandom(5u);
    }
    // Drops the instance and the fixed seed, so that neither carries over to tests run later in
    // the same process.
    void TearDown() override {
        GameMsgEvent::destroyInstance();
        game_seams::seedRandom(std::nullopt);
    }
    // Wraps a code and its arguments in an action and expands it with a lookup that builds an
    // object row for whatever id is asked. Only obj_missing has no row, which lets a test reach
    // the branch where a spawn has to be left out.
    std::vector<BatchStep> expand(int code, const S& args) {
        _ST_EVENT_ACTION a;
        a.type = code;
        a.strArgs = args;
        return expandBatchEvent(*ev, a, [this](const std::string& id) -> const std::string* {
            if (id == "obj_missing") return nullptr;
            // The map keeps its entries in place as it grows, so a row handed out earlier stays
            // valid when later lookups add more. An id asked for twice gets the row already
            // stored.
            return &rows.emplace(id, id + ",map/mapobj/" + id + ".png,16,0,1,0,-1,-1").first->second;
        });
    }
    // Lists the action types in their order, so one comparison checks both which actions an event
    // holds and the sequence they run in.
    static std::vector<int> codes(const _ST_EVENT_DATA& e) {
        std::vector<int> out;
        for (const auto& a : e.actions) out.push_back(a.type);
        return out;
    }
    GameMsgEvent* ev = nullptr;
    std::map<std::string, std::string> rows;
};

TEST_F(BatchEventExpandersTest, KeyGateSpawnsTheGateAndEitherRefusesOrSpendsAKey) {
    // One keyword becomes four events chained by id: the spawn, the click on the gate, the refusal
    // and the opening.
    const auto steps = expand(EVENT_SPAWN_PUZZLE_GATE_B, {"map_a", "dummy_g", "gate_b"});
    ASSERT_EQ(steps.size(), 4u);
    const _ST_EVENT_DATA& spawn = steps[0].event;
    EXPECT_EQ(spawn.id, "evt_spawn_gate_key_0");
    EXPECT_EQ(spawn.trigger, TRIGGER_MAP_START);
    EXPECT_TRUE(spawn.conditions.empty());
    ASSERT_EQ(codes(spawn), std::vector<int>{EVENT_SPAWN_NPC});
    // The last argument is the id of the click event, steps[1]; this is what ties the spawned gate
    // to its reaction.
    EXPECT_EQ(spawn.actions[0].strArgs, (S{"chmon_cm13", "map_a", "dummy_g", "gate_b", "evt_spawn_gate_key_1"}));
    EXPECT_EQ(spawn.actions[0].intArgs, std::vector<int>{-1});
    EXPECT_TRUE(steps[0].keyGatesOff.empty());

    const _ST_EVENT_DATA& click = steps[1].event;
    EXPECT_EQ(click.id, "evt_spawn_gate_key_1");
    EXPECT_EQ(click.trigger, TRIGGER_CHAR_CLICK);
    // The click names both follow-up events, 2 and 3. It makes no choice itself: their opposite
    // conditions on the same key item decide which one takes effect.
    EXPECT_EQ(click.actions[0].strArgs, S{"evt_spawn_gate_key_2"});
    EXPECT_EQ(click.actions[1].strArgs, S{"evt_spawn_gate_key_3"});

    const _ST_EVENT_DATA& refusal = steps[2].event;
    EXPECT_EQ(refusal.trigger, TRIGGER_ETC_TRIGGER);
    ASSERT_EQ(refusal.conditions.size(), 1u);
    EXPECT_EQ(refusal.conditions[0].kind, EVENT_CHECK_ITEM);
    EXPECT_EQ(refusal.conditions[0].targetName, "itkeyred");
    EXPECT_EQ(refusal.conditions[0].op, STATUS_SMALLER);
    EXPECT_EQ(refusal.actions[0].strArgs, (S{"msg_need_key_b", "color_gui_red_text"}));

    const _ST_EVENT_DATA& opening = steps[3].event;
    EXPECT_EQ(opening.conditions[0].op, STATUS_GREATER_EQUAL);
    // At least one key is needed, and the opening removes exactly one, so a player with three keys
    // keeps two.
    EXPECT_EQ(opening.conditions[0].value, 1);
    EXPECT_EQ(codes(opening), (std::vector<int>{EVENT_SET_ITEM, EVENT_DISAPPEAR_MONSTER}));
    EXPECT_EQ(opening.actions[0].strArgs, (S{"DEL", "itkeyred"}));
    EXPECT_EQ(opening.actions[0].intArgs, std::vector<int>{1});
    EXPECT_EQ(opening.actions[1].strArgs, S{"gate_b"});
    for (const auto& st : steps)
        for (const auto& a : st.event.actions) {
            EXPECT_FALSE(a.started);
            EXPECT_EQ(a.parsed, 1);
        }

    // A second gate and a switched-off gate never reuse an id.
    const auto off = expand(EVENT_SPAWN_DIS_PUZZLE_GATE_A, {"map_a", "dummy_h", "gate_a"});
    ASSERT_EQ(off.size(), 4u);
    // The first gate used numbers 0 to 3, so this one starts at 4 and the count stands at 8 after
    // it. The count runs on although the id prefix differs.
    EXPECT_EQ(off[0].event.id, "evt_spawn_dis_gate_key_4");
    // The switched-off keyword reports the gate's name beside the event; for the plain keyword
    // above the same field is empty.
    EXPECT_EQ(off[0].keyGatesOff, "gate_a");
    EXPECT_EQ(ev->generatedCount, 8);
}

// Seven events: the first four follow the key gate's pattern of spawn, click, refusal and opening.
// The fifth is the click on the opened portal, and the last two spawn the portal on the other map
// and answer its click.
TEST_F(BatchEventExpandersTest, KeyPortalOpensOnceThenCarriesBothWays) {
    const auto steps = expand(EVENT_SPAWN_DIS_PUZZLE_PORTAL_C, {"map_a", "d_a", "portal", "map_b", "d_b", "portal_b"});
    ASSERT_EQ(steps.size(), 7u);
    std::vector<int> triggers;
    std::set<std::string> ids;
    for (const auto& st : steps) {
        triggers.push_back(st.event.trigger);
        ids.insert(st.event.id);
    }
    EXPECT_EQ(triggers, (std::vector<int>{TRIGGER_MAP_START, TRIGGER_NPC_CLICK, TRIGGER_ETC_TRIGGER, TRIGGER_ETC_TRIGGER,
                                          TRIGGER_DIRECT_NPC_CLICK, TRIGGER_MAP_START, TRIGGER_DIRECT_NPC_CLICK}));
    // Two id formats share one count here, 0 in the portal format and 2 in the gate format; seven
    // distinct ids show that no number was given out twice.
    EXPECT_EQ(ids.size(), 7u);
    EXPECT_EQ(steps[0].event.id, "evt_spawn_dis_puzzle_portal_0");
    EXPECT_EQ(steps[2].event.id, "evt_spawn_gate_key_2");  // the key events keep the gate format
    EXPECT_EQ(steps[0].keyPortalOff, "portal");
    const auto& locked = steps[0].event.actions.at(0);
    EXPECT_EQ(locked.type, EVENT_SPAWN_OBJECT_L);
    EXPECT_EQ(locked.strArgs[0], "portal");
    // Argument 6 of an object spawn carries the id of the event that answers its click, here the
    // locked portal's. The opened portal further down points to steps[4] in the same way.
    EXPECT_EQ(locked.strArgs[6], steps[1].event.id);
    EXPECT_EQ(locked.strArgs[7], "obj_puzzle_portal_c_key");
    const auto& opening = steps[3].event;
    EXPECT_EQ(codes(opening), (std::vector<int>{EVENT_SET_ITEM, EVENT_DISAPPEAR_OBJECT, EVENT_MOVE_MAP_L, EVENT_SPAWN_OBJECT_L}));
    EXPECT_EQ(opening.actions[2].strArgs, (S{"map_b", "d_b"}));
    // The opened portal gets a name of its own, "portal" plus "in", so it is not confused with the
    // locked one that the same event makes disappear.
    EXPECT_EQ(opening.actions[3].strArgs[0], "portalin");
    EXPECT_EQ(opening.actions[3].strArgs[6], steps[4].event.id);
    EXPECT_EQ(steps[5].event.actions[0].strArgs[0], "portal_b");
    // The far portal leads back to the map and point given first, which closes the round trip.
    EXPECT_EQ(steps[6].event.actions[0].strArgs, (S{"map_a", "d_a"}));
}

// The four keywords run on one instance, so their ids continue from each other: the box takes 0 to
// 3 and the cat 4 to 7, which is why the shrine starts at 8. Changing the order of these calls
// changes the expected ids.
TEST_F(BatchEventExpandersTest, BoxesCatsShrinesAndShuttlePortals) {
    const auto box = expand(EVENT_TBOX_TYPE_B_BATCH, {"map_a", "d_box"});
    ASSERT_EQ(box.size(), 4u);
    const auto& spawn = box[0].event.actions.at(0);
    EXPECT_EQ(spawn.type, EVENT_SPAWN_COL_OBJECT_L);
    EXPECT_EQ(spawn.strArgs[0], "evt_tbox_spawn_batch_0");  // the box is named by its own event
    EXPECT_EQ(spawn.strArgs[7], "obj_com_treasure_box_b");
    EXPECT_EQ(box[2].event.conditions.at(0).kind, EVENT_CHECK_INVENTORY);
    EXPECT_EQ(box[3].event.actions.at(1).strArgs, (S{"ADD", "ithbox1"}));

    const auto cat = expand(EVENT_NEKO_BATCH, {"event_lucky_cat_flag_00", "map_a", "d_cat"});
    ASSERT_EQ(cat.size(), 4u);
    // The flag separates two states of the map: at 0 the cat itself is spawned, at 1 the object it
    // drops. The cat's second event ends by setting an event flag.
    EXPECT_EQ(cat[0].event.conditions.at(0).flagName, "event_lucky_cat_flag_00");
    EXPECT_EQ(cat[0].event.conditions.at(0).value, 0);
    EXPECT_EQ(cat[2].event.conditions.at(0).value, 1);
    EXPECT_EQ(cat[0].event.actions.at(0).strArgs[7], "obj_com_maneki_neko");
    EXPECT_EQ(codes(cat[1].event), (std::vector<int>{EVENT_RUN_TEXT, EVENT_DISAPPEAR_OBJECT, EVENT_SET_EVENT_FLAG}));
    const std::string dropObject = cat[2].event.actions.at(0).strArgs[7];
    const std::string dropItem = cat[3].event.actions.at(1).strArgs[1];
    // The drop is drawn at random, but the object shown and the item given sit in two different
    // events. Some single table row must match both, or the player would see one thing and receive
    // another.
    bool paired = false;
    for (const auto& d : luckyCatDrops()) paired = paired || (dropObject == d.object && dropItem == d.item);
    EXPECT_TRUE(paired) << dropObject << " " << dropItem;

    const auto hp = expand(EVENT_SPAWN_HP_SHRINE, {"map_a", "d_hp", "shrine_1"});
    ASSERT_EQ(hp.size(), 2u);
    EXPECT_EQ(hp[0].event.id, "evt_spawn_hp_shrine_8");
    EXPECT_EQ(hp[1].event.id, "evt_get_shrine_hp_9");
    EXPECT_EQ(codes(hp[1].event),
              (std::vector<int>{EVENT_RUN_TEXT, EVENT_DISAPPEAR_OBJECT, EVENT_SPAWN_OBJECT_L, EVENT_SET_RECOVER_HP}));
    // The shrine's action already refers to a third id, number 10, although only two events are
    // returned.
    EXPECT_EQ(hp[1].event.actions[2].strArgs[6], "evt_off_hp_shrine_10");

    const auto portal = expand(EVENT_NORMAL_SHUTTLE_PORTAL, {"obj_stone", "ma", "da", "na", "mb", "db", "nb"});
    ASSERT_EQ(portal.size(), 4u);
    // Each portal carries to the other one's map and point: the first to mb and db, the second to
    // ma and da.
    EXPECT_EQ(portal[1].event.actions.at(0).strArgs, (S{"mb", "db"}));
    EXPECT_EQ(portal[3].event.actions.at(0).strArgs, (S{"ma", "da"}));
    EXPECT_EQ(portal[2].event.actions.at(0).strArgs[0], "nb");

    // A fixed object without a row leaves its spawn out; a short action expands to nothing.
    const auto missing = expand(EVENT_NORMAL_SHUTTLE_PORTAL, {"obj_missing", "ma", "da", "na", "mb", "db", "nb"});
    // The step is still returned, with an empty action list, so a caller must not assume that a
    // first action exists.
    EXPECT_TRUE(missing.at(0).event.actions.empty());
    EXPECT_TRUE(expand(EVENT_NEKO_BATCH, {"only_two", "args"}).empty());
    EXPECT_TRUE(expand(EVENT_WIN_STAGE, {"1", "2", "3"}).empty());
    EXPECT_TRUE(isBatchEventCode(EVENT_SPAWN_DIS_PUZZLE_PORTAL_E));
    EXPECT_FALSE(isBatchEventCode(EVENT_CHECK_INVENTORY));
}

}  // namespace
