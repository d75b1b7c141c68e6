#include "engine/base/SmallObjectPool.h"

#include <new>

namespace eng::pool {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kEnabled = false;
#else
constexpr bool kEnabled = true;
#endif
#else
constexpr bool kEnabled = true;
#endif

constexpr std::size_t kClasses = kMaxPooledSize / kGranule;

// Gives a block back to the system, telling its size where the compiler offers sized
// deallocation (clang leaves it off unless asked).
inline void systemFree(void* p, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(p, size);
#else
    ::operator delete(p);
#endif
}

// Class c holds blocks of (c + 1) * kGranule bytes.
constexpr std::size_t classOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
constexpr std::size_t classBytes(std::size_t c) { return (c + 1) * kGranule; }

struct FreeBlock {
    FreeBlock* next;
};

struct ThreadLists {
    FreeBlock* heads[kClasses] = {};
    // Set once the thread's lists have been torn down (at thread or program exit): what is
    // freed after that goes straight back to the system.
    bool closed = false;

    void releaseAll() noexcept {
        for (std::size_t c = 0; c < kClasses; ++c) {
            FreeBlock* b = heads[c];
            heads[c] = nullptr;
            while (b) {
                FreeBlock* next = b->next;
                systemFree(static_cast<void*>(b), classBytes(c));
                b = next;
            }
        }
    }
    ~ThreadLists() {
        releaseAll();
        closed = true;
    }
};

thread_local ThreadLists t_lists;

}  // namespace

bool enabled() { return kEnabled; }

void* allocate(std::size_t size) {
    if (!kEnabled || size > kMaxPooledSize) return ::operator new(size);
    const std::size_t c = classOf(size);
    ThreadLists& lists = t_lists;
    if (FreeBlock* b = lists.heads[c]) {
        lists.heads[c] = b->next;
        return b;
    }
    return ::operator new(classBytes(c));
}

void deallocate(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!kEnabled || size > kMaxPooledSize) {
        systemFree(p, size);
        return;
    }
    const std::size_t c = classOf(size);
    ThreadLists& lists = t_lists;
    if (lists.closed) {
        systemFree(p, classBytes(c));
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = lists.heads[c];
    lists.heads[c] = b;
}

FreeBlockStats freeBlockStats() {
    FreeBlockStats s;
    for (std::size_t c = 0; c < kClasses; ++c)
        for (const FreeBlock* b = t_lists.heads[c]; b; b = b->next) {
            ++s.blocks;
            s.bytes += classBytes(c);
        }
    return s;
}

std::size_t freeBlockCount(std::size_t size) {
    if (!kEnabled || size > kMaxPooledSize) return 0;
    std::size_t n = 0;
    for (const FreeBlock* b = t_lists.heads[classOf(size)]; b; b = b->next) ++n;
    return n;
}

void releaseFreeBlocks() { t_lists.releaseAll(); }

}  // namespace eng::pool
