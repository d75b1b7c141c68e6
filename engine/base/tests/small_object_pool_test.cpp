// The small-object pool: a freed block goes back to its size class and is handed out again,
// live blocks never share memory whatever order objects come and go in, blocks may change
// threads, and releasing the free blocks leaves live objects alone. As the program's global
// operator new and delete: sized deletes keep every class's blocks, unsized ones and large
// sizes go back to the system, running out of memory behaves as the standard asks, a thread
// that frees what another makes stays under its caps, and frees after a thread's or the
// program's lists are gone reach the system.
#include "engine/base/SmallObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"

namespace {

using eng::pool::kGranule;
using eng::pool::kMaxPooledSize;

constexpr const char* kPoolOff = "the pool is off in the sanitizer build";
constexpr const char* kHeapOff = "the global allocation functions are the library's in this build";

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { eng::pool::releaseFreeBlocks(); }
    void TearDown() override { eng::pool::releaseFreeBlocks(); }
};

// Every class: the smallest and the largest request in it share the class's blocks, two
// live blocks are distinct and fully writable, and freed blocks come back (last freed first)
// instead of new ones.
TEST_F(PoolTest, EverySizeClassReusesItsBlocks) {
    if (!eng::pool::enabled()) GTEST_SKIP() << kPoolOff;
    for (size_t top = kGranule; top <= kMaxPooledSize; top += kGranule) {
        const size_t bottom = top - kGranule + 1;
        void* a = eng::pool::allocate(bottom);
        void* b = eng::pool::allocate(top);
        ASSERT_NE(a, b) << top;
        std::memset(a, 0xA5, top);  // a block holds the whole class, not just the request
        std::memset(b, 0x5A, top);
        EXPECT_EQ(static_cast<unsigned char*>(a)[top - 1], 0xA5) << top;
        eng::pool::deallocate(a, bottom);
        eng::pool::deallocate(b, top);
        EXPECT_EQ(eng::pool::freeBlockCount(bottom), 2u) << top;
        EXPECT_EQ(eng::pool::allocate(top), b) << top;
        EXPECT_EQ(eng::pool::allocate(bottom), a) << top;
        EXPECT_EQ(eng::pool::freeBlockCount(top), 0u) << top;
        // Neighbouring classes keep their own lists (the one below holds its two blocks).
        eng::pool::deallocate(a, bottom);
        if (top < kMaxPooledSize) {
            EXPECT_EQ(eng::pool::freeBlockCount(top + 1), 0u) << top;
        }
        if (bottom > 1) {
            EXPECT_EQ(eng::pool::freeBlockCount(bottom - 1), 2u) << top;
        }
        eng::pool::deallocate(b, top);
    }
    const eng::pool::FreeBlockStats s = eng::pool::freeBlockStats();
    EXPECT_EQ(s.blocks, 2 * kMaxPooledSize / kGranule);
    EXPECT_EQ(s.bytes, 2 * (kMaxPooledSize / kGranule) * (kMaxPooledSize + kGranule) / 2);
    eng::pool::releaseFreeBlocks();
    EXPECT_EQ(eng::pool::freeBlockStats().blocks, 0u);
    EXPECT_EQ(eng::pool::freeBlockStats().bytes, 0u);
}

TEST_F(PoolTest, LargeRequestsAreNotKept) {
    if (!eng::pool::enabled()) GTEST_SKIP() << kPoolOff;
    void* p = eng::pool::allocate(kMaxPooledSize + 1);
    std::memset(p, 1, kMaxPooledSize + 1);
    eng::pool::deallocate(p, kMaxPooledSize + 1);
    EXPECT_EQ(eng::pool::freeBlockStats().blocks, 0u);
}

// Engine objects of several sizes made and freed in a shuffled order: every live object
// keeps its own bytes (a block handed out twice would overwrite another's stamp).
struct Small : eng::Ref {
    uint32_t stamp[2] = {};
};
struct Medium : eng::Ref {
    uint32_t stamp[30] = {};
};
struct Large : eng::Ref {
    uint32_t stamp[200] = {};
};

struct Live {
    int kind;
    eng::Ref* obj;
    uint32_t* stamp;
    size_t words;
    uint32_t value;
};

Live make(int kind, uint32_t value) {
    Live l{};
    if (kind == 0) {
        auto* o = new Small();
        l = {kind, o, o->stamp, 2, value};
    } else if (kind == 1) {
        auto* o = new Medium();
        l = {kind, o, o->stamp, 30, value};
    } else {
        auto* o = new Large();
        l = {kind, o, o->stamp, 200, value};
    }
    std::fill(l.stamp, l.stamp + l.words, value);
    return l;
}

