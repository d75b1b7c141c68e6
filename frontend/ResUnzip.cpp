/*
 * Unpacks a zip archive into a folder and publishes its progress through the state and counters of
 * an UnzipProgress. unzipProgress walks the archive twice: the first pass checks the entry names,
 * the second makes folders and copies files. Any failure ends the run with kUnzipFailed, and
 * entries unpacked before it stay on disk. The archive handle has a single current entry, so the
 * helpers depend on the caller having moved to the right one.
 */
#include "frontend/ResUnzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "engine/base/PathName.h"

namespace {

// True when `top` (the first step of an entry name) is a file the game keeps in the
// writable folder, or a kept or temporary copy of one.
bool isSaveFileName(const std::string& top) {
    // Matches the name itself or the name followed by a dot: "UserDefault.xml" and
    // "UserDefault.xml.tmp" match, "UserDefault.xmlx" does not. The test for n == 0 keeps an empty
    // list name from matching everything that starts with a dot.
    auto matches = [&](const char* name) {
        size_t n = std::strlen(name);
        if (n == 0 || top.compare(0, n, name) != 0) return false;
        return top.size() == n || top[n] == '.';
    };
    for (int i = 0; i < kSaveFileNameCount; ++i)
        if (matches(saveFileNameAt(i))) return true;
    for (int i = 0; i < kOldSaveFileNameCount; ++i)
        if (matches(oldSaveFileNameAt(i))) return true;
    return matches(kStatisticsFileName) || matches("UserDefault.xml");
}

// Tries to create first and looks afterwards, since entries that share a folder make an existing
// one the usual case.
bool makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    // An existing folder is used; a link or file in the way is not followed.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every folder along `relative` below root (the last step too when it ends in "/").
bool makeParents(const std::string& root, const std::string& relative) {
    // For "a/b/c.txt" this makes "a" and then "a/b"; a name without a slash makes nothing. Root
    // and name are joined as they are, so root has to end in "/".
    size_t pos = 0;
    while ((pos = relative.find('/', pos)) != std::string::npos) {
        if (!makeFolder(root + relative.substr(0, pos))) return false;
        ++pos;
    }
    return true;
}

// Closes the archive on every return path of unzipProgress; the handle is null when opening
// failed.
struct ZipCloser {
    unzFile zip;
    ~ZipCloser() {
        if (zip) unzClose(zip);
    }
};

bool readEntryName(unzFile zip, std::string& name, unz_file_info64& info) {
    // The room beyond the limit lets an overlong name be cut at the limit and still grow past it
    // with "...", so that the name check refuses it. Names within the limit are copied by their
    // stored length, which keeps an embedded zero byte visible to that check.
    char buf[kMaxArchiveEntryName + 2];
    if (unzGetCurrentFileInfo64(zip, &info, buf, sizeof buf, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename > kMaxArchiveEntryName) {
        name.assign(buf, kMaxArchiveEntryName);
        name += "...";
        return true;  // refused by the name check (too long)
    }
    name.assign(buf, info.size_filename);
    return true;
}

// Copies the current entry to dest (created 0644, not through a link). Logs and returns
// false on any failure, CRC and close errors included.
bool copyEntry(unzFile zip, const std::string& name, const std::string& dest) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        ENG_WARN("can not open file %s", name.c_str());
        return false;
    }
    int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        ENG_WARN("can not open destination file %s", dest.c_str());
        unzCloseCurrentFile(zip);
        return false;
    }
    // The mode given to open is narrowed by the umask and ignored for a file that already exists;
    // fchmod sets 0644 in both cases.
    bool ok = ::fchmod(fd, 0644) == 0;
    std::vector<char> chunk(kUnzipChunkBytes);
    while (ok) {
        int n = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()));
        if (n < 0) {
            ENG_WARN("can not read zip file %s, error code is %d", name.c_str(), n);
            ok = false;
            break;
        }
        if (n == 0) break;
        const char* p = chunk.data();
        // write may take fewer bytes than asked: if 60 of 100 go out, p moves on by 60 and the
        // loop repeats with 40. An interrupted call is simply tried again.
        while (n > 0) {
            ssize_t w = ::write(fd, p, size_t(n));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ENG_WARN("can not write destination file %s: %s", dest.c_str(), std::strerror(errno));
                ok = false;
                break;
            }
            p += w;
            n -= int(w);
        }
    }
    // The descriptor is closed whatever happened before, but a close error is logged only if
    // nothing failed earlier, so the first cause is the one reported.
    if (::close(fd) != 0 && ok) {
        ENG_WARN("can not close destination file %s: %s", dest.c_str(), std::strerror(errno));
        ok = false;
    }
    int closed = unzCloseCurrentFile(zip);  // UNZ_CRCERROR when the data does not match
    if (ok && closed != UNZ_OK) {
        ENG_WARN("can not read zip file %s, error code is %d", name.c_str(), closed);
        ok = false;
    }
    return ok;
}

}  // namespace

