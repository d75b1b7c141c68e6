// The saves' atomic writes (the engine's writer), keeping a damaged file aside before it is replaced.
#include "data/store/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {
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

}  // namespace

namespace container_testing {
void failWritesAfter(long bytes) { eng::file_testing::failWritesAfter(bytes); }
}  // namespace container_testing

bool writeFileAtomically(const std::string& path, const void* data, size_t len) {
    // A damaged file moves aside only once its replacement is safe on disk.
    return eng::writeFileAtomically(path, data, len, [&] {
        if (takeUnreadable(path)) keepDamagedFile(path);
    });
}

void noteUnreadableFile(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(g_unreadableMutex);
    g_unreadable.insert(path);
}