TEST_F(PoolTest, ObjectsMadeAndFreedInAnyOrderNeverShareMemory) {
    std::mt19937 rng(7);
    constexpr size_t kRounds = 3000;
    // The bookkeeping's storage is made up front and larger than the pooled sizes, so that it
    // takes no block of the objects' classes (the program's global new is pooled too).
    std::vector<Live> live;
    live.reserve(kRounds);
    uint32_t next = 1;
    // Per kind: the blocks ever handed out, and the most objects alive at once. A pool that
    // reuses every freed block never needs more blocks than that.
    std::vector<const void*> seen[3];
    for (auto& s : seen) s.reserve(kRounds);
    size_t alive[3] = {}, peak[3] = {};
    for (size_t round = 0; round < kRounds; ++round) {
        // Mostly growing in the first half, mostly shrinking in the second.
        const bool grow = live.empty() || rng() % 4 < (round < kRounds / 2 ? 3u : 1u);
        if (grow) {
            const int kind = static_cast<int>(rng() % 3);
            live.push_back(make(kind, next++));
            seen[kind].push_back(live.back().obj);
            peak[kind] = std::max(peak[kind], ++alive[kind]);
        } else {
            const size_t i = rng() % live.size();
            std::swap(live[i], live.back());
            --alive[live.back().kind];
            live.back().obj->release();
            live.pop_back();
        }
        if (round % 100 != 0) continue;
        for (const Live& l : live)
            for (size_t w = 0; w < l.words; ++w) {
                ASSERT_EQ(l.stamp[w], l.value) << "round " << round;
            }
    }
    const auto distinct = [](std::vector<const void*> addresses) {
        std::sort(addresses.begin(), addresses.end());
        return size_t(std::unique(addresses.begin(), addresses.end()) - addresses.begin());
    };
    std::vector<const void*> addresses;
    addresses.reserve(kRounds);
    for (const Live& l : live) addresses.push_back(l.obj);
    EXPECT_EQ(distinct(addresses), live.size());
    for (const Live& l : live) l.obj->release();
    // The sanitizer build runs the above on the system allocator (which checks each delete's
    // size against its new); the reuse is the pool's.
    if (!eng::pool::enabled()) return;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(distinct(seen[k]), peak[k]) << "kind " << k;
    }
    EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Small)), peak[0]);
    EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Medium)), peak[1]);
    EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Large)), peak[2]);
}

// A block made on one thread may be freed on another: it joins that thread's list. A worker's
// own free blocks go back to the system when it ends (checked by the leak-checking tools).
TEST_F(PoolTest, BlocksMayChangeThreads) {
    if (!eng::pool::enabled()) GTEST_SKIP() << kPoolOff;
    Small* fromWorker = nullptr;
    std::thread([&] { fromWorker = new Small(); }).join();
    fromWorker->release();
    EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Small)), 1u);

    Small* fromMain = new Small();
    std::thread([&] {
        fromMain->release();
        EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Small)), 1u);
        auto* again = new Small();
        EXPECT_EQ(again, fromMain) << "the worker reuses the block it was given";
        again->release();
    }).join();
    EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Small)), 0u) << "the worker's block went with it";
}

// Shared blocks made through the pool's allocator (an object's weak-reference flag) go back
// to it and are taken again.
TEST_F(PoolTest, SharedBlocksComeFromThePoolToo) {
    if (!eng::pool::enabled()) GTEST_SKIP() << kPoolOff;
    auto shared = std::allocate_shared<uint64_t>(eng::pool::Allocator<uint64_t>(), 7u);
    EXPECT_EQ(eng::pool::freeBlockStats().blocks, 0u);
    shared.reset();
    EXPECT_EQ(eng::pool::freeBlockStats().blocks, 1u);
    shared = std::allocate_shared<uint64_t>(eng::pool::Allocator<uint64_t>(), 8u);
    EXPECT_EQ(eng::pool::freeBlockStats().blocks, 0u);
    EXPECT_EQ(*shared, 8u);

    auto* obj = new Small();
    eng::WeakRef<Small> weak(obj);
    obj->release();
    EXPECT_FALSE(weak);
    EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Small)), 1u);
    weak.reset();
    EXPECT_EQ(eng::pool::freeBlockStats().blocks, 2u) << "the object's block and its flag's";
}

