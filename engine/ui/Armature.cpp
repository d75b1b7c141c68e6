/*
 * Loads bone armatures from JSON, keeps them by name and plays their keyed movements on a tree of
 * nodes. The text becomes shared ArmatureData with parents ahead of their children; the manager
 * files it under armature name and source file, so a file has to be added before an Armature can
 * be created by name. An Armature builds Bone nodes from that data, and its update moves the
 * animation's playhead, which calls back for frames and ends. A frame first poses the bones, then
 * sends its events. Listeners may start another movement or let go of the armature, so playback
 * holds a reference and checks the current movement again after each event.
 */
#include "engine/ui/Armature.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/nodes/Sprite.h"
#include "engine/base/JsonRead.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widget.h"

namespace eng::ui {

namespace {
// Upper limit for durations and for the frames of keys and events.
constexpr int kMaxFrames = 1000000;
// Bones past this count are dropped. It also bounds the ordering loop below, which may need one
// pass per bone when children are listed before their parents.
constexpr size_t kMaxBones = 1000;

// Gives the default armature name: "ui/hero.v2.json" becomes "hero.v2", as just the last dot and
// what follows are cut.
std::string stemOf(const std::string& file) {
    size_t slash = file.find_last_of('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

std::shared_ptr<ArmatureData> parseArmature(const json::Value& a, const std::string& defName, const std::string& file) {
    auto data = std::make_shared<ArmatureData>();
    data->name = json::getString(a, "name", defName);
    data->fps = json::getFloat(a, "fps", 60);
    // Written as a negated test so that NaN falls back to 60 too, along with zero, negative and
    // too large rates.
    if (!(data->fps > 0) || data->fps > 1000) data->fps = 60;
    if (const json::Value* bones = json::member(a, "bones"); bones && bones->IsArray()) {
        for (const auto& b : bones->GetArray()) {
            if (data->bones.size() >= kMaxBones) break;
            ArmatureBoneData bd;
            bd.name = json::getString(b, "name");
            // Parents, key tracks and event bones all refer to bones by name, so a bone without
            // one is left out.
            if (bd.name.empty()) continue;
            bd.parent = json::getString(b, "parent");
            bd.position = json::getVec2(b, "position", {0, 0});
            bd.scale = json::getVec2(b, "scale", {1, 1});
            bd.rotation = json::getFloat(b, "rotation", 0);
            bd.z = json::getInt(b, "z", 0);
            bd.opacity = json::clampByte(json::getFloat(b, "opacity", 255));
            bd.anchor = json::getVec2(b, "anchor", {0.5f, 0.5f});
            if (const json::Value* ds = json::member(b, "displays"); ds && ds->IsArray())
                for (const auto& d : ds->GetArray()) bd.displays.push_back(json::toString(d));
            // Not checked against the display list here; Bone::changeDisplayWithIndex turns an
            // index out of range into no display.
            bd.display = json::getInt(b, "display", 0);
            data->bones.push_back(bd);
        }
    }
    // Parents first; a bone whose parent is unknown (or itself) hangs from the armature.
    // The parent of each bone is looked up once (the first other bone of that name).
    std::unordered_map<std::string, std::vector<size_t>> byName;
    // Names may repeat, so each name keeps all its indexes in file order.
    for (size_t i = 0; i < data->bones.size(); ++i) byName[data->bones[i].name].push_back(i);
    std::vector<long> parentOf(data->bones.size(), -1);
    for (size_t i = 0; i < data->bones.size(); ++i) {
        // An empty parent name is never found, as unnamed bones were dropped above; the entry
        // stays -1, which means the armature itself.
        auto it = byName.find(data->bones[i].parent);
        if (it == byName.end()) continue;
        for (size_t j : it->second)
            if (j != i) {
                parentOf[i] = long(j);
                break;
            }
    }
    std::vector<ArmatureBoneData> ordered;
    std::vector<bool> placed(data->bones.size(), false);
    bool progress = true;
    // Each pass places the bones whose parent is already placed. For c under b under a, listed as
    // c, b, a, the passes place a, then b, then c. A pass that places nothing ends the loop, so a
    // cycle can't keep it running.
    while (progress) {
        progress = false;
        for (size_t i = 0; i < data->bones.size(); ++i) {
            if (placed[i]) continue;
            const auto& b = data->bones[i];
            bool parentKnown = parentOf[i] >= 0;
            bool parentPlaced = parentKnown && placed[size_t(parentOf[i])];
            if (!b.parent.empty() && parentKnown && !parentPlaced) continue;
            ordered.push_back(b);
            // The unknown name is cleared so that Armature::initWithData doesn't look for it.
            if (!parentKnown) ordered.back().parent.clear();
            placed[i] = true;
            progress = true;
        }
    }
    for (size_t i = 0; i < data->bones.size(); ++i)
        if (!placed[i]) {  // a cycle of parents: break it
            ENG_WARN("Armature: '%s': bone '%s' is in a parent cycle", file.c_str(), data->bones[i].name.c_str());
            // Still added, at the end and without a parent, so no bone is lost.
            ordered.push_back(data->bones[i]);
            ordered.back().parent.clear();
        }
    data->bones = std::move(ordered);

    if (const json::Value* anims = json::member(a, "animations"); anims && anims->IsArray()) {
        for (const auto& m : anims->GetArray()) {
            ArmatureMovementData md;
            md.name = json::getString(m, "name");
            if (md.name.empty()) continue;
            // At least 1, so that the last frame, duration - 1, is never negative.
            md.duration = std::clamp(json::getInt(m, "duration", 1), 1, kMaxFrames);
            md.loop = json::getBool(m, "loop", true);
            md.speed = json::getFloat(m, "speed", 1);
            // Zero, negative and NaN speeds all become 1, so a movement can't stand still or run
            // backwards through its data.
            if (!(md.speed > 0)) md.speed = 1;
            if (const json::Value* bk = json::member(m, "bones"); bk && bk->IsObject()) {
                for (const auto& entry : bk->GetObject()) {
                    if (!entry.value.IsArray()) continue;
                    std::vector<ArmatureBoneKey> keys;
                    for (const auto& k : entry.value.GetArray()) {
                        ArmatureBoneKey key;
                        key.frame = std::clamp(json::getInt(k, "frame", 0), 0, kMaxFrames);
                        key.position = json::getVec2(k, "position", {0, 0});
                        key.scale = json::getVec2(k, "scale", {1, 1});
                        key.rotation = json::getFloat(k, "rotation", 0);
                        // Kept apart from the value: without the flag, a key that says nothing of
                        // opacity would pass for 255 and override the bone's own.
                        key.hasOpacity = json::has(k, "opacity");
                        key.opacity = clampf(json::getFloat(k, "opacity", 255), 0, 255);
                        key.hasDisplay = json::has(k, "display");
                        key.display = json::getInt(k, "display", 0);
                        keys.push_back(key);
                    }
                    // Armature::applyPose does a binary search over these keys, so they must be in
                    // frame order. The sort is stable: keys on the same frame stay in file order.
                    std::stable_sort(keys.begin(), keys.end(),
                                     [](const ArmatureBoneKey& x, const ArmatureBoneKey& y) { return x.frame < y.frame; });
                    // Empty tracks are not stored; applyPose relies on this when it takes the
                    // first key of a track.
                    if (!keys.empty())
                        md.boneKeys[std::string(entry.name.GetString(), entry.name.GetStringLength())] = std::move(keys);
                }
            }
            if (const json::Value* evs = json::member(m, "events"); evs && evs->IsArray()) {
                for (const auto& e : evs->GetArray()) {
                    ArmatureFrameEventData ev;
                    ev.frame = std::clamp(json::getInt(e, "frame", 0), 0, kMaxFrames);
                    ev.name = json::getString(e, "name");
                    ev.bone = json::getString(e, "bone");
                    if (ev.name.empty()) continue;
                    if (ev.frame >= md.duration) {
                        ENG_WARN("Armature: '%s': event '%s' at frame %d is past the end of '%s'", file.c_str(),
                                 ev.name.c_str(), ev.frame, md.name.c_str());
                        // Frames run from 0 to duration - 1, so an event at frame 30 of a 30-frame
                        // movement is moved to 29 instead of being lost.
                        ev.frame = md.duration - 1;
                    }
                    md.events.push_back(ev);
                }
                // ArmatureAnimation::onFrame stops at the first later event, which is right only
                // while the list is sorted.
                std::stable_sort(md.events.begin(), md.events.end(),
                                 [](const ArmatureFrameEventData& x, const ArmatureFrameEventData& y) {
                                     return x.frame < y.frame;
                                 });
            }
            data->movements.push_back(std::move(md));
        }
    }
    return data;
}
}  // namespace

// The first movement of that name wins. The pointer goes into the movements vector, so it holds
// only as long as this data lives and the vector is not changed.
const ArmatureMovementData* ArmatureData::movement(const std::string& n) const {
    for (auto& m : movements)
        if (m.name == n) return &m;
    return nullptr;
}

// ---------------------------------------------------------------- data manager

ArmatureDataManager* ArmatureDataManager::getInstance() { return Singleton<ArmatureDataManager>::get(); }

void ArmatureDataManager::destroyInstance() { Singleton<ArmatureDataManager>::destroy(); }

// A file already listed counts as success without being read again. A failed one is not listed, so
// a later call tries it anew.
bool ArmatureDataManager::addArmatureFileInfo(const std::string& file) {
    if (byFile_.count(file)) return true;
    std::string text;
    if (!LayoutLoader::readText(file, &text)) return false;
    return addArmatureFromText(text, file);
}

bool ArmatureDataManager::addArmatureFromText(const std::string& text, const std::string& file) {
    rapidjson::Document doc;
    // The iterative parser keeps deeply nested text from using up the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        ENG_ERROR("Armature: '%s' is not a valid armature file", file.c_str());
        return false;
    }
    std::vector<std::shared_ptr<ArmatureData>> found;
    // Two layouts are accepted: a list under "armatures", or a single armature whose "bones" stand
    // at the top level. Either way a missing name is replaced by the file's stem.
    if (const json::Value* list = json::member(doc, "armatures"); list && list->IsArray()) {
        for (const auto& a : list->GetArray())
            if (a.IsObject()) found.push_back(parseArmature(a, stemOf(file), file));
    } else if (json::has(doc, "bones")) {
        found.push_back(parseArmature(doc, stemOf(file), file));
    }
    if (found.empty()) {
        ENG_ERROR("Armature: '%s' holds no armature", file.c_str());
        return false;
    }
    // The entry is made only after something was found, because its presence alone makes
    // addArmatureFileInfo report success.
    auto& names = byFile_[file];
    for (auto& a : found) {
        names.push_back(a->name);
        // A later armature of the same name replaces the earlier one here; Armatures already built
        // keep the data they hold.
        armatures_[a->name] = a;
    }
    return true;
}

// Drops the manager's share of the data. Armatures built from it own a share too, so their bones
// and movements stay valid.
void ArmatureDataManager::removeArmatureFileInfo(const std::string& file) {
    auto it = byFile_.find(file);
    if (it == byFile_.end()) return;
    for (auto& n : it->second) armatures_.erase(n);
    byFile_.erase(it);
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::getArmatureData(const std::string& name) const {
    auto it = armatures_.find(name);
    return it == armatures_.end() ? nullptr : it->second;
}

std::vector<std::string> ArmatureDataManager::armaturesOfFile(const std::string& file) const {
    auto it = byFile_.find(file);
    return it == byFile_.end() ? std::vector<std::string>{} : it->second;
}

void ArmatureDataManager::clear() {
    armatures_.clear();
    byFile_.clear();
}

// ---------------------------------------------------------------- bones

Bone* Bone::create(const ArmatureBoneData& data) {
    auto* b = new Bone();
    if (!b->initWithData(data)) {
        delete b;
        return nullptr;
    }
    // The caller gets a bone it doesn't own and must take a reference to keep it;
    // Armature::initWithData does so with a RefPtr.
    b->autorelease();
    return b;
}

bool Bone::initWithData(const ArmatureBoneData& data) {
    if (!Node::init()) return false;
    data_ = data;
    name_ = data.name;
    for (const auto& d : data.displays) {
        // An empty display name, or an image that gives no sprite, still takes a null slot.
        // Display indexes in the data count these entries, so skipping one would shift all that
        // follow.
        RefPtr<Sprite> s = d.empty() ? nullptr : createImageSprite(d);
        if (s) {
            s->setAnchorPoint(data.anchor);
            s->setVisible(false);
            addChild(s.get());
        }
        sprites_.push_back(s);
    }
    // A neutral key gives the rest pose from the bone data. data_ must be set by now, since
    // applyKey builds on it.
    applyKey({0, 0}, {1, 1}, 0, 255, false);
    changeDisplayWithIndex(data.display);
    return true;
}

void Bone::changeDisplayWithIndex(int index) {
    if (index == display_) return;
    // Any index out of range becomes -1, which hides all sprites: with 3 displays, index 3 shows
    // nothing.
    display_ = (index >= 0 && size_t(index) < sprites_.size()) ? index : -1;
    for (size_t i = 0; i < sprites_.size(); ++i)
        if (sprites_[i]) sprites_[i]->setVisible(int(i) == display_);
}

Sprite* Bone::getDisplaySprite() const { return display_ >= 0 ? sprites_[size_t(display_)].get() : nullptr; }

// Keys are relative to the bone data. Position and rotation are added and scale is multiplied, so
// a rotation of 30 with a key of 15 gives 45, and a scale of 2 with a key of 0.5 gives 1. Opacity
// is not combined: a given one replaces the bone's own.
void Bone::applyKey(const Vec2& pos, const Vec2& scale, float rotation, float opacity, bool hasOpacity) {
    setPosition(data_.position + pos);
    setScale(data_.scale.x * scale.x, data_.scale.y * scale.y);
    setRotation(data_.rotation + rotation);
    setOpacity(hasOpacity ? json::clampByte(opacity) : data_.opacity);
}

// ---------------------------------------------------------------- armature

Armature::Armature() : animation_(std::make_unique<ArmatureAnimation>(this)) {}
Armature::~Armature() = default;

Armature* Armature::create(const std::string& name) {
    auto data = ArmatureDataManager::getInstance()->getArmatureData(name);
    if (!data) {
        ENG_ERROR("Armature: no armature named '%s' (load its file first)", name.c_str());
        return nullptr;
    }
    auto* a = new Armature();
    if (!a->initWithData(std::move(data))) {
        delete a;
        return nullptr;
    }
    a->autorelease();
    return a;
}

// With an empty name, the first armature the file registered is created.
Armature* Armature::createFromFile(const std::string& file, const std::string& name) {
    ArmatureDataManager* m = ArmatureDataManager::getInstance();
    if (!m->addArmatureFileInfo(file)) return nullptr;
    if (!name.empty()) return create(name);
    std::vector<std::string> names = m->armaturesOfFile(file);
    return names.empty() ? nullptr : create(names.front());
}

bool Armature::initWithData(std::shared_ptr<const ArmatureData> data) {
    if (!Node::init()) return false;
    data_ = std::move(data);
    name_ = data_->name;
    anchorPoint_ = {0.5f, 0.5f};
    // The data lists parents first, so getBone can already find the parent's node. If that node
    // could not be made, the bone hangs from the armature.
    for (const auto& bd : data_->bones) {
        RefPtr<Bone> bone = Bone::create(bd);
        if (!bone) continue;
        Node* parent = this;
        if (!bd.parent.empty())
            if (Bone* p = getBone(bd.parent)) parent = p;
        parent->addChild(bone.get(), bd.z);
        bones_.push_back(bone);
    }
    return true;
}

Bone* Armature::getBone(const std::string& name) const {
    for (auto& b : bones_)
        if (b->getBoneName() == name) return b.get();
    return nullptr;
}

std::vector<Bone*> Armature::getBones() const {
    std::vector<Bone*> out;
    for (auto& b : bones_) out.push_back(b.get());
    return out;
}

// The scheduled update is what drives the animation.
void Armature::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void Armature::update(float dt) { animation_->update(dt); }

static float lerpf(float a, float b, float t) { return a + (b - a) * t; }

void Armature::applyPose(const ArmatureMovementData& movement, int frame) {
    for (auto& ref : bones_) {
        Bone* b = ref.get();
        auto it = movement.boneKeys.find(b->getBoneName());
        // A bone without a track in this movement keeps whatever pose it had, also one left by an
        // earlier movement.
        if (it == movement.boneKeys.end()) continue;
        const auto& keys = it->second;
        // Finds the first key after the frame, so the one before it is the last key at or before
        // the frame. With keys at 0, 10 and 20, frame 10 gives k0 = 10, k1 = 20 and u = 0.
        auto after = std::upper_bound(keys.begin(), keys.end(), frame,
                                      [](int f, const ArmatureBoneKey& k) { return f < k.frame; });
        if (after == keys.begin()) {
            // Before the first key the bone shows the first key's pose.
            const ArmatureBoneKey& k = keys.front();
            b->applyKey(k.position, k.scale, k.rotation, k.opacity, k.hasOpacity);
            if (k.hasDisplay) b->changeDisplayWithIndex(k.display);
            continue;
        }
        const ArmatureBoneKey& k0 = *(after - 1);
        const ArmatureBoneKey* k1 = after == keys.end() ? nullptr : &*after;
        // Between keys at 10 and 20, frame 14 gives u = 0.4, so a rotation going from 0 to 90
        // stands at 36. After the last key there is no k1 and its pose is held.
        float u = (k1 && k1->frame > k0.frame) ? float(frame - k0.frame) / float(k1->frame - k0.frame) : 0.f;
        if (!k1) {
            b->applyKey(k0.position, k0.scale, k0.rotation, k0.opacity, k0.hasOpacity);
        } else {
            b->applyKey(k0.position.lerp(k1->position, u), k0.scale.lerp(k1->scale, u),
                        lerpf(k0.rotation, k1->rotation, u), lerpf(k0.opacity, k1->opacity, u),
                        k0.hasOpacity || k1->hasOpacity);
        }
        // Displays are not blended: the switch comes when its key is reached, and a key without a
        // display leaves the present one.
        if (k0.hasDisplay) b->changeDisplayWithIndex(k0.display);
    }
}

// ---------------------------------------------------------------- animation

int ArmatureAnimation::getMovementCount() const {
    const ArmatureData* d = owner_->getArmatureData();
    // The animation is made in the Armature constructor, before initWithData sets any data, so
    // null has to be handled.
    return d ? int(d->movements.size()) : 0;
}

std::vector<std::string> ArmatureAnimation::getAnimationNames() const {
    std::vector<std::string> out;
    if (const ArmatureData* d = owner_->getArmatureData())
        for (auto& m : d->movements) out.push_back(m.name);
    return out;
}

bool ArmatureAnimation::play(const std::string& name, int durationTo, int loop) {
    (void)durationTo;
    const ArmatureData* d = owner_->getArmatureData();
    const ArmatureMovementData* m = d ? d->movement(name) : nullptr;
    // Returns before any state is touched, so an unknown name leaves the current movement running.
    if (!m) {
        reportMissingLookup(LookupKind::Animation, name, "armature '" + (d ? d->name : std::string("?")) + "'");
        return false;
    }
    movement_ = m;
    movementId_ = name;
    complete_ = false;
    // A negative loop takes the movement's own setting, 0 plays once and a positive value repeats.
    bool looping = loop < 0 ? m->loop : loop > 0;
    head_.start(0, m->duration - 1, 0, looping);
    // Poses the bones at once, so the old pose isn't shown until the next update.
    owner_->applyPose(*m, 0);
    if (movementEvent_) {
        // The listener may release the armature, which owns this object, or set another callback.
        // The reference and the copy keep both alive until the call returns.
        RefPtr<Armature> keep(owner_);
        MovementEventCallback cb = movementEvent_;
        cb(owner_, MovementEventType::Start, movementId_);
    }
    return true;
}

bool ArmatureAnimation::playWithIndex(int index, int durationTo, int loop) {
    const ArmatureData* d = owner_->getArmatureData();
    if (!d || index < 0 || size_t(index) >= d->movements.size()) return false;
    return play(d->movements[size_t(index)].name, durationTo, loop);
}

void ArmatureAnimation::stop() {
    head_.pause();
    // A null movement makes update and onFrame return early. The bones stay in their last pose.
    movement_ = nullptr;
}

void ArmatureAnimation::update(float dt) {
    if (!movement_ || !head_.isPlaying()) return;
    // Listeners called from the playhead may drop the last other reference to the armature, and
    // this animation with its playhead would go with it in the middle of advance.
    RefPtr<Armature> keep(owner_);
    const ArmatureMovementData* m = movement_;
    // Seconds into frames: 0.5 s at 60 fps with both speeds at 1 is 30 frames.
    float frames = dt * owner_->getArmatureData()->fps * m->speed * speed_;
    // The last function lets the playhead see that a listener stopped the movement or started a
    // different one, so that frames left over from this step aren't spent on it.
    head_.advance(
        frames, [this](int f) { onFrame(f); }, [this] { onEnd(); }, [this, m] { return movement_ == m; });
}

void ArmatureAnimation::onFrame(int frame) {
    const ArmatureMovementData* m = movement_;
    if (!m) return;
    // Posed before the events go out, so a listener sees the bones as they stand on this frame.
    owner_->applyPose(*m, frame);
    if (!frameEvent_) return;
    for (const auto& e : m->events) {
        if (e.frame < frame) continue;
        if (e.frame > frame) break;
        FrameEventCallback cb = frameEvent_;
        // The bone is null when the event names none that this armature has.
        cb(owner_->getBone(e.bone), e.name, e.frame, frame);
        if (movement_ != m) return;  // the listener started another animation
    }
}

void ArmatureAnimation::onEnd() {
    bool looping = head_.isLoop();
    // Set before the listener runs: play resets this flag, and setting it afterwards would mark a
    // movement started by the listener as finished.
    if (!looping) complete_ = true;
    if (movementEvent_) {
        MovementEventCallback cb = movementEvent_;
        cb(owner_, looping ? MovementEventType::LoopComplete : MovementEventType::Complete, movementId_);
    }
}

}  // namespace eng::ui
