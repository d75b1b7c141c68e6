// The rules of running actions: at once at map start, first firing only, stage enders,
// multi-spawn offsets.
#include <gtest/gtest.h>

#include <set>

#include "battle/world/event/EventCodes.h"
#include "battle/world/event/EventRunRules.h"
#include "data/util/GameSeams.h"

namespace {

// Checks the small rule functions on their own, without an engine or a world. The first test asks
// by action code which actions run at once and which repeated copies are skipped, and by action
// list whether a stage ends; the second draws many random offsets and looks at their range.
TEST(EventRunRulesTest, MapStartAndFirstFiringLists) {
    EXPECT_TRUE(runsAtOnceAtMapStart(EVENT_SPAWN_OBJECT));
    EXPECT_TRUE(runsAtOnceAtMapStart(EVENT_RUN_CUTSCENE));
    EXPECT_FALSE(runsAtOnceAtMapStart(EVENT_FADE_IN));
    EXPECT_FALSE(runsAtOnceAtMapStart(EVENT_NEKO_BATCH));  // batch keywords are queued
    EXPECT_FALSE(runsAtOnceAtMapStart(EVENT_SPAWN_OBJECT_L_FX));

    EXPECT_TRUE(skipsStartedCopy(EVENT_SPAWN_MONSTER, 0));
    EXPECT_FALSE(skipsStartedCopy(EVENT_SET_EVENT_FLAG, 0));
    EXPECT_TRUE(skipsStartedCopy(EVENT_WAVE_READY, 3));
    // For these three codes the second argument matters: a started copy is skipped at 0 and 2 but
    // runs at 3, whereas EVENT_WAVE_READY is skipped at 3 too.
    for (int code : {int(EVENT_RUN_SCALE), int(EVENT_SHUTTLE_SCALE), int(EVENT_NEXT_EVENT)}) {
        EXPECT_TRUE(skipsStartedCopy(code, 0)) << code;
        EXPECT_TRUE(skipsStartedCopy(code, 2)) << code;
        EXPECT_FALSE(skipsStartedCopy(code, 3)) << code;
    }

    std::vector<_ST_EVENT_ACTION> actions(2);
    actions[0].type = EVENT_SET_EVENT_FLAG;
    EXPECT_FALSE(endsStage(actions));
    // One ending action anywhere in the list is enough; here it is the second.
    actions[1].type = EVENT_FAIL_STAGE;
    EXPECT_TRUE(endsStage(actions));
}

TEST(EventRunRulesTest, MultiSpawnOffsetsStayWithinFourPixelsAndTakeBothSigns) {
    // The fixed seed makes the 400 draws repeatable, so the count of distinct values below cannot
    // vary from run to run.
    game_seams::seedRandom(3u);
    std::set<float> xs;
    for (int n = 0; n < 400; ++n) {
        const eng::Vec2 p = multiSpawnOffset();
        EXPECT_LE(std::abs(p.x), 4.f);
        EXPECT_LE(std::abs(p.y), 4.f);
        xs.insert(p.x);
    }
    EXPECT_EQ(xs.size(), 9u);  // -4 .. 4 (0 and -0 are one)
    game_seams::seedRandom(std::nullopt);
}

}  // namespace
