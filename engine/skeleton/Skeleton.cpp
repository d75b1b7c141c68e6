/*
 * Poses a skeleton and turns its attachments into world-space vertices. Each bone combines its
 * local pose with its parent's world matrix, and the geometry code places vertices with those
 * matrices. Change local values first, then call updateWorldTransform, then read vertices, boxes
 * or bounds, since these use the matrices computed last. Bones, slots and the draw order refer to
 * each other by address, so the lists are reserved before they are filled. The attachment setters
 * share the attachmentsAtSetup_ flag, which lets a reset skip lookups when nothing has changed.
 */
#include "engine/skeleton/Skeleton.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/base/Log.h"

namespace eng::skel {

namespace {
// Poses are stored in degrees; these helpers convert at the trigonometry calls.
inline float cosDeg(float d) { return std::cos(degToRad(d)); }
inline float sinDeg(float d) { return std::sin(degToRad(d)); }
inline float atan2Deg(float y, float x) { return radToDeg(std::atan2(y, x)); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Bone

Bone::Bone(const BoneData& data, Skeleton& skeleton, Bone* parent)
    : data_(data), skeleton_(skeleton), parent_(parent) {
    setToSetupPose();
}

// Copies a bone into another skeleton. The caller passes the new skeleton and the matching parent
// there, because the old pointers belong to the source. firstChild_ and childCount_ are positions
// in a list, not pointers, so they carry over, as does the world matrix.
Bone::Bone(const Bone& other, Skeleton& skeleton, Bone* parent)
    : x(other.x), y(other.y), rotation(other.rotation), scaleX(other.scaleX), scaleY(other.scaleY),
      shearX(other.shearX), shearY(other.shearY), data_(other.data_), skeleton_(skeleton), parent_(parent),
      firstChild_(other.firstChild_), childCount_(other.childCount_), a_(other.a_), b_(other.b_), c_(other.c_),
      d_(other.d_), worldX_(other.worldX_), worldY_(other.worldY_) {}

Slot::Slot(const Slot& other, Bone& bone)
    : color(other.color), data_(other.data_), bone_(bone), attachment_(other.attachment_),
      attachmentName_(other.attachmentName_) {
    // attachmentName_ points either at a string held elsewhere or at the slot's own ownName_. In
    // the second case the plain copy would point into the other slot, so the text is copied and
    // the pointer set to this slot's string.
    if (other.attachmentName_ == &other.ownName_) copyName(other.ownName_);
}

// Used for names whose storage may go away: the slot keeps its own copy and points at that.
void Slot::copyName(std::string_view name) {
    ownName_.assign(name.data(), name.size());
    attachmentName_ = &ownName_;
}

// The children of all bones share one list in the skeleton; a bone's own lie together from
// firstChild_ on.
std::span<Bone* const> Bone::children() const {
    return std::span<Bone* const>(skeleton_.boneChildren_).subspan(firstChild_, childCount_);
}

// Resets the local pose only. The world matrix keeps its old values until updateWorldTransform
// runs.
void Bone::setToSetupPose() {
    x = data_.x;
    y = data_.y;
    rotation = data_.rotation;
    scaleX = data_.scaleX;
    scaleY = data_.scaleY;
    shearX = data_.shearX;
    shearY = data_.shearY;
}

// The bone's x axis in the world is (a_, c_) and its y axis is (b_, d_). Rotations are the angles
// of these axes and scales their lengths, so the scales are never negative, even for a mirrored
// bone.
float Bone::worldRotationX() const { return atan2Deg(c_, a_); }
float Bone::worldRotationY() const { return atan2Deg(d_, b_); }
float Bone::worldScaleX() const { return std::sqrt(a_ * a_ + c_ * c_); }
float Bone::worldScaleY() const { return std::sqrt(b_ * b_ + d_ * d_); }

// Inverts the 2x2 matrix after taking off the bone's position. With a = d = 2, b = c = 0 and the
// bone at (4, 0), the world point (10, 0) gives dx = 6, det = 4 and local x = 6 * 2 / 4 = 3. A
// matrix flattened to near zero area has no inverse and gives an empty Vec2.
Vec2 Bone::worldToLocal(Vec2 world) const {
    float det = a_ * d_ - b_ * c_;
    if (std::fabs(det) < 1e-12f) return {};
    float inv = 1.0f / det;
    float dx = world.x - worldX_, dy = world.y - worldY_;
    return {(dx * d_ - dy * b_) * inv, (dy * a_ - dx * c_) * inv};
}

// Reads the parent's world matrix, so the parent must be updated first. The y axis gets its own
// angle, 90 degrees on from the x axis, so that shearX and shearY can tilt the two axes
// separately.
void Bone::updateWorldTransform() {
    const float sx = skeleton_.scaleX(), sy = skeleton_.scaleY();
    const float rx = rotation + shearX, ry = rotation + 90 + shearY;
    // A root takes the skeleton's scale and position directly, and its transform mode plays no
    // part. Bones below inherit both through their parent's matrix.
    if (!parent_) {
        a_ = cosDeg(rx) * scaleX * sx;
        b_ = cosDeg(ry) * scaleY * sx;
        c_ = sinDeg(rx) * scaleX * sy;
        d_ = sinDeg(ry) * scaleY * sy;
        worldX_ = x * sx + skeleton_.x;
        worldY_ = y * sy + skeleton_.y;
        return;
    }
    float pa = parent_->a_, pb = parent_->b_, pc = parent_->c_, pd = parent_->d_;
    // The position goes through the full parent matrix in every mode; the modes differ only in how
    // the axes are made.
    worldX_ = pa * x + pb * y + parent_->worldX_;
    worldY_ = pc * x + pd * y + parent_->worldY_;

    switch (data_.transformMode) {
        case TransformMode::Normal: {
            float la = cosDeg(rx) * scaleX, lb = cosDeg(ry) * scaleY;
            float lc = sinDeg(rx) * scaleX, ld = sinDeg(ry) * scaleY;
            a_ = pa * la + pb * lc;
            b_ = pa * lb + pb * ld;
            c_ = pc * la + pd * lc;
            d_ = pc * lb + pd * ld;
            // Returns instead of breaking, because the parent's matrix already contains the
            // skeleton's scale. Falling through to the multiplication at the end would apply it
            // twice.
            return;
        }
        case TransformMode::OnlyTranslation: {
            // The parent's axes are not used at all, so the skeleton's scale is missing here and
            // is added after the switch.
            a_ = cosDeg(rx) * scaleX;
            b_ = cosDeg(ry) * scaleY;
            c_ = sinDeg(rx) * scaleX;
            d_ = sinDeg(ry) * scaleY;
            break;
        }
        case TransformMode::NoRotationOrReflection: {
            // Keep the parent's scale and shear but none of its rotation.
            float s = pa * pa + pc * pc, prx;
            // s starts as the squared length of the parent's x axis; when that is almost zero, the
            // division below would blow up.
            if (s > 0.0001f) {
                // Rebuilds the parent's y axis at a right angle to its x axis, with the absolute
                // determinant removing any mirroring. Take a parent turned 90 degrees with scale 2
                // by 3 and a skeleton scale of 1: pa = 0, pc = 2, pb = -3, pd = 0, so s = 6/4 =
                // 1.5, pb becomes 3 and prx is 90. An unrotated child ends up with a = 3 and d =
                // 2: upright, but stretched along the parent's turned axes.
                s = std::fabs(pa * pd - pb * pc) / s;
                pa /= sx;
                pc /= sy;
                pb = pc * s;
                pd = pa * s;
                prx = atan2Deg(pc, pa);
            } else {
                // The x axis has collapsed, so the parent's angle is taken from its y axis
                // instead. A y axis pointing along (0, 1) has angle 90 and gives prx = 0.
                pa = 0;
                pc = 0;
                prx = 90 - atan2Deg(pd, pb);
            }
            // The parent's angle is taken off both axes here, which cancels the turn that
            // multiplying by the parent's axes brings back.
            float rx2 = rotation + shearX - prx, ry2 = rotation + shearY - prx + 90;
            float la = cosDeg(rx2) * scaleX, lb = cosDeg(ry2) * scaleY;
            float lc = sinDeg(rx2) * scaleX, ld = sinDeg(ry2) * scaleY;
            a_ = pa * la - pb * lc;
            b_ = pa * lb - pb * ld;
            c_ = pc * la + pd * lc;
            d_ = pc * lb + pd * ld;
            break;
        }
        case TransformMode::NoScale:
        case TransformMode::NoScaleOrReflection: {
            // Follow the parent's rotation with unit scale.
            float cs = cosDeg(rotation), sn = sinDeg(rotation);
            // Sends the child's direction through the parent and divides out the skeleton's scale,
            // then makes the result unit length. A parent scaled by 3 with a child at rotation 0
            // gives za = 3, s = 1/3 and finally za = 1.
            float za = (pa * cs + pb * sn) / sx;
            float zc = (pc * cs + pd * sn) / sy;
            float s = std::sqrt(za * za + zc * zc);
            // A collapsed direction keeps its tiny length, which avoids dividing by zero.
            if (s > 0.00001f) s = 1 / s;
            za *= s;
            zc *= s;
            s = std::sqrt(za * za + zc * zc);
            // NoScale keeps a mirroring that comes from the bones, by flipping the y axis.
            // Mirroring by the skeleton's own scale is left out, since the final multiplication
            // adds it: with sx = -1, sy = 1 and unmirrored bones the determinant is negative, but
            // both sides of the comparison are true and nothing flips.
            if (data_.transformMode == TransformMode::NoScale && ((pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0))))
                s = -s;
            // The y axis is the x axis turned by 90 degrees, with length s and its sign.
            float r = kPi / 2 + std::atan2(zc, za);
            float zb = std::cos(r) * s, zd = std::sin(r) * s;
            // The rotation is already in za and zc, so only shear and scale are left to apply.
            float la = cosDeg(shearX) * scaleX, lb = cosDeg(90 + shearY) * scaleY;
            float lc = sinDeg(shearX) * scaleX, ld = sinDeg(90 + shearY) * scaleY;
            a_ = za * la + zb * lc;
            b_ = za * lb + zb * ld;
            c_ = zc * la + zd * lc;
            d_ = zc * lb + zd * ld;
            break;
        }
    }
    // Applies the skeleton's scale for the modes that divided it out or never had it; Normal has
    // already returned.
    a_ *= sx;
    b_ *= sx;
    c_ *= sy;
    d_ *= sy;
}

// ---------------------------------------------------------------------------------------------
// Attachment geometry

void RegionAttachment::updateOffsets() {
    // Caches the corner offsets and texture coordinates, so it must run again after a change to
    // the size, scale, rotation, position or region. Missing sizes fall back in turn: packed size
    // to attachment size, original size to packed size.
    float regionW = region.width > 0 ? region.width : width;
    float regionH = region.height > 0 ? region.height : height;
    float origW = region.originalWidth > 0 ? region.originalWidth : regionW;
    float origH = region.originalHeight > 0 ? region.originalHeight : regionH;
    // Packed pixels to attachment size (a zero-sized image keeps the ratio 1, not NaN).
    float rsx = (origW > 0 ? width / origW : 1.0f) * scaleX, rsy = (origH > 0 ? height / origH : 1.0f) * scaleY;
    // Transparent edges trimmed off the image are left out of the quad. For a 64x64 attachment
    // with a 60x64 packed image at offset 2,0 and scale 1, x runs from -32 + 2 = -30 to 30 and y
    // from -32 to 32, so the visible part stays in place.
    float lx = -width / 2 * scaleX + region.offsetX * rsx;
    float ly = -height / 2 * scaleY + region.offsetY * rsy;
    float lx2 = lx + regionW * rsx, ly2 = ly + regionH * rsy;
    float cs = cosDeg(rotation), sn = sinDeg(rotation);
    // Turns a scaled corner by the attachment's rotation and then moves it; i is the index of its
    // x value.
    auto put = [&](int i, float px, float py) {
        offsets_[i] = px * cs - py * sn + x;
        offsets_[i + 1] = px * sn + py * cs + y;
    };
    put(0, lx, ly);    // bottom-left
    put(2, lx, ly2);   // top-left
    put(4, lx2, ly2);  // top-right
    put(6, lx2, ly);   // bottom-right

    // The coordinates follow the corner order above. Page rows count downwards, so the bottom
    // corners of an unturned image use v2.
    const float u = region.u, v = region.v, u2 = region.u2, v2 = region.v2;
    if (region.rotate) {
        // The image is stored turned by 90 degrees: its top edge runs up the page's left side.
        const float r[8] = {u2, v2, u, v2, u, v, u2, v};
        std::copy(r, r + 8, uvs_);
    } else {
        const float r[8] = {u, v2, u, v, u2, v, u2, v2};
        std::copy(r, r + 8, uvs_);
    }
}

// Writes four corners as x,y pairs, so out must have room for 8 floats.
void RegionAttachment::computeWorldVertices(const Bone& bone, float* out) const {
    for (int i = 0; i < 8; i += 2) {
        Vec2 p = bone.localToWorld({offsets_[i], offsets_[i + 1]});
        out[i] = p.x;
        out[i + 1] = p.y;
    }
}

void VertexAttachment::computeWorldVertices(const Slot& slot, std::vector<float>& out) const {
    // Sized for all vertices and zeroed first, so vertices that the data does not cover come out
    // as 0,0.
    out.assign(static_cast<size_t>(vertexCount) * 2, 0.0f);
    if (!isWeighted()) {
        const Bone& bone = slot.bone();
        // Unweighted vertices are plain x,y pairs in the space of the slot's bone.
        for (int i = 0; i < vertexCount && static_cast<size_t>(i * 2 + 1) < vertices.size(); ++i) {
            Vec2 p = bone.localToWorld({vertices[i * 2], vertices[i * 2 + 1]});
            out[i * 2] = p.x;
            out[i * 2 + 1] = p.y;
        }
        return;
    }
    // Weighted: indices were checked against the bone list when loading.
    const std::span<const Bone> skelBones = std::as_const(slot.bone().skeleton()).bones();
    // b walks the bone list and f the vertex list. For each vertex, bones holds a count followed
    // by that many bone indices, and vertices holds x, y and weight per index. With bones = 2, 0,
    // 3, 1, 0 the first vertex blends bones 0 and 3, the second follows bone 0, and vertices has 9
    // floats.
    size_t b = 0, f = 0;
    for (int i = 0; i < vertexCount && b < bones.size(); ++i) {
        int n = bones[b++];
        float wx = 0, wy = 0;
        for (int k = 0; k < n && b < bones.size() && f + 2 < vertices.size(); ++k, ++b, f += 3) {
            int index = bones[b];
            // Skipping an index still runs the loop's increments, so both lists stay in step.
            if (index < 0 || static_cast<size_t>(index) >= skelBones.size()) continue;
            const Bone& bone = skelBones[size_t(index)];
            float vx = vertices[f], vy = vertices[f + 1], w = vertices[f + 2];
            // Each x,y is local to its own bone. The weighted results are summed and not divided
            // by the total, so the weights should add up to 1.
            wx += (vx * bone.a() + vy * bone.b() + bone.worldX()) * w;
            wy += (vx * bone.c() + vy * bone.d() + bone.worldY()) * w;
        }
        out[i * 2] = wx;
        out[i * 2 + 1] = wy;
    }
}

// ---------------------------------------------------------------------------------------------
// Skeleton

namespace {
// What a skeleton made without data shows: nothing.
const std::shared_ptr<const SkeletonData>& emptyData() {
    static const std::shared_ptr<const SkeletonData> empty = std::make_shared<SkeletonData>();
    return empty;
}
}  // namespace

// Without data, the shared empty data stands in, so data_ is never null and the other methods use
// it unchecked. A prototype for this skin, if the data has one, is copied, which saves the lookups
// and matrix work of build.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data, const Skin* skin)
    : data_(data ? std::move(data) : emptyData()), skin_(skin) {
    if (const Skeleton* prototype = data_->setupPrototype(skin_)) copyFrom(*prototype);
    else build();
}

// Builds straight from the data and does not ask for a prototype.
Skeleton::Skeleton(Built, std::shared_ptr<const SkeletonData> data, const Skin* skin)
    : data_(data ? std::move(data) : emptyData()), skin_(skin) {
    build();
}

// Expects empty lists. Pointers in the prototype are turned into positions and back into pointers
// here: a parent at protoBones + 3 becomes bones_.data() + 3. Images set with setSlotTexture are
// not copied.
void Skeleton::copyFrom(const Skeleton& prototype) {
    const Bone* const protoBones = prototype.bones_.data();
    const Slot* const protoSlots = prototype.slots_.data();
    // Reserving first matters, because parent pointers into bones_ are taken while it is still
    // being filled.
    bones_.reserve(prototype.bones_.size());
    for (const Bone& b : prototype.bones_)
        bones_.emplace_back(b, *this, b.parent_ ? bones_.data() + (b.parent_ - protoBones) : nullptr);
    boneChildren_.reserve(prototype.boneChildren_.size());
    for (const Bone* child : prototype.boneChildren_) boneChildren_.push_back(bones_.data() + (child - protoBones));
    slots_.reserve(prototype.slots_.size());
    for (const Slot& s : prototype.slots_) slots_.emplace_back(s, bones_[size_t(&s.bone_ - protoBones)]);
    drawOrder_.reserve(prototype.drawOrder_.size());
    for (const Slot* s : prototype.drawOrder_) drawOrder_.push_back(slots_.data() + (s - protoSlots));
    attachmentsAtSetup_ = prototype.attachmentsAtSetup_;
}

void Skeleton::build() {
    const std::vector<BoneData>& boneData = data_->bones();
    bones_.reserve(boneData.size());
    for (const BoneData& bd : boneData) {
        // The loader guarantees a parent comes before its children.
        Bone* parent = bd.parent >= 0 && static_cast<size_t>(bd.parent) < bones_.size() ? &bones_[size_t(bd.parent)] : nullptr;
        bones_.emplace_back(bd, *this, parent);
        // For now childCount_ only counts; the places in the shared list are given out below.
        if (parent) ++parent->childCount_;
    }
    // Children in one list, each bone's together in bone order.
    uint32_t next = 0;
    // Turns the counts into starting positions: counts 2, 1, 0, 0 give firstChild_ 0, 2, 3, 3 and
    // a list of 3. The counts go back to 0 because the next loop uses them as fill positions and
    // leaves them at their full values again.
    for (Bone& b : bones_) {
        b.firstChild_ = next;
        next += b.childCount_;
        b.childCount_ = 0;
    }
    boneChildren_.resize(next);
    for (Bone& b : bones_)
        if (b.parent_) boneChildren_[b.parent_->firstChild_ + b.parent_->childCount_++] = &b;

    const std::vector<SlotData>& slotData = data_->slots();
    slots_.reserve(slotData.size());
    drawOrder_.reserve(slotData.size());
    for (const SlotData& sd : slotData) {
        if (sd.bone < 0 || static_cast<size_t>(sd.bone) >= bones_.size()) continue;  // not produced by the loader
        slots_.emplace_back(sd, bones_[size_t(sd.bone)]);
    }
    // Runs once slots_ is complete, since it fills the draw order with pointers into that list.
    setSlotsToSetupPose();
    updateWorldTransform();
}

namespace {
// Linear search where the first match wins; null when there is none.
template <class T>
T* findNamed(PooledVector<T>& items, std::string_view name) {
    for (T& item : items)
        if (item.name() == name) return &item;
    return nullptr;
}
}  // namespace

Bone* Skeleton::findBone(std::string_view name) { return findNamed(bones_, name); }
// The const versions share the mutable search, which changes nothing.
const Bone* Skeleton::findBone(std::string_view name) const { return const_cast<Skeleton*>(this)->findBone(name); }
Slot* Skeleton::findSlot(std::string_view name) { return findNamed(slots_, name); }
const Slot* Skeleton::findSlot(std::string_view name) const { return const_cast<Skeleton*>(this)->findSlot(name); }

// Like findBone but reports a missing name through the data. It still returns null, so callers
// must check.
Bone* Skeleton::requireBone(std::string_view name) {
    Bone* b = findBone(name);
    if (!b) data_->reportMissing(LookupKind::Bone, name);
    return b;
}

Slot* Skeleton::requireSlot(std::string_view name) {
    Slot* s = findSlot(name);
    if (!s) data_->reportMissing(LookupKind::Slot, name);
    return s;
}

int Skeleton::findSlotIndex(std::string_view name) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name() == name) return static_cast<int>(i);
    return -1;
}

