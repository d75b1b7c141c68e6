// The program's small allocations through the pooled global operator new beside the same
// pattern on plain malloc (a standard allocator over malloc and free), measured in the same
// run: a battle's mix of strings, growing vectors and shared blocks, made in a few thousands
// and freed in a shuffled order, as a battle's units, nodes and names go. The pooled run
// reports its ratio to the malloc run (below 1 is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/base/SmallObjectPool.h"

namespace {

template <class T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
    T* allocate(std::size_t n) {
        if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <class U>
    bool operator==(const MallocAllocator<U>&) const noexcept { return true; }
};

struct Payload {
    int id = 0;
    float values[6] = {};
};

constexpr std::size_t kObjects = 3000;

// The shuffled order the objects are freed in, the same for both runs.
const std::vector<std::size_t>& freeOrder() {
    static const std::vector<std::size_t> order = [] {
        std::vector<std::size_t> o(kObjects);
        for (std::size_t i = 0; i < kObjects; ++i) o[i] = i;
        std::shuffle(o.begin(), o.end(), std::mt19937(11));
        return o;
    }();
    return order;
}

template <template <class> class Alloc>
struct Batch {
    using String = std::basic_string<char, std::char_traits<char>, Alloc<char>>;
    using Ints = std::vector<int, Alloc<int>>;
    // The holders' own storage is made once, outside the timed pattern.
    std::vector<String> strings{kObjects};
    std::vector<Ints> vectors{kObjects};
    std::vector<std::shared_ptr<Payload>> shared{kObjects};

    void run() {
        const char text[] = "hero_slot_panel_skill_icon_progress_bar_shadow_name_label_0123456789abcdefghij";
        for (std::size_t i = 0; i < kObjects; ++i) {
            strings[i].assign(text, 17 + i * 7 % 60);
            Ints& v = vectors[i];
            for (int k = 0, n = int(1 + i % 24); k < n; ++k) v.push_back(k);
            shared[i] = std::allocate_shared<Payload>(Alloc<Payload>());
            shared[i]->id = int(i);
        }
        benchmark::ClobberMemory();
        for (std::size_t i : freeOrder()) {
            String().swap(strings[i]);
            Ints().swap(vectors[i]);
            shared[i].reset();
        }
    }
};

double g_mallocSeconds = 0.0;

template <template <class> class Alloc>
double runBatches(benchmark::State& state) {
    Batch<Alloc> batch;
    batch.run();  // both start warm, holding the blocks of one batch
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        batch.run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    return state.iterations() ? total / double(state.iterations()) : 0.0;
}

void BM_MixedAllocationsMalloc(benchmark::State& state) { g_mallocSeconds = runBatches<MallocAllocator>(state); }
BENCHMARK(BM_MixedAllocationsMalloc)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MixedAllocationsPooledNew(benchmark::State& state) {
    const double seconds = runBatches<std::allocator>(state);
    state.SetLabel(eng::pool::globalHeapEnabled() ? "pooled global new" : "the library's global new");
    if (g_mallocSeconds > 0.0) state.counters["ratio_to_malloc"] = seconds / g_mallocSeconds;
}
BENCHMARK(BM_MixedAllocationsPooledNew)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
