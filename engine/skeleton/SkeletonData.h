// Skeleton data: the shared, read-only description of a skeleton loaded from skeleton JSON
// (bones, slots, skins with their attachments, events and animations).
//
// One SkeletonData is shared (std::shared_ptr) by every Skeleton instance made from it; nothing
// in it changes after loading (but for the record of names reported missing and the setup-pose
// skeletons it keeps to copy). Load with SkeletonData::fromJson (text) or
// SkeletonData::fromFile (through FileUtils, see SkeletonFiles.cpp). Both return null and give
// a message on malformed JSON, missing required fields or references to unknown bones/slots.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/SharedArray.h"
#include "engine/skeleton/Atlas.h"

namespace eng::skel {

class Skeleton;
class Slot;

// How a bone inherits its parent's transform.
enum class TransformMode { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };
enum class SlotBlend { Normal, Additive, Multiply, Screen };

struct BoneData {
    int index = 0;
    std::string name;
    int parent = -1;  // index of the parent bone, -1 for the root
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    TransformMode transformMode = TransformMode::Normal;
};

struct SlotData {
    int index = 0;
    std::string name;
    int bone = 0;
    Color4F color;
    std::string attachmentName;  // setup attachment; empty for none
    SlotBlend blend = SlotBlend::Normal;
};

enum class AttachmentType { Region, BoundingBox, Mesh, Point };

class Attachment {
public:
    virtual ~Attachment() = default;
    AttachmentType type() const { return type_; }
    const std::string& name() const { return name_; }

protected:
    Attachment(AttachmentType t, std::string name) : type_(t), name_(std::move(name)) {}

private:
    AttachmentType type_;
    std::string name_;
};

// Where an attachment's image lives: a texture file and its texture coordinates.
struct TextureRegion {
    std::string texturePath;  // empty: no image (no atlas, or the region was not found)
    float u = 0, v = 0, u2 = 1, v2 = 1;
    bool rotate = false;  // stored turned by 90 degrees in the page
    // Packed size, whitespace stripped on the bottom-left, and size before packing (pixels).
    float offsetX = 0, offsetY = 0, width = 0, height = 0, originalWidth = 0, originalHeight = 0;
};

// A rectangle image placed on the slot's bone.
class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(std::string name) : Attachment(AttachmentType::Region, std::move(name)) {}
    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    Color4F color;
    TextureRegion region;

    // Corners in bone space and their texture coordinates, in the order bottom-left,
    // top-left, top-right, bottom-right (x, y pairs). Call after changing the fields above.
    void updateOffsets();
    const float* offsets() const { return offsets_; }
    const float* uvs() const { return uvs_; }
    // Corners in skeleton space for the given bone (8 floats).
    void computeWorldVertices(const class Bone& bone, float* out) const;

private:
    float offsets_[8] = {};
    float uvs_[8] = {};
};

// Vertices placed on one bone (unweighted) or on several bones with weights.
class VertexAttachment : public Attachment {
public:
    // Unweighted: `vertices` holds x, y per vertex and `bones` is empty. Weighted: `bones` holds,
    // per vertex, the count n followed by n bone indices; `vertices` holds x, y, weight per
    // bone entry. Linked meshes share these with their parent.
    SharedArray<int> bones;
    SharedArray<float> vertices;
    int vertexCount = 0;

    bool isWeighted() const { return !bones.empty(); }
    // Vertex positions in skeleton space for a slot showing this attachment (2 floats per vertex).
    void computeWorldVertices(const Slot& slot, std::vector<float>& out) const;

protected:
    using Attachment::Attachment;
};

class BoundingBoxAttachment : public VertexAttachment {
public:
    explicit BoundingBoxAttachment(std::string name)
        : VertexAttachment(AttachmentType::BoundingBox, std::move(name)) {}
    // The vertices as authored, in the bone's space (unweighted boxes; a weighted box gives
    // each vertex's first bone-relative position).
    std::vector<Vec2> localVertices() const;
    // The same vertices handed to `f` one by one, in order (nothing is allocated).
    template <class F>
    void forEachLocalVertex(F&& f) const {
        if (!isWeighted()) {
            for (int i = 0; i < vertexCount && static_cast<size_t>(i * 2 + 1) < vertices.size(); ++i)
                f(Vec2{vertices[i * 2], vertices[i * 2 + 1]});
            return;
        }
        size_t b = 0, v = 0;
        for (int i = 0; i < vertexCount && b < bones.size(); ++i) {
            int n = bones[b++];
            if (n > 0 && v + 1 < vertices.size()) f(Vec2{vertices[v], vertices[v + 1]});
            b += n;
            v += static_cast<size_t>(n) * 3;
        }
    }
};

