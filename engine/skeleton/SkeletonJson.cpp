// Reader of skeleton JSON (the 3.x export format: "skeleton", "bones", "slots", "skins",
// "events", "animations"). Skins come either as an object of skin name -> slot -> attachments
// or as an array of {"name", "attachments"}.
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "engine/base/JsonRead.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/skeleton/SkeletonData.h"

namespace eng::skel {

namespace {

using namespace eng::json;

// Turns skeleton JSON text into a SkeletonData. parseAndRead parses the text and lets a
// SkeletonJsonReader fill the data in dependency order: bones, slots, skins, events, then
// animations, as later sections look up earlier ones by name. Lengths and positions are multiplied
// by the load scale on the way in. Broken structure goes through fail, whose ReadError ends the
// whole read and becomes a null result with a message, while softer faults such as a bad colour
// log a warning and fall back. Features that are read past gather in a set and are named in one
// warning at the end.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Callers build the message inside the failing branch, so a read that goes well pays nothing for
// it. The throw unwinds to parseAndRead, which drops the half-filled SkeletonData.
[[noreturn]] void fail(const std::string& msg) { throw ReadError(msg); }

// Where in the file a value is, put into words only for a message: the pieces are views of
// names that outlive it, joined after those of the place around it.
class Where {
public:
    // A temporary string may be passed as a piece only when the Where is used up within the same
    // full expression, as in the requireString calls for "name". A named Where needs strings that
    // stay alive and unchanged.
    Where(std::string_view a, std::string_view b = {}, std::string_view c = {}, std::string_view d = {}) : parts_{a, b, c, d} {}
    // Keeps the address of the outer place, so the outer Where must outlive this one. The readers
    // nest a local Where in their caller's, which fits that.
    Where(const Where& outer, std::string_view a, std::string_view b = {}, std::string_view c = {}, std::string_view d = {})
        : outer_(&outer), parts_{a, b, c, d} {}
    // Goes outward first, so the text runs from the widest place to the narrowest, for example
    // "animation 'run' bone 'arm' rotate".
    std::string str() const {
        std::string s = outer_ ? outer_->str() : std::string();
        for (std::string_view p : parts_) s.append(p);
        return s;
    }

private:
    const Where* outer_ = nullptr;
    std::string_view parts_[4];
};

std::string operator+(const Where& w, std::string_view s) { return w.str().append(s); }
std::string operator+(const std::string& s, const Where& w) { return s + w.str(); }

// A number read from an array of floats (a bone index or count) as an int, held within range.
int clampToInt(double d) {
    // Infinite and NaN values go to 0 before the cast, and the rest is clamped, since casting a
    // double outside the int range is undefined. The cast drops the fraction, so 2.9 becomes 2.
    if (!std::isfinite(d)) return 0;
    return static_cast<int>(std::clamp(d, -2147483648.0, 2147483647.0));
}

// Takes the length from the JSON value, so a name holding a zero character is kept whole. An empty
// string passes; only a missing or non-text value fails.
std::string requireString(const Value& obj, const char* key, const Where& what) {
    const Value* v = member(obj, key);
    if (!v || !v->IsString()) fail(what + ": missing or non-text \"" + key + "\"");
    return std::string(v->GetString(), v->GetStringLength());
}

// An absent key gives an empty array unless `required` is set, but a key that is present must be
// an array of numbers in either case.
std::vector<float> getFloatArray(const Value& obj, const char* key, const Where& what, bool required, float scale = 1.0f) {
    std::vector<float> out;
    const Value* v = member(obj, key);
    if (!v) {
        if (required) fail(what + ": missing \"" + key + "\"");
        return out;
    }
    if (!v->IsArray()) fail(what + ": \"" + key + "\" is not an array");
    out.reserve(v->Size());
    for (const Value& e : v->GetArray()) {
        if (!e.IsNumber()) fail(what + ": \"" + key + "\" holds a non-number");
        out.push_back(toFloat(e, 0) * scale);
    }
    return out;
}

Color4F parseColor(const std::string& hex, const Where& what) {
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() != 8 && hex.size() != 6) {
        ENG_WARN("skeleton json: %s: bad colour '%s'", what.str().c_str(), hex.c_str());
        return {};
    }
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        int hi = nib(hex[i * 2]), lo = nib(hex[i * 2 + 1]);
        if (hi < 0 || lo < 0) {
            ENG_WARN("skeleton json: %s: bad colour '%s'", what.str().c_str(), hex.c_str());
            return {};
        }
        ch[i] = (hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
}

// Without a "curve", or with an array of fewer than four elements or text other than "stepped",
// the key keeps the default Curve.
Curve readCurve(const Value& key) {
    Curve c;
    const Value* v = member(key, "curve");
    if (!v) return c;
    if (v->IsString()) {
        if (std::string_view(v->GetString()) == "stepped") c.type = Curve::Type::Stepped;
        return c;
    }
    if (v->IsArray()) {
        if (v->Size() < 4) return c;
        float p[4];
        // The fallbacks are 0, 0 for the first control point and 1, 1 for the second, the same as
        // in the number form below.
        for (int i = 0; i < 4; ++i) p[i] = toFloat((*v)[i], i < 2 ? 0.f : 1.f);
        c.type = Curve::Type::Bezier;
        c.cx1 = p[0]; c.cy1 = p[1]; c.cx2 = p[2]; c.cy2 = p[3];
    } else if (v->IsNumber()) {
        // Later 3.x exports: "curve": cx1, "c2": cy1, "c3": cx2, "c4": cy2.
        c.type = Curve::Type::Bezier;
        c.cx1 = toFloat(*v, 0);
        c.cy1 = getFloat(key, "c2", 0);
        c.cx2 = getFloat(key, "c3", 1);
        c.cy2 = getFloat(key, "c4", 1);
    }
    // Time must not run backwards within a key.
    c.cx1 = clampf(c.cx1, 0, 1);
    // Only the x values are held to 0..1; cy1 and cy2 stay free, so a curve can overshoot its end
    // values and come back.
    c.cx2 = clampf(c.cx2, 0, 1);
    return c;
}

// An unknown name warns and counts as normal, so the bone still loads.
TransformMode parseTransformMode(const std::string& s, const Where& what) {
    if (s == "normal") return TransformMode::Normal;
    if (s == "onlyTranslation") return TransformMode::OnlyTranslation;
    if (s == "noRotationOrReflection") return TransformMode::NoRotationOrReflection;
    if (s == "noScale") return TransformMode::NoScale;
    if (s == "noScaleOrReflection") return TransformMode::NoScaleOrReflection;
    ENG_WARN("skeleton json: %s: unknown transform '%s'", what.str().c_str(), s.c_str());
    return TransformMode::Normal;
}

// Unlike an unknown transform, an unknown blend name becomes Normal without a warning.
SlotBlend parseBlend(const std::string& s) {
    if (s == "additive") return SlotBlend::Additive;
    if (s == "multiply") return SlotBlend::Multiply;
    if (s == "screen") return SlotBlend::Screen;
    return SlotBlend::Normal;
}

}  // namespace

class SkeletonJsonReader {
public:
    // atlas_ is taken from the pointer before the body moves it into the data, which then owns the
    // atlas; the raw pointer holds as long as the data keeps it. A null atlas is allowed and
    // leaves the texture regions unfilled.
    SkeletonJsonReader(SkeletonData& data, std::shared_ptr<const Atlas> atlas, float scale)
        : d_(data), atlas_(atlas.get()), scale_(scale) {
        d_.atlas_ = std::move(atlas);
    }

