// Free lists that the program's small allocations are served from.
//
// A battle makes and frees thousands of nodes, sprites, strings, vectors and shared blocks of
// a few dozen sizes; the system allocator keeps only a handful of freed blocks per size at
// hand, so most of them would go the slow way. Here a freed block goes onto the free list of
// its size class (16-byte steps up to kMaxPooledSize, which holds the largest nodes a battle
// makes in numbers, its units) and the next request of that class takes it back at once.
//
// Two ways in:
//  - engine objects (Ref's class operators) and pool::Allocator call allocate()/deallocate();
//  - in a build with GAME_POOLED_HEAP (the default), the program's global operator new and
//    new[] (with their nothrow forms) and the SIZED operator delete and delete[] do the same
//    (see globalHeapEnabled()). An unsized delete gives the block straight back to the system:
//    every block is a plain system (malloc) block of its class's size, so any free is valid,
//    it just does not keep the block. Larger requests and over-aligned ones go to the system.
//
// Each thread has its own lists: a block may be freed on another thread than the one that
// made it (it joins the freeing thread's lists). A thread's free blocks go back to the system
// when it ends; what it frees after that (its later thread-local and static destructors) and
// what it frees before its lists are first used goes straight to the system as well. A thread
// keeps at most kMaxFreeBytesPerClass of one class and kMaxFreeBytes in all: a block freed past
// that goes back to the system, so a thread that only frees what another makes cannot grow
// without bound. Nothing else is returned while the engine runs, except by releaseFreeBlocks()
// (the director's purge and the game's memory clean-up call it).
//
// In the sanitizer builds every call goes to the system allocator, so that a use-after-free
// or a mismatched delete is still caught there.
#pragma once

#include <cstddef>

namespace eng::pool {

inline constexpr std::size_t kGranule = 16;
inline constexpr std::size_t kMaxPooledSize = 4096;
// The caps on one thread's free blocks. A warm battle leaves about 0.75 MB in about 3,000
// blocks on the main thread's lists once it has gone (its largest class about 120 KB): the
// caps hold several battles' worth.
inline constexpr std::size_t kMaxFreeBytesPerClass = 512 * 1024;
inline constexpr std::size_t kMaxFreeBytes = 4 * 1024 * 1024;

// False in the sanitizer builds: every call goes to the system allocator.
bool enabled();
// True when the program's global operator new and sized delete go through the pool.
bool globalHeapEnabled();

// A block of at least `size` bytes (never null: calls the new-handler and throws
// std::bad_alloc like operator new).
void* allocate(std::size_t size);
// `size` must be the size given to allocate() for p.
void deallocate(void* p, std::size_t size) noexcept;

// What the calling thread's lists hold.
struct FreeBlockStats {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
};
FreeBlockStats freeBlockStats();
// Free blocks of the given request size's class on this thread (0 when that size is not pooled).
std::size_t freeBlockCount(std::size_t size);

// Returns every free block of the calling thread to the system; live blocks are untouched.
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
