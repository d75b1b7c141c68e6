// The scheduler: timers, per-frame updates, priorities, pausing and the main-thread queue.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Scheduler.h"

using namespace eng;

TEST(SchedulerTest, IntervalTimesDelayAndUnscheduleFromInside) {
    Scheduler s;
    int a = 0, b = 0, c = 0, d = 0;
    int key = 0;
    s.schedule([&](float) { ++a; }, &key, "every-0.1", 0.1f, Scheduler::kForever, 0, false);
    s.schedule([&](float) { ++b; }, &key, "three", 0.f, 3, 0, false);
    s.schedule([&](float) { ++c; }, &key, "once-late", 0.f, 1, 0.5f, false);
    s.schedule(
        [&](float) {
            ++d;
            s.unschedule("self", &key);
        },
        &key, "self", 0.f, Scheduler::kForever, 0, false);
    for (int i = 0; i < 60; ++i) s.update(1.f / 60);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 1);
    EXPECT_FALSE(s.isScheduled("three", &key));
    EXPECT_TRUE(s.isScheduled("every-0.1", &key));
}

TEST(SchedulerTest, OnceFiresOnTheFrameTheDelayIsReached) {
    Scheduler s;
    int key = 0, frame = 0, firedAt = -1;
    s.schedule([&](float) { firedAt = frame; }, &key, "k", 0.f, 1, 0.5f, false);
    for (frame = 1; frame <= 40; ++frame) s.update(1.f / 60);
    EXPECT_EQ(firedAt, 30);
}

TEST(SchedulerTest, UpdatesRunByPriorityAndPauseStopsTarget) {
    Scheduler s;
    std::string order;
    int t1 = 0, t2 = 0;
    s.scheduleUpdate(&t1, 5, false, [&](float) { order += "b"; });
    s.scheduleUpdate(&t2, -5, false, [&](float) { order += "a"; });
    s.update(0.1f);
    EXPECT_EQ(order, "ab");
    s.pauseTarget(&t2);
    s.update(0.1f);
    EXPECT_EQ(order, "abb");
    s.resumeTarget(&t2);
    s.update(0.1f);
    EXPECT_EQ(order, "abbab");
}