class MeshAttachment : public VertexAttachment {
public:
    explicit MeshAttachment(std::string name) : VertexAttachment(AttachmentType::Mesh, std::move(name)) {}
    std::string path;
    Color4F color;
    // Linked meshes share these with their parent (uvs only where the image region is the same).
    SharedArray<float> regionUVs;  // 0..1 within the image, 2 per vertex
    SharedArray<float> uvs;        // in the texture page, 2 per vertex
    SharedArray<unsigned short> triangles;
    int hullLength = 0;
    float width = 0, height = 0;
    TextureRegion region;
    // Maps regionUVs into the page through `region`.
    void updateUVs();
};

class PointAttachment : public Attachment {
public:
    explicit PointAttachment(std::string name) : Attachment(AttachmentType::Point, std::move(name)) {}
    float x = 0, y = 0, rotation = 0;
};

// A named set of attachments, looked up by (slot index, attachment name).
class Skin {
public:
    explicit Skin(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    const Attachment* getAttachment(int slotIndex, std::string_view name) const;
    void addAttachment(int slotIndex, const std::string& name, std::unique_ptr<Attachment> attachment);

    struct Entry {
        int slotIndex;
        std::string name;
        std::unique_ptr<Attachment> attachment;
    };
    // In the order they were added.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    // Hashed by name within each slot, found without copying the name asked for: every unit
    // made and every animation key that swaps an image looks attachments up.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using SlotIndex = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;
    std::string name_;
    std::vector<Entry> entries_;
    std::vector<SlotIndex> bySlot_;  // slot index -> attachment name -> entry
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// An event keyed in an animation (values default to the event's own).
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    const std::string& name() const { return data->name; }
};

// Interpolation from one key to the next.
struct Curve {
    enum class Type { Linear, Stepped, Bezier };
    Type type = Type::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    // Maps the fraction of time between two keys (0..1) to the fraction of value.
    float apply(float percent) const;
};

struct BoneTimeline {
    enum class Kind { Rotate, Translate, Scale, Shear };
    Kind kind = Kind::Rotate;
    int bone = 0;
    std::vector<float> times;
    std::vector<float> values;  // 1 per key for Rotate, 2 (x, y) per key otherwise
    std::vector<Curve> curves;  // one per key (the last one unused)
};

struct ColorTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<Color4F> colors;
    std::vector<Curve> curves;
};

struct AttachmentTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<std::string> names;  // empty: no attachment
};

struct DrawOrderTimeline {
    std::vector<float> times;
    std::vector<std::vector<int>> orders;  // slot indices in drawing order; empty: setup order
};

class Animation {
public:
    std::string name;
    float duration = 0;
    std::vector<BoneTimeline> boneTimelines;
    std::vector<ColorTimeline> colorTimelines;
    std::vector<AttachmentTimeline> attachmentTimelines;
    std::vector<Event> events;  // sorted by time
    DrawOrderTimeline drawOrder;  // no keys: the animation leaves the drawing order alone
};

