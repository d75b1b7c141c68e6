/*
 * Plays keyframed animations on numbered tracks and writes the resulting pose into a skeleton's
 * bones, slots and drawing order. update() moves each track's current entry forward, hands over to
 * queued entries and collects notifications in queue_; drain() then calls the listeners. apply()
 * changes no time: it samples each entry's timelines through applyTimelines() and a Blender, which
 * weights values against the setup pose on track 0 and against the current pose on higher tracks.
 * An entry that was replaced hangs on its successor's mixingFrom_ until both update() and apply()
 * agree that the mix is over, so the two are meant to alternate.
 */
#include "engine/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace eng::skel {

namespace {

// Base mixes around the setup pose and shares one set of written flags between entries; Layer
// moves from whatever pose the skeleton holds now and uses no flags.
enum class Mode { Base, Layer };

// Maps an angle to the range from -180 up to but not including 180, so a difference of angles
// becomes the short way round: 350 gives fmod(530, 360) - 180 = -10. fmod keeps the sign of its
// input, hence the extra 360 for negative remainders: -190 leaves -10, then 350, then 170.
float wrapAngle(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg - 180.0f;
}

// Index of the last key at or before t; -1 before the first key.
int findKey(const std::vector<float>& times, float t) {
    // Needs times in ascending order. Of several keys at the same time the last one wins, because
    // upper_bound steps past all equal values.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return static_cast<int>(it - times.begin()) - 1;
}

// Fraction of the way from key i to key i + 1 after applying the key's curve.
float keyPercent(const std::vector<float>& times, const std::vector<Curve>& curves, int i, float t) {
    // The caller must ensure that i is at least 0 and that key i + 1 exists. Two keys at the same
    // time give 0 instead of a division by zero.
    float t0 = times[i], t1 = times[i + 1];
    float p = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f;
    return curves[i].apply(p);
}

// Weighted writer for single properties. written is read in Base mode only, so it may be null for
// Layer; in Base mode it needs one flag per property index, all zero at the start of a frame.
struct Blender {
    Mode mode;
    float w;
    PooledVector<unsigned char>* written;