// Pauses kept for many targets at once, given and taken in any order, through every way in:
// scheduled paused, paused with nothing scheduled yet, paused twice, dropped by unscheduling.
TEST(SchedulerTest, PausesOfManyTargetsHoldWhateverOrderTheyComeIn) {
    Scheduler s;
    int t[9] = {};
    std::vector<int> runs(9, 0);
    for (int i : {4, 0, 8, 2, 6}) s.pauseTarget(&t[i]);
    s.pauseTarget(&t[2]);  // again: one resume undoes it
    for (int i = 0; i < 9; ++i)
        s.scheduleUpdate(&t[i], 0, i == 5 || i == 1, [&runs, i](float) { ++runs[i]; });
    s.resumeTarget(&t[2]);
    s.resumeTarget(&t[3]);  // never paused
    s.unscheduleAllForTarget(&t[8]);  // its pause goes with it
    s.scheduleUpdate(&t[8], 0, false, [&runs](float) { ++runs[8]; });
    s.update(0.f);
    EXPECT_EQ(runs, (std::vector<int>{0, 0, 1, 1, 0, 0, 0, 1, 1}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.isTargetPaused(&t[i]), runs[i] == 0) << i;
    for (int i : {6, 1, 4, 0, 5}) s.resumeTarget(&t[i]);
    s.update(0.f);
    EXPECT_EQ(runs, (std::vector<int>{1, 1, 2, 2, 1, 1, 1, 2, 2}));
}

// A target has at most one update, however it was replaced, dropped and scheduled again, from
// outside a frame or inside one.
TEST(SchedulerTest, ATargetKeepsOneUpdateThroughEveryReplacement) {
    Scheduler s;
    int t[4] = {};
    std::vector<int> runs(4, 0);
    auto add = [&](int i) { s.scheduleUpdate(&t[i], 0, false, [&runs, i](float) { ++runs[i]; }); };
    for (int i : {2, 0, 3, 1}) add(i);
    add(0);                          // replaced
    add(0);                          // and again
    s.unscheduleUpdate(&t[3]);
    s.unscheduleUpdate(&t[3]);       // nothing left to remove
    s.unscheduleAllForTarget(&t[1]);
    add(1);                          // back after being dropped
    s.update(0.f);
    EXPECT_EQ(runs, (std::vector<int>{1, 1, 1, 0}));
    s.scheduleUpdate(&t[3], 0, false, [&](float) {
        ++runs[3];
        add(2);  // replaces 2 while the frame runs
        s.unscheduleUpdate(&t[3]);
        add(3);  // and itself: the new entry runs from the next frame
    });
    s.update(0.f);
    s.update(0.f);
    EXPECT_EQ(runs, (std::vector<int>{3, 3, 3, 2}));
    s.unscheduleAll();
    add(0);
    s.update(0.f);
    EXPECT_EQ(runs, (std::vector<int>{4, 3, 3, 2}));
}

// Order is priority, then scheduling order, however the entries came: before the frame, from
// inside a callback (run from the next frame on), replacing a target's earlier entry, or after
// removals.
TEST(SchedulerTest, UpdateOrderHoldsForEntriesAddedAndRemovedAnywhere) {
    Scheduler s;
    std::string order;
    int t[8] = {};
    auto add = [&](int i, int priority) {
        s.scheduleUpdate(&t[i], priority, false, [&order, i](float) { order += char('a' + i); });
    };
    add(0, 0);
    add(1, -1);
    add(2, 0);
    add(3, 1);
    s.update(0.f);
    EXPECT_EQ(order, "bacd");
    order.clear();
    s.unscheduleUpdate(&t[1]);
    add(2, -2);  // replaces c's entry: now first
    s.scheduleUpdate(&t[4], 0, false, [&](float) {
        order += 'e';
        if (s.isTargetPaused(&t[7])) return;
        s.pauseTarget(&t[7]);  // once: f and g join while the frame runs
        add(5, -3);
        add(6, 0);
        s.unscheduleUpdate(&t[3]);
    });
    s.update(0.f);
    EXPECT_EQ(order, "cae");  // d is gone before its turn, f and g wait a frame
    order.clear();
    s.update(0.f);
    EXPECT_EQ(order, "fcaeg");
}

TEST(SchedulerTest, WorkPostedFromAnotherThreadRunsOnlyWhenTheQueueDrains) {
    Scheduler s;
    std::atomic<int> value{0};
    std::thread worker([&] { s.performFunctionInMainThread([&] { value = 42; }); });
    worker.join();
    EXPECT_EQ(value.load(), 0);
    EXPECT_EQ(s.pendingFunctionCount(), 1u);
    s.update(0.f);
    EXPECT_EQ(value.load(), 42);
}

// The time scale stretches what every update and every timer sees; zero stops them, though
// the main-thread queue still runs.
TEST(SchedulerTest, TimeScaleScalesUpdatesAndTimers) {
    struct Case {
        float scale;
        float updateSees;  // dt an update callback gets for a frame of 0.25 s
        int timerCalls;    // calls of a 1 s timer after 8 frames of 0.25 s (2 s of real time)
    } cases[] = {{1.f, 0.25f, 2}, {0.5f, 0.125f, 1}, {2.f, 0.5f, 4}, {0.f, 0.f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Scheduler s;
        int tag = 0;
        std::vector<float> seen;
        int timerCalls = 0;
        bool posted = false;
        s.scheduleUpdate(&tag, 0, false, [&](float dt) { seen.push_back(dt); });
        s.schedule([&](float) { ++timerCalls; }, &tag, "tick", 1.f, Scheduler::kForever, 0.f, false);
        s.setTimeScale(c.scale);
        EXPECT_EQ(s.getTimeScale(), c.scale);
        s.performFunctionInMainThread([&] { posted = true; });
        for (int i = 0; i < 8; ++i) s.update(0.25f);
        ASSERT_EQ(seen.size(), 8u);
        EXPECT_FLOAT_EQ(seen.front(), c.updateSees);
        EXPECT_EQ(timerCalls, c.timerCalls);
        EXPECT_TRUE(posted);
        s.unscheduleAll();
    }
}