    void read(const Value& root) {
        if (!root.IsObject()) fail("the document is not a JSON object");
        if (const Value* info = member(root, "skeleton")) {
            d_.hash = getString(*info, "hash");
            d_.version = getString(*info, "spine");
            d_.imagesPath = getString(*info, "images");
            d_.x = getFloat(*info, "x", 0);
            d_.y = getFloat(*info, "y", 0);
            d_.width = getFloat(*info, "width", 0);
            d_.height = getFloat(*info, "height", 0);
        }
        // The order matters: slots name bones, skins name slots and bones, and animation keys name
        // bones, slots and events, each by a lookup in what has been read so far.
        readBones(root);
        readSlots(root);
        noteUnplayed(root, "ik", "IK constraints");
        noteUnplayed(root, "transform", "transform constraints");
        noteUnplayed(root, "path", "path constraints");
        readSkins(root);
        readEvents(root);
        readAnimations(root);
        // Has to wait until both the slots and the skins are complete.
        d_.indexSetupAttachments();
    }

    // What the file holds that is read past (named in one warning by fromJson).
    const std::set<std::string>& unplayed() const { return unplayed_; }

private:
    // Notes `what` when `key` holds a non-empty array or object.
    void noteUnplayed(const Value& obj, const char* key, const char* what) {
        const Value* v = member(obj, key);
        // A missing key and an empty container are both passed over, so an export that writes
        // "ik": [] causes no warning.
        if (v && ((v->IsArray() && !v->Empty()) || (v->IsObject() && v->MemberCount() > 0))) unplayed_.insert(what);
    }

    // Bones are stored in file order, and a bone's index is its position in that list. The parent
    // is looked up before the bone itself is added, so it can only be an earlier one and a bone
    // cannot be its own parent. Walking the list forwards therefore meets a parent before its
    // children.
    void readBones(const Value& root) {
        const Value* bones = member(root, "bones");
        if (!bones || !bones->IsArray()) fail("missing \"bones\" array");
        for (const Value& b : bones->GetArray()) {
            if (!b.IsObject()) fail("a bone is not an object");
            BoneData bd;
            bd.index = static_cast<int>(d_.bones_.size());
            bd.name = requireString(b, "name", Where("bone " + std::to_string(bd.index)));
            const Where what("bone '", bd.name, "'");
            if (const Value* p = member(b, "parent"); p && !p->IsNull()) {
                if (!p->IsString()) fail(what + ": \"parent\" is not text");
                bd.parent = d_.findBoneIndex(p->GetString());
                if (bd.parent < 0) fail(what + ": parent bone '" + p->GetString() + "' not found (a parent must come first)");
            }
            // Length and position are distances and take the load scale; angles, scale factors and
            // shear do not.
            bd.length = getFloat(b, "length", 0) * scale_;
            bd.x = getFloat(b, "x", 0) * scale_;
            bd.y = getFloat(b, "y", 0) * scale_;
            bd.rotation = getFloat(b, "rotation", 0);
            bd.scaleX = getFloat(b, "scaleX", 1);
            bd.scaleY = getFloat(b, "scaleY", 1);
            bd.shearX = getFloat(b, "shearX", 0);
            bd.shearY = getFloat(b, "shearY", 0);
            // "transform" wins when present; the inherit flags count only without it. Both flags
            // false give OnlyTranslation, rotation alone false gives NoRotationOrReflection, and
            // scale alone false gives NoScale.
            if (member(b, "transform")) {
                bd.transformMode = parseTransformMode(getString(b, "transform"), what);
            } else {
                bool inheritRotation = getBool(b, "inheritRotation", true);
                bool inheritScale = getBool(b, "inheritScale", true);
                if (!inheritRotation && !inheritScale) bd.transformMode = TransformMode::OnlyTranslation;
                else if (!inheritRotation) bd.transformMode = TransformMode::NoRotationOrReflection;
                else if (!inheritScale) bd.transformMode = TransformMode::NoScale;
            }
            // `what` is a view of bd.name, so this move has to come after its last use.
            d_.bones_.push_back(std::move(bd));
        }
    }

