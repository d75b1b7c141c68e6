/*
 * Resolves file names through an ordered list of search paths and does whole-file reads, atomic
 * writes and folder operations on the results. Reads go through fullPathForFilename, which
 * consults the lookup cache before it probes the disk, while writes, removals and renames take
 * full paths. Every change of the path lists, and each write, remove or rename made here, empties
 * the cache and raises a program-wide generation count. mutex_ guards the lists and the cache; a
 * second, global mutex guards the set of temporary files being written. Neither mutex is
 * recursive, so helpers that lock must be called with the lock free.
 */
#include "engine/platform/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/base/Log.h"
#include "engine/platform/ParsedFileCache.h"

namespace eng {
namespace {
// See lookupGeneration(); counts on across instances, so a fresh instance never repeats a
// value an older one gave out.
std::atomic<uint64_t> g_lookupGeneration{0};


// An empty path stays empty: it stands for the resource root in the search list, and turning it
// into "/" would make it the filesystem root.
std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}

bool statPath(const std::string& p, struct stat* st) { return !p.empty() && ::stat(p.c_str(), st) == 0; }

// Anything that exists and is not a folder counts, so pipes and devices pass too. stat follows
// symbolic links, so a link to a file passes and a dangling one does not.
bool isRegularish(const std::string& p) {
    struct stat st;
    return statPath(p, &st) && !S_ISDIR(st.st_mode);
}

bool isDir(const std::string& p) {
    struct stat st;
    return statPath(p, &st) && S_ISDIR(st.st_mode);
}

// Works on the text only and resolves no symbolic links. With the working directory /home/app,
// "./writable/" becomes "/home/app/writable/". If the working directory can't be determined, the
// path comes back unchanged, possibly still relative.
std::string makeAbsolute(const std::string& p) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(p, ec);
    if (ec) return p;
    std::string s = abs.lexically_normal().string();
    return s;
}

// Writes all of `data` to fd; false on any short write.
std::atomic<long> g_failAfter{-1};
// Guards g_writing. It is also held while a temporary file is created or a stale one is deleted,
// so a file is never seen on disk by the cleanup before its name is registered.
std::mutex g_writingMutex;
std::set<std::string> g_writing;  // temporary files this process is writing now

// write may accept fewer bytes than asked, so the loop advances until nothing is left, and a call
// interrupted by a signal is repeated. The simulated limit applies to each write separately: with
// failAfter 10, a 100-byte write puts 10 bytes in the file and fails, while a 10-byte write
// succeeds.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    long failAfter = g_failAfter.load();
    if (failAfter >= 0 && size_t(failAfter) < size) {
        // Simulated crash or full disk: part of the data reaches the file, then it stops.
        if (failAfter > 0 && ::write(fd, data, size_t(failAfter)) < 0) return false;
        return false;
    }
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Removes "<fullPath>.tmp*" files of the same folder that no write of this process holds.
void removeStaleTemporaries(const std::string& fullPath) {
    // "saves/a.dat" gives the folder "saves" and the prefix "a.dat.tmp". A file directly under the
    // root keeps "/" as its folder, and a bare name is looked for in ".".
    size_t slash = fullPath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : fullPath.substr(0, slash == 0 ? 1 : slash);
    std::string prefix = (slash == std::string::npos ? fullPath : fullPath.substr(slash + 1)) + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) stale.push_back(name);
    }
    ::closedir(d);
    // The check against g_writing and the unlink share one lock. A temporary file that another
    // thread had just created when the folder was read is registered by the time this lock is
    // obtained, so it is skipped.
    std::lock_guard<std::mutex> lock(g_writingMutex);
    for (const auto& name : stale) {
        std::string p = (slash == std::string::npos ? name : fullPath.substr(0, slash + 1) + name);
        struct stat st{};
        // lstat looks at the entry itself, so a symbolic link with a matching name is left alone,
        // as is a folder.
        if (g_writing.count(p) || ::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(p.c_str()) == 0) ENG_LOG("FileUtils: removed %s, left by an interrupted write", p.c_str());
    }
}

}  // namespace

namespace file_testing {
// The limit stays in force for every later write until it is set again.
void failWritesAfter(long bytes) { g_failAfter.store(bytes); }
}  // namespace file_testing