// An empty name removes the skin, leaving the default skin's attachments to be found. An unknown
// name is reported and the current skin stays.
bool Skeleton::setSkin(std::string_view name) {
    if (name.empty()) {
        setSkin(nullptr);
        return true;
    }
    const Skin* skin = data_->findSkin(name);
    if (!skin) {
        data_->reportMissing(LookupKind::Skin, name);
        return false;
    }
    setSkin(skin);
    return true;
}

void Skeleton::setSkin(const Skin* newSkin) {
    if (newSkin == skin_) return;
    const bool first = skin_ == nullptr;
    // Slots at their setup attachments take the new skin's setup attachments when it is the
    // first skin: they are still at setup, and setSlotsToSetupPose need not look them up again.
    const bool stillAtSetup = first && attachmentsAtSetup_;
    skin_ = newSkin;
    if (stillAtSetup) {
        showSetupAttachments();
        return;
    }
    // Looks up each slot's current attachment name in the new skin. If there was no skin before,
    // an empty slot tries its setup name instead, so the first skin can fill slots that had
    // nothing to show.
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        int index = static_cast<int>(i);
        if (slot.attachment_ && slot.attachment_ == runtimeRegion(index)) continue;  // keep images put in by hand
        const std::string& name = slot.attachment_ || !first ? slot.attachmentName() : slot.data().attachmentName;
        if (name.empty()) continue;
        const Attachment* att = getAttachment(index, name);
        // Compares addresses, not text: if name is the very string the slot refers to, there is no
        // need to store it again.
        if (&name == slot.attachmentName_) {  // the key stays; only what it finds changes
            slot.attachment_ = att;
            if (!att) slot.clearName();
        } else {
            setSlotAttachmentOfData(slot, att, name);
        }
    }
    // False at this point, since the other case returned above; the next reset will look the setup
    // attachments up again.
    attachmentsAtSetup_ = stillAtSetup;
}