class SkeletonData {
public:
    // `atlas` (may be null) supplies the images of region and mesh attachments; without it
    // attachments load without an image. `scale` scales every length and position.
    // `sourceFile` names the text in messages and missing-lookup reports (fromFile gives the
    // file's path). What the file uses that this runtime does not play (IK, transform and path
    // constraints, deform timelines, clipping and path attachments) is named in one warning per
    // file.
    static std::shared_ptr<SkeletonData> fromJson(std::string_view json,
                                                  std::shared_ptr<const Atlas> atlas = nullptr,
                                                  float scale = 1.0f, std::string* error = nullptr,
                                                  const std::string& sourceFile = "");
    // The same as fromJson for text it may take over: parsed within the text's own room.
    static std::shared_ptr<SkeletonData> fromJsonText(std::string json, std::shared_ptr<const Atlas> atlas = nullptr,
                                                      float scale = 1.0f, std::string* error = nullptr,
                                                      const std::string& sourceFile = "");
    // Reads the file through FileUtils (SkeletonFiles.cpp).
    static std::shared_ptr<SkeletonData> fromFile(const std::string& path,
                                                  std::shared_ptr<const Atlas> atlas = nullptr,
                                                  float scale = 1.0f, std::string* error = nullptr);
    // Reads both files through FileUtils; the atlas pages are relative to the atlas's folder.
    static std::shared_ptr<SkeletonData> fromFiles(const std::string& jsonPath,
                                                   const std::string& atlasPath, float scale = 1.0f,
                                                   std::string* error = nullptr);
    // fromFiles parsed once and shared while both files are unchanged (see
    // ParsedFileCache.h); null when they do not load. clearCache forgets every skeleton.
    static std::shared_ptr<const SkeletonData> loadShared(const std::string& jsonPath,
                                                          const std::string& atlasPath, float scale = 1.0f);
    static void clearCache();
    static size_t cachedSkeletonCount();

    std::string hash, version, imagesPath;
    std::string sourceFile;  // the file it was read from, "" for text given directly
    float x = 0, y = 0, width = 0, height = 0;

    const std::vector<BoneData>& bones() const { return bones_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    const std::vector<std::unique_ptr<Skin>>& skins() const { return skins_; }
    const std::vector<std::unique_ptr<EventData>>& events() const { return events_; }
    const std::vector<std::unique_ptr<Animation>>& animations() const { return animations_; }
    const Skin* defaultSkin() const { return defaultSkin_; }
    const std::shared_ptr<const Atlas>& atlas() const { return atlas_; }

    int findBoneIndex(std::string_view name) const;
    int findSlotIndex(std::string_view name) const;
    const BoneData* findBone(std::string_view name) const;
    const SlotData* findSlot(std::string_view name) const;
    const Skin* findSkin(std::string_view name) const;
    const EventData* findEvent(std::string_view name) const;
    const Animation* findAnimation(std::string_view name) const;
    // The find* functions are quiet: null (or -1) where absence is normal. Callers that need
    // the name (an animation to play, a skin to wear) report a miss through here: once per
    // kind and name for this data, naming the skeleton file.
    void reportMissing(LookupKind kind, std::string_view name) const;
    // What messages call this skeleton: its file, or "skeleton text" when it has none.
    std::string label() const;

    // Every slot's setup attachment as a skeleton wearing `skin` shows it (the skin's own, else
    // the default skin's; null for none), by slot index. Worked out once when the file is read,
    // so a new skeleton and a skin put on at setup look nothing up. Null for a skin of other
    // data, and for data the reader did not make (an empty SkeletonData).
    const std::vector<const Attachment*>* setupAttachments(const Skin* skin) const;
    // A skeleton at the setup pose wearing `skin`, made on first use and kept while the data
    // lives: new skeletons are copied from it (Skeleton's constructor). Never changed once
    // made; its sharedData() does not own this data. Null where setupAttachments is null.
    // Any thread.
    const Skeleton* setupPrototype(const Skin* skin) const;

    SkeletonData();
    ~SkeletonData();

private:
    friend class SkeletonJsonReader;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<std::unique_ptr<Skin>> skins_;
    const Skin* defaultSkin_ = nullptr;
    std::vector<std::unique_ptr<EventData>> events_;
    std::vector<std::unique_ptr<Animation>> animations_;
    std::shared_ptr<const Atlas> atlas_;
    // [0] for no skin, [1 + i] for skins_[i]; filled by indexSetupAttachments once all is read.
    std::vector<std::vector<const Attachment*>> setupAttachments_;
    void indexSetupAttachments();
    // Index into setupAttachments_ (and prototypes_) of a skin, -1 when it is not one of ours.
    int setupIndex(const Skin* skin) const;
    mutable std::mutex prototypeMutex_;
    mutable std::vector<std::unique_ptr<Skeleton>> prototypes_;  // as setupAttachments_
    // Misses reported so far (the one part that changes after loading; guarded).
    mutable std::mutex missingMutex_;
    mutable std::set<std::pair<LookupKind, std::string>, std::less<>> missing_;
};

}  // namespace eng::skel