TEST_F(PoolTest, ReleasingFreeBlocksLeavesLiveObjectsAlone) {
    if (!eng::pool::enabled()) GTEST_SKIP() << kPoolOff;
    auto* kept = new Medium();
    std::fill(std::begin(kept->stamp), std::end(kept->stamp), 42u);
    auto* gone = new Medium();
    gone->release();
    EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Medium)), 1u);
    eng::pool::releaseFreeBlocks();
    EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Medium)), 0u);
    EXPECT_EQ(kept->stamp[29], 42u);
    kept->release();
    EXPECT_EQ(eng::pool::freeBlockCount(sizeof(Medium)), 1u);
}

// Every class through new and new[]: the smallest and the largest request in it share its
// blocks, which are writable in full; a sized delete keeps the block for the next request of
// the class, an unsized one gives it back.
TEST_F(PoolTest, SizedDeletesKeepEveryClassUnsizedOnesGiveBack) {
    if (!eng::pool::globalHeapEnabled()) GTEST_SKIP() << kHeapOff;
    for (size_t top = kGranule; top <= kMaxPooledSize; top += kGranule) {
        const size_t bottom = top - kGranule + 1;
        void* a = ::operator new(bottom);
        void* b = ::operator new[](top);
        ASSERT_NE(a, b) << top;
        std::memset(a, 0xA5, top);
        std::memset(b, 0x5A, top);
        ::operator delete(a, bottom);
        ::operator delete[](b, top);
        ASSERT_EQ(eng::pool::freeBlockCount(top), 2u) << top;
        EXPECT_EQ(::operator new[](bottom), b) << top;
        EXPECT_EQ(::operator new(top), a) << top;
        ::operator delete(a);
        ::operator delete[](b);
        EXPECT_EQ(eng::pool::freeBlockCount(top), 0u) << top;
    }
    for (size_t size : {kMaxPooledSize + 1, kMaxPooledSize + kGranule, size_t(1) << 16, size_t(1) << 22}) {
        void* p = ::operator new(size);
        std::memset(p, 1, size);
        ::operator delete(p, size);
        void* q = ::operator new[](size);
        ::operator delete[](q, size);
    }
    EXPECT_EQ(eng::pool::freeBlockStats().blocks, 0u);
    EXPECT_EQ(eng::pool::freeBlockStats().bytes, 0u);
}

// What the program makes with the library's containers (and engine objects' own operators,
// which share the lists) goes round the pool: the freed block is the next one handed out.
TEST_F(PoolTest, TheLibrarysContainersGoThroughThePool) {
    if (!eng::pool::globalHeapEnabled()) GTEST_SKIP() << kHeapOff;
    const void* first = nullptr;
    {
        std::vector<int> v(100);
        first = v.data();
    }
    EXPECT_EQ(eng::pool::freeBlockCount(100 * sizeof(int)), 1u);
    std::string s(400 - 1, 'x');  // 400 bytes with its terminator
    EXPECT_EQ(static_cast<const void*>(s.data()), first);
    std::string().swap(s);
    void* same = eng::pool::allocate(400);
    EXPECT_EQ(same, first) << "the pool's own entry takes what the global delete kept";
    ::operator delete(same, 400);
    using Pair = std::pair<double, double>;
    auto shared = std::make_shared<Pair>();
    const void* block = shared.get();
    shared.reset();
    EXPECT_EQ(std::make_shared<Pair>().get(), block);
}

// Out of memory: new asks the new-handler first and throws std::bad_alloc once there is none;
// the nothrow forms give null. Small nothrow requests are pooled like the others.
TEST_F(PoolTest, RunningOutOfMemoryCallsTheHandlerThenThrowsAndNothrowGivesNull) {
    if (!eng::pool::enabled()) GTEST_SKIP() << "the sanitizers report such a request themselves";
    volatile size_t hugeSize = std::numeric_limits<size_t>::max() / 2;
    const size_t huge = hugeSize;
    static int handlerCalls;
    const std::pair<const char*, void* (*)(size_t)> throwing[] = {
        {"new", [](size_t n) { return ::operator new(n); }},
        {"new[]", [](size_t n) { return ::operator new[](n); }},
        {"pool", [](size_t n) { return eng::pool::allocate(n); }},
    };
    for (const auto& [name, make] : throwing) {
        handlerCalls = 0;
        std::set_new_handler([] {
            ++handlerCalls;
            std::set_new_handler(nullptr);
        });
        EXPECT_THROW(make(huge), std::bad_alloc) << name;
        EXPECT_EQ(handlerCalls, 1) << name;
        EXPECT_THROW(make(huge), std::bad_alloc) << name << " without a handler";
    }
    std::set_new_handler([] { throw std::bad_alloc(); });
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
    std::set_new_handler(nullptr);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(new (std::nothrow) char[huge], nullptr);

    void* p = ::operator new(48, std::nothrow);
    ASSERT_NE(p, nullptr);
    ::operator delete(p, 48);
    void* q = ::operator new[](40, std::nothrow);
    if (eng::pool::globalHeapEnabled()) {
        EXPECT_EQ(q, p);
    }
    ::operator delete[](q, 40);
}