const Attachment* Skeleton::getAttachment(std::string_view slotName, std::string_view attachmentName) const {
    return getAttachment(findSlotIndex(slotName), attachmentName);
}

// The current skin comes first and the default skin fills in what it lacks. Null when neither has
// the name.
const Attachment* Skeleton::getAttachment(int slotIndex, std::string_view attachmentName) const {
    if (slotIndex < 0 || attachmentName.empty()) return nullptr;
    if (skin_) {
        if (const Attachment* a = skin_->getAttachment(slotIndex, attachmentName)) return a;
    }
    if (const Skin* def = data_->defaultSkin()) return def->getAttachment(slotIndex, attachmentName);
    return nullptr;
}

// An empty name clears the slot and counts as success. An unknown slot or attachment is reported
// and leaves everything as it was.
bool Skeleton::setAttachment(std::string_view slotName, std::string_view attachmentName) {
    int index = findSlotIndex(slotName);
    if (index < 0) {
        data_->reportMissing(LookupKind::Slot, slotName);
        return false;
    }
    Slot& slot = slots_[size_t(index)];
    if (attachmentName.empty()) {
        setSlotAttachment(slot, nullptr, {});
        return true;
    }
    const Attachment* att = getAttachment(index, attachmentName);
    if (!att) {
        data_->reportMissing(LookupKind::Attachment, std::string(slotName) + "/" + std::string(attachmentName));
        return false;
    }
    setSlotAttachment(slot, att, attachmentName);
    return true;
}