// The order matters: write, set the mode, flush, close, run the callback, rename. Each step runs
// only if the ones before it succeeded, except the close, which always runs so the descriptor
// isn't leaked. A path that is empty or ends in '/' names no file and is refused.
bool writeFileAtomically(const std::string& fullPath, const void* data, size_t len,
                         const std::function<void()>& beforeRename) {
    if (fullPath.empty() || fullPath.back() == '/') return false;
    removeStaleTemporaries(fullPath);
    std::string tmpl = fullPath + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd;
    {
        // Creating and registering the file under one lock leaves no gap in which another thread's
        // cleanup could take it for a leftover.
        std::lock_guard<std::mutex> lock(g_writingMutex);
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) g_writing.insert(name.data());
    }
    if (fd < 0) {
        ENG_WARN("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, static_cast<const uint8_t*>(data), len);
    // mkostemp creates the file with mode 0600, and the rename keeps that mode, so it is widened
    // here for other users to read.
    ok = ok && ::fchmod(fd, 0644) == 0;
    // The data must reach the disk before the rename; otherwise a power loss could leave the new
    // name pointing at incomplete contents.
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && beforeRename) beforeRename();
    if (ok && std::rename(name.data(), fullPath.c_str()) != 0) ok = false;
    if (!ok) {
        ENG_WARN("FileUtils: writing %s failed; the previous file is kept", fullPath.c_str());
        ::unlink(name.data());
    }
    // The name is released only after the file has been renamed or unlinked. Until then a parallel
    // write to the same path must not treat it as stale.
    std::lock_guard<std::mutex> lock(g_writingMutex);
    g_writing.erase(name.data());
    return ok;
}

FileUtils* FileUtils::getInstance() { return Singleton<FileUtils>::get(); }

void FileUtils::destroyInstance() { Singleton<FileUtils>::destroy(); }

// An unset and an empty GAME_WRITABLE_PATH are treated alike: both give "./writable/". The folder
// itself is not created here but on the first getWritablePath.
FileUtils::FileUtils() {
    ++g_lookupGeneration;  // another instance may resolve names differently
    searchPaths_.push_back("");
    const char* env = std::getenv("GAME_WRITABLE_PATH");
    writablePath_ = withSlash(makeAbsolute(env && *env ? env : "./writable/"));
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
    for (const auto& p : paths) searchPaths_.push_back(withSlash(p));
    cache_.clear();
    ++g_lookupGeneration;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string p = withSlash(path);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), p);
    } else {
        searchPaths_.push_back(p);
    }
    cache_.clear();
    ++g_lookupGeneration;
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    resourceRoot_ = withSlash(path);
    cache_.clear();
    ++g_lookupGeneration;
}

std::string FileUtils::getDefaultResourceRootPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resourceRoot_;
}

void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty path is kept empty rather than made absolute, and getWritablePath then returns ""
    // without creating anything.
    writablePath_ = path.empty() ? std::string() : withSlash(makeAbsolute(path));
    cache_.clear();
    ++g_lookupGeneration;
}

std::string FileUtils::getWritablePath() const {
    std::string p;
    {
        // Only the copy is made under the lock; checking and creating the folder touch the disk
        // and run without it.
        std::lock_guard<std::mutex> lock(mutex_);
        p = writablePath_;
    }
    if (!p.empty() && !isDir(p) && !createDirectory(p)) {
        ENG_WARN("FileUtils: cannot create the writable folder %s", p.c_str());
    }
    return p;
}

// With the root "/app/res/", the search path "ui/" becomes "/app/res/ui/", "" becomes the root,
// and "/data/" stays as it is. Callers get a copy, so they can probe the disk without holding the
// mutex.
std::vector<std::string> FileUtils::resolvedSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.reserve(searchPaths_.size() + 1);
    for (const auto& sp : searchPaths_) out.push_back(isAbsolutePath(sp) ? sp : resourceRoot_ + sp);
    if (out.empty()) out.push_back(resourceRoot_);
    return out;
}

void FileUtils::forgetCache() const {
    std::lock_guard<std::mutex> lock(mutex_);
    cache_.clear();
    ++g_lookupGeneration;
}

void FileUtils::forgetCachedPath(const std::string& name, const std::string& fullPath) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(name);
    // The comparison protects a newer entry: another thread may already have looked the name up
    // again and cached a different path, which should stay.
    if (it != cache_.end() && it->second == fullPath) cache_.erase(it);
}

uint64_t FileUtils::lookupGeneration() const { return g_lookupGeneration.load(); }

void FileUtils::purgeCachedEntries() {
    forgetCache();
    clearParsedFileCaches();  // files may have changed behind our back: parse them again
}

