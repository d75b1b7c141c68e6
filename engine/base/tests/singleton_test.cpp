// The singleton idiom: made on first use, looked at without making it, and made fresh after
// destroy; threads racing on the first use share one object.
#include "engine/base/Singleton.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Counted {
    static inline std::atomic<int> made{0};
    static inline std::atomic<int> gone{0};
    Counted() { ++made; }
    ~Counted() { ++gone; }
};
using S = eng::Singleton<Counted>;

TEST(SingletonTest, LazyCreationPeekAndFreshAfterDestroy) {
    S::destroy();
    Counted::made = 0;
    Counted::gone = 0;
    EXPECT_EQ(S::peek(), nullptr);
    EXPECT_EQ(Counted::made, 0) << "peek never creates";
    Counted* a = S::get();
    EXPECT_EQ(S::get(), a);
    EXPECT_EQ(S::peek(), a);
    EXPECT_EQ(Counted::made, 1);
    S::destroy();
    EXPECT_EQ(Counted::gone, 1);
    EXPECT_EQ(S::peek(), nullptr);
    S::destroy();  // nothing to destroy: harmless
    EXPECT_EQ(Counted::gone, 1);
    EXPECT_NE(S::get(), nullptr);
    EXPECT_EQ(Counted::made, 2);
    S::destroy();
}

TEST(SingletonTest, RacingFirstUsesShareOneObject) {
    S::destroy();
    Counted::made = 0;
    std::vector<Counted*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = S::get(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Counted::made, 1);
    for (Counted* p : seen) EXPECT_EQ(p, seen[0]);
    S::destroy();
}

}  // namespace