// dataName must be a string held by the skeleton data, because it is kept without a copy. Names
// from callers go through setSlotAttachment, which copies them.
void Skeleton::setSlotAttachmentOfData(Slot& slot, const Attachment* attachment, const std::string& dataName) {
    attachmentsAtSetup_ = false;
    slot.attachment_ = attachment;
    if (attachment) slot.keepName(dataName);
    else slot.clearName();
}

void Skeleton::setSlotAttachment(Slot& slot, const Attachment* attachment, std::string_view name) {
    attachmentsAtSetup_ = false;
    slot.attachment_ = attachment;
    if (attachment) slot.copyName(name);
    else slot.clearName();
}

// Shows a whole image in a slot. Position and rotation come from the region shown before, if any,
// including one from an earlier call, while the size comes from the argument. Returns false for an
// unknown slot, without reporting it.
bool Skeleton::setSlotTexture(std::string_view slotName, const std::string& texturePath, Size size) {
    int index = findSlotIndex(slotName);
    if (index < 0) return false;
    Slot& slot = slots_[size_t(index)];
    auto region = std::make_unique<RegionAttachment>(slot.attachmentName().empty() ? std::string(slotName) : slot.attachmentName());
    if (slot.attachment_ && slot.attachment_->type() == AttachmentType::Region) {
        const auto* cur = static_cast<const RegionAttachment*>(slot.attachment_);
        region->x = cur->x;
        region->y = cur->y;
        region->rotation = cur->rotation;
    }
    region->width = size.width;
    region->height = size.height;
    region->path = texturePath;
    region->region.texturePath = texturePath;
    region->region.u = 0;
    region->region.v = 0;
    region->region.u2 = 1;
    region->region.v2 = 1;
    region->region.width = region->region.originalWidth = size.width;
    region->region.height = region->region.originalHeight = size.height;
    // Must come after all the fields above, since the corners and coordinates are computed from
    // them.
    region->updateOffsets();
    // Taken as a copy, because the slot's name may live in ownName_, which copyName overwrites.
    std::string key = slot.attachmentName().empty() ? region->name() : slot.attachmentName();
    // The slot lets go of the previous runtime region before it is freed.
    attachmentsAtSetup_ = false;
    slot.attachment_ = region.get();
    slot.copyName(key);
    // One runtime region is kept per slot, so a new one replaces and frees the old.
    for (auto& [slotIndex, kept] : runtimeRegions_) {
        if (slotIndex != index) continue;
        kept = std::move(region);
        return true;
    }
    runtimeRegions_.emplace_back(index, std::move(region));
    return true;
}