    // Applies target value `a` for a property whose setup value is `setup`.
    void blend(float& v, float setup, float a, size_t prop, bool angle) const {
        // The first writer of the frame replaces last frame's value with setup plus its weighted
        // offset, and later writers add their offsets. With setup 10, a new entry at 30 weighted
        // 0.25 gives 15, then the old entry at 50 weighted 0.75 adds 30, making 45, the weighted
        // average of 30 and 50. Weights that sum to less than 1 leave the rest to the setup value.
        if (mode == Mode::Base) {
            float delta = a - setup;
            if (angle) delta = wrapAngle(delta);
            unsigned char& flag = (*written)[prop];
            if (!flag) {
                v = setup + delta * w;
                flag = 1;
            } else {
                v += delta * w;
            }
        } else {
            // Moves part of the way from the current value to the target; the setup value plays no
            // role here. From 20 towards 40 at weight 0.5 gives 30.
            float delta = a - v;
            if (angle) delta = wrapAngle(delta);
            v += delta * w;
        }
    }
    // Claims a property for the base mode; true when nobody wrote it yet this frame.
    bool claim(size_t prop) const {
        if (mode != Mode::Base) return true;
        unsigned char& flag = (*written)[prop];
        if (flag) return false;
        flag = 1;
        return true;
    }
};

// Samples one bone timeline at t and blends it in. Keyed values are relative to the setup pose:
// rotation, translation and shear are added to it, scale multiplies it.
void applyBoneTimeline(const BoneTimeline& tl, Bone& bone, float t, const Blender& b, size_t prop) {
    const BoneData& sd = bone.data();
    int i = findKey(tl.times, t);
    // Before the first key the property rests at its setup value (base track only).
    if (i < 0 && b.mode != Mode::Base) return;
    // Past the last key there is no partner to interpolate with, so that key's value is held.
    const bool interpolate = i >= 0 && static_cast<size_t>(i) + 1 < tl.times.size();
    if (tl.kind == BoneTimeline::Kind::Rotate) {
        float r = 0;
        if (i >= 0) {
            r = tl.values[i];
            // Turns the short way between keys: from 350 to 10 the wrapped difference is 20, so
            // halfway is 360 and not 180.
            if (interpolate) r += wrapAngle(tl.values[i + 1] - r) * keyPercent(tl.times, tl.curves, i, t);
        }
        b.blend(bone.rotation, sd.rotation, sd.rotation + r, prop, true);
        return;
    }
    const bool scale = tl.kind == BoneTimeline::Kind::Scale;
    // The neutral values, 1 for scale and 0 for the others, reproduce the setup pose when t lies
    // before the first key. The values array holds an x, y pair per key, hence the index i * 2.
    float x = scale ? 1.0f : 0.0f, y = x;
    if (i >= 0) {
        x = tl.values[i * 2];
        y = tl.values[i * 2 + 1];
        if (interpolate) {
            float p = keyPercent(tl.times, tl.curves, i, t);
            x += (tl.values[i * 2 + 2] - x) * p;
            y += (tl.values[i * 2 + 3] - y) * p;
        }
    }
    // x and y share one written flag: both see the flag as it was before.
    unsigned char before = b.mode == Mode::Base ? (*b.written)[prop] : 0;
    auto both = [&](float& vx, float& vy, float sx, float sy, float ax, float ay) {
        b.blend(vx, sx, ax, prop, false);
        // Blending x has just set the flag. Without putting the old state back, y would count as
        // already written and its offset would be added to last frame's y.
        if (b.mode == Mode::Base) (*b.written)[prop] = before;
        b.blend(vy, sy, ay, prop, false);
    };
    switch (tl.kind) {
        case BoneTimeline::Kind::Translate: both(bone.x, bone.y, sd.x, sd.y, sd.x + x, sd.y + y); break;
        case BoneTimeline::Kind::Scale: both(bone.scaleX, bone.scaleY, sd.scaleX, sd.scaleY, sd.scaleX * x, sd.scaleY * y); break;
        case BoneTimeline::Kind::Shear: both(bone.shearX, bone.shearY, sd.shearX, sd.shearY, sd.shearX + x, sd.shearY + y); break;
        case BoneTimeline::Kind::Rotate: break;
    }
}

// Works like the bone timelines, except that the keyed colour is absolute: it replaces the setup
// colour instead of being combined with it.
void applyColorTimeline(const ColorTimeline& tl, Slot& slot, float t, const Blender& b, size_t prop) {
    const Color4F& setup = slot.data().color;
    Color4F c;
    int i = findKey(tl.times, t);
    if (i < 0) {
        if (b.mode != Mode::Base) return;
        c = setup;
    } else {
        c = tl.colors[i];
        if (static_cast<size_t>(i) + 1 < tl.times.size()) {
            float p = keyPercent(tl.times, tl.curves, i, t);
            const Color4F& n = tl.colors[i + 1];
            c = {c.r + (n.r - c.r) * p, c.g + (n.g - c.g) * p, c.b + (n.b - c.b) * p, c.a + (n.a - c.a) * p};
        }
    }
    unsigned char before = b.mode == Mode::Base ? (*b.written)[prop] : 0;
    float* v[4] = {&slot.color.r, &slot.color.g, &slot.color.b, &slot.color.a};
    const float s[4] = {setup.r, setup.g, setup.b, setup.a};
    const float a[4] = {c.r, c.g, c.b, c.a};
    for (int k = 0; k < 4; ++k) {
        // The four channels share one flag, so each must see it as it was before the first;
        // otherwise green, blue and alpha would pile up on last frame's values.
        if (b.mode == Mode::Base) (*b.written)[prop] = before;
        b.blend(*v[k], s[k], a[k], prop, false);
    }
}

// Rebuilds the list of slot pointers. A null, empty or wrongly sized order falls back to the order
// of the slots array, so the list holds one pointer per slot either way. Each index in the order
// must be a valid slot index.
void setDrawOrder(Skeleton& sk, const std::vector<int>* order) {
    auto& drawOrder = sk.drawOrder();
    const std::span<Slot> slots = sk.slots();
    if (!order || order->empty() || order->size() != slots.size()) {
        drawOrder.clear();
        for (Slot& s : slots) drawOrder.push_back(&s);
        return;
    }
    drawOrder.clear();
    for (int index : *order) drawOrder.push_back(&slots[size_t(index)]);
}

// Applies the timelines of one animation at time t with weight w. Each property has an index into
// written: four per bone, then colour and attachment per slot, then one for the drawing order.
// With 3 bones and 2 slots, bones take 0 to 11, slot 0 takes 12 and 13, slot 1 takes 14 and 15,
// and the drawing order takes 16. The size set in apply() must match this layout. With discrete
// false, attachment and drawing order keys are not sampled.
void applyTimelines(const Animation& anim, Skeleton& sk, float t, float w, Mode mode, bool discrete,
                    PooledVector<unsigned char>* written) {
    Blender b{mode, w, written};
    const size_t boneCount = sk.bones().size(), slotCount = sk.slots().size();
    for (const BoneTimeline& tl : anim.boneTimelines) {
        if (tl.bone < 0 || static_cast<size_t>(tl.bone) >= boneCount) continue;
        applyBoneTimeline(tl, sk.bones()[size_t(tl.bone)], t, b, static_cast<size_t>(tl.bone) * 4 + static_cast<size_t>(tl.kind));
    }
    for (const ColorTimeline& tl : anim.colorTimelines) {
        if (tl.slot < 0 || static_cast<size_t>(tl.slot) >= slotCount) continue;
        applyColorTimeline(tl, sk.slots()[size_t(tl.slot)], t, b, boneCount * 4 + static_cast<size_t>(tl.slot) * 2);
    }
    for (const AttachmentTimeline& tl : anim.attachmentTimelines) {
        if (tl.slot < 0 || static_cast<size_t>(tl.slot) >= slotCount) continue;
        Slot& slot = sk.slots()[size_t(tl.slot)];
        size_t prop = boneCount * 4 + static_cast<size_t>(tl.slot) * 2 + 1;
        if (!discrete) {
            // An entry being mixed out hands keyed slots back to their setup attachment.
            if (mode == Mode::Base && b.claim(prop)) sk.setSlotToSetupAttachment(slot);
            continue;
        }
        // The claim comes before the weight test on purpose: an entry at weight 0 changes no
        // attachment but still reserves the slot, so an entry being mixed out does not reset it to
        // setup in the same frame.
        if (!b.claim(prop) || w <= 0) continue;
        int i = findKey(tl.times, t);
        if (i < 0) {
            if (mode == Mode::Base) sk.setSlotToSetupAttachment(slot);
            continue;
        }
        const std::string& name = tl.names[i];
        // An empty name is a key that takes the attachment off the slot.
        if (name.empty()) {
            sk.setSlotAttachment(slot, nullptr, {});
        } else if (slot.attachmentName() != name || !slot.attachment()) {
            // An unchanged name keeps what the slot shows (also an image put in at run time).
            sk.setSlotAttachmentOfData(slot, sk.getAttachment(tl.slot, name), name);
        }
    }
    if (!anim.drawOrder.times.empty()) {
        size_t prop = boneCount * 4 + slotCount * 2;
        if (!discrete) {
            // The fading entry returns the drawing order to setup only if the current entry has no
            // drawing order keys of its own, since that one runs first and claims the property.
            if (mode == Mode::Base && b.claim(prop)) setDrawOrder(sk, nullptr);
        } else if (b.claim(prop) && w > 0) {
            int i = findKey(anim.drawOrder.times, t);
            if (i >= 0) setDrawOrder(sk, &anim.drawOrder.orders[i]);
            else if (mode == Mode::Base) setDrawOrder(sk, nullptr);
        }
    }
}

// Turns an entry's running time into a position in its animation. With duration 2, a looping time
// of 5 gives 1 and a time of 4 gives 0, the start of the next loop; a one-shot stops at 2. The d >
// 0 test keeps fmod away from a zero duration.
float animationTimeOf(const Animation& anim, float time, bool loop) {
    float d = anim.duration;
    if (loop && d > 0) {
        float t = std::fmod(time, d);
        return t < 0 ? t + d : t;
    }
    return std::min(time, d);
}

}  // namespace

