// The expansion-archive unpacker on a generated archive (600 small entries and three large
// ones), against the floor of the same run: inflating every entry of the same archive into
// memory without writing a file. Compare the two bytes-per-second figures (the unpacking
// writes the same bytes, so its cost over the floor is the file system's).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "frontend/ResUnzip.h"

namespace fs = std::filesystem;

namespace {

struct Archive {
    std::string root;
    std::string path;
    int64_t bytes = 0;
};

std::string payload(size_t n, unsigned seed) {
    std::string s;
    s.reserve(n + 16);
    unsigned x = seed * 2654435761u + 1;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += "row_" + std::to_string(x % 977) + "," + std::to_string((x >> 8) % 100) + "\n";
    }
    s.resize(n);
    return s;
}

const Archive& archive() {
    static const Archive a = [] {
        eng::setLogSink([](eng::LogLevel, const std::string&) {});
        Archive r;
        std::string tmpl = (fs::temp_directory_path() / "res_unzip_bench_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        r.root = tmpl + "/";
        r.path = r.root + "main.obb";
        zipFile z = zipOpen64(r.path.c_str(), APPEND_STATUS_CREATE);
        if (!z) std::abort();
        auto add = [&](const std::string& name, const std::string& data) {
            zip_fileinfo info{};
            zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0);
            if (!data.empty()) zipWriteInFileInZip(z, data.data(), unsigned(data.size()));
            zipCloseFileInZip(z);
            r.bytes += int64_t(data.size());
        };
        add("Res/", "");
        for (int i = 0; i < 600; ++i) add("Res/small/f" + std::to_string(i) + ".csv", payload(700 + i % 900, i));
        for (int i = 0; i < 3; ++i) add("Res/large/l" + std::to_string(i) + ".bin", payload(2 << 20, 1000 + i));
        zipClose(z, nullptr);
        static std::string root = r.root;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root, ec);
        });
        return r;
    }();
    return a;
}

int64_t inflateAllInMemory(const Archive& a);

// The best of five floor runs, in seconds, measured in this run.
double floorSeconds() {
    static const double best = [] {
        double b = 1e9;
        for (int i = 0; i < 5; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(inflateAllInMemory(archive()));
            b = std::min(b, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return b;
    }();
    return best;
}

void BM_UnpackArchive(benchmark::State& state) {
    const Archive& a = archive();
    const std::string dest = a.root + "out/";
    const double floor = floorSeconds();
    double spent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(dest, ec);
        fs::create_directories(dest, ec);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        UnzipProgress p;
        unzipProgress(a.path, dest, p);
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (p.state.load() != kUnzipFinished) state.SkipWithError("unpacking failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * a.bytes);
    // Time per unpacking over the in-memory floor (1.0 would be no file cost at all).
    if (state.iterations() > 0) state.counters["ratio_to_floor"] = spent / double(state.iterations()) / floor;
}
BENCHMARK(BM_UnpackArchive)->Unit(benchmark::kMillisecond);

// The floor: every entry inflated into memory in the same 8192-byte chunks.
int64_t inflateAllInMemory(const Archive& a) {
    std::vector<char> chunk(kUnzipChunkBytes);
    unzFile z = unzOpen64(a.path.c_str());
    int64_t total = 0;
    for (int err = unzGoToFirstFile(z); err == UNZ_OK; err = unzGoToNextFile(z)) {
        unzOpenCurrentFile(z);
        int n;
        while ((n = unzReadCurrentFile(z, chunk.data(), unsigned(chunk.size()))) > 0) total += n;
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return total;
}

void BM_InflateInMemoryFloor(benchmark::State& state) {
    const Archive& a = archive();
    for (auto _ : state) benchmark::DoNotOptimize(inflateAllInMemory(a));
    state.SetBytesProcessed(int64_t(state.iterations()) * a.bytes);
}
BENCHMARK(BM_InflateInMemoryFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