const RegionAttachment* Skeleton::runtimeRegion(int slotIndex) const {
    for (const auto& [index, region] : runtimeRegions_)
        if (index == slotIndex) return region.get();
    return nullptr;
}

// Changes local values only; call updateWorldTransform afterwards to move the bones in the world.
void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (Bone& b : bones_) b.setToSetupPose();
}

// Puts the draw order back to slot order and restores the colours. Attachments are looked up only
// if something has changed them since the last reset.
void Skeleton::setSlotsToSetupPose() {
    drawOrder_.clear();
    for (Slot& s : slots_) {
        drawOrder_.push_back(&s);
        s.color = s.data().color;
    }
    if (!attachmentsAtSetup_) showSetupAttachments();
}

void Skeleton::showSetupAttachments() {
    if (const std::vector<const Attachment*>* shown = data_->setupAttachments(skin_)) {
        for (Slot& slot : slots_) {
            // Uses the index from the slot's data, not its position in slots_, because build can
            // leave entries out.
            const size_t index = size_t(slot.data().index);
            slot.attachment_ = index < shown->size() ? (*shown)[index] : nullptr;
            if (slot.attachment_) slot.keepName(slot.data().attachmentName);
            else slot.clearName();
        }
    } else {
        for (Slot& slot : slots_) setSlotToSetupAttachment(slot);
    }
    // Has to come last: setSlotToSetupAttachment goes through setters that clear the flag.
    attachmentsAtSetup_ = true;
}

