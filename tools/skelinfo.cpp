// skelinfo: prints what a skeleton JSON file (and optionally its atlas) holds: bones,
// slots, skins with their attachments, and each animation with its duration and events.
//
//   skelinfo <skeleton.json> [<atlas>]
//
// Exit code 0 on success, 1 when a file cannot be read or parsed, 2 on bad usage.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"

using namespace eng::skel;

namespace {

// Returns false when the file cannot be opened, and *out is assigned only on success, so a failed
// call leaves the caller's string as it was. An empty file still gives true with an empty string:
// inserting nothing marks the string stream as failed, not the input.
bool readFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    *out = ss.str();
    return true;
}

// Normal leaves the switch and shares the final return, which also catches a value outside the
// enum. Without a default label, compilers can warn when a new blend mode is added but not handled
// here.
const char* blendName(SlotBlend b) {
    switch (b) {
        case SlotBlend::Additive: return "additive";
        case SlotBlend::Multiply: return "multiply";
        case SlotBlend::Screen: return "screen";
        case SlotBlend::Normal: break;
    }
    return "normal";
}

const char* transformName(TransformMode m) {
    switch (m) {
        case TransformMode::OnlyTranslation: return "onlyTranslation";
        case TransformMode::NoRotationOrReflection: return "noRotationOrReflection";
        case TransformMode::NoScale: return "noScale";
        case TransformMode::NoScaleOrReflection: return "noScaleOrReflection";
        case TransformMode::Normal: break;
    }
    return "normal";
}

