/*
 * Turns the "timeline" object of a layout into sorted, clamped key data and plays it on a node
 * tree. parseTimeline builds a TimelineData that is constant from then on, so a timeline and its
 * clones share it, while each has its own playhead, speed and callbacks. startWithTarget resolves
 * every track to a node once; after that, step moves the playhead, which calls onFrame and onEnd,
 * and onFrame writes the values through applyFrame. Playing or pausing works before the timeline
 * runs, but nodes change only while a target is set.
 */
#include "engine/ui/LayoutTimeline.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/core/Node.h"
#include "engine/nodes/Sprite.h"
#include "engine/base/JsonRead.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widgets.h"

namespace eng::ui {

// ---------------------------------------------------------------- parsing

static bool propertyFromName(const std::string& n, TimelineProperty* out) {
    // Names must match exactly, case included. On a miss *out is left as it was, so the caller
    // must look at the result before using it.
    static const std::pair<const char*, TimelineProperty> names[] = {
        {"position", TimelineProperty::Position}, {"scale", TimelineProperty::Scale},
        {"rotation", TimelineProperty::Rotation}, {"opacity", TimelineProperty::Opacity},
        {"color", TimelineProperty::Color},       {"visible", TimelineProperty::Visible},
        {"texture", TimelineProperty::Texture},
    };
    for (auto& [name, p] : names)
        if (n == name) {
            *out = p;
            return true;
        }
    return false;
}

// Frames are capped so that a damaged file cannot ask for years of animation.
static constexpr int kMaxFrame = 1000000;

// The pointer must really be a json::Value, as the cast cannot check it. Only a value that is not
// an object gives null; damaged members inside it take defaults or are skipped, so the rest of the
// timeline still plays.
std::shared_ptr<const TimelineData> parseTimeline(const void* value, const std::string& file) {
    const auto& tl = *static_cast<const json::Value*>(value);
    if (!tl.IsObject()) {
        ENG_ERROR("LayoutTimeline: '%s': \"timeline\" is not an object", file.c_str());
        return nullptr;
    }
    auto data = std::make_shared<TimelineData>();
    data->file = file;
    data->duration = std::clamp(json::getInt(tl, "duration", 0), 0, kMaxFrame);
    data->speed = json::getFloat(tl, "speed", 1.f);
    // Written as a negated test so that NaN falls back to 1 as well as zero and negative speeds.
    if (!(data->speed > 0)) data->speed = 1.f;

    if (const json::Value* anims = json::member(tl, "animations"); anims && anims->IsArray()) {
        for (const auto& a : anims->GetArray()) {
            TimelineAnimationInfo info;
            info.name = json::getString(a, "name");
            info.startIndex = std::clamp(json::getInt(a, "start", 0), 0, kMaxFrame);
            // The end is never before the start: start 40 with end 10 becomes the range 40..40,
            // and a missing end also gives a single frame. The start is clamped first because it
            // is the lower bound here.
            info.endIndex = std::clamp(json::getInt(a, "end", info.startIndex), info.startIndex, kMaxFrame);
            if (info.name.empty()) {
                ENG_WARN("LayoutTimeline: '%s': an animation without a name is ignored", file.c_str());
                continue;
            }
            data->animations.push_back(info);
        }
    }
    if (const json::Value* evs = json::member(tl, "events"); evs && evs->IsArray()) {
        for (const auto& e : evs->GetArray()) {
            TimelineFrameEvent ev;
            ev.frame = std::clamp(json::getInt(e, "frame", 0), 0, kMaxFrame);
            ev.name = json::getString(e, "name");
            ev.nodePath = json::getString(e, "node");
            // An event without a name is dropped without a message, unlike a nameless animation.
            if (!ev.name.empty()) data->events.push_back(ev);
        }
        // onFrame stops at the first event past its frame, so it needs this order. The sort is
        // stable: events on the same frame fire in the order of the file.
        std::stable_sort(data->events.begin(), data->events.end(),
                         [](const TimelineFrameEvent& a, const TimelineFrameEvent& b) { return a.frame < b.frame; });
    }
    if (const json::Value* tracks = json::member(tl, "tracks"); tracks && tracks->IsArray()) {
        for (const auto& t : tracks->GetArray()) {
            TimelineTrack track;
            track.nodePath = json::getString(t, "node");
            std::string prop = json::getString(t, "property");
            // A track with an unknown property is dropped whole, and the other tracks still load.
            if (!propertyFromName(prop, &track.property)) {
                ENG_WARN("LayoutTimeline: '%s': unknown property '%s' ignored", file.c_str(), prop.c_str());
                continue;
            }
            const json::Value* keys = json::member(t, "keys");
            if (!keys || !keys->IsArray()) continue;
            for (const auto& k : keys->GetArray()) {
                TimelineKey key;
                key.frame = std::clamp(json::getInt(k, "frame", 0), 0, kMaxFrame);
                const json::Value* v = json::member(k, "value");
                // A key without a value is left out rather than given a default, so the track
                // interpolates straight across it.
                if (!v) continue;
                // The fields of a key are shared by all properties: x and y hold a position or
                // scale, x alone a rotation or opacity, and x, y, z the three colour channels.
                switch (track.property) {
                    case TimelineProperty::Position: {
                        Vec2 p = json::toVec2(*v, {0, 0});
                        key.x = p.x;
                        key.y = p.y;
                        break;
                    }
                    case TimelineProperty::Scale: {
                        Vec2 p = json::toVec2(*v, {1, 1});
                        key.x = p.x;
                        key.y = p.y;
                        break;
                    }
                    case TimelineProperty::Rotation: key.x = json::toFloat(*v, 0); break;
                    case TimelineProperty::Opacity: key.x = clampf(json::toFloat(*v, 255), 0, 255); break;
                    case TimelineProperty::Color: {
                        Color3B c = json::toColor3(*v, Color3B::white());
                        key.x = c.r;
                        key.y = c.g;
                        key.z = c.b;
                        break;
                    }
                    case TimelineProperty::Visible:
                        // Numbers are taken as flags too, non-zero meaning visible. A value of
                        // another type, such as a string, hides the node.
                        key.flag = v->IsBool() ? v->GetBool() : (v->IsNumber() && v->GetDouble() != 0);
                        break;
                    case TimelineProperty::Texture: key.text = json::toString(*v); break;
                }
                track.keys.push_back(key);
            }
            // applyFrame does a binary search on the keys, which needs them in frame order. When
            // two keys share a frame, the stable sort keeps the later one in the file last, and
            // that one wins from this frame on.
            std::stable_sort(track.keys.begin(), track.keys.end(),
                             [](const TimelineKey& a, const TimelineKey& b) { return a.frame < b.frame; });
            // Tracks without keys are not stored, so the front() and back() calls on keys here and
            // in applyFrame always have an element to read.
            if (!track.keys.empty()) data->tracks.push_back(std::move(track));
        }
    }
    // The duration covers every key and event even when the file understates it.
    for (auto& t : data->tracks) data->duration = std::max(data->duration, t.keys.back().frame);
    // With a duration of 60, a last key at 90 and an event at 100, the duration becomes 90 and
    // then 100.
    for (auto& e : data->events) data->duration = std::max(data->duration, e.frame);
    return data;
}

// ---------------------------------------------------------------- player

LayoutTimeline* LayoutTimeline::create(std::shared_ptr<const TimelineData> data) {
    if (!data) return nullptr;
    auto* t = new LayoutTimeline();
    t->data_ = std::move(data);
    t->head_.pauseAt(0);
    t->autorelease();
    return t;
}

// The copy shares the key data and takes the time speed, but not the callbacks, the playing range
// or the current frame: it starts paused at frame 0.
LayoutTimeline* LayoutTimeline::clone() const {
    LayoutTimeline* t = create(data_);
    if (t) t->speed_ = speed_;
    return t;
}

// An empty path is the target itself. Otherwise the exact path is tried first, then its last name
// alone anywhere in the tree: "base/logo" is searched as "logo" when the path fails. Gives null
// without a target or a match.
Node* LayoutTimeline::resolve(const std::string& path) const {
    if (!target_) return nullptr;
    if (path.empty()) return target_;
    if (Node* n = findByPath(target_, path)) return n;
    size_t slash = path.find_last_of('/');
    return seekByName(target_, slash == std::string::npos ? path : path.substr(slash + 1));
}

void LayoutTimeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    trackNodes_.clear();
    for (const auto& t : data_->tracks) {
        Node* n = resolve(t.nodePath);
        if (!n) reportMissingLookup(LookupKind::Widget, t.nodePath, data_->file + " (a timeline track)");
        // A missing node still gets its null entry, because applyFrame pairs trackNodes_ with the
        // tracks by index.
        trackNodes_.emplace_back(n);
    }
    // A play asked for before the timeline ran shows its first frame now.
    applyFrame(head_.current());
}

