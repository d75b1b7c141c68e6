// Free lists that engine objects (everything derived from Ref) are allocated from.
//
// A battle makes and frees thousands of nodes, sprites and actions of a few dozen sizes;
// the system allocator keeps only a handful of freed blocks per size at hand, so most of
// them would go the slow way. Here a freed object's block goes onto the free list of its
// size class (16-byte steps up to kMaxPooledSize, which holds the largest nodes a battle
// makes in numbers, its units) and the next object of that class takes it back at once.
// Blocks are never returned to the system while the engine runs, except by
// releaseFreeBlocks() (the director's purge calls it).
//
// Each thread has its own lists: a block may be freed on another thread than the one that
// made it (each block is a plain system allocation of its class's size), and a thread's
// free blocks go back to the system when it ends. Larger objects, over-aligned ones and
// every object of a sanitizer build go straight to the system allocator, so that a
// use-after-free is still caught there.
#pragma once

#include <cstddef>

namespace eng::pool {

inline constexpr std::size_t kGranule = 16;
inline constexpr std::size_t kMaxPooledSize = 4096;

// False in the sanitizer builds: every call goes to the system allocator.
bool enabled();

// A block of at least `size` bytes (never null: throws std::bad_alloc like operator new).
void* allocate(std::size_t size);
// `size` must be the size given to allocate() for p.
void deallocate(void* p, std::size_t size) noexcept;

// What the calling thread's lists hold.
struct FreeBlockStats {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
};
FreeBlockStats freeBlockStats();
// Free blocks of the given request size on this thread (0 when that size is not pooled).
std::size_t freeBlockCount(std::size_t size);

// Returns every free block of the calling thread to the system; live objects are untouched.
void releaseFreeBlocks();

// A standard allocator over the pool, for the small shared blocks engine objects keep
// (std::allocate_shared).
template <class T>
struct Allocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pooled blocks have the default alignment");
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
    T* allocate(std::size_t n) { return static_cast<T*>(pool::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool::deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
};

}  // namespace eng::pool
