/*
 * Builds the possible places of an expansion archive, searches them in order, and removes outdated
 * archives from one folder. The search can hand back the folder of its hit, which is the kind of
 * folder the clean-up expects. File system errors go into error codes rather than exceptions, so
 * an unreadable or absent folder counts as holding nothing. The one piece of shared state is the
 * fixed root, which is read anew at each search.
 */
#include "frontend/ExpansionArchive.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/base/PathName.h"

namespace {
// A static inside the function is made at first use, so the root can be set or read before other
// globals are initialised.
std::string& fixedRoot() {
    static std::string root = "/mnt/sdcard";
    return root;
}

bool isDigits(const std::string& s) {
    // Eighteen digits always fit in a long long, so the strtoll in the clean-up cannot overflow.
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

void setExpansionArchiveFixedRoot(const std::string& root) { fixedRoot() = root; }
const std::string& expansionArchiveFixedRoot() { return fixedRoot(); }

std::vector<std::string> expansionArchiveFolders(const std::string& storageDir, const std::string& packageName) {
    // The name becomes a folder in the paths below, and a slash or "." would point to a different
    // folder. The empty result makes findExpansionArchive return "".
    if (!eng::isPlainRelativePath(packageName) || packageName.find('/') != std::string::npos || packageName == ".") {
        ENG_WARN("expansion archive: the package name \"%s\" is not a plain name", packageName.c_str());
        return {};
    }
    return {storageDir + "/Android/obb/" + packageName, storageDir + "/Android/data/obb/" + packageName,
            fixedRoot() + "/Android/obb/" + packageName};
}

std::string expansionArchiveName(const std::string& versionCode, const std::string& packageName) {
    return "main." + versionCode + "." + packageName + ".obb";
}

std::string findExpansionArchive(const std::string& storageDir, const std::string& versionCode,
                                 const std::string& packageName, std::string* folderOut) {
    if (!isDigits(versionCode)) {
        ENG_WARN("expansion archive: the version code \"%s\" is not a number", versionCode.c_str());
        return "";
    }
    std::error_code ec;
    for (const std::string& folder : expansionArchiveFolders(storageDir, packageName)) {
        std::string path = folder + "/" + expansionArchiveName(versionCode, packageName);
        // The first hit wins, so an archive in an earlier folder hides a copy in a later one. A
        // folder with that name does not count.
        if (std::filesystem::is_regular_file(path, ec)) {
            if (folderOut) *folderOut = folder;
            return path;
        }
    }
    return "";
}

int deleteOldExpansionArchives(const std::string& folder, int versionCode, const std::string& packageName) {
    // Below 3 no version from 0 up can be three behind, so the folder need not be listed.
    if (versionCode < 3) return 0;
    const std::string suffix = "." + packageName + ".obb";
    int deleted = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    std::vector<std::filesystem::path> doomed;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // 5 is the length of "main.". The name must be longer than prefix and suffix together,
        // which leaves at least one character for the number and keeps the lengths below from
        // wrapping around.
        if (name.size() <= 5 + suffix.size() || name.compare(0, 5, "main.") != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        std::string number = name.substr(5, name.size() - 5 - suffix.size());
        if (!isDigits(number)) continue;
        long long n = std::strtoll(number.c_str(), nullptr, 10);
        // Turning the number back into text rejects leading zeros: "007" becomes "7" and the file
        // is left alone.
        if (std::to_string(n) != number) continue;  // only the names the store writes
        // For version 10 the limit is 7, so 7 goes while 8 and 9 stay. Paths are collected first
        // because deleting during the listing could disturb the iterator.
        if (n <= (long long)versionCode - 3) doomed.push_back(it->path());
    }
    // A file that cannot be removed is left out of the count and does not stop the others.
    for (const auto& p : doomed)
        if (std::filesystem::remove(p, ec)) ++deleted;
    return deleted;
}