void LayoutTimeline::stop() {
    trackNodes_.clear();
    Action::stop();
}

void LayoutTimeline::gotoFrameAndPlay(int startFrame, bool loop) {
    gotoFrameAndPlay(startFrame, getDuration(), startFrame, loop);
}

void LayoutTimeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    gotoFrameAndPlay(startFrame, endFrame, startFrame, loop);
}

// The other overloads end up here. Clearing the animation name keeps a plain range from firing the
// end callback of a named animation played earlier. The first frame is shown at once through
// applyFrame, not onFrame, so this call fires no frame event.
void LayoutTimeline::gotoFrameAndPlay(int startFrame, int endFrame, int currentFrame, bool loop) {
    playingAnimation_.clear();
    head_.start(startFrame, endFrame, currentFrame, loop);
    applyFrame(head_.current());
}

void LayoutTimeline::gotoFrameAndPause(int frame) {
    playingAnimation_.clear();
    head_.pauseAt(frame);
    applyFrame(head_.current());
}

// Reports nothing when the name is missing, unlike play, so it suits names that may be absent.
bool LayoutTimeline::isAnimationInfoExists(const std::string& name) const {
    for (auto& a : data_->animations)
        if (a.name == name) return true;
    return false;
}

TimelineAnimationInfo LayoutTimeline::getAnimationInfo(const std::string& name) const {
    for (auto& a : data_->animations)
        if (a.name == name) return a;
    return {};
}