// Each step between slashes must be non-empty and not ".", so "a//b" is refused, while the folder
// entry "a/b/" passes because the loop ends at its last slash. Save names are compared with the
// first step alone, as those files lie directly in the writable folder: "UserDefault.xml" is
// refused, "data/UserDefault.xml" is not.
bool isAcceptedArchiveEntryName(const std::string& name) {
    if (name.size() > kMaxArchiveEntryName || !eng::isPlainRelativePath(name)) return false;
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string step = name.substr(start, end - start);
        if (step.empty() || step == ".") return false;
        start = end + 1;
    }
    size_t slash = name.find('/');
    return !isSaveFileName(slash == std::string::npos ? name : name.substr(0, slash));
}

void unzipProgress(const std::string& archivePath, const std::string& destRoot, UnzipProgress& progress) {
    auto fail = [&] { progress.state.store(kUnzipFailed); };
    ZipCloser zip{unzOpen64(archivePath.c_str())};
    if (!zip.zip) {
        ENG_WARN("can not open archive %s", archivePath.c_str());
        return fail();
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.zip, &global) != UNZ_OK) {
        ENG_WARN("can not read file global info");
        return fail();
    }
    // An empty archive counts as a failure, and the upper bound also keeps the cast to int below
    // in range.
    if (global.number_entry == 0 || global.number_entry > 1000000) {
        ENG_WARN("archive %s has no entries to unpack", archivePath.c_str());
        return fail();
    }
    const int count = int(global.number_entry);

    // First pass: every name is checked before anything is written.
    std::string name;
    unz_file_info64 info{};
    int err = unzGoToFirstFile(zip.zip);
    for (int i = 0; i < count; ++i) {
        if (err != UNZ_OK || !readEntryName(zip.zip, name, info)) {
            ENG_WARN("can not read the entry %d of %s", i, archivePath.c_str());
            return fail();
        }
        if (!isAcceptedArchiveEntryName(name)) {
            ENG_WARN("archive %s: the entry name \"%s\" is refused", archivePath.c_str(), name.c_str());
            return fail();
        }
        // Moves on only while another entry is expected, as stepping past the last one returns an
        // error code. The result is checked at the top of the next round.
        if (i + 1 < count) err = unzGoToNextFile(zip.zip);
    }

    // The count is published before the running state, so a reader that sees kUnzipRunning already
    // finds the total.
    progress.entryCount.store(count);
    progress.state.store(kUnzipRunning);

    err = unzGoToFirstFile(zip.zip);
    for (int i = 0; i < count; ++i) {
        if (err != UNZ_OK || !readEntryName(zip.zip, name, info)) return fail();
        const std::string dest = destRoot + name;
        if (!makeParents(destRoot, name)) {
            ENG_WARN("can not make the folders of %s", dest.c_str());
            return fail();
        }
        // A name ending in "/" is a folder that makeParents has just made, so there is no data to
        // copy.
        if (name.back() != '/' && !copyEntry(zip.zip, name, dest)) return fail();
        if (i + 1 < count) {
            err = unzGoToNextFile(zip.zip);
            if (err != UNZ_OK) return fail();
        }
        // Raised after the entry is completely written, so the counter never includes one still
        // being copied.
        progress.entriesDone.store(i + 1);
    }
    if (progress.entriesDone.load() > 0 && progress.entriesDone.load() == progress.entryCount.load())
        progress.state.store(kUnzipFinished);
    else
        fail();
}
