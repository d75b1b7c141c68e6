// Whole-file writes through a temporary file in the same folder, then a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "data/Container.h"
#include "engine/base/Log.h"

namespace {
std::atomic<long> g_failAfter{-1};
std::atomic<unsigned> g_tmpCounter{0};

std::mutex g_unreadableMutex;
std::set<std::string> g_unreadable;  // paths read as damaged and not rewritten since

bool takeUnreadable(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_unreadableMutex);
    return g_unreadable.erase(path) > 0;
}

// Moves a damaged file out of the way of its replacement; the first kept copy stays.
void keepDamagedFile(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
    const std::string kept = path + kDamagedFileSuffix;
    if (::access(kept.c_str(), F_OK) == 0) return;
    if (std::rename(path.c_str(), kept.c_str()) == 0)
        ENG_WARN("save: %s could not be read; its bytes are kept in %s", path.c_str(), kept.c_str());
    else
        ENG_WARN("save: cannot keep the damaged %s aside: %s", path.c_str(), std::strerror(errno));
}

bool writeAll(int fd, const uint8_t* p, size_t len) {
    long failAfter = g_failAfter.load();
    if (failAfter >= 0 && size_t(failAfter) < len) {
        // Simulated crash or full disk: part of the data reaches the file, then it stops.
        if (failAfter > 0 && ::write(fd, p, size_t(failAfter)) < 0) return false;
        return false;
    }
    while (len > 0) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        len -= size_t(n);
    }
    return true;
}
}  // namespace

namespace container_testing {
void failWritesAfter(long bytes) { g_failAfter.store(bytes); }
}  // namespace container_testing

bool writeFileAtomically(const std::string& path, const void* data, size_t len) {
    if (path.empty()) return false;
    std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(g_tmpCounter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ENG_WARN("save: cannot create %s: %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, static_cast<const uint8_t*>(data), len);
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && takeUnreadable(path)) keepDamagedFile(path);
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ENG_WARN("save: writing %s failed; the previous file is kept", path.c_str());
        ::unlink(tmp.c_str());
    }
    return ok;
}

void noteUnreadableFile(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(g_unreadableMutex);
    g_unreadable.insert(path);
}
