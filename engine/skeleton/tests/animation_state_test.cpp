// Animation state: events, listeners, queued entries and cross-fades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/skeleton/tests/SkeletonTestUtil.h"

using namespace eng;
using namespace eng::skel;
using namespace eng::skel::test;

TEST(AnimationStateEvents, FireOncePerLoopWhateverTheStep) {
    auto d = load();
    // Loop of 1 s with events at 0 ("start"), 0.25 ("attack") and 1 ("end"); 3.1 s of play.
    const std::vector<std::vector<float>> plans = {
        std::vector<float>(310, 0.01f),
        {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.1f},
        {0.7f, 0.7f, 0.7f, 1.0f},  // steps over loop boundaries
        {2.6f, 0.5f},              // one step across two whole loops
    };
    // Each plan adds up to 3.1 s and gets a fresh state and recorder, so the same counts must come
    // out however the time is cut. Ending 0.1 s past the third loop keeps float rounding away from
    // the boundary.
    for (const auto& plan : plans) {
        Skeleton sk(d);
        AnimationState st(d);
        Recorder r;
        r.attach(st);
        st.setAnimation(0, "loopev", true);
        for (float dt : plan) step(st, sk, dt);
        SCOPED_TRACE(testing::Message() << "plan of " << plan.size() << " steps");
        EXPECT_EQ(r.count("event attack def"), 3);   // 0.25, 1.25, 2.25
        EXPECT_EQ(r.count("event sound end"), 3);    // 1, 2, 3
        // One more than the end events, because the fourth loop has begun at 3 s but not finished.
        EXPECT_EQ(r.count("event sound start"), 4);  // 0, 1, 2, 3
        EXPECT_EQ(r.count("complete loopev 1"), 1);
        EXPECT_EQ(r.count("complete loopev 2"), 1);
        EXPECT_EQ(r.count("complete loopev 3"), 1);
        EXPECT_EQ(r.count("complete loopev 4"), 0);
    }
}

TEST(AnimationStateEvents, EventCarriesItsData) {
    auto d = load();
    AnimationState st(d);
    std::vector<Event> seen;
    // Events are delivered by update() alone, so no skeleton is posed here. Copies are kept for
    // checking after the callback returns.
    st.setEventListener([&](TrackEntry& e, const Event& ev) {
        EXPECT_EQ(e.animationName(), "move");
        seen.push_back(ev);
    });
    st.setAnimation(0, "move", true);
    // Stops just short of the key at 0.5 s; the next 0.02 s reaches 0.51 and must deliver it
    // exactly once.
    st.update(0.49f);
    EXPECT_TRUE(seen.empty());
    st.update(0.02f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name(), "attack");
    // The key's own string replaces the definition's "def", while the int and float, which the key
    // leaves out, come from the definition.
    EXPECT_EQ(seen[0].stringValue, "hit1");
    EXPECT_EQ(seen[0].intValue, 1);
    EXPECT_FLOAT_EQ(seen[0].floatValue, 0.5f);
    EXPECT_FLOAT_EQ(seen[0].time, 0.5f);
}

TEST(AnimationStateListeners, CompleteEachLoopEndWhenReplacedOrCleared) {
    auto d = load();
    AnimationState st(d);
    Recorder r;
    r.attach(st);
    st.setAnimation(0, "move", true);
    // Passes the event at 0.5, 1.5 and 2.5 s and the loop end at 1, 2 and 3 s, hence three of each
    // in turn.
    for (int i = 0; i < 8; ++i) st.update(0.4f);  // 3.2 s
    EXPECT_EQ(r.log, (std::vector<std::string>{"start move", "event attack hit1", "complete move 1",
                                               "event attack hit1", "complete move 2", "event attack hit1",
                                               "complete move 3"}));
    r.log.clear();
    st.setAnimation(0, "swing", true);
    // Without a mix time the old entry ends at once, before the new one starts, and no extra
    // completion is reported for the loop cut short.
    EXPECT_EQ(r.log, (std::vector<std::string>{"end move", "start swing"}));
    r.log.clear();
    st.clearTrack(0);
    EXPECT_EQ(r.log, (std::vector<std::string>{"end swing"}));
    EXPECT_EQ(st.getCurrent(0), nullptr);

    // A one-shot completes at its end and ends on the next update, leaving the last pose.
    Skeleton sk(d);
    r.log.clear();
    st.setAnimation(0, "move", false);
    step(st, sk, 0.6f);
    // The time is now 1.2 s, past the 1 s end: completion is reported, but the entry stays current
    // until the following update.
    step(st, sk, 0.6f);
    EXPECT_EQ(r.count("complete move 1"), 1);
    EXPECT_EQ(r.count("end move"), 0);
    ASSERT_TRUE(st.getCurrent(0));
    step(st, sk, 0.1f);
    EXPECT_EQ(r.count("end move"), 1);
    EXPECT_EQ(st.getCurrent(0), nullptr);
    EXPECT_NEAR(sk.rootBone()->worldX(), 100, 1e-3);
    // Another second on the empty track must not repeat either notification.
    step(st, sk, 1.0f);
    EXPECT_EQ(r.count("complete move 1"), 1);
    EXPECT_EQ(r.count("end move"), 1);
}