    // A file without slots is accepted, unlike one without bones. A slot must name a bone that was
    // read, so the stored sd.bone is a valid index.
    void readSlots(const Value& root) {
        const Value* slots = member(root, "slots");
        if (!slots) return;
        if (!slots->IsArray()) fail("\"slots\" is not an array");
        for (const Value& s : slots->GetArray()) {
            if (!s.IsObject()) fail("a slot is not an object");
            SlotData sd;
            sd.index = static_cast<int>(d_.slots_.size());
            sd.name = requireString(s, "name", Where("slot " + std::to_string(sd.index)));
            const Where what("slot '", sd.name, "'");
            std::string boneName = requireString(s, "bone", what);
            sd.bone = d_.findBoneIndex(boneName);
            if (sd.bone < 0) fail(what + ": bone '" + boneName + "' not found");
            // Testing for the key first lets a slot without a colour keep the default of SlotData,
            // with no text sent to parseColor that it might warn about.
            if (member(s, "color")) sd.color = parseColor(getString(s, "color"), what);
            sd.attachmentName = getString(s, "attachment");
            sd.blend = parseBlend(getString(s, "blend", "normal"));
            d_.slots_.push_back(std::move(sd));
        }
    }

    void readSkins(const Value& root) {
        const Value* skins = member(root, "skins");
        if (!skins) return;
        if (skins->IsObject()) {
            for (auto& m : skins->GetObject()) readSkin(std::string(m.name.GetString(), m.name.GetStringLength()), m.value);
        } else if (skins->IsArray()) {
            for (const Value& s : skins->GetArray()) {
                if (!s.IsObject()) fail("a skin is not an object");
                std::string name = requireString(s, "name", Where("skin"));
                const Value* atts = member(s, "attachments");
                // Static, so that it outlives the reference given to readSkin. A skin without
                // attachments is still created and can be found by name.
                static const Value empty(rapidjson::kObjectType);
                readSkin(name, atts ? *atts : empty);
            }
        } else {
            fail("\"skins\" is neither an object nor an array");
        }
        // Done after the last skin, since a linked mesh may have its parent in a skin that comes
        // later in the file.
        resolveLinkedMeshes();
    }

    // A name seen before adds to the existing skin instead of making a second one.
    void readSkin(const std::string& name, const Value& slotsMap) {
        const Where what("skin '", name, "'");
        if (!slotsMap.IsObject()) fail(what + " is not an object");
        Skin* skin = nullptr;
        for (auto& s : d_.skins_)
            if (s->name() == name) skin = s.get();
        if (!skin) {
            d_.skins_.push_back(std::make_unique<Skin>(name));
            // The skins are held by unique_ptr, so this pointer and defaultSkin_ stay valid when
            // the list grows.
            skin = d_.skins_.back().get();
            if (name == "default") d_.defaultSkin_ = skin;
        }
        for (auto& slotEntry : slotsMap.GetObject()) {
            std::string slotName(slotEntry.name.GetString(), slotEntry.name.GetStringLength());
            int slotIndex = d_.findSlotIndex(slotName);
            if (slotIndex < 0) fail(what + ": slot '" + slotName + "' not found");
            if (!slotEntry.value.IsObject()) fail(what + ": slot '" + slotName + "' is not an object");
            for (auto& attEntry : slotEntry.value.GetObject()) {
                std::string key(attEntry.name.GetString(), attEntry.name.GetStringLength());
                auto att = readAttachment(attEntry.value, name, slotIndex, key, Where(what, "/", slotName, "/", key));
                // Null means a type that is read past; an attachment already stored under this key
                // then stays.
                if (!att) continue;
                // A repeated key replaces (and frees) the attachment read before: a linked mesh
                // waiting for its parent must not be reached through it afterwards.
                if (const Attachment* old = skin->getAttachment(slotIndex, key)) {
                    // The new attachment is already alive here, so its address differs from `old`
                    // and its own waiting entry is kept.
                    linked_.erase(std::remove_if(linked_.begin(), linked_.end(),
                                                 [old](const LinkedMesh& l) { return l.mesh == old; }),
                                  linked_.end());
                }
                skin->addAttachment(slotIndex, key, std::move(att));
            }
        }
    }

