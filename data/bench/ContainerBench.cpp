// Throughput of reading a 1 MB table: deciphering the container and parsing its rows,
// beside a plain memory copy of the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/store/Container.h"
#include "data/store/TableText.h"

namespace {

// The text is built once, on first use, and shared by the benchmarks. Rows are appended until the
// size reaches 1 << 20 bytes, so it ends at or just past 1 MiB, by less than one row.
const std::string& tableText() {
    static const std::string text = [] {
        std::string t = "key,name,grade,icon,price,type,sub\n";
        for (int i = 0; t.size() < (1u << 20); ++i)
            t += "item_" + std::to_string(i) + ",str_item_" + std::to_string(i) + ",3,icon_" + std::to_string(i) +
                 ".png,1200,eq_weapon,eq_sword\n";
        return t;
    }();
    return text;
}

const std::vector<uint8_t>& tableFile() {
    static const std::vector<uint8_t> file = container::encode(tableText().data(), tableText().size());
    return file;
}

// The file is fetched before the timed loop, so building and encoding it cost nothing here. The
// byte count uses the length of the plain text, not of the encoded file, which keeps the rate
// comparable with the parse and copy rates.
void BM_Decipher1MB(benchmark::State& state) {
    const auto& file = tableFile();
    std::string out;
    for (auto _ : state) {
        bool ok = container::decode(file.data(), file.size(), out);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tableText().size()));
}
BENCHMARK(BM_Decipher1MB);

void BM_ParseTable1MB(benchmark::State& state) {
    const std::string& text = tableText();
    for (auto _ : state) {
        // A fresh map for each pass puts its allocations and its destruction inside the measured
        // time.
        std::map<std::string, std::string> table;
        table_text::forEachDataLine(text, table_text::kTableLineMax, [&](std::string&& line) {
            // The key must be a string of its own before the line it comes from is moved into the
            // map.
            std::string key(table_text::rowKey(line));
            table.emplace(std::move(key), std::move(line));
        });
        benchmark::DoNotOptimize(table.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseTable1MB);

// Fields count from 0, so index 5 of this row is "eq_weapon".
void BM_FieldLookup(benchmark::State& state) {
    const std::string row = "item_42,str_item_42,3,icon_42.png,1200,eq_weapon,eq_sword";
    for (auto _ : state) benchmark::DoNotOptimize(table_text::field(row, 5));
}
BENCHMARK(BM_FieldLookup);

void BM_MemCopy1MB(benchmark::State& state) {
    const std::string& text = tableText();
    std::vector<char> dst(text.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), text.data(), text.size());
        // Makes the compiler assume the copied bytes are read; without it the copy could be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MemCopy1MB);

}  // namespace

BENCHMARK_MAIN();