bool LayoutTimeline::play(const std::string& name, bool loop) {
    for (auto& a : data_->animations) {
        if (a.name != name) continue;
        gotoFrameAndPlay(a.startIndex, a.endIndex, a.startIndex, loop);
        // Must come after gotoFrameAndPlay, which clears the name; onEnd needs it to find the
        // callback of this animation.
        playingAnimation_ = name;
        return true;
    }
    reportMissingLookup(LookupKind::Animation, name, data_->file + " (timeline)");
    return false;
}

void LayoutTimeline::setAnimationEndCallFunc(const std::string& name, std::function<void()> cb) {
    for (auto& [n, fn] : animationEnd_)
        if (n == name) {
            // There is one callback per name, and a new one replaces the old. An empty function
            // keeps its entry, but onEnd passes over it.
            fn = std::move(cb);
            return;
        }
    animationEnd_.emplace_back(name, std::move(cb));
}

void LayoutTimeline::step(float dt) {
    if (!target_ || !head_.isPlaying()) return;
    // The callbacks run below may release the last outside reference to this timeline, so it holds
    // itself until the step is over.
    RefPtr<LayoutTimeline> keep(this);
    // The file's speed and the one from setTimeSpeed multiply: a step of 1/60 s at speeds 2 and
    // 1.5 moves 3 frames. A time speed of 0 gives no movement although the timeline still counts
    // as playing.
    float frames = dt * kFramesPerSecond * data_->speed * speed_;
    head_.advance(
        frames, [this](int f) { onFrame(f); }, [this] { onEnd(); }, [this] { return target_ != nullptr; });
}

