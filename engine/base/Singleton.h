// The one idiom of the process-wide singletons: the object is created on first use, deleted
// by destroy (a later get makes a fresh one) and can be looked at without creating it.
//
// A class keeps its own static getInstance / destroyInstance (and peekInstance where it has
// one) and forwards them here; a private constructor makes Singleton<T> a friend:
//
//   Director* Director::getInstance() { return eng::Singleton<Director>::get(); }
//   void Director::destroyInstance() { eng::Singleton<Director>::destroy(); }
//
// Creation and deletion are serialised, so two threads that race on the first get share one
// object. Deleting while another thread still uses the object is the caller's fault: destroy
// only at shutdown or in tests. The object is deleted outside the lock, so its destructor may
// use other singletons, or this one again (which then makes a fresh object).
#pragma once

#include <atomic>
#include <mutex>

namespace eng {

template <class T>
class Singleton {
public:
    static T* get() {
        T* p = instance.load(std::memory_order_acquire);
        if (p) return p;
        std::lock_guard<std::mutex> lock(mutex());
        p = instance.load(std::memory_order_relaxed);
        if (!p) {
            p = new T();
            instance.store(p, std::memory_order_release);
        }
        return p;
    }
    // The object, or null when none exists; never creates one.
    static T* peek() { return instance.load(std::memory_order_acquire); }
    static void destroy() {
        T* p = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex());
            p = instance.exchange(nullptr, std::memory_order_acq_rel);
        }
        delete p;
    }

    // The pointer itself, for a class whose documented interface names it.
    static inline std::atomic<T*> instance{nullptr};

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};

}  // namespace eng
