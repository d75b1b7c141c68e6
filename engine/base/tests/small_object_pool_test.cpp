// The small-object pool: a freed block goes back to its size class and is handed out again,
// live blocks never share memory whatever order objects come and go in, blocks may change
// threads, and releasing the free blocks leaves live objects alone.
#include "engine/base/SmallObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"

namespace {

using eng::pool::kGranule;
using eng::pool::kMaxPooledSize;

constexpr const char* kPoolOff = "the pool is off in the sanitizer build";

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
    std::vector<Live> live;
    uint32_t next = 1;
    // Per kind: the blocks ever handed out, and the most objects alive at once. A pool that
    // reuses every freed block never needs more blocks than that.
    std::set<const void*> seen[3];
    size_t alive[3] = {}, peak[3] = {};
    for (int round = 0; round < 3000; ++round) {
        // Mostly growing in the first half, mostly shrinking in the second.
        const bool grow = live.empty() || rng() % 4 < (round < 1500 ? 3u : 1u);
        if (grow) {
            const int kind = static_cast<int>(rng() % 3);
            live.push_back(make(kind, next++));
            seen[kind].insert(live.back().obj);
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
    std::set<const void*> addresses;
    for (const Live& l : live) EXPECT_TRUE(addresses.insert(l.obj).second);
    for (const Live& l : live) l.obj->release();
    // The sanitizer build runs the above on the system allocator (which checks each delete's
    // size against its new); the reuse is the pool's.
    if (!eng::pool::enabled()) return;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(seen[k].size(), peak[k]) << "kind " << k;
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

}  // namespace
