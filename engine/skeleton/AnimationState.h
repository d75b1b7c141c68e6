// Playback of animations on tracks, with mixing between them and listeners.
//
// Each frame: update(dt) advances time and queues notifications, apply(skeleton) poses the
// skeleton, then the caller runs skeleton.updateWorldTransform(). Notifications are delivered
// at the end of update() (and at the end of setAnimation / addAnimation / clearTrack), after
// the state is consistent, so a listener may set, add or clear animations; nested changes are
// delivered in order in the same pass.
//
// Notifications:
//  - start: an entry becomes the current entry of its track.
//  - event: the playhead passes a keyed event (exactly once per loop, also when one frame's
//    step crosses the loop boundary or several loops).
//  - complete: the entry reaches the end of its animation (once at the end of each loop).
//  - end: the entry stops being current: replaced (setAnimation, or a queued entry taking
//    over), cleared, or - for a non-looping entry with nothing queued after it - on the update
//    after it completed, when its last frame has been applied. The track is then empty and
//    the skeleton keeps the last pose.
//
// Track 0 is the base: its animation is applied over the setup pose, and while it mixes from
// the previous entry both are weighted (properties keyed only by the old one return to the
// setup pose over the mix). Higher tracks are layered over the lower ones.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"

namespace eng::skel {

class AnimationState;
class TrackEntry;

using EntryListener = std::function<void(TrackEntry& entry)>;
using CompleteListener = std::function<void(TrackEntry& entry, int loopCount)>;
// One object that hears all four notifications of a state (see setListener); not owned.
class AnimationStateListener {
public:
    virtual void animationStarted(TrackEntry&) {}
    virtual void animationEnded(TrackEntry&) {}
    virtual void animationCompleted(TrackEntry&, int /*loopCount*/) {}
    virtual void animationEvent(TrackEntry&, const Event&) {}

protected:
    ~AnimationStateListener() = default;
};
using EventListener = std::function<void(TrackEntry& entry, const Event& event)>;

class TrackEntry {
public:
    const Animation& animation() const { return *animation_; }
    const std::string& animationName() const { return animation_->name; }
    int trackIndex() const { return trackIndex_; }

    bool loop = false;
    float timeScale = 1.0f;  // multiplies the state's time scale for this entry
    float alpha = 1.0f;      // weight of this entry's pose

    // Seconds since the entry started (scaled by the time scales).
    float trackTime() const { return time_; }
    // Moves the playhead; events at the new time fire on the next update.
    void setTrackTime(float t);
    // Position within the animation (wrapped for looping entries).
    float animationTime() const;
    // Seconds left before a queued entry starts (addAnimation with a delay on an empty track).
    float delay() const { return delay_; }
    float mixDuration() const { return mixDuration_; }
    float mixTime() const { return mixTime_; }
    TrackEntry* mixingFrom() const { return mixingFrom_.get(); }
    TrackEntry* next() const { return next_.get(); }
    // Number of completed loops (non-looping: 1 once it reached its end).
    int completedLoops() const { return completedLoops_; }

    // Per-entry listeners, called before the state's own.
    EntryListener onStart, onEnd;
    CompleteListener onComplete;
    EventListener onEvent;

private:
    friend class AnimationState;
    const Animation* animation_ = nullptr;
    int trackIndex_ = 0;
    float time_ = 0;
    float delay_ = 0;  // queued entries: start time measured from the previous entry's start
    float mixDuration_ = 0, mixTime_ = 0;
    bool fresh_ = true;       // the next time step includes its start time
    bool pendingEnd_ = false;  // completed one-shot with nothing queued
    bool ended_ = false;
    bool mixApplied_ = false;
    int completedLoops_ = 0;
    std::shared_ptr<TrackEntry> mixingFrom_;
    std::shared_ptr<TrackEntry> next_;
};

class AnimationState {
public:
    static constexpr int kMaxTracks = 32;