// Uses Layer mode, which touches no flags, so null is passed for them. Properties without a key at
// or before the sampled time keep their current value.
void applyAnimation(const Animation& animation, Skeleton& skeleton, float time, bool loop, float alpha) {
    applyTimelines(animation, skeleton, animationTimeOf(animation, time, loop), alpha, Mode::Layer, true, nullptr);
}

// ---------------------------------------------------------------------------------------------
// TrackEntry

void TrackEntry::setTrackTime(float t) {
    // Clearing pendingEnd_ keeps a finished one-shot that was moved back from ending on the next
    // update. Resetting completedLoops_ lets it report completion again, since fireRange() does so
    // only while the count is 0.
    time_ = std::max(0.0f, t);
    fresh_ = true;
    pendingEnd_ = false;
    if (!loop && time_ < animation_->duration) completedLoops_ = 0;
}

float TrackEntry::animationTime() const { return animationTimeOf(*animation_, time_, loop); }

// ---------------------------------------------------------------------------------------------
// AnimationState

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    // Null data becomes an empty set, so the other methods can use data_ without a check.
    if (!data_) data_ = std::make_shared<SkeletonData>();
}

AnimationState::~AnimationState() {
    if (deliveringAlive_) *deliveringAlive_ = false;
}

std::shared_ptr<TrackEntry> AnimationState::newEntry(int track, const Animation* animation, bool loop) {
    auto e = std::allocate_shared<TrackEntry>(pool::Allocator<TrackEntry>());
    e->animation_ = animation;
    e->trackIndex_ = track;
    e->loop = loop;
    return e;
}

