// Parsed content files kept for reuse: layouts, maps and skeleton data are read and parsed
// once, and a later load of the same name takes the parsed form while none of the files it
// was made from has changed.
//
// An entry remembers the files its parse read (full path, size, modification time, inode)
// and FileUtils' lookup generation. It is used again only when the generation is the same
// (no purge, no search path change since) and every file still has its stamp; otherwise the
// name is parsed again. Failed parses are not kept, so a missing or damaged file is reported
// on every load. clearParsedFileCaches() empties every cache: FileUtils::purgeCachedEntries
// and the director's purge (the loading scene's) do so. Values are shared and immutable.
// Every call is safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// What identifies one version of a file on disk; size -1 when it does not exist.
struct FileStamp {
    std::string fullPath;
    int64_t size = -1;
    int64_t mtimeNs = 0;
    uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOfFile(const std::string& fullPath);

// Empties every parsed-file cache.
void clearParsedFileCaches();

class ParsedFileCacheBase {
public:
    ParsedFileCacheBase();
    virtual ~ParsedFileCacheBase();
    ParsedFileCacheBase(const ParsedFileCacheBase&) = delete;
    ParsedFileCacheBase& operator=(const ParsedFileCacheBase&) = delete;
    virtual void clear() = 0;

protected:
    // The stamps of the files a parse read (names through the search paths, or full paths);
    // false when one of them cannot be found (the result is then not kept).
    static bool stampsOf(const std::vector<std::string>& names, std::vector<FileStamp>* out);
    static bool stillCurrent(const std::vector<FileStamp>& stamps);
    static uint64_t generation();
};

template <class T>
class ParsedFileCache : public ParsedFileCacheBase {
public:
    // Reads and parses; appends every file it read to `read`; null on failure.
    using Parse = std::function<std::shared_ptr<const T>(std::vector<std::string>& read)>;

    // The parsed value for `key`, from the cache while its files are unchanged, else from
    // parse (kept when it succeeds).
    std::shared_ptr<const T> get(const std::string& key, const Parse& parse) {
        const uint64_t gen = generation();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = entries_.find(key);
            if (it != entries_.end()) {
                if (it->second.generation == gen && stillCurrent(it->second.stamps)) return it->second.value;
                entries_.erase(it);
            }
        }
        // Parsed outside the lock: a parse may load other entries of this cache (a layout
        // nesting another one).
        std::vector<std::string> read;
        std::shared_ptr<const T> value = parse(read);
        std::vector<FileStamp> stamps;
        if (!value || !stampsOf(read, &stamps)) return value;
        std::lock_guard<std::mutex> lock(mutex_);
        entries_[key] = Entry{gen, std::move(stamps), value};
        return value;
    }
    void clear() override {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.size();
    }

private:
    struct Entry {
        uint64_t generation;
        std::vector<FileStamp> stamps;
        std::shared_ptr<const T> value;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace eng
