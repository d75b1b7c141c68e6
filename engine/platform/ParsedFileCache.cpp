/*
 * Keeps a registry of live caches and tells whether files on disk are still the ones a parse read.
 * Each cache joins on construction and leaves on destruction, which is how a global clear finds
 * them. Stamps taken after a parse are compared with fresh ones at the next lookup.
 */
#include "engine/platform/ParsedFileCache.h"

#include <sys/stat.h>

#include <algorithm>

#include "engine/platform/FileUtils.h"

namespace eng {

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<ParsedFileCacheBase*> caches;
};
Registry& registry() {
    static Registry* r = new Registry;  // outlives every cache, also static ones
    return *r;
}
}  // namespace

FileStamp stampOfFile(const std::string& fullPath) {
    FileStamp s;
    s.fullPath = fullPath;
    struct stat st {};
    // On an empty path, a failed stat or anything but a regular file, size stays -1, which
    // stampsOf takes as not found.
    if (fullPath.empty() || ::stat(fullPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.size = int64_t(st.st_size);
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    s.inode = uint64_t(st.st_ino);
    return s;
}

void clearParsedFileCaches() {
    // Copied under the lock and walked without it, so clear() can take its cache's own mutex with
    // no registry lock held.
    std::vector<ParsedFileCacheBase*> caches;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        caches = registry().caches;
    }
    for (ParsedFileCacheBase* c : caches) c->clear();
}

ParsedFileCacheBase::ParsedFileCacheBase() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().caches.push_back(this);
}

ParsedFileCacheBase::~ParsedFileCacheBase() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto& list = registry().caches;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool ParsedFileCacheBase::stampsOf(const std::vector<std::string>& names, std::vector<FileStamp>* out) {
    out->clear();
    for (const std::string& name : names) {
        const std::string full = FileUtils::getInstance()->fullPathForFilename(name);
        FileStamp s = stampOfFile(full);
        if (s.size < 0) return false;
        out->push_back(std::move(s));
    }
    return true;
}

// An empty list counts as current, so an entry without files depends on the generation alone.
bool ParsedFileCacheBase::stillCurrent(const std::vector<FileStamp>& stamps) {
    for (const FileStamp& s : stamps)
        if (!(stampOfFile(s.fullPath) == s)) return false;
    return true;
}

uint64_t ParsedFileCacheBase::generation() { return FileUtils::getInstance()->lookupGeneration(); }

}  // namespace eng