    // Copies the page path, texture coordinates and sizes into the attachment's region. Without an
    // atlas it returns quietly; with an atlas that lacks the path it reports the lookup and leaves
    // the region as it was. The attachment loads either way.
    void fillRegion(TextureRegion& r, const std::string& path, const Where& what) {
        if (!atlas_) return;
        const AtlasRegion* ar = atlas_->findRegion(path);
        if (!ar) {
            reportMissingLookup(LookupKind::Other, path, d_.label() + ": atlas region for " + what);
            return;
        }
        const AtlasPage& page = atlas_->pages()[ar->page];
        r.texturePath = page.path;
        r.u = ar->u; r.v = ar->v; r.u2 = ar->u2; r.v2 = ar->v2;
        r.rotate = ar->rotate;
        r.offsetX = static_cast<float>(ar->offsetX);
        r.offsetY = static_cast<float>(ar->offsetY);
        r.width = static_cast<float>(ar->width);
        r.height = static_cast<float>(ar->height);
        r.originalWidth = static_cast<float>(ar->originalWidth);
        r.originalHeight = static_cast<float>(ar->originalHeight);
    }

    // Reads "vertices" for `count` vertices, unweighted (x, y) or weighted.
    void readVertices(const Value& map, VertexAttachment& att, int count, const Where& what) {
        // Read unscaled, because the weighted form mixes bone numbers and weights with the
        // positions. The length tells the two forms apart: for 4 vertices, 8 numbers are plain x,
        // y pairs, fewer fail, and more are taken as weighted.
        std::vector<float> v = getFloatArray(map, "vertices", what, true);
        att.vertexCount = count;
        if (v.size() == static_cast<size_t>(count) * 2) {
            for (float& f : v) f *= scale_;
            att.vertices = std::move(v);
            return;
        }
        if (v.size() < static_cast<size_t>(count) * 2) fail(what + ": too few vertices");
        const int boneCount = static_cast<int>(d_.bones_.size());
        std::vector<int> weightBones;
        std::vector<float> weighted;
        size_t i = 0;
        // A weighted vertex is a bone count followed by bone, x, y and weight for each bone. A
        // vertex on 2 bones takes 1 + 2 * 4 = 9 numbers and leaves 3 ints in weightBones (the
        // count 2 and two indices) and 6 floats in weighted.
        for (int n = 0; n < count; ++n) {
            if (i >= v.size()) fail(what + ": weighted vertices end early");
            int bones = clampToInt(v[i++]);
            if (bones < 0 || bones > boneCount) fail(what + ": bad bone count in weighted vertices");
            weightBones.push_back(bones);
            for (int k = 0; k < bones; ++k) {
                // Checked before the four numbers v[i] to v[i + 3] are touched.
                if (i + 4 > v.size()) fail(what + ": weighted vertices end early");
                int bone = clampToInt(v[i]);
                if (bone < 0 || bone >= boneCount) fail(what + ": weighted vertex names bone " + std::to_string(bone) + " that does not exist");
                weightBones.push_back(bone);
                weighted.push_back(v[i + 1] * scale_);
                weighted.push_back(v[i + 2] * scale_);
                weighted.push_back(v[i + 3]);
                i += 4;
            }
        }
        // Numbers left over mean that the vertex count and the array disagree, so what was read
        // from it may be misaligned.
        if (i != v.size()) fail(what + ": weighted vertices do not match the vertex count");
        att.bones = std::move(weightBones);
        att.vertices = std::move(weighted);
    }