// The values are applied before the events, so a callback sees the nodes as they are on this
// frame. An event whose node is not found is given the target instead. A callback may stop the
// timeline, hence the target check after each call.
void LayoutTimeline::onFrame(int frame) {
    applyFrame(frame);
    if (!frameEvent_) return;
    for (const auto& e : data_->events) {
        if (e.frame < frame) continue;
        if (e.frame > frame) break;
        FrameEventCallback cb = frameEvent_;
        Node* node = resolve(e.nodePath);
        cb(e.name, e.frame, node ? node : target_);
        if (!target_) return;
    }
}

void LayoutTimeline::onEnd() {
    // Copied first because the last-frame callback may start another animation, which changes
    // playingAnimation_. The end callback below must still be that of the animation that has just
    // ended.
    std::string anim = playingAnimation_;
    if (lastFrame_) {
        auto cb = lastFrame_;
        cb();
    }
    if (!anim.empty())
        for (auto& [n, fn] : animationEnd_)
            if (n == anim && fn) {
                auto cb = fn;
                cb();
                // Leaving the loop here also matters because the callback may add an entry to
                // animationEnd_, which can move its elements.
                break;
            }
}

static float lerpf(float a, float b, float t) { return a + (b - a) * t; }

void LayoutTimeline::applyFrame(int frame) {
    if (!target_) return;
    for (size_t i = 0; i < data_->tracks.size() && i < trackNodes_.size(); ++i) {
        Node* n = trackNodes_[i].get();
        if (!n) continue;
        const TimelineTrack& t = data_->tracks[i];
        // From here on the first key is at or before the frame, so the search below returns a
        // position after the first key and "after - 1" is valid.
        if (frame < t.keys.front().frame) continue;
        // The last key at or before the frame, and the one after it.
        auto after = std::upper_bound(t.keys.begin(), t.keys.end(), frame,
                                      [](int f, const TimelineKey& k) { return f < k.frame; });
        const TimelineKey& k0 = *(after - 1);
        const TimelineKey* k1 = after == t.keys.end() ? nullptr : &*after;
        float u = 0;
        // With keys at frames 0 and 90 holding x 100 and 400, frame 30 gives u = 1/3 and x = 200.
        // Past the last key there is no k1, and val returns the value of k0.
        if (k1 && k1->frame > k0.frame) u = float(frame - k0.frame) / float(k1->frame - k0.frame);
        auto val = [&](float TimelineKey::*m) { return k1 ? lerpf(k0.*m, k1->*m, u) : k0.*m; };
        switch (t.property) {
            case TimelineProperty::Position: n->setPosition(val(&TimelineKey::x), val(&TimelineKey::y)); break;
            case TimelineProperty::Scale: n->setScale(val(&TimelineKey::x), val(&TimelineKey::y)); break;
            case TimelineProperty::Rotation: n->setRotation(val(&TimelineKey::x)); break;
            case TimelineProperty::Opacity: n->setOpacity(json::clampByte(val(&TimelineKey::x))); break;
            case TimelineProperty::Color:
                n->setColor({json::clampByte(val(&TimelineKey::x)), json::clampByte(val(&TimelineKey::y)),
                             json::clampByte(val(&TimelineKey::z))});
                break;
            case TimelineProperty::Visible: n->setVisible(k0.flag); break;
            case TimelineProperty::Texture:
                if (k0.text.empty()) break;
                if (auto* iv = dynamic_cast<ImageView*>(n)) {
                    // The track is applied on every frame, so the file name is compared first to
                    // avoid loading the same image again each time.
                    if (iv->getImageFile() != k0.text) iv->loadTexture(k0.text);
                } else if (auto* b = dynamic_cast<Button*>(n)) {
                    if (b->getNormalFile() != k0.text) b->loadTextureNormal(k0.text);
                } else if (auto* s = dynamic_cast<Sprite*>(n)) {
                    setSpriteImage(s, k0.text);
                }
                break;
        }
    }
}

}  // namespace eng::ui
