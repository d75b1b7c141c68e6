// File entry points of the TMX loader: reads through FileUtils (search paths apply).
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/tmx/TmxMap.h"

namespace eng {

namespace {

bool readThroughFileUtils(const std::string& path, std::vector<uint8_t>* out) {
    return FileUtils::getInstance()->getContents(path, out);
}

}  // namespace

std::unique_ptr<TmxMapInfo> TmxMapInfo::createFromXml(const std::string& xml, const std::string& folder) {
    return parse(xml.data(), xml.size(), folder, readThroughFileUtils);
}

std::unique_ptr<TmxMapInfo> TmxMapInfo::createFromFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (path.empty() || !FileUtils::getInstance()->getContents(path, &bytes)) {
        ENG_ERROR("TMX %s: cannot read the file", path.c_str());
        return nullptr;
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    auto map = parse(bytes.data(), bytes.size(), folder, readThroughFileUtils, path);
    if (map) map->filename = path;
    return map;
}

}  // namespace eng