    // Makes one attachment from its JSON entry. The type defaults to region, the name to the
    // entry's key and the path to the name, so "head": {} is a region called head that looks for
    // the atlas region head. Null is returned only for types that are read past; a broken entry
    // fails.
    std::unique_ptr<Attachment> readAttachment(const Value& map, const std::string& skinName, int slotIndex,
                                               const std::string& key, const Where& what) {
        if (!map.IsObject()) fail(what + " is not an object");
        std::string name = getString(map, "name", key);
        std::string type = getString(map, "type", "region");
        if (type == "region") {
            auto r = std::make_unique<RegionAttachment>(name);
            r->path = getString(map, "path", name);
            r->x = getFloat(map, "x", 0) * scale_;
            r->y = getFloat(map, "y", 0) * scale_;
            r->scaleX = getFloat(map, "scaleX", 1);
            r->scaleY = getFloat(map, "scaleY", 1);
            r->rotation = getFloat(map, "rotation", 0);
            r->width = getFloat(map, "width", 32) * scale_;
            r->height = getFloat(map, "height", 32) * scale_;
            if (member(map, "color")) r->color = parseColor(getString(map, "color"), what);
            fillRegion(r->region, r->path, what);
            // Called once the placement, size and atlas region are all filled in.
            r->updateOffsets();
            return r;
        }
        if (type == "boundingbox") {
            auto b = std::make_unique<BoundingBoxAttachment>(name);
            const Value* vc = member(map, "vertexCount");
            if (!vc || !vc->IsNumber()) fail(what + ": missing \"vertexCount\"");
            int count = toInt(*vc, -1);
            // The fallback of -1 is refused here along with real negative counts. The upper bound
            // limits how much one entry can ask for.
            if (count < 0 || count > 100000) fail(what + ": bad vertexCount");
            readVertices(map, *b, count, what);
            return b;
        }
        if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh") {
            auto m = std::make_unique<MeshAttachment>(name);
            m->path = getString(map, "path", name);
            if (member(map, "color")) m->color = parseColor(getString(map, "color"), what);
            m->width = getFloat(map, "width", 0) * scale_;
            m->height = getFloat(map, "height", 0) * scale_;
            // Texture coordinates are read first because the vertex count comes from them: 8
            // numbers are 4 vertices. readVertices and the triangle index check both need that
            // count.
            m->regionUVs = getFloatArray(map, "uvs", what, true);
            if (m->regionUVs.size() % 2 != 0) fail(what + ": odd number of uvs");
            int count = static_cast<int>(m->regionUVs.size() / 2);
            // Triangle indices are stored as unsigned short, so the vertices have to stay within
            // what 16 bits can number.
            if (count > 65535) fail(what + ": too many vertices");
            readVertices(map, *m, count, what);
            std::vector<float> tris = getFloatArray(map, "triangles", what, true);
            if (tris.size() % 3 != 0) fail(what + ": triangle indices are not a multiple of 3");
            std::vector<unsigned short> triangles;
            triangles.reserve(tris.size());
            for (float t : tris) {
                // Indices arrive as floats, which hold whole numbers of this size exactly. The
                // range check keeps each index inside the vertex list and makes the cast to
                // unsigned short lossless.
                int i = clampToInt(t);
                if (i < 0 || i >= count) fail(what + ": triangle index " + std::to_string(i) + " out of range");
                triangles.push_back(static_cast<unsigned short>(i));
            }
            m->triangles = std::move(triangles);
            // "hull" counts vertices while hullLength counts coordinates. With 4 vertices, a hull
            // of 3 gives 6, and one of 9 is cut to 4 and gives 8.
            m->hullLength = std::clamp(getInt(map, "hull", 0), 0, count) * 2;  // no more than the vertices
            fillRegion(m->region, m->path, what);
            // Works from regionUVs and the region, so it follows both.
            m->updateUVs();
            return m;
        }
        if (type == "linkedmesh") {
            auto m = std::make_unique<MeshAttachment>(name);
            m->path = getString(map, "path", name);
            if (member(map, "color")) m->color = parseColor(getString(map, "color"), what);
            m->width = getFloat(map, "width", 0) * scale_;
            m->height = getFloat(map, "height", 0) * scale_;
            fillRegion(m->region, m->path, what);
            // The geometry is missing until resolveLinkedMeshes takes it from the parent. The raw
            // pointer stays good after the unique_ptr is moved into the skin, as the mesh itself
            // does not move. Without "skin" the parent is sought in the default skin, not in the
            // one being read.
            linked_.push_back({m.get(), getString(map, "skin", "default"), slotIndex,
                               requireString(map, "parent", what), what.str()});
            (void)skinName;
            return m;
        }
        if (type == "point") {
            auto p = std::make_unique<PointAttachment>(name);
            p->x = getFloat(map, "x", 0) * scale_;
            p->y = getFloat(map, "y", 0) * scale_;
            p->rotation = getFloat(map, "rotation", 0);
            return p;
        }
        // Clipping, paths and whatever a later format adds are read past.
        unplayed_.insert(type == "clipping" ? "clipping attachments"
                         : type == "path"   ? "path attachments"
                                            : "'" + type.substr(0, 40) + "' attachments");
        return nullptr;
    }

    // Gives each waiting mesh its parent's geometry and then its texture coordinates. The parent
    // is found by skin, slot and key, so it has to sit under the same slot as the linked mesh.
    void resolveLinkedMeshes() {
        // Meshes by what their texture coordinates are made from (the image's coordinates and
        // its place in the page).
        std::map<std::tuple<const float*, float, float, float, float, bool>, const MeshAttachment*> placed;
        for (const auto& l : linked_) {
            const Skin* skin = d_.findSkin(l.skin);
            if (!skin) fail(l.what + ": skin '" + l.skin + "' of the parent mesh not found");
            const Attachment* parent = skin->getAttachment(l.slotIndex, l.parent);
            if (!parent || parent->type() != AttachmentType::Mesh)
                fail(l.what + ": parent mesh '" + l.parent + "' not found");
            // The parent's arrays are shared, not copied; so are texture coordinates already
            // worked out for the same image region.
            const auto* p = static_cast<const MeshAttachment*>(parent);
            l.mesh->bones = p->bones;
            l.mesh->vertices = p->vertices;
            l.mesh->vertexCount = p->vertexCount;
            l.mesh->regionUVs = p->regionUVs;
            l.mesh->triangles = p->triangles;
            l.mesh->hullLength = p->hullLength;
            // The key begins with the address of regionUVs, so the arrays above must be assigned
            // first. Only then does the linked mesh show its parent's address and compare equal to
            // it when the image placement matches too.
            auto key = [](const MeshAttachment& m) {
                const TextureRegion& r = m.region;
                return std::make_tuple(m.regionUVs.data(), r.u, r.v, r.u2, r.v2, r.rotate);
            };
            // Does nothing if an earlier mesh already holds this key.
            placed.emplace(key(*p), p);
            // Say a parent and one linked mesh use image A and two more use image B. The first
            // linked mesh reuses the parent's coordinates, the first on B works out its own, and
            // the second on B takes those.
            auto [it, fresh] = placed.emplace(key(*l.mesh), l.mesh);
            if (fresh) l.mesh->updateUVs();
            else l.mesh->uvs = it->second->uvs;
        }
        linked_.clear();
    }

