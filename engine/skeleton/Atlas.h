// Texture atlas in the skeleton tools' text format: pages (an image file with its size, pixel
// format, filters and wrap) followed by the regions packed into them.
//
//   body.png
//   size: 256,128
//   format: RGBA8888
//   filter: Linear,Linear
//   repeat: none
//   head
//     rotate: false
//     xy: 2, 2
//     size: 60, 64
//     orig: 64, 64
//     offset: 2, 0
//     index: -1
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::skel {

enum class AtlasFilter { Nearest, Linear, MipMap, MipMapNearestNearest, MipMapLinearNearest, MipMapNearestLinear, MipMapLinearLinear };
enum class AtlasWrap { ClampToEdge, Repeat };

struct AtlasPage {
    std::string name;      // file name as written in the atlas
    std::string path;      // name with the atlas's folder in front (what to load)
    int width = 0, height = 0;  // 0 when the atlas does not say
    std::string format = "RGBA8888";
    AtlasFilter minFilter = AtlasFilter::Nearest, magFilter = AtlasFilter::Nearest;
    AtlasWrap wrapU = AtlasWrap::ClampToEdge, wrapV = AtlasWrap::ClampToEdge;
    bool premultipliedAlpha = false;
};

struct AtlasRegion {
    std::string name;
    int page = 0;           // index into Atlas::pages()
    int x = 0, y = 0;       // top-left in the page, pixels
    int width = 0, height = 0;  // packed size before rotation
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;
    int index = -1;
    bool rotate = false;
    float u = 0, v = 0, u2 = 0, v2 = 0;  // 0 when the page size is unknown
};

class Atlas {
public:
    // Parses atlas text; `dir` is put in front of page file names (give it with a trailing
    // '/', or empty). Returns null with a message (log and `error`) on malformed text.
    static std::shared_ptr<Atlas> fromText(std::string_view text, const std::string& dir = "",
                                           std::string* error = nullptr);
    // Reads the file through FileUtils; pages are relative to the atlas file's folder.
    static std::shared_ptr<Atlas> fromFile(const std::string& path, std::string* error = nullptr);

    const std::vector<AtlasPage>& pages() const { return pages_; }
    const std::vector<AtlasRegion>& regions() const { return regions_; }
    // First region of that name, or null.
    const AtlasRegion* findRegion(std::string_view name) const;

private:
    std::vector<AtlasPage> pages_;
    std::vector<AtlasRegion> regions_;
};

}  // namespace eng::skel
