/*
 * Runs per-frame updates and keyed timers, and a queue of functions handed over under a mutex.
 * Each update() runs the queue, then the updates by priority, then the timers. Callbacks may
 * schedule or unschedule while those loops run, so entries are only flagged as removed and new
 * ones appended; sweep() erases and sorts once depth_ is back to 0. Pausing is kept per target in
 * a sorted list, beside a second list of the targets that have a live update.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace eng {
namespace {
using TargetList = std::vector<const void*>;

// Keeps the list sorted and free of duplicates, which the binary searches rely on. std::less gives
// a total order even for pointers to unrelated objects, where a plain < does not.
void addTarget(TargetList& list, const void* target) {
    auto it = std::lower_bound(list.begin(), list.end(), target, std::less<const void*>());
    if (it == list.end() || *it != target) list.insert(it, target);
}

// Whether it was there.
bool eraseTarget(TargetList& list, const void* target) {
    auto it = std::lower_bound(list.begin(), list.end(), target, std::less<const void*>());
    if (it == list.end() || *it != target) return false;
    list.erase(it);
    return true;
}

bool holdsTarget(const TargetList& list, const void* target) {
    return !list.empty() && std::binary_search(list.begin(), list.end(), target, std::less<const void*>());
}
}  // namespace

bool Scheduler::pausedTarget(const void* target) const { return holdsTarget(pausedTargets_, target); }

// A target has at most one live update, so scheduling again replaces the old entry. When that
// happens during update(), the new entry lies past the loop's end and first runs in the next
// frame.
void Scheduler::scheduleUpdate(const void* target, int priority, bool paused, Callback fn) {
    if (holdsTarget(updateTargets_, target)) {
        for (Update& u : updates_) {
            if (u.target == target && !u.removed) {
                u.removed = true;
                updatesRemoved_ = true;
            }
        }
    } else {
        addTarget(updateTargets_, target);
    }
    // Passing paused as false does not lift a pause already set on the target.
    if (paused) addTarget(pausedTargets_, target);
    Update u{target, priority, paused, false, seq_++, std::move(fn)};
    if (depth_ > 0) {
        // Appending keeps indexes of the running loop valid; order is restored by sweep().
        updates_.push_back(std::move(u));
        updatesUnsorted_ = true;
        return;
    }
    // Kept sorted by (priority, seq): a new entry goes after every equal priority, and its
    // seq is the highest yet.
    auto it = std::upper_bound(updates_.begin(), updates_.end(), u.priority,
                               [](int priority, const Update& b) { return priority < b.priority; });
    updates_.insert(it, std::move(u));
}

void Scheduler::unscheduleUpdate(const void* target) {
    // Targets without an update skip the scan. The pause mark stays, since timers of the same
    // target may depend on it.
    if (!eraseTarget(updateTargets_, target)) return;
    for (Update& u : updates_)
        if (u.target == target) u.removed = updatesRemoved_ = true;
    if (depth_ == 0) sweep();
}

void Scheduler::schedule(Callback fn, const void* target, const std::string& key, float interval,
                         unsigned times, float delay, bool paused) {
    // The old timer is flagged before the new one is added, so the new one cannot match its own
    // key.
    for (Timer& t : timers_)
        if (t.target == target && t.key == key) t.removed = timersRemoved_ = true;
    if (paused) addTarget(pausedTargets_, target);
    Timer t{target, key, std::max(0.f, interval), std::max(0.f, delay), 0.f, times, 0, paused, false, false,
            seq_++, std::move(fn)};
    timers_.push_back(std::move(t));
    if (depth_ == 0) sweep();
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    for (Timer& t : timers_)
        if (t.target == target && t.key == key) t.removed = timersRemoved_ = true;
    if (depth_ == 0) sweep();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    // During update() a flagged timer may still be in the vector, hence the test of removed.
    for (const Timer& t : timers_)
        if (t.target == target && t.key == key && !t.removed) return true;
    return false;
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    if (eraseTarget(updateTargets_, target))
        for (Update& u : updates_)
            if (u.target == target) u.removed = updatesRemoved_ = true;
    for (Timer& t : timers_)
        if (t.target == target) t.removed = timersRemoved_ = true;
    // Drops the pause too, so whatever is scheduled later for this address does not start out
    // paused by it.
    eraseTarget(pausedTargets_, target);
    if (depth_ == 0) sweep();
}

void Scheduler::unscheduleAll() {
    // Flagging instead of clearing the vectors keeps the indexes of a running loop valid.
    for (Update& u : updates_) u.removed = true;
    for (Timer& t : timers_) t.removed = true;
    updatesRemoved_ = timersRemoved_ = true;
    pausedTargets_.clear();
    updateTargets_.clear();
    if (depth_ == 0) sweep();
}

void Scheduler::pauseTarget(const void* target) { addTarget(pausedTargets_, target); }
void Scheduler::resumeTarget(const void* target) { eraseTarget(pausedTargets_, target); }
bool Scheduler::isTargetPaused(const void* target) const { return pausedTarget(target); }

void Scheduler::performFunctionInMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(fn));
}

void Scheduler::runPendingFunctions() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Taking the batch out under the lock and running it unlocked lets a function queue
        // another without deadlock; that one waits for the next call.
        batch.swap(queue_);
    }
    for (auto& fn : batch) fn();
}

size_t Scheduler::pendingFunctionCount() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queue_.size();
}

// Call only at depth 0, because erasing or sorting would shift entries under a running loop.
void Scheduler::sweep() {
    // Only what changed since the last sweep is redone: most calls find nothing to erase and
    // an order that is still sorted.
    if (updatesRemoved_) {
        updates_.erase(std::remove_if(updates_.begin(), updates_.end(), [](const Update& u) { return u.removed; }),
                       updates_.end());
        updatesRemoved_ = false;
    }
    if (updatesUnsorted_) {
        std::stable_sort(updates_.begin(), updates_.end(), [](const Update& a, const Update& b) {
            if (a.priority != b.priority) return a.priority < b.priority;
            return a.seq < b.seq;
        });
        updatesUnsorted_ = false;
    }
    if (timersRemoved_) {
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.removed; }),
                      timers_.end());
        timersRemoved_ = false;
    }
}

void Scheduler::update(float dt) {
    runPendingFunctions();
    dt *= timeScale_;
    // A counter rather than a flag, so a nested update() leaves the sweep to the outermost one.
    ++depth_;
    // Entries added during the loop are not run this frame.
    size_t n = updates_.size();
    for (size_t i = 0; i < n; ++i) {
        if (updates_[i].removed || pausedTarget(updates_[i].target)) continue;
        Callback fn = updates_[i].fn;  // the entry may move if the vector grows
        fn(dt);
    }
    // Counted after the updates have run, so a timer they add already receives this frame's dt.
    n = timers_.size();
    for (size_t i = 0; i < n; ++i) {
        Timer* t = &timers_[i];
        // Skipped before time is added, so a paused timer keeps its elapsed time and continues
        // from there.
        if (t->removed || pausedTarget(t->target)) continue;
        t->elapsed += dt;
        // The first firing waits for the delay if there is one, otherwise for one interval.
        float due = t->started ? t->interval : (t->delay > 0.f ? t->delay : t->interval);
        if (t->elapsed + 1e-6f < due) continue;
        float sinceDue = t->elapsed;
        t->elapsed -= due;
        // A long frame fires once and drops the missed firings but keeps the phase: with interval
        // 0.5 and elapsed 1.3, 0.8 remains after the subtraction and becomes 0.3.
        if (t->interval > 0.f && t->elapsed >= t->interval) t->elapsed = std::fmod(t->elapsed, t->interval);
        if (t->interval == 0.f) t->elapsed = 0.f;
        t->started = true;
        ++t->fired;
        bool last = t->times != kForever && t->fired >= t->times;
        // Flagged before the call, so the callback sees its key as free and can schedule it again.
        if (last) t->removed = timersRemoved_ = true;
        // Copied because a callback that schedules a timer may reallocate the vector and leave t
        // dangling.
        Callback fn = t->fn;
        // Interval timers receive the nominal time, every-frame timers the time really
        // accumulated: with interval 0, delay 1 and dt 0.4, the first call gets 1.2 and later ones
        // 0.4.
        fn(t->interval > 0.f ? due : sinceDue);
    }
    --depth_;
    if (depth_ == 0) sweep();
}

}  // namespace eng