    // The values declared here serve later as defaults for the animation keys that fire the event.
    void readEvents(const Value& root) {
        const Value* events = member(root, "events");
        if (!events) return;
        if (!events->IsObject()) fail("\"events\" is not an object");
        for (auto& e : events->GetObject()) {
            // Held by unique_ptr so that the address kept in Event::data stays the same while the
            // list grows.
            auto ed = std::make_unique<EventData>();
            ed->name.assign(e.name.GetString(), e.name.GetStringLength());
            ed->intValue = getInt(e.value, "int", 0);
            ed->floatValue = getFloat(e.value, "float", 0);
            ed->stringValue = getString(e.value, "string");
            d_.events_.push_back(std::move(ed));
        }
    }

    // Reads the "time" of each key, keeping times non-decreasing.
    static float keyTime(const Value& key, std::vector<float>& times, const Where& what) {
        if (!key.IsObject()) fail(what + ": a key is not an object");
        // A missing time counts as 0 and a negative one is raised to 0. Times 0, 0.5, 0.3 are
        // stored as 0, 0.5, 0.5 with a warning. The adjusted time is returned, so callers work
        // with what was stored.
        float t = std::max(0.0f, getFloat(key, "time", 0));
        if (!times.empty() && t < times.back()) {
            ENG_WARN("skeleton json: %s: keys out of time order", what.str().c_str());
            t = times.back();
        }
        times.push_back(t);
        return t;
    }

    // Hands back the value it checks, so the caller can loop over it directly.
    static const Value& keyArray(const Value& v, const Where& what) {
        if (!v.IsArray()) fail(what + " is not an array of keys");
        return v;
    }

    void readAnimations(const Value& root) {
        const Value* anims = member(root, "animations");
        if (!anims) return;
        if (!anims->IsObject()) fail("\"animations\" is not an object");
        for (auto& a : anims->GetObject()) {
            auto anim = std::make_unique<Animation>();
            anim->name.assign(a.name.GetString(), a.name.GetStringLength());
            const Where what("animation '", anim->name, "'");
            if (!a.value.IsObject()) fail(what + " is not an object");
            // The four readers below share this and raise it to their latest key time, so the
            // animation lasts until its last stored key. Timelines that are read past do not
            // count.
            float duration = 0;
            readBoneTimelines(a.value, *anim, what, duration);
            readSlotTimelines(a.value, *anim, what, duration);
            readEventKeys(a.value, *anim, what, duration);
            readDrawOrder(a.value, *anim, what, duration);
            noteUnplayed(a.value, "deform", "deform timelines");
            // Has the same label as "deform", so the set names it once.
            noteUnplayed(a.value, "ffd", "deform timelines");
            noteUnplayed(a.value, "ik", "IK timelines");
            noteUnplayed(a.value, "transform", "transform constraint timelines");
            noteUnplayed(a.value, "paths", "path constraint timelines");
            anim->duration = duration;
            d_.animations_.push_back(std::move(anim));
        }
    }

    // A timeline keeps one time and one curve per key, while values holds one number per key for
    // rotate and two (x, y) for the other kinds. An unknown kind fails the file here, whereas an
    // unknown slot timeline is only noted.
    void readBoneTimelines(const Value& anim, Animation& out, const Where& what, float& duration) {
        const Value* bones = member(anim, "bones");
        if (!bones) return;
        if (!bones->IsObject()) fail(what + ": \"bones\" is not an object");
        for (auto& b : bones->GetObject()) {
            std::string boneName(b.name.GetString(), b.name.GetStringLength());
            int bone = d_.findBoneIndex(boneName);
            const Where bw(what, " bone '", boneName, "'");
            if (bone < 0) fail(bw + ": bone not found");
            if (!b.value.IsObject()) fail(bw + " is not an object");
            for (auto& tl : b.value.GetObject()) {
                std::string kind(tl.name.GetString(), tl.name.GetStringLength());
                BoneTimeline t;
                t.bone = bone;
                float defX = 0;
                float valueScale = 1;
                // Only translate is a distance and takes the load scale. Scale defaults to 1, the
                // factor that changes nothing. With a load scale of 0.5, a translate of 10 is
                // stored as 5 and a scale key without x as 1.
                if (kind == "rotate") t.kind = BoneTimeline::Kind::Rotate;
                else if (kind == "translate") { t.kind = BoneTimeline::Kind::Translate; valueScale = scale_; }
                else if (kind == "scale") { t.kind = BoneTimeline::Kind::Scale; defX = 1; }
                else if (kind == "shear") t.kind = BoneTimeline::Kind::Shear;
                else fail(bw + ": unknown timeline '" + kind + "'");
                const Where tw(bw, " ", kind);
                for (const Value& key : keyArray(tl.value, tw).GetArray()) {
                    keyTime(key, t.times, tw);
                    if (t.kind == BoneTimeline::Kind::Rotate) {
                        // "angle" is preferred, "value" is the second choice, and 0 is used when
                        // neither is there.
                        t.values.push_back(getFloat(key, "angle", getFloat(key, "value", 0)));
                    } else {
                        t.values.push_back(getFloat(key, "x", defX) * valueScale);
                        t.values.push_back(getFloat(key, "y", defX) * valueScale);
                    }
                    t.curves.push_back(readCurve(key));
                }
                // An empty timeline is dropped, which also keeps times.back() below defined.
                if (t.times.empty()) continue;
                duration = std::max(duration, t.times.back());
                out.boneTimelines.push_back(std::move(t));
            }
        }
    }