// Resets one slot and leaves the flag false, since the other slots may still differ from setup.
// The data's table for this skin is preferred, with a lookup by name when it has no entry.
void Skeleton::setSlotToSetupAttachment(Slot& slot) {
    const std::string& name = slot.data().attachmentName;
    if (name.empty()) {
        setSlotAttachment(slot, nullptr, {});
        return;
    }
    const std::vector<const Attachment*>* shown = data_->setupAttachments(skin_);
    const size_t index = size_t(slot.data().index);
    const Attachment* att = shown && index < shown->size() ? (*shown)[index] : getAttachment(slot.data().index, name);
    setSlotAttachmentOfData(slot, att, name);
}

// One pass is enough because bones_ holds parents before their children.
void Skeleton::updateWorldTransform() {
    for (Bone& b : bones_) b.updateWorldTransform();
}

// Updates this bone and its ancestors, but not its children or siblings, which keep their old
// matrices.
void Skeleton::updateWorldTransform(Bone& bone) {
    // The chain from the bone up to the root, posed from the root down; a chain deeper than
    // this poses the whole skeleton.
    constexpr size_t kMaxDepth = 64;
    Bone* chain[kMaxDepth];
    size_t depth = 0;
    for (Bone* b = &bone; b; b = b->parent_) {
        // A chain of exactly 64 bones still fits; a 65th leads to the full update.
        if (depth == kMaxDepth) {
            updateWorldTransform();
            return;
        }
        chain[depth++] = b;
    }
    while (depth > 0) chain[--depth]->updateWorldTransform();
}

