// Timelines of layout files: key frames of node properties, named animations (frame
// ranges) and frame events, played at 60 frames per second (times the speed).
//
// In the layout file (member "timeline" of the top object):
//   {"duration": 120, "speed": 1.0,
//    "animations": [{"name": "intro", "start": 0, "end": 60}],
//    "events": [{"frame": 30, "name": "ani_end", "node": "base/logo"}],
//    "tracks": [{"node": "base/ui_panel", "property": "visible",
//                "keys": [{"frame": 0, "value": false}, {"frame": 90, "value": true}]}]}
// Properties: "position" [x, y], "scale" [sx, sy] or s, "rotation", "opacity", "color"
// [r, g, b] (all interpolated linearly between key frames), "visible" and "texture" (an
// image name; both hold until the next key). Before its first key a track leaves the
// node alone; after its last key it holds the last value. Node paths are child-name
// paths from the node the timeline runs on ("" is that node itself); when a path does
// not resolve, its last name is searched in the whole tree.
//
// The timeline is an action run on the layout's root (node->runAction(timeline)) and is
// never done by itself; gotoFrameAndPlay starts it. Frame events and the end fire on the
// frame steps: with 1/60 s frames, an event at frame 30 of a play from frame 0 fires on
// the 30th step, and the last-frame callback on the step that enters the end frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/core/Action.h"
#include "engine/ui/FramePlayhead.h"

namespace eng {
class Node;
}

namespace eng::ui {

enum class TimelineProperty { Position, Scale, Rotation, Opacity, Color, Visible, Texture };

struct TimelineKey {
    int frame = 0;
    float x = 0, y = 0, z = 0;  // numbers (position / scale / rotation / opacity / colour r g b)
    bool flag = false;          // visible
    std::string text;           // texture
};

struct TimelineTrack {
    std::string nodePath;
    TimelineProperty property = TimelineProperty::Position;
    std::vector<TimelineKey> keys;  // sorted by frame
};

struct TimelineAnimationInfo {
    std::string name;
    int startIndex = 0;
    int endIndex = 0;
};

struct TimelineFrameEvent {
    int frame = 0;
    std::string name;
    std::string nodePath;
};

struct TimelineData {
    std::string file;  // the layout it came from, for reports
    int duration = 0;  // last frame
    float speed = 1.f;
    std::vector<TimelineTrack> tracks;
    std::vector<TimelineAnimationInfo> animations;
    std::vector<TimelineFrameEvent> events;  // sorted by frame
};

class LayoutTimeline : public Action {
public:
    static constexpr float kFramesPerSecond = 60.f;
    // (event name, frame, the node the event names or the timeline's target)
    using FrameEventCallback = std::function<void(const std::string& name, int frame, Node* node)>;

    static LayoutTimeline* create(std::shared_ptr<const TimelineData> data);

    void gotoFrameAndPlay(int startFrame, bool loop);
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    void gotoFrameAndPlay(int startFrame, int endFrame, int currentFrame, bool loop);
    void gotoFrameAndPause(int frame);
    // Plays a named animation; false (nothing changes, and the name is reported as a missing
    // animation of the layout) when there is no such name. Where absence is normal, ask
    // getAnimationInfo first.
    bool play(const std::string& animationName, bool loop);
    void pause() { head_.pause(); }
    void resume() { head_.resume(); }
    bool isPlaying() const { return head_.isPlaying(); }
    int getCurrentFrame() const { return head_.current(); }
    int getStartFrame() const { return head_.startFrame(); }
    int getEndFrame() const { return head_.endFrame(); }
    int getDuration() const { return data_ ? data_->duration : 0; }
    void setTimeSpeed(float s) { speed_ = s > 0 ? s : 0; }
    float getTimeSpeed() const { return speed_; }
    bool isAnimationInfoExists(const std::string& name) const;
    // A zero range with an empty name when missing.
    TimelineAnimationInfo getAnimationInfo(const std::string& name) const;
    const TimelineData* getData() const { return data_.get(); }

    void setFrameEventCallFunc(FrameEventCallback cb) { frameEvent_ = std::move(cb); }
    void clearFrameEventCallFunc() { frameEvent_ = nullptr; }
    // Called each time the end frame of the playing range is entered.
    void setLastFrameCallFunc(std::function<void()> cb) { lastFrame_ = std::move(cb); }
    void clearLastFrameCallFunc() { lastFrame_ = nullptr; }
    // Called when the named animation reaches its end frame.
    void setAnimationEndCallFunc(const std::string& name, std::function<void()> cb);

    // Applies the key frames of `frame` to the target's nodes.
    void applyFrame(int frame);

    // ---- Action
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    void step(float dt) override;
    LayoutTimeline* clone() const override;

private:
    LayoutTimeline() = default;
    Node* resolve(const std::string& path) const;
    void onFrame(int frame);
    void onEnd();

    std::shared_ptr<const TimelineData> data_;
    FramePlayhead head_;
    float speed_ = 1.f;
    std::vector<WeakRef<Node>> trackNodes_;  // per track, resolved at start
    FrameEventCallback frameEvent_;
    std::function<void()> lastFrame_;
    std::vector<std::pair<std::string, std::function<void()>>> animationEnd_;
    std::string playingAnimation_;
};

// Parses the "timeline" object of a layout file; null (logged) when malformed.
std::shared_ptr<const TimelineData> parseTimeline(const void* rapidjsonValue, const std::string& fileForLogs);

}  // namespace eng::ui
