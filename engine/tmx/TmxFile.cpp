// File entry points of the TMX loader: reads through FileUtils (search paths apply).
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/ParsedFileCache.h"
#include "engine/tmx/TmxMap.h"

namespace eng {

namespace {

// Loads maps from XML text or from a path, with FileUtils supplying the bytes both for the map and
// for the external tilesets the parser asks for. Both ways end in TmxMapInfo::parse. Shared loads
// go through one static cache, whose loader lists the files it read in `read`, so that list must
// name each file the result depends on.
bool readThroughFileUtils(const std::string& path, std::vector<uint8_t>* out) {
    return FileUtils::getInstance()->getContents(path, out);
}

}  // namespace

std::unique_ptr<TmxMapInfo> TmxMapInfo::createFromXml(const std::string& xml, const std::string& folder) {
    return parse(xml.data(), xml.size(), folder, readThroughFileUtils);
}

namespace {
// The map and every external tileset it read go into `read` (when given).
std::unique_ptr<TmxMapInfo> readMapFile(const std::string& path, std::vector<std::string>* read) {
    std::vector<uint8_t> bytes;
    if (path.empty() || !FileUtils::getInstance()->getContents(path, &bytes)) {
        ENG_ERROR("TMX %s: cannot read the file", path.c_str());
        return nullptr;
    }
    // Listed before parsing, so the map's own path is reported even when its content is refused.
    if (read) read->push_back(path);
    // The slash is kept: "maps/a.tmx" gives "maps/", and "a.tmx" gives "".
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    TmxFileReader reader = readThroughFileUtils;
    if (read)
        reader = [read](const std::string& name, std::vector<uint8_t>* out) {
            // A failed read returns before the name is added, so `read` gets only files that were
            // loaded.
            if (!readThroughFileUtils(name, out)) return false;
            read->push_back(name);
            return true;
        };
    auto map = TmxMapInfo::parse(bytes.data(), bytes.size(), folder, reader, path);
    if (map) map->filename = path;
    return map;
}

ParsedFileCache<TmxMapInfo>& mapCache() {
    static ParsedFileCache<TmxMapInfo> cache;
    return cache;
}
}  // namespace

std::unique_ptr<TmxMapInfo> TmxMapInfo::createFromFile(const std::string& path) { return readMapFile(path, nullptr); }

std::shared_ptr<const TmxMapInfo> TmxMapInfo::loadShared(const std::string& path) {
    return mapCache().get(path, [&](std::vector<std::string>& read) -> std::shared_ptr<const TmxMapInfo> {
        return readMapFile(path, &read);
    });
}

void TmxMapInfo::clearCache() { mapCache().clear(); }
size_t TmxMapInfo::cachedMapCount() { return mapCache().size(); }

}  // namespace eng
