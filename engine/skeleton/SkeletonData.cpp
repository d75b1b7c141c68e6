/*
 * Answers lookups on loaded skeleton data and works out what new skeletons start from. A skin
 * finds attachments by slot index and then name, and indexSetupAttachments runs those lookups once
 * for each slot under each skin. setupIndex turns a skin into a position shared by that table and
 * the list of kept skeletons, so both must keep the same order. The kept skeletons and the record
 * of missing names change inside const methods, each under its own mutex.
 */
#include "engine/skeleton/SkeletonData.h"

#include <cmath>

#include "engine/skeleton/Skeleton.h"

namespace eng::skel {

const Attachment* Skin::getAttachment(int slotIndex, std::string_view name) const {
    if (slotIndex < 0 || size_t(slotIndex) >= bySlot_.size()) return nullptr;
    const SlotIndex& names = bySlot_[size_t(slotIndex)];
    auto it = names.find(name);
    return it == names.end() ? nullptr : entries_[it->second].attachment.get();
}

void Skin::addAttachment(int slotIndex, const std::string& name, std::unique_ptr<Attachment> attachment) {
    if (slotIndex < 0) return;
    // Slots skipped over get empty maps, so a lookup there finds nothing.
    if (size_t(slotIndex) >= bySlot_.size()) bySlot_.resize(size_t(slotIndex) + 1);
    SlotIndex& names = bySlot_[size_t(slotIndex)];
    auto it = names.find(name);
    if (it != names.end()) {
        // A repeated key keeps its place in entries_, but the old attachment is destroyed, so
        // pointers to it obtained earlier become invalid.
        entries_[it->second].attachment = std::move(attachment);
        return;
    }
    // The size before the push is the index the new entry will have. Indices stay right when
    // entries_ reallocates.
    names.emplace(name, entries_.size());
    entries_.push_back({slotIndex, name, std::move(attachment)});
}

float Curve::apply(float percent) const {
    percent = clampf(percent, 0.0f, 1.0f);
    switch (type) {
        case Type::Linear: return percent;
        // Holds the earlier key's value for the whole interval, even at percent 1.
        case Type::Stepped: return 0.0f;
        case Type::Bezier: break;
    }
    // Cubic from (0,0) through (cx1,cy1), (cx2,cy2) to (1,1): find t where x(t) = percent.
    auto bez = [](float t, float p1, float p2) {
        float it = 1 - t;
        return 3 * it * it * t * p1 + 3 * it * t * t * p2 + t * t * t;
    };
    float lo = 0, hi = 1, t = percent;
    // Halving 24 times narrows t to about 6e-8. It relies on x rising with t, which holds while
    // cx1 and cx2 lie in 0..1. With points (0,1) and (1,1), percent 0.15625 gives t = 0.25 and a
    // result of about 0.578.
    for (int i = 0; i < 24; ++i) {
        t = (lo + hi) * 0.5f;
        float x = bez(t, cx1, cx2);
        if (x < percent) lo = t;
        else hi = t;
    }
    t = (lo + hi) * 0.5f;
    return bez(t, cy1, cy2);
}

std::vector<Vec2> BoundingBoxAttachment::localVertices() const {
    std::vector<Vec2> out;
    forEachLocalVertex([&out](Vec2 p) { out.push_back(p); });
    return out;
}

void MeshAttachment::updateUVs() {
    std::vector<float> out(regionUVs.size());
    float u = region.u, v = region.v, w = region.u2 - region.u, h = region.v2 - region.v;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        // In a turned image the page's u follows the image's second coordinate and v runs
        // backwards along its first. With u 0.5..0.75 and v 0..0.5, the point (0.2, 0.4) maps to
        // (0.6, 0.4) when turned and (0.55, 0.2) when not.
        if (region.rotate) {
            out[i] = u + regionUVs[i + 1] * w;
            out[i + 1] = v + h - regionUVs[i] * h;
        } else {
            out[i] = u + regionUVs[i] * w;
            out[i + 1] = v + regionUVs[i + 1] * h;
        }
    }
    uvs = std::move(out);
}