// Queues the end notification at most once per entry, guarded by ended_. The queue shares
// ownership, so the entry outlives its removal from the track until its listeners have run.
void AnimationState::endEntry(const std::shared_ptr<TrackEntry>& entry) {
    if (!entry || entry->ended_) return;
    entry->ended_ = true;
    entry->pendingEnd_ = false;
    queue_.push_back({entry, Note::End, nullptr, 0});
}

// Makes entry current and links the old one behind it for mixing. The old entry keeps its own
// mixingFrom_, so quick replacements form a chain that apply() walks. End of the old entry is
// queued before Start of the new one. Nothing is delivered here: the caller has to reach drain().
void AnimationState::setCurrent(int track, std::shared_ptr<TrackEntry> entry) {
    if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(track + 1);
    std::shared_ptr<TrackEntry> old = tracks_[track];
    if (old) {
        old->next_.reset();  // entries queued after it never start
        entry->mixDuration_ = getMix(old->animation_, entry->animation_);
        entry->mixTime_ = 0;
        // Linked even when the mix lasts 0 seconds, so that apply() can still run the old entry
        // once at weight 0 and return what it alone had keyed to setup.
        entry->mixingFrom_ = old;
        endEntry(old);
    }
    tracks_[track] = entry;
    queue_.push_back({entry, Note::Start, nullptr, 0});
}

TrackEntry* AnimationState::setAnimation(int track, std::string_view name, bool loop) {
    const Animation* anim = data_->findAnimation(name);
    if (!anim) {
        data_->reportMissing(LookupKind::Animation, name);
        return nullptr;
    }
    return setAnimation(track, anim, loop);
}

TrackEntry* AnimationState::setAnimation(int track, const Animation* animation, bool loop) {
    if (!animation || track < 0 || track >= kMaxTracks) {
        ENG_WARN("animation state: bad track %d or animation", track);
        return nullptr;
    }
    auto entry = newEntry(track, animation, loop);
    setCurrent(track, entry);
    drain();
    return entry.get();
}

TrackEntry* AnimationState::addAnimation(int track, std::string_view name, bool loop, float delay) {
    const Animation* anim = data_->findAnimation(name);
    if (!anim) {
        data_->reportMissing(LookupKind::Animation, name);
        return nullptr;
    }
    return addAnimation(track, anim, loop, delay);
}

TrackEntry* AnimationState::addAnimation(int track, const Animation* animation, bool loop, float delay) {
    if (!animation || track < 0 || track >= kMaxTracks) {
        ENG_WARN("animation state: bad track %d or animation", track);
        return nullptr;
    }
    auto entry = newEntry(track, animation, loop);
    TrackEntry* last = getCurrent(track);
    if (!last) {
        setCurrent(track, entry);
        // Set before drain() so that a start listener already sees the delay.
        entry->delay_ = std::max(0.0f, delay);
        drain();
        return entry.get();
    }
    while (last->next_) last = last->next_.get();
    // Counts back from the end of the last entry so that the mix finishes as it ends: with
    // duration 2, mix 0.2 and delay 0 the new entry takes over at 1.8, and with delay -0.5 at 1.3.
    // Results below 0 are raised to 0.
    if (delay <= 0) delay += last->animation_->duration - getMix(last->animation_, animation);
    entry->delay_ = std::max(0.0f, delay);
    last->next_ = entry;
    last->pendingEnd_ = false;
    return entry.get();
}