    void readSlotTimelines(const Value& anim, Animation& out, const Where& what, float& duration) {
        const Value* slots = member(anim, "slots");
        if (!slots) return;
        if (!slots->IsObject()) fail(what + ": \"slots\" is not an object");
        for (auto& s : slots->GetObject()) {
            std::string slotName(s.name.GetString(), s.name.GetStringLength());
            int slot = d_.findSlotIndex(slotName);
            const Where sw(what, " slot '", slotName, "'");
            if (slot < 0) fail(sw + ": slot not found");
            if (!s.value.IsObject()) fail(sw + " is not an object");
            for (auto& tl : s.value.GetObject()) {
                std::string kind(tl.name.GetString(), tl.name.GetStringLength());
                const Where tw(sw, " ", kind);
                if (kind == "attachment") {
                    AttachmentTimeline t;
                    t.slot = slot;
                    for (const Value& key : keyArray(tl.value, tw).GetArray()) {
                        keyTime(key, t.times, tw);
                        // One name per time. A name has no in-between value, so no curve is read.
                        t.names.push_back(getString(key, "name"));
                    }
                    if (t.times.empty()) continue;
                    duration = std::max(duration, t.times.back());
                    out.attachmentTimelines.push_back(std::move(t));
                } else if (kind == "color") {
                    ColorTimeline t;
                    t.slot = slot;
                    for (const Value& key : keyArray(tl.value, tw).GetArray()) {
                        keyTime(key, t.times, tw);
                        // A key without a colour counts as opaque white, with all four channels at
                        // 1.
                        t.colors.push_back(parseColor(getString(key, "color", "ffffffff"), tw));
                        t.curves.push_back(readCurve(key));
                    }
                    if (t.times.empty()) continue;
                    duration = std::max(duration, t.times.back());
                    out.colorTimelines.push_back(std::move(t));
                } else {
                    unplayed_.insert("'" + kind.substr(0, 40) + "' slot timelines");
                }
            }
        }
    }

    void readEventKeys(const Value& anim, Animation& out, const Where& what, float& duration) {
        const Value* events = member(anim, "events");
        if (!events) return;
        const Where ew(what, " events");
        // Local, as an Event carries its own time; it is here so that keyTime can hold the keys in
        // order.
        std::vector<float> times;
        for (const Value& key : keyArray(*events, ew).GetArray()) {
            float t = keyTime(key, times, ew);
            std::string name = requireString(key, "name", ew);
            const EventData* ed = d_.findEvent(name);
            if (!ed) fail(ew + ": event '" + name + "' is not declared");
            Event e;
            e.data = ed;
            e.time = t;
            // Values missing from the key come from the event's declaration.
            e.intValue = getInt(key, "int", ed->intValue);
            e.floatValue = getFloat(key, "float", ed->floatValue);
            e.stringValue = getString(key, "string", ed->stringValue);
            out.events.push_back(std::move(e));
            duration = std::max(duration, t);
        }
    }

    // A key stores either a full order, where order[i] is the slot at position i, or an empty one
    // when it has no offsets. One order is pushed per time in both cases, so the two lists stay
    // parallel.
    void readDrawOrder(const Value& anim, Animation& out, const Where& what, float& duration) {
        const Value* keys = member(anim, "drawOrder");
        if (!keys) keys = member(anim, "draworder");
        if (!keys) return;
        const Where dw(what, " drawOrder");
        const int slotCount = static_cast<int>(d_.slots_.size());
        for (const Value& key : keyArray(*keys, dw).GetArray()) {
            float t = keyTime(key, out.drawOrder.times, dw);
            duration = std::max(duration, t);
            std::vector<int> order;
            const Value* offsets = member(key, "offsets");
            if (offsets && offsets->IsArray() && offsets->Size() > 0) {
                // -1 marks a position not yet filled. Moves are counted from the slot order of the
                // file, with `original` starting again at 0, and not from the result of the
                // previous key.
                order.assign(slotCount, -1);
                std::vector<int> unchanged;
                int original = 0;
                for (const Value& o : offsets->GetArray()) {
                    std::string slotName = requireString(o, "slot", dw);
                    int slot = d_.findSlotIndex(slotName);
                    if (slot < 0) fail(dw + ": slot '" + slotName + "' not found");
                    // Also catches a slot named twice, as `original` has moved past it by then.
                    if (slot < original) fail(dw + ": offsets are not in slot order");
                    while (original != slot) unchanged.push_back(original++);
                    // The target must lie within the list and still be free, so two slots cannot
                    // claim one position.
                    int target = original + getInt(o, "offset", 0);
                    if (target < 0 || target >= slotCount || order[target] != -1)
                        fail(dw + ": offset of slot '" + slotName + "' is out of range");
                    order[target] = original++;
                }
                while (original < slotCount) unchanged.push_back(original++);
                // Slots that were not moved fill the gaps from the back and keep their relative
                // order. With 4 slots and slot 0 moved by 2, order starts as -1, -1, 0, -1 and
                // unchanged as 1, 2, 3; the result is 1, 2, 0, 3.
                for (int i = slotCount - 1; i >= 0; --i) {
                    if (order[i] != -1) continue;
                    if (unchanged.empty()) fail(dw + ": offsets do not add up");
                    order[i] = unchanged.back();
                    unchanged.pop_back();
                }
            }
            out.drawOrder.orders.push_back(std::move(order));
        }
    }