// A worker that only makes and the main thread that only frees, round after round: the main
// thread's lists fill up to their caps and no further, one class and all classes alike.
TEST_F(PoolTest, AThreadFreeingWhatAnotherMakesStaysUnderItsCaps) {
    if (!eng::pool::enabled()) GTEST_SKIP() << kPoolOff;
    struct Round {
        size_t smallest, classes;
    };
    for (const Round& r : {Round{64, 1}, Round{16, 64}}) {
        size_t madeBytes = 0;
        for (int round = 0; round < 6; ++round) {
            std::vector<std::pair<void*, size_t>> made;
            std::thread([&] {
                made.reserve(40000);
                for (size_t i = 0, bytes = 0; bytes < eng::pool::kMaxFreeBytes; ++i) {
                    const size_t size = r.smallest + kGranule * (i % r.classes);
                    made.emplace_back(eng::pool::allocate(size), size);
                    bytes += size;
                }
            }).join();
            for (const auto& [p, size] : made) {
                eng::pool::deallocate(p, size);
                madeBytes += size;
            }
            const eng::pool::FreeBlockStats s = eng::pool::freeBlockStats();
            ASSERT_LE(s.bytes, eng::pool::kMaxFreeBytes) << r.classes << " round " << round;
            for (size_t c = 0; c < r.classes; ++c) {
                const size_t size = r.smallest + kGranule * c;
                ASSERT_LE(eng::pool::freeBlockCount(size) * size, eng::pool::kMaxFreeBytesPerClass) << size;
            }
        }
        // The lists are full, not starved: the next round's blocks are taken from them.
        const size_t cap = r.classes == 1 ? eng::pool::kMaxFreeBytesPerClass : eng::pool::kMaxFreeBytes;
        EXPECT_GT(eng::pool::freeBlockStats().bytes, cap - kMaxPooledSize) << r.classes;
        EXPECT_GT(madeBytes, 4 * cap);
        eng::pool::releaseFreeBlocks();
    }
}

// A thread-local object made before the thread first keeps a block is destroyed after the
// thread's lists are closed: what it frees then goes to the system (the lists stay empty),
// and it can still allocate. Blocks the thread made and others free later join their lists.
struct LateFree {
    void* block = nullptr;
    std::atomic<int>* keptAfterClose = nullptr;
    ~LateFree() {
        if (!keptAfterClose) return;
        eng::pool::deallocate(block, 80);
        void* again = eng::pool::allocate(80);
        std::memset(again, 3, 80);
        eng::pool::deallocate(again, 80);
        keptAfterClose->store(int(eng::pool::freeBlockStats().blocks));
    }
};
thread_local LateFree t_lateFree;

TEST_F(PoolTest, FreesAfterAThreadsListsAreClosedGoToTheSystem) {
    if (!eng::pool::enabled()) GTEST_SKIP() << kPoolOff;
    std::atomic<int> keptAfterClose{-1};
    int keptBeforeExit = -1;
    void* outliving = nullptr;
    std::thread([&] {
        t_lateFree.block = eng::pool::allocate(80);
        t_lateFree.keptAfterClose = &keptAfterClose;
        eng::pool::deallocate(eng::pool::allocate(80), 80);  // the lists open
        keptBeforeExit = int(eng::pool::freeBlockCount(80));
        outliving = eng::pool::allocate(96);
    }).join();
    EXPECT_EQ(keptBeforeExit, 1);
    EXPECT_EQ(keptAfterClose.load(), 0);
    eng::pool::deallocate(outliving, 96);
    EXPECT_EQ(eng::pool::freeBlockCount(96), 1u);
}

// The same at program exit: after the main thread's lists are closed, exit handlers (and the
// static destructors that run beside them) allocate and free through the system.
TEST_F(PoolTest, FreesAtProgramExitGoToTheSystem) {
    if (!eng::pool::enabled()) GTEST_SKIP() << kPoolOff;
    EXPECT_EXIT(
        {
            eng::pool::deallocate(eng::pool::allocate(64), 64);
            std::atexit([] {
                void* p = eng::pool::allocate(64);
                eng::pool::deallocate(p, 64);
                auto text = std::make_unique<std::string>(100, 'x');
                text.reset();
                std::_Exit(eng::pool::freeBlockStats().blocks == 0 ? 3 : 4);
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