void AnimationState::clearTrack(int track) {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size() || !tracks_[track]) return;
    // The local pointer keeps the entry alive while the track is emptied. Dropping mixingFrom_
    // also ends a running mix at once; entries in that chain were already reported as ended when
    // they were replaced.
    std::shared_ptr<TrackEntry> cur = std::move(tracks_[track]);
    tracks_[track].reset();
    cur->next_.reset();
    endEntry(cur);
    cur->mixingFrom_.reset();
    drain();
}

void AnimationState::clearTracks() {
    bool wasDraining = draining_;
    draining_ = true;  // one delivery pass for all tracks
    for (size_t i = 0; i < tracks_.size(); ++i) clearTrack(static_cast<int>(i));
    // Inside a listener wasDraining is true, so the drain() below returns at once and the outer
    // pass delivers the queued ends.
    draining_ = wasDraining;
    tracks_.clear();
    drain();
}

TrackEntry* AnimationState::getCurrent(int track) const {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[track].get();
}

bool AnimationState::setMix(std::string_view from, std::string_view to, float seconds) {
    bool known = true;
    // Checks both names before giving up, so two unknown names are both reported.
    for (std::string_view name : {from, to}) {
        if (data_->findAnimation(name)) continue;
        data_->reportMissing(LookupKind::Animation, name);
        known = false;
    }
    if (!known) return false;
    mixes_[{std::string(from), std::string(to)}] = std::max(0.0f, seconds);
    return true;
}

// Pairs are directional: a mix set from one animation to another says nothing about the way back,
// which then uses the default.
float AnimationState::getMix(const Animation* from, const Animation* to) const {
    if (from && to) {
        auto it = mixes_.find(std::make_pair(from->name, to->name));
        if (it != mixes_.end()) return it->second;
    }
    return std::max(0.0f, defaultMix_);
}

// Queues the events and completions passed between two track times. The start is excluded and the
// end included, so an event at 1.0 fires in the step 0.5 to 1.0 and not again in 1.0 to 1.5. A
// fresh entry includes its start, without which events at time 0 would be lost. A step backwards
// queues nothing.
void AnimationState::fireRange(const std::shared_ptr<TrackEntry>& entry, float from, float to) {
    TrackEntry& e = *entry;
    const Animation& anim = *e.animation_;
    const float d = anim.duration;
    const bool inclusive = e.fresh_;
    e.fresh_ = false;
    auto inRange = [&](float t) { return (t > from || (inclusive && t >= from)) && t <= to; };
    if (e.loop && d > 0) {
        // Visits each loop touched by the step, events first and then its completion, which keeps
        // the order of time. With duration 1 and a step from 0.9 to 2.1, an event at 0.5 fires
        // once, at 1.5, between completions 1 and 2.
        double k0 = std::floor(from / d), k1 = std::floor(to / d);
        if (k1 - k0 > 1000) k0 = k1 - 1000;  // a huge step: only the last loops matter
        for (double k = k0; k <= k1; ++k) {
            float base = static_cast<float>(k * d);
            for (const Event& ev : anim.events)
                if (inRange(base + ev.time)) queue_.push_back({entry, Note::Event, &ev, 0});
            float end = static_cast<float>((k + 1) * d);
            if (end > from && end <= to) {
                // The cap keeps the count within the range of int before the conversion.
                e.completedLoops_ = static_cast<int>(std::min(k + 1, 2147483647.0));
                queue_.push_back({entry, Note::Complete, nullptr, e.completedLoops_});
            }
        }
        return;
    }
    for (const Event& ev : anim.events)
        if (ev.time <= d && inRange(ev.time)) queue_.push_back({entry, Note::Event, &ev, 0});
    // The count doubles as a guard: a one-shot resting at its end completes once, not on each
    // update.
    if (e.completedLoops_ == 0 && to >= d) {
        e.completedLoops_ = 1;
        queue_.push_back({entry, Note::Complete, nullptr, 1});
    }
}

