/*
 * Sorts action codes by fixed lists, looks for a stage end among actions, and rolls multi-spawn
 * offsets.
 */
#include "battle/world/event/EventRunRules.h"

#include <algorithm>
#include <iterator>

#include "battle/world/event/EventCodes.h"
#include "data/util/GameUtils.h"

namespace {
template <size_t N>
bool listed(const int (&codes)[N], int code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}
}  // namespace

bool runsAtOnceAtMapStart(int code) {
    static constexpr int kAtOnce[] = {1, 2, 3, 4, 29, 42, 43, 44, 45, 46, 47, 50, 51, 58, 94, 97, 101, 112, 113};
    return listed(kAtOnce, code);
}

bool skipsStartedCopy(int code, int playType) {
    static constexpr int kFirstOnly[] = {4,  5,  6,  9,  22, 23, 25, 26, 27, 29, 31, 32, 36,
                                         39, 40, 43, 45, 46, 47, 58, 90, 94, 97, 101, 113};
    // These three codes are settled by play type before the list is searched: a started copy is
    // skipped in play type 1 but runs again in 3.
    if (code == EVENT_RUN_SCALE || code == EVENT_SHUTTLE_SCALE || code == EVENT_NEXT_EVENT) return playType != 3;
    return listed(kFirstOnly, code);
}

bool endsStage(const std::vector<_ST_EVENT_ACTION>& actions) {
    return std::any_of(actions.begin(), actions.end(),
                       [](const _ST_EVENT_ACTION& a) { return a.type == EVENT_WIN_STAGE || a.type == EVENT_FAIL_STAGE; });
}

eng::Vec2 multiSpawnOffset() {
    // Each draw has its own statement, which fixes their order: 7, 13, 20, 80 give x = 2, y = 3,
    // then 20 turns x to -2 and 80 leaves y.
    float x = float(uniformRand(0, 100000) % 5);
    float y = float(uniformRand(0, 100000) % 5);
    if (uniformRand(0, 100000) % 100 <= 49) x = -x;
    if (uniformRand(0, 100000) % 100 <= 49) y = -y;
    return {x, y};
}
