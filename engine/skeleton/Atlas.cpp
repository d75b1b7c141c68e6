/*
 * Turns atlas text into pages and regions in one pass over its lines. A page name is expected
 * first and again after a blank line; after it, a line without a colon opens a region, and a line
 * with one sets a value on the open region, or on the page while no region is open. A region's
 * texture coordinates are worked out when it closes, by which time its page's size has been read.
 * Malformed values go through fail and give a null atlas, while unknown keys are skipped.
 */
#include "engine/skeleton/Atlas.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/base/PathName.h"

namespace eng::skel {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits "a, b, c" into trimmed parts.
std::vector<std::string_view> splitValues(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // The test is <= so that an empty string still gives one empty part and "a," gives "a" and "".
    // Callers can therefore read the first part without checking.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        if (comma == std::string_view::npos) comma = s.size();
        out.push_back(trim(s.substr(start, comma - start)));
        start = comma + 1;
    }
    return out;
}

bool toInt(std::string_view s, int* out) {
    std::string tmp(s);
    if (tmp.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(tmp.c_str(), &end, 10);
    // The whole string must be a number, so "12px" fails on *end. The limit of 1000000000 keeps
    // the cast to int in range and lets computeUVs add a position and a size, at most 2000000000,
    // without overflowing a 32-bit int.
    if (errno != 0 || end == tmp.c_str() || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    *out = static_cast<int>(v);
    return true;
}

bool toInts(std::string_view value, int count, int* out) {
    auto parts = splitValues(value);
    // Extra values are ignored, too few are an error. On failure, out may already hold the first
    // few numbers.
    if (static_cast<int>(parts.size()) < count) return false;
    for (int i = 0; i < count; ++i)
        if (!toInt(parts[i], &out[i])) return false;
    return true;
}

bool lowerEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Matches without regard to case, so "linear" works too; an unknown name falls back to Linear
// instead of failing the parse.
AtlasFilter parseFilter(std::string_view s) {
    static const std::pair<const char*, AtlasFilter> names[] = {
        {"Nearest", AtlasFilter::Nearest},
        {"Linear", AtlasFilter::Linear},
        {"MipMap", AtlasFilter::MipMap},
        {"MipMapNearestNearest", AtlasFilter::MipMapNearestNearest},
        {"MipMapLinearNearest", AtlasFilter::MipMapLinearNearest},
        {"MipMapNearestLinear", AtlasFilter::MipMapNearestLinear},
        {"MipMapLinearLinear", AtlasFilter::MipMapLinearLinear},
    };
    for (auto& [name, f] : names)
        if (lowerEquals(s, name)) return f;
    return AtlasFilter::Linear;
}

// Logs the message and copies it to error if the caller gave one. The result is always false;
// fromText discards it with a comma operator and returns nullptr.
bool fail(std::string* error, int line, const std::string& msg) {
    std::string full = "atlas line " + std::to_string(line) + ": " + msg;
    ENG_ERROR("%s", full.c_str());
    if (error) *error = full;
    return false;
}

// With a 256x128 page, a region at 2,2 of size 60x64 gets u = 2/256, v = 2/128, u2 = 62/256 and v2
// = 66/128. If rotated, it spans 64x60 on the page, so u2 = 66/256 and v2 = 62/128. An unknown
// page size leaves the coordinates at 0.
void computeUVs(const AtlasPage& page, AtlasRegion& r) {
    if (page.width <= 0 || page.height <= 0) return;
    float pw = static_cast<float>(page.width), ph = static_cast<float>(page.height);
    r.u = r.x / pw;
    r.v = r.y / ph;
    // A turned region occupies height x width pixels of the page.
    int w = r.rotate ? r.height : r.width;
    int h = r.rotate ? r.width : r.height;
    r.u2 = (r.x + w) / pw;
    r.v2 = (r.y + h) / ph;
}

}  // namespace

std::shared_ptr<Atlas> Atlas::fromText(std::string_view text, const std::string& dir, std::string* error) {
    auto atlas = std::make_shared<Atlas>();
    bool expectPage = true;
    AtlasRegion* region = nullptr;
    bool regionHasOrig = false;
    int lineNo = 0;

    // Closes the open region, if there is one. This has to happen before another region is pushed,
    // because region points into regions_ and growing that vector can move its elements. A region
    // without an original size is taken as untrimmed.
    auto finishRegion = [&]() {
        if (!region) return;
        if (!regionHasOrig) {
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        }
        computeUVs(atlas->pages_[region->page], *region);
        region = nullptr;
    };

    size_t pos = 0;
    // The last line needs no newline: nl then becomes text.size(), and pos ends up one past it,
    // which stops the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        // Trimming also drops the '\r' of Windows line ends and the indentation, which carries no
        // meaning here.
        std::string_view line = trim(raw);
        if (line.empty()) {
            finishRegion();
            expectPage = true;
            if (nl == text.size()) break;
            continue;
        }
        size_t colon = line.find(':');
        if (expectPage) {
            if (colon != std::string_view::npos) return fail(error, lineNo, "expected a page file name"), nullptr;
            AtlasPage page;
            page.name = std::string(line);
            // A refused name leaves page.path empty, but the page is still added so that the page
            // indices of later regions stay right.
            if (isPlainRelativePath(page.name)) {
                page.path = dir + page.name;
            } else {
                ENG_WARN("atlas line %d: page '%s' is not a plain relative name; its regions are not drawn", lineNo,
                         page.name.c_str());
            }
            atlas->pages_.push_back(std::move(page));
            expectPage = false;
            continue;
        }
        if (colon == std::string_view::npos) {
            finishRegion();
            if (atlas->pages_.empty()) return fail(error, lineNo, "region before any page"), nullptr;
            atlas->regions_.push_back({});
            region = &atlas->regions_.back();
            region->name = std::string(line);
            region->page = static_cast<int>(atlas->pages_.size()) - 1;
            regionHasOrig = false;
            continue;
        }
        std::string_view key = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        // No region is open between a page name and its first region, so pages_ has at least one
        // entry here and back() is the page being described.
        if (!region) {
            AtlasPage& page = atlas->pages_.back();
            if (key == "size") {
                int v[2];
                if (!toInts(value, 2, v) || v[0] < 0 || v[1] < 0)
                    return fail(error, lineNo, "bad page size"), nullptr;
                page.width = v[0];
                page.height = v[1];
            } else if (key == "format") {
                page.format = std::string(value);
            } else if (key == "filter") {
                auto parts = splitValues(value);
                page.minFilter = parseFilter(parts[0]);
                // A single filter name serves for both minification and magnification.
                page.magFilter = parts.size() > 1 ? parseFilter(parts[1]) : page.minFilter;
            } else if (key == "repeat") {
                page.wrapU = (value == "x" || value == "xy") ? AtlasWrap::Repeat : AtlasWrap::ClampToEdge;
                page.wrapV = (value == "y" || value == "xy") ? AtlasWrap::Repeat : AtlasWrap::ClampToEdge;
            } else if (key == "pma") {
                page.premultipliedAlpha = value == "true";
            }
            continue;  // unknown page keys are ignored
        }
        // Accepts true, false or an angle in degrees, where 90 means the same as true.
        if (key == "rotate") {
            int deg = 0;
            if (value == "true") region->rotate = true;
            else if (value == "false") region->rotate = false;
            else if (toInt(value, &deg)) region->rotate = deg == 90;
            else return fail(error, lineNo, "bad rotate value"), nullptr;
        } else if (key == "xy" || key == "size" || key == "orig" || key == "offset" || key == "offsets" ||
                   key == "bounds") {
            // The four-value keys combine two of the others: "bounds: 2, 2, 60, 64" equals xy 2,2
            // with size 60,64, and offsets holds the offset followed by the original size.
            int want = (key == "offsets" || key == "bounds") ? 4 : 2;
            int v[4] = {};
            if (!toInts(value, want, v)) return fail(error, lineNo, "bad value for '" + std::string(key) + "'"), nullptr;
            if (key == "xy") { region->x = v[0]; region->y = v[1]; }
            else if (key == "size") { region->width = v[0]; region->height = v[1]; }
            else if (key == "orig") { region->originalWidth = v[0]; region->originalHeight = v[1]; regionHasOrig = true; }
            else if (key == "offset") { region->offsetX = v[0]; region->offsetY = v[1]; }
            else if (key == "bounds") { region->x = v[0]; region->y = v[1]; region->width = v[2]; region->height = v[3]; }
            else {
                region->offsetX = v[0]; region->offsetY = v[1];
                region->originalWidth = v[2]; region->originalHeight = v[3];
                regionHasOrig = true;
            }
            if (region->width < 0 || region->height < 0)
                return fail(error, lineNo, "negative region size"), nullptr;
        } else if (key == "index") {
            if (!toInt(value, &region->index)) return fail(error, lineNo, "bad index"), nullptr;
        }
        // split, pad and other keys are not needed here
    }
    // The text may end without a blank line, so the last region can still be open. If it was
    // already closed, this does nothing.
    finishRegion();
    // Reached with empty text or text of blank lines alone.
    if (atlas->pages_.empty()) {
        fail(error, lineNo, "no pages");
        return nullptr;
    }
    return atlas;
}

// Linear search. Names may repeat, for example with different index values, and the earliest in
// the text wins. The pointer refers into regions_, so it lasts no longer than the atlas.
const AtlasRegion* Atlas::findRegion(std::string_view name) const {
    for (const auto& r : regions_)
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace eng::skel
