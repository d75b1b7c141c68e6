// Per-frame callbacks and timers, plus the queue of work posted to the main thread.
//
// Targets are plain pointers used as keys; a target must unschedule itself before it
// dies (Node does so in cleanup() and in its destructor). Callbacks may schedule and
// unschedule anything, including themselves, while the scheduler runs.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kForever = 0;

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Every frame, in order of priority (lower first), then order of scheduling.
    void scheduleUpdate(const void* target, int priority, bool paused, Callback fn);
    void unscheduleUpdate(const void* target);
    // A timer: first call after `delay` (or after `interval` when delay is 0 and interval
    // is not), then every `interval` seconds (0: every frame); `times` calls in all
    // (kForever: until unscheduled). Scheduling an existing key on a target replaces it.
    void schedule(Callback fn, const void* target, const std::string& key, float interval,
                  unsigned times, float delay, bool paused);
    void unschedule(const std::string& key, const void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    void unscheduleAllForTarget(const void* target);
    void unscheduleAll();

    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Scales dt for everything this scheduler runs.
    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }

    // Thread-safe: `fn` runs on the main thread at the start of the next update (or
    // runPendingFunctions).
    void performFunctionInMainThread(std::function<void()> fn);
    void runPendingFunctions();
    size_t pendingFunctionCount() const;

    // Runs update callbacks then timers (then the main-thread queue first of all).
    void update(float dt);

private:
    struct Update {
        const void* target;
        int priority;
        bool paused;
        bool removed;
        uint64_t seq;
        Callback fn;
    };
    struct Timer {
        const void* target;
        std::string key;
        float interval, delay, elapsed;
        unsigned times, fired;
        bool paused, removed, started;
        uint64_t seq;
        Callback fn;
    };
    void sweep();
    bool pausedTarget(const void* target) const;
    std::vector<Update> updates_;
    std::vector<Timer> timers_;
    // Both sorted by address, so a target is found without a hash or a heap block of its own:
    // the paused targets (a frame with none looks nothing up), and the targets that have an
    // update entry not removed, so that a target's first update (or its removal when it has
    // none) skips the scan of every entry for an earlier one.
    std::vector<const void*> pausedTargets_;
    std::vector<const void*> updateTargets_;
    uint64_t seq_ = 0;
    int depth_ = 0;  // > 0 while callbacks run
    // What sweep() has to do: entries marked removed, updates appended out of order.
    bool updatesRemoved_ = false, updatesUnsorted_ = false, timersRemoved_ = false;
    float timeScale_ = 1.f;
    mutable std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace eng
