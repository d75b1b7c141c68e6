// What the fuzz targets share: a silent log (the readers' messages for damaged input would
// drown the fuzzer's own output and slow every run), a private scratch folder for readers
// that take a path, and the split of one input into two files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/Log.h"

namespace fuzz {

// Silences the log (once; every target calls it first).
inline void quietLog() {
    static const bool done = [] {
        eng::setLogSink([](eng::LogLevel, const std::string&) {});
        return true;
    }();
    (void)done;
}

// A folder of this process under the system temp folder, removed at exit. Ends with '/'.
inline const std::string& scratchFolder() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "game_fuzz_XXXXXX").string();
        const char* made = ::mkdtemp(tmpl.data());
        std::string d = made ? std::string(made) + "/" : std::string("./");
        static const std::string removeAtExit = d;
        std::atexit([] {
            std::error_code ec;
            if (removeAtExit != "./") std::filesystem::remove_all(removeAtExit, ec);
        });
        return d;
    }();
    return dir;
}

// Writes `bytes` to scratchFolder() + name (replacing it) and returns the full path.
inline std::string scratchFile(const std::string& name, std::string_view bytes) {
    const std::string path = scratchFolder() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

// The input as text.
inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Inputs that feed two files hold both, cut at the first kSplit line (the seed corpus is
// written that way); without one, the whole input is the first file and the second is empty.
constexpr std::string_view kSplit = "\n--8<--\n";
inline std::pair<std::string_view, std::string_view> splitInput(std::string_view in) {
    const size_t at = in.find(kSplit);
    if (at == std::string_view::npos) return {in, {}};
    return {in.substr(0, at), in.substr(at + kSplit.size())};
}

}  // namespace fuzz