// Dispatches on type() and casts to the matching class, so the static_casts rely on type() telling
// the real class. The text has no newline, because main adds it.
std::string describe(const Attachment& a) {
    char buf[160];
    switch (a.type()) {
        case AttachmentType::Region: {
            const auto& r = static_cast<const RegionAttachment&>(a);
            // The joined " in PATH" string is a temporary that lives until the snprintf call ends,
            // so its c_str() is valid there; moving it to a pointer variable first would leave
            // that dangling. A texture path too long for buf is cut off, not overrun.
            std::snprintf(buf, sizeof buf, "region %gx%g at (%g, %g)%s", r.width, r.height, r.x, r.y,
                          r.region.texturePath.empty() ? "" : (" in " + r.region.texturePath).c_str());
            return buf;
        }
        case AttachmentType::Mesh: {
            const auto& m = static_cast<const MeshAttachment&>(a);
            // The triangle list holds three vertex indices per triangle, so 12 entries print as 4
            // triangles.
            std::snprintf(buf, sizeof buf, "mesh, %d vertices%s, %zu triangles", m.vertexCount,
                          m.isWeighted() ? " (weighted)" : "", m.triangles.size() / 3);
            return buf;
        }
        case AttachmentType::BoundingBox: {
            const auto& b = static_cast<const BoundingBoxAttachment&>(a);
            std::string s = "boundingbox, " + std::to_string(b.vertexCount) + " vertices";
            // Coordinates are listed for unweighted boxes only; a weighted one gets just its
            // vertex count. The text grows in a std::string, with buf holding one point at a time,
            // so the number of vertices is not bound by the size of buf.
            if (!b.isWeighted()) {
                s += ":";
                for (const auto& p : b.localVertices()) {
                    std::snprintf(buf, sizeof buf, " (%g, %g)", p.x, p.y);
                    s += buf;
                }
            }
            return s;
        }
        case AttachmentType::Point: return "point";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <skeleton.json> [<atlas>]\n", argv[0]);
        return 2;
    }
    eng::setLogLevel(eng::LogLevel::Error);  // warnings of the loaders are not the report
    // Stays null when no atlas argument is given. The skeleton is then loaded without one, and the
    // atlas section of the report is left out.
    std::shared_ptr<Atlas> atlas;
    if (argc == 3) {
        std::string text, err;
        if (!readFile(argv[2], &text)) {
            std::fprintf(stderr, "skelinfo: cannot read atlas '%s'\n", argv[2]);
            return 1;
        }
        std::string path = argv[2];
        size_t slash = path.find_last_of('/');
        // The folder part keeps its trailing slash, so "res/unit.atlas" gives "res/"; a bare file
        // name gives an empty folder.
        atlas = Atlas::fromText(text, slash == std::string::npos ? "" : path.substr(0, slash + 1), &err);
        if (!atlas) {
            std::fprintf(stderr, "skelinfo: bad atlas '%s': %s\n", argv[2], err.c_str());
            return 1;
        }
    }
    std::string json, err;
    if (!readFile(argv[1], &json)) {
        std::fprintf(stderr, "skelinfo: cannot read skeleton '%s'\n", argv[1]);
        return 1;
    }
    // The silent sink covers just the fromJson call. Since the log level still lets errors
    // through, a parse failure could otherwise show up twice on stderr or in the log.
    eng::setLogSink([](eng::LogLevel, const std::string&) {});  // the message is printed below
    auto data = SkeletonData::fromJson(json, atlas, 1.0f, &err);
    eng::setLogSink({});
    if (!data) {
        std::fprintf(stderr, "skelinfo: bad skeleton '%s': %s\n", argv[1], err.c_str());
        return 1;
    }

    // An absent version prints as "?" and an absent hash as "-", so the line keeps its shape.
    std::printf("skeleton %s: version %s, hash %s, size %g x %g\n", argv[1],
                data->version.empty() ? "?" : data->version.c_str(), data->hash.empty() ? "-" : data->hash.c_str(),
                data->width, data->height);
    if (atlas) {
        std::printf("atlas: %zu page(s), %zu region(s)\n", atlas->pages().size(), atlas->regions().size());
        for (const auto& p : atlas->pages())
            std::printf("  page %s %dx%d %s\n", p.name.c_str(), p.width, p.height, p.format.c_str());
    }

    std::printf("bones (%zu):\n", data->bones().size());
    for (const auto& b : data->bones()) {
        std::printf("  %s", b.name.c_str());
        // The parent is an index into the same bone list, and a negative value marks a root bone,
        // which prints no parent.
        if (b.parent >= 0) std::printf("  parent %s", data->bones()[b.parent].name.c_str());
        std::printf("  length %g  x %g y %g  rotation %g  scale %g,%g", b.length, b.x, b.y, b.rotation, b.scaleX, b.scaleY);
        // Shear and transform mode appear only when they differ from the defaults, which keeps
        // ordinary bone lines short.
        if (b.shearX != 0 || b.shearY != 0) std::printf("  shear %g,%g", b.shearX, b.shearY);
        if (b.transformMode != TransformMode::Normal) std::printf("  transform %s", transformName(b.transformMode));
        std::printf("\n");
    }

    std::printf("slots (%zu):\n", data->slots().size());
    for (const auto& s : data->slots()) {
        // The slot stores its bone as an index, looked up here for the name. A slot with no
        // attachment set prints "-".
        std::printf("  %s  bone %s  attachment %s  blend %s\n", s.name.c_str(), data->bones()[s.bone].name.c_str(),
                    s.attachmentName.empty() ? "-" : s.attachmentName.c_str(), blendName(s.blend));
    }

    std::printf("skins (%zu):\n", data->skins().size());
    for (const auto& skin : data->skins()) {
        std::printf("  %s (%zu attachments)\n", skin->name().c_str(), skin->entries().size());
        for (const auto& e : skin->entries()) {
            std::printf("    %s / %s", data->slots()[e.slotIndex].name.c_str(), e.name.c_str());
            // The name a skin files an attachment under can differ from the attachment's own name.
            // The second is added in brackets only then, as in "slot / key (own name): region
            // ...".
            if (e.attachment->name() != e.name) std::printf(" (%s)", e.attachment->name().c_str());
            std::printf(": %s\n", describe(*e.attachment).c_str());
        }
    }

    std::printf("events (%zu):\n", data->events().size());
    for (const auto& e : data->events())
        std::printf("  %s  int %d  float %g  string \"%s\"\n", e->name.c_str(), e->intValue, e->floatValue,
                    e->stringValue.c_str());

    std::printf("animations (%zu):\n", data->animations().size());
    for (const auto& a : data->animations()) {
        // Counts are numbers of timelines, not of keys. Draw order is a single timeline, so it is
        // only mentioned when it has at least one key time.
        std::printf("  %s  duration %.3f  (%zu bone, %zu colour, %zu attachment timelines%s)\n", a->name.c_str(),
                    a->duration, a->boneTimelines.size(), a->colorTimelines.size(), a->attachmentTimelines.size(),
                    a->drawOrder.times.empty() ? "" : ", draw order");
        for (const auto& e : a->events)
            std::printf("    event %.3f %s \"%s\"\n", e.time, e.name().c_str(), e.stringValue.c_str());
    }
    return 0;
}
