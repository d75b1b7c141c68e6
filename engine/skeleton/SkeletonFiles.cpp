// File wrappers of the skeleton loaders (kept apart so the parsers link without FileUtils).
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"

namespace eng::skel {

namespace {
bool readText(const std::string& path, std::string* out, std::string* error) {
    FileUtils* fu = FileUtils::getInstance();
    if (!fu->isFileExist(path)) {
        std::string msg = "cannot read '" + path + "'";
        ENG_ERROR("skeleton: %s", msg.c_str());
        if (error) *error = msg;
        return false;
    }
    *out = fu->getStringFromFile(path);
    return true;
}
}  // namespace

std::shared_ptr<Atlas> Atlas::fromFile(const std::string& path, std::string* error) {
    std::string text;
    if (!readText(path, &text, error)) return nullptr;
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return fromText(text, dir, error);
}

std::shared_ptr<SkeletonData> SkeletonData::fromFile(const std::string& path, std::shared_ptr<const Atlas> atlas,
                                                     float scale, std::string* error) {
    std::string text;
    if (!readText(path, &text, error)) return nullptr;
    return fromJson(text, std::move(atlas), scale, error);
}

std::shared_ptr<SkeletonData> SkeletonData::fromFiles(const std::string& jsonPath, const std::string& atlasPath,
                                                      float scale, std::string* error) {
    auto atlas = Atlas::fromFile(atlasPath, error);
    if (!atlas) return nullptr;
    return fromFile(jsonPath, std::move(atlas), scale, error);
}

}  // namespace eng::skel