int SkeletonData::findBoneIndex(std::string_view name) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::findSlotIndex(std::string_view name) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name == name) return static_cast<int>(i);
    return -1;
}

const BoneData* SkeletonData::findBone(std::string_view name) const {
    int i = findBoneIndex(name);
    return i < 0 ? nullptr : &bones_[i];
}

const SlotData* SkeletonData::findSlot(std::string_view name) const {
    int i = findSlotIndex(name);
    return i < 0 ? nullptr : &slots_[i];
}

const Skin* SkeletonData::findSkin(std::string_view name) const {
    for (const auto& s : skins_)
        if (s->name() == name) return s.get();
    return nullptr;
}

const EventData* SkeletonData::findEvent(std::string_view name) const {
    for (const auto& e : events_)
        if (e->name == name) return e.get();
    return nullptr;
}

const Animation* SkeletonData::findAnimation(std::string_view name) const {
    for (const auto& a : animations_)
        if (a->name == name) return a.get();
    return nullptr;
}

void SkeletonData::reportMissing(LookupKind kind, std::string_view name) const {
    {
        std::lock_guard<std::mutex> lock(missingMutex_);
        // emplace reports whether the pair was new. The lock ends with this block, so the report
        // itself is made without holding it.
        if (!missing_.emplace(kind, std::string(name)).second) return;
    }
    reportMissingLookup(kind, name, label());
}

// Needs slots_, skins_ and defaultSkin_ already filled in. Two skins give three lists, the first
// for no skin.
void SkeletonData::indexSetupAttachments() {
    setupAttachments_.assign(skins_.size() + 1, {});
    for (size_t k = 0; k < setupAttachments_.size(); ++k) {
        const Skin* skin = k == 0 ? nullptr : skins_[k - 1].get();
        std::vector<const Attachment*>& shown = setupAttachments_[k];
        shown.reserve(slots_.size());
        for (const SlotData& sd : slots_) {
            const Attachment* a = nullptr;
            if (!sd.attachmentName.empty()) {
                if (skin) a = skin->getAttachment(sd.index, sd.attachmentName);
                if (!a && defaultSkin_) a = defaultSkin_->getAttachment(sd.index, sd.attachmentName);
            }
            // Null is pushed too, so positions in the list keep matching those in slots_.
            shown.push_back(a);
        }
    }
}

// Skins are matched by address, so another data's skin of the same name gives -1.
int SkeletonData::setupIndex(const Skin* skin) const {
    if (setupAttachments_.empty()) return -1;
    if (!skin) return 0;
    for (size_t i = 0; i < skins_.size(); ++i)
        if (skins_[i].get() == skin) return static_cast<int>(i + 1);
    return -1;
}

const std::vector<const Attachment*>* SkeletonData::setupAttachments(const Skin* skin) const {
    const int i = setupIndex(skin);
    return i < 0 ? nullptr : &setupAttachments_[size_t(i)];
}

// Defined here, where Skeleton is a complete type, because destroying prototypes_ needs it.
SkeletonData::SkeletonData() = default;
SkeletonData::~SkeletonData() = default;

const Skeleton* SkeletonData::setupPrototype(const Skin* skin) const {
    const int i = setupIndex(skin);
    if (i < 0) return nullptr;
    // Held while the skeleton is built, so threads asking at once get the same one. Built avoids
    // the constructor that copies from a prototype, which would come back here and lock this mutex
    // again.
    std::lock_guard<std::mutex> lock(prototypeMutex_);
    if (prototypes_.empty()) prototypes_.resize(setupAttachments_.size());
    std::unique_ptr<Skeleton>& kept = prototypes_[size_t(i)];
    // The prototype does not own its data (that would keep the data alive for ever).
    if (!kept) kept.reset(new Skeleton(Skeleton::Built{}, std::shared_ptr<const SkeletonData>(std::shared_ptr<const SkeletonData>(), this), skin));
    return kept.get();
}

std::string SkeletonData::label() const { return sourceFile.empty() ? std::string("skeleton text") : sourceFile; }

}  // namespace eng::skel
