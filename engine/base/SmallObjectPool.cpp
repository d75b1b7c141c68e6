#include "engine/base/SmallObjectPool.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>

// The sanitizers bring their own allocator, which checks every delete against its new.
#if defined(__SANITIZE_ADDRESS__)
#define GAME_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_POOL_OFF 1
#endif
#endif
#if defined(GAME_POOLED_HEAP) && !defined(GAME_POOL_OFF)
#define GAME_POOL_GLOBAL_HEAP 1
#endif

namespace eng::pool {
namespace {

#if defined(GAME_POOL_OFF)
constexpr bool kEnabled = false;
#else
constexpr bool kEnabled = true;
#endif

#if defined(GAME_POOL_GLOBAL_HEAP)
constexpr bool kGlobalHeap = true;
#else
constexpr bool kGlobalHeap = false;
#endif

constexpr std::size_t kClasses = kMaxPooledSize / kGranule;

// Class c holds blocks of (c + 1) * kGranule bytes.
constexpr std::size_t classOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
constexpr std::size_t classBytes(std::size_t c) { return (c + 1) * kGranule; }

constexpr std::array<std::uint32_t, kClasses> kClassLimit = [] {
    std::array<std::uint32_t, kClasses> limits{};
    for (std::size_t c = 0; c < kClasses; ++c) limits[c] = std::uint32_t(kMaxFreeBytesPerClass / classBytes(c));
    return limits;
}();

// A system block, as operator new gets one: the new-handler is asked for memory until there
// is some, and std::bad_alloc is thrown when there is none.
[[gnu::noinline]] void* systemAllocate(std::size_t size) {
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

struct FreeBlock {
    FreeBlock* next;
};

enum class ListState : std::uint8_t {
    Unused,  // nothing freed on this thread yet: the lists have no clean-up registered
    Open,
    Closed,  // torn down at thread or program exit: frees go straight to the system
};

// Plain data, constant initialised and never destroyed: reached without a first-use check
// from the first allocation before main to the last one of the thread's exit.
struct ThreadLists {
    FreeBlock* heads[kClasses];
    std::uint32_t counts[kClasses];
    std::size_t bytes;
    ListState state;
};
constinit thread_local ThreadLists t_lists{};

void releaseAll(ThreadLists& lists) noexcept {
    for (std::size_t c = 0; c < kClasses; ++c) {
        FreeBlock* b = lists.heads[c];
        lists.heads[c] = nullptr;
        lists.counts[c] = 0;
        while (b) {
            FreeBlock* next = b->next;
            std::free(b);
            b = next;
        }
    }
    lists.bytes = 0;
}

// Registered (as a thread-local destructor) the first time the thread keeps a block: empties
// the lists and closes them when the thread or the program ends.
struct ListCloser {
    bool armed = false;
    ~ListCloser() {
        releaseAll(t_lists);
        t_lists.state = ListState::Closed;
    }
};
thread_local ListCloser t_closer;

[[gnu::noinline]] void openLists(ThreadLists& lists) {
    t_closer.armed = true;
    lists.state = ListState::Open;
}

inline void* takeBlock(std::size_t size) {
    const std::size_t c = classOf(size);
    ThreadLists& lists = t_lists;
    if (FreeBlock* b = lists.heads[c]) [[likely]] {
        lists.heads[c] = b->next;
        --lists.counts[c];
        lists.bytes -= classBytes(c);
        return b;
    }
    return systemAllocate(classBytes(c));
}

inline void keepBlock(void* p, std::size_t size) noexcept {
    const std::size_t c = classOf(size);
    ThreadLists& lists = t_lists;
    if (lists.state != ListState::Open) [[unlikely]] {
        if (lists.state == ListState::Closed) {
            std::free(p);
            return;
        }
        openLists(lists);
    }
    if (lists.counts[c] >= kClassLimit[c] || lists.bytes + classBytes(c) > kMaxFreeBytes) [[unlikely]] {
        std::free(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = lists.heads[c];
    lists.heads[c] = b;
    ++lists.counts[c];
    lists.bytes += classBytes(c);
}

// Gives a block of the library's allocator back, telling its size where the compiler offers
// sized deallocation (clang leaves it off unless asked).
inline void libraryFree(void* p, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(p, size);
#else
    ::operator delete(p);
#endif
}

}  // namespace

bool enabled() { return kEnabled; }
bool globalHeapEnabled() { return kGlobalHeap; }

void* allocate(std::size_t size) {
    if constexpr (!kEnabled) return ::operator new(size);
    if (size > kMaxPooledSize) return systemAllocate(size);
    return takeBlock(size);
}

void deallocate(void* p, std::size_t size) noexcept {
    if (!p) return;
    if constexpr (!kEnabled) {
        libraryFree(p, size);
        return;
    }
    if (size > kMaxPooledSize) {
        std::free(p);
        return;
    }
    keepBlock(p, size);
}

FreeBlockStats freeBlockStats() {
    const ThreadLists& lists = t_lists;
    FreeBlockStats s;
    for (std::size_t c = 0; c < kClasses; ++c) s.blocks += lists.counts[c];
    s.bytes = lists.bytes;
    return s;
}

std::size_t freeBlockCount(std::size_t size) {
    if (!kEnabled || size > kMaxPooledSize) return 0;
    return t_lists.counts[classOf(size)];
}

void releaseFreeBlocks() { releaseAll(t_lists); }

}  // namespace eng::pool

#if defined(GAME_POOL_GLOBAL_HEAP)
// The program's global allocation functions. The linker takes them from here because the
// engine's link options ask for this symbol by name (a replacement in a static library is
// otherwise linked only when something else in its object is needed).
extern "C" const char eng_pooled_heap = 1;

void* operator new(std::size_t size) { return eng::pool::allocate(size); }
void* operator new[](std::size_t size) { return eng::pool::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return eng::pool::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return eng::pool::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, std::size_t size) noexcept { eng::pool::deallocate(p, size); }
void operator delete[](void* p, std::size_t size) noexcept { eng::pool::deallocate(p, size); }
// Without a size the block's class is unknown: it goes back to the system.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif
