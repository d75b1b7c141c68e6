// File wrappers of the skeleton loaders (kept apart so the parsers link without FileUtils).
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/ParsedFileCache.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"

namespace eng::skel {

namespace {
// Loads atlas and skeleton files from disk and hands their text to the parsers. Text comes in
// through readText, which reports a missing file and fills the optional error. fromFiles loads the
// atlas first and passes it on to the skeleton load, so a failed atlas stops the work before the
// JSON is read. loadShared puts that path behind one process-wide cache, which clearCache empties
// and cachedSkeletonCount measures.
bool readText(const std::string& path, std::string* out, std::string* error) {
    FileUtils* fu = FileUtils::getInstance();
    if (!fu->isFileExist(path)) {
        reportMissingLookup(LookupKind::File, path, "skeleton files");
        if (error) *error = "cannot read '" + path + "'";
        return false;
    }
    *out = fu->getStringFromFile(path);
    return true;
}
}  // namespace

std::shared_ptr<Atlas> Atlas::fromFile(const std::string& path, std::string* error) {
    std::string text;
    if (!readText(path, &text, error)) return nullptr;
    // Keeps the trailing slash: "ui/hero.atlas" gives "ui/", and a path without a slash gives an
    // empty directory.
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    auto atlas = fromText(text, dir, error);
    if (atlas) {
        // A missing page image is only reported; the atlas is still returned and the caller gets
        // no error for it.
        for (const AtlasPage& page : atlas->pages())
            if (!page.path.empty() && !FileUtils::getInstance()->isFileExist(page.path)) reportMissingLookup(LookupKind::File, page.path, path);
    }
    return atlas;
}

std::shared_ptr<SkeletonData> SkeletonData::fromFile(const std::string& path, std::shared_ptr<const Atlas> atlas,
                                                     float scale, std::string* error) {
    std::string text;
    if (!readText(path, &text, error)) return nullptr;
    return fromJsonText(std::move(text), std::move(atlas), scale, error, path);
}

std::shared_ptr<SkeletonData> SkeletonData::fromFiles(const std::string& jsonPath, const std::string& atlasPath,
                                                      float scale, std::string* error) {
    auto atlas = Atlas::fromFile(atlasPath, error);
    if (!atlas) return nullptr;
    return fromFile(jsonPath, std::move(atlas), scale, error);
}

namespace {
ParsedFileCache<SkeletonData>& skeletonCache() {
    static ParsedFileCache<SkeletonData> cache;
    return cache;
}
}  // namespace

std::shared_ptr<const SkeletonData> SkeletonData::loadShared(const std::string& jsonPath, const std::string& atlasPath,
                                                             float scale) {
    // The scale is part of the key because it is baked into the parsed data: one file pair at
    // scales 1 and 0.5 makes two entries.
    const std::string key = jsonPath + '\n' + atlasPath + '\n' + std::to_string(scale);
    return skeletonCache().get(key, [&](std::vector<std::string>& read) -> std::shared_ptr<const SkeletonData> {
        auto data = fromFiles(jsonPath, atlasPath, scale);
        if (data) read = {jsonPath, atlasPath};
        return data;
    });
}

void SkeletonData::clearCache() { skeletonCache().clear(); }
size_t SkeletonData::cachedSkeletonCount() { return skeletonCache().size(); }

}  // namespace eng::skel