TEST(AnimationStateListeners, QueuedEntryTakesOverAndEntryListenersRun) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    Recorder r;
    r.attach(st);
    TrackEntry* first = st.setAnimation(0, "move", false);
    ASSERT_TRUE(first);
    int ownEnds = 0;
    // The entry's own callback runs in addition to the state's end listener, so both the counter
    // and the log should see this end.
    first->onEnd = [&](TrackEntry&) { ++ownEnds; };
    // A delay of 0 behind a one-shot means starting when it finishes, here at 1 s.
    TrackEntry* queued = st.addAnimation(0, "step", false, 0);
    ASSERT_TRUE(queued);
    step(st, sk, 0.8f);
    EXPECT_EQ(st.getCurrent(0)->animationName(), "move");
    step(st, sk, 0.4f);  // crosses 1.0: "step" starts with 0.2 s already played
    ASSERT_EQ(st.getCurrent(0), queued);
    EXPECT_NEAR(queued->trackTime(), 0.2f, 1e-5);
    EXPECT_EQ(ownEnds, 1);
    EXPECT_EQ(r.log, (std::vector<std::string>{"start move", "event attack hit1", "complete move 1", "end move", "start step"}));
    // Delayed entry on an empty track waits before it poses.
    st.clearTracks();
    // The entry is current while it waits, but its time stays at 0. After 0.3 + 0.4 = 0.7 s, the
    // 0.5 s delay leaves 0.2 s played.
    st.addAnimation(1, "move", false, 0.5f);
    step(st, sk, 0.3f);
    EXPECT_FLOAT_EQ(st.getCurrent(1)->trackTime(), 0.0f);
    step(st, sk, 0.4f);
    EXPECT_NEAR(st.getCurrent(1)->trackTime(), 0.2f, 1e-5);
    // Unknown names and tracks are refused.
    EXPECT_EQ(st.setAnimation(0, "nope", true), nullptr);
    EXPECT_EQ(st.setAnimation(-1, "move", true), nullptr);
    // kMaxTracks itself is already refused, just like a negative track.
    EXPECT_EQ(st.addAnimation(AnimationState::kMaxTracks, "move", true, 0), nullptr);
}

TEST(AnimationStateListeners, ListenersMayChangeTracksOrDestroyTheState) {
    auto d = load();
    Skeleton sk(d);
    {
        AnimationState st(d);
        Recorder r;
        r.attach(st);
        // Replace the animation from within its own complete notification.
        st.setCompleteListener([&](TrackEntry& e, int) {
            // This callback takes the place of the recorder's, so its lines carry no loop count.
            // The name check keeps a later completion of "swing" from restarting it.
            r.log.push_back("complete " + e.animationName());
            if (e.animationName() == "move") st.setAnimation(0, "swing", false);
        });
        st.setAnimation(0, "move", false);
        step(st, sk, 1.5f);
        EXPECT_EQ(r.log, (std::vector<std::string>{"start move", "event attack hit1", "complete move", "end move",
                                                   "start swing"}));
        ASSERT_TRUE(st.getCurrent(0));
        EXPECT_EQ(st.getCurrent(0)->animationName(), "swing");
    }
    // Allocated by hand because the callback below deletes it; a local would be destroyed a second
    // time at the end of the scope.
    auto* st = new AnimationState(d);
    int events = 0;
    st->setEventListener([&](TrackEntry&, const Event&) {
        // Counted before the delete, since nothing belonging to the state may be relied on
        // afterwards.
        ++events;
        delete st;  // the owner goes away while notifications are pending
    });
    st->setAnimation(0, "loopev", true);
    // Played in full, 2.5 s holds eight events: three starts, three attacks and two ends. Only the
    // first may arrive once the state is gone.
    st->update(2.5f);  // many events queued in this step
    EXPECT_EQ(events, 1);
}

TEST(AnimationStateMix, CrossFadeBlendsAndReturnsToSetup) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    st.setDefaultMix(0.2f);
    EXPECT_TRUE(st.setMix("move", "swing", 0.4f));
    EXPECT_FALSE(st.setMix("move", "ghost", 0.4f));
    // Mix times have a direction: "move" to "swing" uses its own 0.4 s, while the way back falls
    // to the default 0.2 s.
    EXPECT_FLOAT_EQ(st.getMix(d->findAnimation("move"), d->findAnimation("swing")), 0.4f);
    EXPECT_FLOAT_EQ(st.getMix(d->findAnimation("swing"), d->findAnimation("move")), 0.2f);

    st.setAnimation(0, "move", true);
    step(st, sk, 0.5f);  // root at x 50
    st.setAnimation(0, "swing", true);
    step(st, sk, 0.2f);  // half-way through the mix; "move" played on to 0.7 (x 70)
    // 0.2 s of a 0.4 s mix gives weight 0.5. "swing" has no keys for the root, so its x fades
    // towards the setup value 0 and stands at 35.
    EXPECT_NEAR(sk.rootBone()->x, 70 * 0.5f, 1e-3);
    EXPECT_NEAR(sk.findBone("arm")->rotation, 18 * 0.5f, 1e-3);  // swing at 0.2 s = 18 deg
    // 0.5 s since the change exceeds the 0.4 s mix. The arm is at 90 * 0.5 = 45 degrees, and the
    // root is back at its setup x.
    step(st, sk, 0.3f);  // mix over: only swing
    EXPECT_NEAR(sk.rootBone()->x, 0, 1e-3);
    EXPECT_NEAR(sk.findBone("arm")->rotation, 45, 1e-3);
    // Even an update of zero length clears the finished mix, so mixingFrom() becomes null without
    // moving the animation on.
    st.update(0);  // the finished mix is dropped
    EXPECT_EQ(st.getCurrent(0)->mixingFrom(), nullptr);

    // Time scales: global times per entry.
    st.timeScale = 2.0f;
    // The state's and the entry's time scales multiply: 0.3 * 2 * 0.5 = 0.3 s of track time.
    TrackEntry* e = st.setAnimation(0, "move", true);
    e->timeScale = 0.5f;
    st.update(0.3f);
    EXPECT_NEAR(e->trackTime(), 0.3f, 1e-5);
}
