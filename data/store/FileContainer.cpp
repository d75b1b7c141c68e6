// The container on disk: reads through the engine's file access, atomic writes.
#include "data/store/FileContainer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "data/store/AtomicFile.h"
#include "data/store/Container.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

// Hands out the text of getFileDataString as an array the caller owns, with a zero added at the
// end. The size leaves that zero out: 5 characters give 6 bytes and a size of 5.
std::unique_ptr<char[]> getFileData(const char* name, const char* /*mode*/, int* size, int* version) {
    if (size) *size = 0;
    std::string text;
    if (!name || !getFileDataString(name, text, version)) return nullptr;
    // The size is reported as an int, so a longer text is refused.
    if (text.size() > 0x7FFFFFFF) return nullptr;
    auto out = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(out.get(), text.data(), text.size());
    out[text.size()] = 0;
    if (size) *size = int(text.size());
    return out;
}

bool getFileDataString(const std::string& name, std::string& text, int* version) {
    text.clear();
    if (name.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!eng::FileUtils::getInstance()->getContents(name, &bytes) || bytes.empty()) {
        // Not on the search paths: the name as given.
        bytes.clear();
        FILE* f = std::fopen(name.c_str(), "rb");
        if (!f) return false;
        std::error_code ec;
        // The file size only saves reallocations; if it is unknown or 1 GiB and more, the vector
        // simply grows while reading.
        if (const auto size = std::filesystem::file_size(name, ec); !ec && size < (uint64_t(1) << 30)) bytes.reserve(size_t(size));
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
        if (bytes.empty()) return false;
    }
    if (container::decode(bytes.data(), bytes.size(), text, version)) return true;
    // Makes the next writeFileAtomically to this same path text keep the old file aside. Missing
    // and empty files return earlier and are not noted.
    noteUnreadableFile(name);
    return false;
}

bool localDataFileSave(const char* path, const char* text) {
    if (!path || !text) return false;
    return localDataFileSave(std::string(path), std::string(text));
}

bool localDataFileSave(const std::string& path, const std::string& text) {
    std::vector<uint8_t> bytes = container::encode(text.data(), text.size());
    // Stopping here leaves an existing save untouched when encoding fails.
    if (bytes.empty()) return false;
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

bool fileCopy(const char* from, const char* to) {
    if (!from || !to) return false;
    FILE* in = std::fopen(from, "rb");
    if (!in) return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    // fread returns 0 at the end of the file and on an error alike, so the stream is asked before
    // it is closed. Otherwise a partial read could replace the target with a shortened copy.
    bool readOk = !std::ferror(in);
    std::fclose(in);
    if (!readOk) {
        ENG_WARN("fileCopy: cannot read %s", from);
        return false;
    }
    // The bytes are copied as they are, without decoding, so a container keeps its version and its
    // encryption.
    return writeFileAtomically(to, bytes.data(), bytes.size());
}
