// Fuzz entry of the expansion-archive unpacker: the input is an archive's bytes, written to a
// temporary file and unpacked into a temporary folder. Whatever the bytes, the unpacker ends
// in state 2 or 3 and writes nothing outside the folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "frontend/ResUnzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const std::string root = [] {
        eng::setLogSink([](eng::LogLevel, const std::string&) {});
        std::string tmpl = (fs::temp_directory_path() / "res_unzip_fuzz_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl + "/";
    }();
    const std::string archive = root + "input.zip";
    const std::string dest = root + "out/";
    std::error_code ec;
    fs::remove_all(dest, ec);
    fs::create_directories(dest, ec);
    {
        std::ofstream f(archive, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    UnzipProgress progress;
    unzipProgress(archive, dest, progress);
    const int state = progress.state.load();
    if (state != kUnzipFailed && state != kUnzipFinished) std::abort();
    // Only the archive and the output folder may be in the root.
    for (const auto& e : fs::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        if (name != "input.zip" && name != "out") std::abort();
    }
    return 0;
}