    // A linked mesh waiting for its parent. The mesh is not owned here; it belongs to the skin
    // that holds the attachment.
    struct LinkedMesh {
        MeshAttachment* mesh;
        std::string skin;
        int slotIndex;
        std::string parent;
        // Kept as full text instead of a Where, whose views and outer pointer are gone by the time
        // the parents are looked up.
        std::string what;
    };

    SkeletonData& d_;
    // Borrowed from d_.atlas_, and null when the skeleton is loaded without an atlas.
    const Atlas* atlas_;
    float scale_;
    std::vector<LinkedMesh> linked_;
    // A set, so a feature used many times is named once and the list comes out sorted.
    std::set<std::string> unplayed_;
};

namespace {

// Names what a skeleton uses that is not played, once per file (text without a file: each time).
void warnUnplayed(const std::string& file, const std::set<std::string>& unplayed) {
    if (unplayed.empty()) return;
    if (!file.empty()) {
        // Threads that load skeletons at the same time share the set, hence the lock. It ends with
        // this block, before the message is put together and logged.
        static std::mutex mutex;
        static std::set<std::string> warned;
        std::lock_guard<std::mutex> lock(mutex);
        // insert gives false for a file already in the set. The mark lasts as long as the process,
        // so loading the file again stays quiet.
        if (!warned.insert(file).second) return;
    }
    std::string list;
    for (const std::string& u : unplayed) list += (list.empty() ? "" : ", ") + u;
    ENG_WARN("skeleton %s: uses what this runtime does not play (%s); it plays without them",
             file.empty() ? "text" : file.c_str(), list.c_str());
}

}  // namespace

namespace {

// Parses with `parse` (into a document given to it) and reads what it gives.
template <class Parse>
std::shared_ptr<SkeletonData> parseAndRead(Parse parse, std::shared_ptr<const Atlas> atlas, float scale, std::string* error,
                                           const std::string& sourceFile) {
    // Logs the message, copies it to the optional error and returns null, so a failure path can
    // end in a single return.
    auto report = [&](const std::string& msg) -> std::shared_ptr<SkeletonData> {
        if (sourceFile.empty()) ENG_ERROR("skeleton json: %s", msg.c_str());
        else ENG_ERROR("skeleton json %s: %s", sourceFile.c_str(), msg.c_str());
        if (error) *error = msg;
        return nullptr;
    };
    rapidjson::Document doc;
    parse(doc);
    if (doc.HasParseError()) {
        return report(std::string("malformed JSON at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                      rapidjson::GetParseError_En(doc.GetParseError()));
    }
    auto data = std::make_shared<SkeletonData>();
    data->sourceFile = sourceFile;
    std::set<std::string> unplayed;
    // A ReadError from any depth of the reader ends here, and data is dropped with it, so no
    // half-read skeleton gets out.
    try {
        SkeletonJsonReader reader(*data, std::move(atlas), scale);
        reader.read(doc);
        // Copied out because the reader ends with the try block.
        unplayed = reader.unplayed();
    } catch (const ReadError& e) {
        return report(e.what());
    }
    // Reached only after a complete read, so a file that fails is not marked as already warned
    // about.
    warnUnplayed(sourceFile, unplayed);
    return data;
}

}  // namespace

std::shared_ptr<SkeletonData> SkeletonData::fromJson(std::string_view json, std::shared_ptr<const Atlas> atlas,
                                                     float scale, std::string* error, const std::string& sourceFile) {
    // The length is passed along, so the view needs no terminating zero, and the text is left
    // unchanged. The iterative flag makes rapidjson parse without recursion, so deep nesting does
    // not use up the call stack.
    return parseAndRead([json](rapidjson::Document& doc) { doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size()); },
                        std::move(atlas), scale, error, sourceFile);
}

std::shared_ptr<SkeletonData> SkeletonData::fromJsonText(std::string json, std::shared_ptr<const Atlas> atlas, float scale,
                                                         std::string* error, const std::string& sourceFile) {
    // The document's strings stay in the text's room (it outlives the document) instead of
    // being copied out of it.
    return parseAndRead(
        [&json](rapidjson::Document& doc) {
            // Parsing in place overwrites the text and relies on the terminating zero that
            // std::string provides. That is why json is taken by value: its contents are spent
            // afterwards.
            doc.ParseInsitu<rapidjson::kParseIterativeFlag>(json.data());
        },
        std::move(atlas), scale, error, sourceFile);
}

}  // namespace eng::skel