// Succeeds only when the slot shows a bounding box. out may be null if just the answer is wanted;
// otherwise its contents are replaced, and on failure it is untouched.
bool Skeleton::getBoundingBox(std::string_view slotName, std::vector<Vec2>* out) const {
    const Slot* slot = findSlot(slotName);
    if (!slot || !slot->attachment() || slot->attachment()->type() != AttachmentType::BoundingBox) return false;
    const auto* box = static_cast<const BoundingBoxAttachment*>(slot->attachment());
    std::vector<float> verts;
    box->computeWorldVertices(*slot, verts);
    if (out) {
        out->clear();
        for (size_t i = 0; i + 1 < verts.size(); i += 2) out->push_back({verts[i], verts[i + 1]});
    }
    return true;
}

std::vector<BoundingBoxPolygon> Skeleton::getBoundingBoxes() const {
    std::vector<BoundingBoxPolygon> result;
    std::vector<float> verts;
    for (const Slot* slot : drawOrder_) {
        if (!slot->attachment() || slot->attachment()->type() != AttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const BoundingBoxAttachment*>(slot->attachment());
        // verts can be reused between slots because the call resizes and refills it.
        box->computeWorldVertices(*slot, verts);
        BoundingBoxPolygon poly;
        poly.slot = slot;
        poly.attachment = box;
        for (size_t i = 0; i + 1 < verts.size(); i += 2) poly.points.push_back({verts[i], verts[i + 1]});
        result.push_back(std::move(poly));
    }
    return result;
}

Rect Skeleton::getBounds() const {
    // The limits start inside out, so the first vertex sets all four.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    bool any = false;
    std::vector<float> verts;
    for (const Slot* slot : drawOrder_) {
        const Attachment* att = slot->attachment();
        if (!att) continue;
        if (att->type() == AttachmentType::Region) {
            // The region version writes 8 floats without sizing the buffer; the mesh version sizes
            // it itself.
            verts.resize(8);
            static_cast<const RegionAttachment*>(att)->computeWorldVertices(slot->bone(), verts.data());
        } else if (att->type() == AttachmentType::Mesh) {
            static_cast<const MeshAttachment*>(att)->computeWorldVertices(*slot, verts);
        } else {
            continue;
        }
        for (size_t i = 0; i + 1 < verts.size(); i += 2) {
            minX = std::min(minX, verts[i]);
            maxX = std::max(maxX, verts[i]);
            minY = std::min(minY, verts[i + 1]);
            maxY = std::max(maxY, verts[i + 1]);
            any = true;
        }
    }
    // With nothing visible the limits are still inside out, so an empty Rect is returned instead.
    if (!any) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace eng::skel
