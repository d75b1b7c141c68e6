#include "engine/base/Ref.h"

#include <algorithm>
#include <cassert>

#include "engine/base/SmallObjectPool.h"

namespace eng {
namespace {
// Constant-initialised: there from before any other static is made until after every
// dynamically made one is gone, and reached without a first-use check.
constinit AutoreleasePool g_autoreleasePool;
}  // namespace

AutoreleasePool& AutoreleasePool::instance() { return g_autoreleasePool; }

Ref::~Ref() {
    if (alive_) *alive_ = false;
}

void* Ref::operator new(std::size_t size) { return pool::allocate(size); }
void Ref::operator delete(void* p, std::size_t size) noexcept { pool::deallocate(p, size); }

Ref* Ref::autorelease() {
    g_autoreleasePool.add(this);
    return this;
}

std::shared_ptr<bool> Ref::aliveFlag() {
    if (!alive_) alive_ = std::allocate_shared<bool>(pool::Allocator<bool>(), true);
    return alive_;
}

void AutoreleasePool::add(Ref* obj) { objects_.push_back(obj); }

void AutoreleasePool::drain() {
    if (draining_) return;
    draining_ = true;
    std::vector<Ref*> batch;
    batch.swap(objects_);
    for (Ref* obj : batch) obj->release();
    // The list keeps its room for the next frame: what the releases autoreleased (the
    // children of a freed tree) moves into it rather than the room going.
    batch.clear();
    if (batch.capacity() > objects_.capacity()) {
        batch.insert(batch.end(), objects_.begin(), objects_.end());
        objects_.swap(batch);
    }
    draining_ = false;
}

bool AutoreleasePool::contains(const Ref* obj) const {
    return std::find(objects_.begin(), objects_.end(), obj) != objects_.end();
}

}  // namespace eng
