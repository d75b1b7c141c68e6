// Reference counting for engine objects.
//
// Ownership rules:
//  - `create()` style factories return an object with one reference that is held by the
//    autorelease pool; the pool lets go of it when it is drained at the end of the frame.
//  - Containers (a parent node, an action manager) call retain() when they keep an object
//    and release() when they let it go.
//  - A plain pointer kept beyond the current call must be a RefPtr (strong) or a WeakRef
//    (cleared automatically when the object dies).
// All of this is main-thread only.
//
// Engine objects are allocated from the small-object pool (SmallObjectPool.h): a freed
// node's block is handed to the next node of its size.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() { ++refCount_; }
    void release() {
        assert(refCount_ > 0);
        if (--refCount_ == 0) delete this;
    }
    // Hands one reference to the autorelease pool; returns this.
    Ref* autorelease();
    unsigned getReferenceCount() const { return refCount_; }

    // Shared flag that turns false when this object is destroyed (used by WeakRef).
    std::shared_ptr<bool> aliveFlag();

    // Every engine object's block comes from the pool (the virtual destructor hands the
    // sized delete the object's own size). Over-aligned types and placement new keep the
    // usual behaviour.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, [[maybe_unused]] std::size_t size, std::align_val_t align) noexcept {
#if defined(__cpp_sized_deallocation)
        ::operator delete(p, size, align);
#else
        ::operator delete(p, align);
#endif
    }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

protected:
    Ref() = default;

private:
    unsigned refCount_ = 1;
    std::shared_ptr<bool> alive_;
};

// Drained once per frame by the director (and by the test driver).
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* obj);
    // Releases every object added since the last drain. Objects autoreleased while
    // draining are kept for the next drain.
    void drain();
    bool contains(const Ref* obj) const;
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
    bool draining_ = false;
};

// Strong pointer: retains on copy, releases on destruction.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT(google-explicit-constructor)
    RefPtr(const RefPtr& o) : p_(o.p_) { if (p_) p_->retain(); }
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) noexcept { std::swap(p_, o.p_); return *this; }
    RefPtr& operator=(T* p) { RefPtr tmp(p); std::swap(p_, tmp.p_); return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { RefPtr tmp; std::swap(p_, tmp.p_); }

private:
    T* p_ = nullptr;
};

// Weak pointer: does not keep the object alive; get() is null once it has been destroyed.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) { reset(p); }  // NOLINT(google-explicit-constructor)
    WeakRef& operator=(T* p) { reset(p); return *this; }
    void reset(T* p = nullptr) {
        p_ = p;
        alive_ = p ? static_cast<Ref*>(p)->aliveFlag() : nullptr;
    }
    T* get() const { return (alive_ && *alive_) ? p_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* p_ = nullptr;
    std::shared_ptr<bool> alive_;
};

// Helper for create() factories: allocates, runs init(args...), autoreleases; null on failure.
template <class T, class... Args>
T* createAutoreleased(Args&&... args) {
    T* obj = new T();
    if (obj->init(std::forward<Args>(args)...)) {
        obj->autorelease();
        return obj;
    }
    delete obj;
    return nullptr;
}

}  // namespace eng
