// File access: search paths, the writable path, and whole-file reads.
//
// A relative name is resolved by trying each search path in order (first match wins);
// an absolute name is used as it is. The writable path is where saves go; the game puts
// it (and its "Res/") among the search paths itself, in the order it wants.
// Every call is safe from any thread: the path lists and the lookup cache sit behind one
// mutex, so a reader racing a change of the search paths sees the old or the new list.
// Lookups that found a file are cached, name -> full path, and a cached path is given again
// without asking the disk. The cache is emptied when the search paths, the resource root or
// the writable path change, when our own calls write, remove or rename files, and by
// purgeCachedEntries (for files added or removed behind our back). A read through a cached
// path that fails (the file has gone) drops it and looks the name up again. Lookups that
// found nothing are not cached: files appear at run time in the writable folder (saves,
// downloads, unpacked archives), and not every writer goes through this class.
#pragma once

#include "engine/base/Singleton.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// The one atomic whole-file writer: the bytes go to a new temporary file "<fullPath>.tmpXXXXXX"
// in the same folder, are flushed to disk and renamed over fullPath, so a failed or interrupted
// write leaves the previous file as it was. Temporary files of fullPath that an interrupted
// write left behind ("<fullPath>.tmp*", not those this process is writing now) are removed
// first; fullPath itself and other names are never touched. beforeRename (optional) runs once
// the new bytes are safe, just before the rename. Returns whether fullPath was replaced.
bool writeFileAtomically(const std::string& fullPath, const void* data, size_t len,
                         const std::function<void()>& beforeRename = {});

namespace file_testing {
// Makes the next atomic writes fail after `bytes` bytes (as a crash or a full disk would);
// -1 turns it off. For tests only.
void failWritesAfter(long bytes);
}  // namespace file_testing

class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    // Search paths. A path is kept with a trailing '/'. A relative search path is taken
    // relative to the default resource root (see setDefaultResourceRootPath); "" names the
    // root itself. getSearchPaths returns the paths as they were given (relative ones stay
    // relative), so "get, append, set" keeps the list intact. The initial list is {""};
    // an empty list behaves like {""}.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;
    // Root that relative search paths hang from (the shipped content folder); default "".
    void setDefaultResourceRootPath(const std::string& path);
    std::string getDefaultResourceRootPath() const;

    // Writable folder (ends with '/'); created (mode 0755) when missing. Default:
    // $GAME_WRITABLE_PATH or "./writable/". Kept as an absolute path, so putting it among the
    // search paths never hangs it from the resource root.
    void setWritablePath(const std::string& path);
    std::string getWritablePath() const;

    // Full path of `name` through the search paths, or "" when no such file exists. The
    // result is always absolute, also under a relative resource root, so resolving it again
    // gives it back unchanged. An absolute name is returned as it is when it exists.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;       // through the search paths
    bool isDirectoryExist(const std::string& path) const;  // through the search paths
    static bool isAbsolutePath(const std::string& path);

    // Whole-file reads through the search paths. Return false / "" when missing.
    bool getContents(const std::string& name, std::vector<uint8_t>* out) const;
    std::vector<uint8_t> getDataFromFile(const std::string& name) const;
    std::string getStringFromFile(const std::string& name) const;

    // Writes and file operations take full paths (no search).
    // writeToFile writes to a temporary file in the same folder and renames it into place.
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) const;
    bool writeStringToFile(const std::string& data, const std::string& fullPath) const;
    bool removeFile(const std::string& fullPath) const;
    bool renameFile(const std::string& oldFullPath, const std::string& newFullPath) const;
    // Creates the folder and its parents; mode 0755.
    bool createDirectory(const std::string& fullPath) const;
    bool removeDirectory(const std::string& fullPath) const;
    long getFileSize(const std::string& name) const;  // -1 when missing
    // Full paths of the folder's entries, sorted; folders end with '/'.
    std::vector<std::string> listFiles(const std::string& dirFullPath) const;

    // Forgets cached lookups (after files were added or removed behind our back).
    void purgeCachedEntries();
    // Counts the times the lookups were forgotten (purges, search path, root and writable
    // path changes, removed and renamed files): a cache of parsed files compares it to see
    // whether a name may now lead to another file.
    // One count for the program: a new instance counts on from the last one.
    uint64_t lookupGeneration() const;

private:
    friend class Singleton<FileUtils>;
    FileUtils();
    std::vector<std::string> resolvedSearchPaths() const;  // takes mutex_
    void forgetCache() const;                              // takes mutex_
    // Drops name's cached path when it is still fullPath (a read through it failed).
    void forgetCachedPath(const std::string& name, const std::string& fullPath) const;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, std::string> cache_;  // name -> full path (hits only)
    std::vector<std::string> searchPaths_;
    std::string resourceRoot_;
    std::string writablePath_;
};

}  // namespace eng