void AnimationState::advance(int track, float dt) {
    std::shared_ptr<TrackEntry> e = tracks_[track];
    float d = dt * e->timeScale;
    // Time left over after the delay goes to the animation: a delay of 0.3 and a step of 0.5 start
    // it 0.2 in.
    if (e->delay_ > 0) {
        e->delay_ -= d;
        if (e->delay_ > 0) return;
        d = -e->delay_;
        e->delay_ = 0;
    }
    if (e->pendingEnd_ && !e->next_) {
        // Its last frame was applied after the previous update: now it ends.
        tracks_[track].reset();
        endEntry(e);
        e->mixingFrom_.reset();
        return;
    }
    float mixStep = d;
    // Each round hands over to one queued entry, so a long step can pass through several short
    // ones; after 64 the rest wait for the next update.
    for (int guard = 0; guard < 64; ++guard) {
        std::shared_ptr<TrackEntry> next = e->next_;
        float target = std::max(0.0f, e->time_ + d);  // a negative time scale stops at the start
        if (next && target >= next->delay_) {
            float switchAt = std::max(e->time_, next->delay_);
            fireRange(e, e->time_, switchAt);
            e->time_ = switchAt;
            float overshoot = target - switchAt;
            // Converts the leftover back to unscaled time before the next entry applies its own
            // scale. An entry at scale 2 going from 0.8 to 1.2 with a switch at 1.0 overshoots by
            // 0.2, which is 0.1 unscaled. The test avoids dividing by a zero scale.
            float real = e->timeScale > 0 ? overshoot / e->timeScale : 0.0f;
            e->next_.reset();
            // The delay was measured from the previous entry's start and is used up now; left in
            // place, apply() would skip the entry and advance() would wait for it again.
            next->delay_ = 0;
            // The queued entry's successors stay queued behind it.
            auto rest = next->next_;
            setCurrent(track, next);
            next->next_ = rest;
            e = next;
            d = real * e->timeScale;
            mixStep = d;
            continue;
        }
        fireRange(e, e->time_, target);
        e->time_ = target;
        break;
    }
    // Only marks the entry, so that apply() can still show the final frame before the next update
    // removes it.
    if (!e->loop && !e->next_ && e->time_ >= e->animation_->duration) e->pendingEnd_ = true;

    // Entries being mixed out keep playing (without notifications) until the mix is over.
    if (e->mixingFrom_) {
        // After a handover mixStep holds only the leftover time, so the new mix does not count
        // time from before the switch.
        e->mixTime_ += mixStep;
        for (TrackEntry* f = e->mixingFrom_.get(); f; f = f->mixingFrom_.get()) {
            f->time_ += dt * f->timeScale;
            if (f->mixingFrom_) {
                f->mixTime_ += dt * f->timeScale;
                // An older mix that has run its course no longer contributes.
                if (f->mixTime_ >= f->mixDuration_ && f->mixApplied_) f->mixingFrom_.reset();
            }
        }
        // Time alone is not enough: apply() must first have run the old entry at weight 0, or
        // properties keyed only by it would stay stuck slightly off their setup values.
        if (e->mixTime_ >= e->mixDuration_ && e->mixApplied_) e->mixingFrom_.reset();
    }
}

void AnimationState::update(float dt) {
    if (!(dt >= 0)) dt = 0;  // negative or NaN steps do not run time backwards
    dt *= timeScale;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        if (tracks_[i]) advance(static_cast<int>(i), dt);
    }
    drain();
}

void AnimationState::applyEntry(TrackEntry& entry, Skeleton& skeleton, float weight, bool base, bool discrete) {
    float t = animationTimeOf(*entry.animation_, entry.time_, entry.loop);
    applyTimelines(*entry.animation_, skeleton, t, weight, base ? Mode::Base : Mode::Layer, discrete, &written_);
}