    explicit AnimationState(std::shared_ptr<const SkeletonData> data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    const SkeletonData& data() const { return *data_; }

    // Replaces the track's entry (mixing from it). Null for an unknown animation (reported
    // once per name with the skeleton file, SkeletonData::reportMissing) or a track outside
    // 0..kMaxTracks-1. The pointer stays valid while the entry
    // is current, queued or being mixed out.
    TrackEntry* setAnimation(int track, std::string_view name, bool loop);
    TrackEntry* setAnimation(int track, const Animation* animation, bool loop);
    // Queues an animation after the track's last entry. `delay` counts from the start of that
    // entry; <= 0 means "when it ends" (its duration minus the mix, plus `delay`). On an empty
    // track the entry starts at once, or after `delay` seconds when positive.
    TrackEntry* addAnimation(int track, std::string_view name, bool loop, float delay);
    TrackEntry* addAnimation(int track, const Animation* animation, bool loop, float delay);
    void clearTrack(int track);
    void clearTracks();

    TrackEntry* getCurrent(int track) const;
    // Number of track slots in use (the highest used track + 1); some may be empty.
    int trackCount() const { return static_cast<int>(tracks_.size()); }

    void update(float dt);
    // Poses the skeleton; false when no track has an entry.
    bool apply(Skeleton& skeleton);

    float timeScale = 1.0f;

    // Mix durations (seconds) when one animation replaces another.
    void setDefaultMix(float seconds) { defaultMix_ = seconds; }
    float defaultMix() const { return defaultMix_; }
    bool setMix(std::string_view from, std::string_view to, float seconds);
    float getMix(const Animation* from, const Animation* to) const;

    void setStartListener(EntryListener l) { onStart_ = std::move(l); }
    void setEndListener(EntryListener l) { onEnd_ = std::move(l); }
    void setCompleteListener(CompleteListener l) { onComplete_ = std::move(l); }
    void setEventListener(EventListener l) { onEvent_ = std::move(l); }
    // Hears every notification after the entry's own function and the state's function above
    // (null: none). Not owned: its holder clears it or outlives the state.
    void setListener(AnimationStateListener* l) { listener_ = l; }

private:
    enum class Note { Start, End, Complete, Event };
    struct Queued {
        std::shared_ptr<TrackEntry> entry;
        Note note;
        const Event* event;
        int loop;
    };

    std::shared_ptr<TrackEntry> newEntry(int track, const Animation* animation, bool loop);
    void setCurrent(int track, std::shared_ptr<TrackEntry> entry);
    void endEntry(const std::shared_ptr<TrackEntry>& entry);
    void advance(int track, float dt);
    void fireRange(const std::shared_ptr<TrackEntry>& entry, float from, float to);
    void applyEntry(TrackEntry& entry, Skeleton& skeleton, float weight, bool base, bool discrete);
    void drain();

    std::shared_ptr<const SkeletonData> data_;
    PooledVector<std::shared_ptr<TrackEntry>> tracks_;
    PooledVector<Queued> queue_;
    bool draining_ = false;
    // While notifications are delivered: the delivering pass's flag, cleared when a listener
    // destroys this state (the pass then stops at once).
    bool* deliveringAlive_ = nullptr;
    float defaultMix_ = 0;
    std::map<std::pair<std::string, std::string>, float, std::less<>> mixes_;
    PooledVector<unsigned char> written_;
    EntryListener onStart_, onEnd_;
    CompleteListener onComplete_;
    EventListener onEvent_;
    AnimationStateListener* listener_ = nullptr;
};

// Poses the skeleton with one animation at `time` (looped when `loop`), blended by `alpha`
// over the current pose; discrete keys (attachments, drawing order) apply when alpha > 0.
void applyAnimation(const Animation& animation, Skeleton& skeleton, float time, bool loop, float alpha = 1.0f);

}  // namespace eng::skel
