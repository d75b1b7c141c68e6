// What the skeleton tests share: a small skeleton (three bones, skins, events, animations),
// loading it, stepping an animation state, and a recorder of the state's listeners.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"

namespace eng::skel::test {

// root -> arm (x 10) -> hand (x 50 along the arm).
inline const char* kFixture = R"JSON({
 "skeleton": {"hash": "h1", "spine": "3.7.94", "width": 100, "height": 200},
 "bones": [
  {"name": "root"},
  {"name": "arm", "parent": "root", "length": 50, "x": 10},
  {"name": "hand", "parent": "arm", "x": 50}
 ],
 "slots": [
  {"name": "body", "bone": "root", "attachment": "body"},
  {"name": "hit_box", "bone": "arm", "attachment": "hit_box"},
  {"name": "weapon", "bone": "hand", "attachment": "sword", "blend": "additive", "color": "ff000080"}
 ],
 "skins": {
  "default": {
   "body": {"body": {"y": 50, "width": 40, "height": 100}},
   "hit_box": {"hit_box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}},
   "weapon": {"sword": {"width": 10, "height": 30}, "axe": {"width": 20, "height": 20}}
  },
  "red": {"body": {"body": {"name": "body_red", "width": 44, "height": 100}}}
 },
 "events": {"attack": {"int": 1, "float": 0.5, "string": "def"}, "sound": {}},
 "animations": {
  "move": {
   "bones": {"root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 100, "y": 0}]}},
   "events": [{"time": 0.5, "name": "attack", "string": "hit1"}]
  },
  "step": {
   "bones": {"root": {"translate": [{"time": 0, "curve": "stepped"}, {"time": 1, "x": 100, "y": 50}]}}
  },
  "swing": {
   "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
   "slots": {"weapon": {"attachment": [{"time": 0, "name": "sword"}, {"time": 0.5, "name": "axe"}]}}
  },
  "loopev": {
   "bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}},
   "events": [{"time": 0, "name": "sound", "string": "start"}, {"time": 0.25, "name": "attack"},
              {"time": 1, "name": "sound", "string": "end"}]
  }
 }
})JSON";

// Parses the fixture at scale 1, without an atlas unless one is passed. A parse failure is
// recorded with its message and null is returned, since a fatal ASSERT cannot be used in a
// function that returns a value; the caller goes on running.
inline std::shared_ptr<SkeletonData> load(const char* json = kFixture, std::shared_ptr<const Atlas> atlas = nullptr) {
    std::string err;
    auto d = SkeletonData::fromJson(json, std::move(atlas), 1.0f, &err);
    EXPECT_TRUE(d) << err;
    return d;
}

// Advances the state, applies it and updates the world transform.
inline void step(AnimationState& st, Skeleton& sk, float dt) {
    // The order matters: apply() poses from the time update() has just set, and world positions
    // are worked out from that pose.
    st.update(dt);
    st.apply(sk);
    sk.updateWorldTransform();
}

// Writes each notification as one line of text, so a test can compare the whole order at once or
// count single lines. The callbacks capture this recorder's address, so it must stay in place and
// outlive any notification from the state.
struct Recorder {
    std::vector<std::string> log;
    void attach(AnimationState& st) {
        st.setStartListener([this](TrackEntry& e) { log.push_back("start " + e.animationName()); });
        st.setEndListener([this](TrackEntry& e) { log.push_back("end " + e.animationName()); });
        // The loop count is part of the line, as in "complete move 2".
        st.setCompleteListener([this](TrackEntry& e, int n) {
            log.push_back("complete " + e.animationName() + " " + std::to_string(n));
        });
        // The text is the event's final string: a key without one shows the definition's, so
        // "attack" in "loopev" logs "event attack def" while in "move" it logs "event attack
        // hit1".
        st.setEventListener([this](TrackEntry&, const Event& ev) { log.push_back("event " + ev.name() + " " + ev.stringValue); });
    }
    int count(const std::string& s) const {
        int n = 0;
        // Compares whole lines, so "complete move 1" does not also count "complete move 10". Each
        // comparison adds 0 or 1.
        for (auto& l : log) n += l == s;
        return n;
    }
};

}  // namespace eng::skel::test