bool AnimationState::apply(Skeleton& skeleton) {
    // Compares identity, not content: a skeleton built from a separate but equal copy of the data
    // is refused too.
    if (&skeleton.data() != data_.get()) {
        // A state only drives skeletons of its own data (timelines index its bones and slots).
        ENG_WARN("animation state: skeleton made from other data; not applied");
        return false;
    }
    bool any = false;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        TrackEntry* e = tracks_[i].get();
        if (!e || e->delay_ > 0) continue;
        any = true;
        float mix = 1.0f;
        if (e->mixingFrom_) {
            mix = e->mixDuration_ > 0 ? std::min(1.0f, e->mixTime_ / e->mixDuration_) : 1.0f;
            // Once the old entry has been applied at weight 0 (back to setup) it may go.
            if (mix >= 1.0f) e->mixApplied_ = true;
        }
        if (i == 0) {
            // Flags start at zero in each call and are shared by the current entry and those
            // mixing out on track 0. The current entry goes first, so its claims on attachments
            // and drawing order win.
            written_.assign(skeleton.bones().size() * 4 + skeleton.slots().size() * 2 + 1, 0);
            applyEntry(*e, skeleton, e->alpha * mix, true, true);
            float w = (1.0f - mix) * e->alpha;
            // Each older entry takes its share of the weight left by the newer ones. With all
            // alphas 1, a mix of 0.25 leaves 0.75; if the next entry is itself 0.4 into its mix it
            // gets 0.3, and the one before it 0.45, together 1.
            for (TrackEntry* f = e->mixingFrom_.get(); f; f = f->mixingFrom_.get()) {
                float fm = 1.0f;
                if (f->mixingFrom_) {
                    fm = f->mixDuration_ > 0 ? std::min(1.0f, f->mixTime_ / f->mixDuration_) : 1.0f;
                    if (fm >= 1.0f) f->mixApplied_ = true;
                }
                applyEntry(*f, skeleton, w * fm * f->alpha, true, false);
                w *= (1.0f - fm);
            }
        } else {
            if (TrackEntry* f = e->mixingFrom_.get()) {
                // The old entry is layered first and the new one over it. From 0, with an old
                // target of 10, a new target of 20 and a mix of 0.5, the value goes to 5 and then
                // to 12.5.
                applyEntry(*f, skeleton, f->alpha * (1.0f - mix), false, false);
                f->mixingFrom_.reset();  // upper tracks blend from one entry only
            }
            applyEntry(*e, skeleton, e->alpha * mix, false, true);
        }
    }
    return any;
}

void AnimationState::drain() {
    // A nested call, made when a listener changes the state, leaves its notifications to the outer
    // loop, which rereads the queue size on each round.
    if (draining_) return;
    draining_ = true;
    // A listener may destroy this state: its destructor clears the flag and the pass stops
    // without touching it. The data the events live in is kept for the whole pass.
    bool stillAlive = true;
    bool* const alive = &stillAlive;
    deliveringAlive_ = alive;
    std::shared_ptr<const SkeletonData> keepData = data_;
    for (size_t i = 0; i < queue_.size(); ++i) {
        // A copy, since growth of the queue can move its elements; it also holds the entry alive
        // during the calls.
        Queued q = queue_[i];  // listeners may queue more
        TrackEntry& e = *q.entry;
        switch (q.note) {
            case Note::Start: {
                // Runs a copy of the function, so a listener may replace or clear its own slot, or
                // destroy the state, while it is executing.
                if (EntryListener own = e.onStart) own(e);
                if (!*alive) return;
                if (EntryListener all = onStart_) all(e);
                if (!*alive) return;
                if (listener_) listener_->animationStarted(e);
                break;
            }
            case Note::End: {
                if (EntryListener own = e.onEnd) own(e);
                if (!*alive) return;
                if (EntryListener all = onEnd_) all(e);
                if (!*alive) return;
                if (listener_) listener_->animationEnded(e);
                break;
            }
            case Note::Complete: {
                // Passes the count stored when the loop ended. If one update finished two loops,
                // the listeners get 1 and then 2, while completedLoops() already says 2.
                if (CompleteListener own = e.onComplete) own(e, q.loop);
                if (!*alive) return;
                if (CompleteListener all = onComplete_) all(e, q.loop);
                if (!*alive) return;
                if (listener_) listener_->animationCompleted(e, q.loop);
                break;
            }
            case Note::Event: {
                if (EventListener own = e.onEvent) own(e, *q.event);
                if (!*alive) return;
                if (EventListener all = onEvent_) all(e, *q.event);
                if (!*alive) return;
                if (listener_) listener_->animationEvent(e, *q.event);
                break;
            }
        }
        // Has to come before the loop condition, which reads queue_ and so needs the state to
        // exist.
        if (!*alive) return;
    }
    queue_.clear();
    draining_ = false;
    deliveringAlive_ = nullptr;
}

}  // namespace eng::skel
