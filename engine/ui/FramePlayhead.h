// The frame counter shared by layout timelines and armatures.
//
// Frames are whole numbers from `start` to `end` (both shown). After start(), the first
// advance() enters the start frame and then moves on by the frames that time gave, one
// whole frame at a time, so every frame in between is entered (and its events fire) even
// when a long frame time skips several. Entering the end frame reports the end (once per
// pass); a looping playhead then goes back to the start frame, a one-shot one stops there.
#pragma once

#include <algorithm>
#include <functional>

namespace eng::ui {

class FramePlayhead {
public:
    // More frames than this in one advance are dropped (a stall must not spin for ages).
    static constexpr int kMaxFramesPerAdvance = 6000;

    void start(int startFrame, int endFrame, int current, bool loop) {
        start_ = std::max(0, startFrame);
        end_ = std::max(start_, endFrame);
        current_ = std::clamp(current, start_, end_);
        loop_ = loop;
        acc_ = 0;
        pendingEnter_ = true;
        playing_ = true;
    }
    // Shows `frame` without playing.
    void pauseAt(int frame) {
        current_ = std::max(0, frame);
        playing_ = false;
        pendingEnter_ = false;
        acc_ = 0;
    }
    void pause() { playing_ = false; }
    void resume() { playing_ = true; }
    bool isPlaying() const { return playing_; }
    int current() const { return current_; }
    int startFrame() const { return start_; }
    int endFrame() const { return end_; }
    bool isLoop() const { return loop_; }
    void setLoop(bool l) { loop_ = l; }

    // onFrame(f) for each frame entered; onEnd() when the end frame is entered. Either may
    // stop the playhead (or ask to stop by returning through `alive` turning false).
    void advance(float frames, const std::function<void(int)>& onFrame, const std::function<void()>& onEnd,
                 const std::function<bool()>& alive) {
        if (!playing_) return;
        if (pendingEnter_) {
            pendingEnter_ = false;
            enter(current_, onFrame, onEnd);
            if (!alive() || !playing_) return;
        }
        if (!(frames > 0)) return;
        acc_ += frames;
        int budget = kMaxFramesPerAdvance;
        while (acc_ >= 1.f - 1e-4f && playing_ && budget-- > 0) {
            acc_ -= 1.f;
            if (current_ >= end_) {
                if (!loop_) {
                    playing_ = false;
                    break;
                }
                current_ = start_;
            } else {
                ++current_;
            }
            enter(current_, onFrame, onEnd);
            if (!alive()) return;
        }
        if (budget <= 0) acc_ = 0;
        if (acc_ < 0) acc_ = 0;
    }

private:
    void enter(int f, const std::function<void(int)>& onFrame, const std::function<void()>& onEnd) {
        if (onFrame) onFrame(f);
        if (f == end_ && playing_) {
            if (!loop_) playing_ = false;
            if (onEnd) onEnd();
        }
    }

    int start_ = 0, end_ = 0, current_ = 0;
    bool loop_ = false, playing_ = false, pendingEnter_ = false;
    float acc_ = 0;
};

}  // namespace eng::ui