bool FileUtils::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (isAbsolutePath(name)) return isRegularish(name) ? name : "";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Trusted without a new stat: a read that fails on it drops it (see getContents).
        auto it = cache_.find(name);
        if (it != cache_.end()) return it->second;
    }
    // The mutex is not held while the disk is probed, only for the copy of the list and for
    // storing a hit.
    for (const auto& base : resolvedSearchPaths()) {
        std::string full = base + name;
        if (isRegularish(full)) {
            // Always absolute: a caller that resolves the result again gets it back as it is,
            // not hung from the resource root a second time.
            if (!isAbsolutePath(full)) full = makeAbsolute(full);
            std::lock_guard<std::mutex> lock(mutex_);
            cache_[name] = full;
            return full;
        }
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

bool FileUtils::isDirectoryExist(const std::string& path) const {
    if (path.empty()) return false;
    if (isAbsolutePath(path)) return isDir(path);
    for (const auto& base : resolvedSearchPaths()) {
        if (isDir(base + path)) return true;
    }
    return false;
}

// The output is cleared before anything can fail, so after a false return it is empty rather than
// holding old data.
bool FileUtils::getContents(const std::string& name, std::vector<uint8_t>* out) const {
    if (!out) return false;
    out->clear();
    std::string full = fullPathForFilename(name);
    if (full.empty()) return false;
    FILE* f = std::fopen(full.c_str(), "rb");
    // Only relative names are ever cached, so a failed open of an absolute name has nothing stale
    // behind it and is not retried. The retry happens once.
    if (!f && !isAbsolutePath(name)) {
        // The remembered file has gone behind our back: look the name up afresh.
        forgetCachedPath(name, full);
        full = fullPathForFilename(name);
        if (!full.empty()) f = std::fopen(full.c_str(), "rb");
    }
    if (!f) return false;
    // Sized once from the open file, read straight into place; a file that grows or shrinks
    // while read is read to its end all the same.
    struct stat st;
    // Here the size is only a first guess. When it is zero or unavailable, the buffer stays empty
    // and the loop further down reads everything.
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out->resize(size_t(st.st_size));
    size_t have = std::fread(out->data(), 1, out->size(), f);
    // Cuts the buffer to what was really read, which matters when the file shrank after fstat.
    out->resize(have);
    // Whatever is past the size the file had when opened (it is being appended to).
    for (int c; !std::ferror(f) && (c = std::fgetc(f)) != EOF;) {
        // fgetc tests for the end of the file and its byte has to be kept; the rest follows in
        // blocks of up to 64 KiB. A file of exactly the expected size ends the loop at the first
        // fgetc.
        out->push_back(uint8_t(c));
        uint8_t buf[65536];
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        out->insert(out->end(), buf, buf + n);
    }
    // The error flag belongs to the stream, so it has to be read before fclose.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        ENG_WARN("FileUtils: read error in %s", full.c_str());
        out->clear();
    }
    return ok;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::vector<uint8_t> out;
    getContents(name, &out);
    return out;
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::vector<uint8_t> data;
    if (!getContents(name, &data)) return "";
    return std::string(data.begin(), data.end());
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) const {
    bool ok = writeFileAtomically(fullPath, data.data(), data.size());
    // Emptied even when the write only added a new file: it may lie in an earlier search path and
    // now win over the file cached for that name.
    forgetCache();
    return ok;
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) const {
    return writeDataToFile(std::vector<uint8_t>(data.begin(), data.end()), fullPath);
}

bool FileUtils::removeFile(const std::string& fullPath) const {
    bool ok = !fullPath.empty() && ::unlink(fullPath.c_str()) == 0;
    forgetCache();
    return ok;
}

bool FileUtils::renameFile(const std::string& oldFullPath, const std::string& newFullPath) const {
    bool ok = !oldFullPath.empty() && !newFullPath.empty() &&
              std::rename(oldFullPath.c_str(), newFullPath.c_str()) == 0;
    forgetCache();
    return ok;
}

// "/a/b" is first given a trailing slash, then "/a" and "/a/b" are made in turn. EEXIST is
// accepted at each step, though the existing entry could be a plain file, so the final isDir
// decides the result.
bool FileUtils::createDirectory(const std::string& fullPath) const {
    if (fullPath.empty()) return false;
    std::string path = withSlash(fullPath);
    // Each prefix ending at a '/' is a folder to make (the root "/" itself is skipped).
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string part = path.substr(0, pos);
        if (part.empty() || part == "." || part == "..") continue;
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return isDir(path);
}

bool FileUtils::removeDirectory(const std::string& fullPath) const {
    if (fullPath.empty() || !isDir(fullPath)) return false;
    std::error_code ec;
    std::filesystem::remove_all(fullPath, ec);
    forgetCache();
    // remove_all reports failure through ec and may have deleted part of the tree by then, which
    // is why the cache is emptied in either case.
    return !ec;
}

long FileUtils::getFileSize(const std::string& name) const {
    std::string full = fullPathForFilename(name);
    struct stat st;
    // A cached path may name a file that is gone. For a relative name the entry is dropped and the
    // lookup is repeated once before -1 is returned.
    if (!full.empty() && !statPath(full, &st) && !isAbsolutePath(name)) {
        forgetCachedPath(name, full);  // gone behind our back, as in getContents
        full = fullPathForFilename(name);
    }
    if (full.empty() || !statPath(full, &st)) return -1;
    return static_cast<long>(st.st_size);
}

// A folder that can't be opened gives an empty list, the same as an empty folder. Links to folders
// also get the '/'.
std::vector<std::string> FileUtils::listFiles(const std::string& dirFullPath) const {
    std::vector<std::string> out;
    std::string dir = withSlash(dirFullPath);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        std::string full = dir + e->d_name;
        if (isDir(full)) full.push_back('/');
        out.push_back(std::move(full));
    }
    ::closedir(d);
    // The slash is already part of the name when sorting, so "b.txt" comes before the folder "b/",
    // because '.' sorts below '/'.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace eng
