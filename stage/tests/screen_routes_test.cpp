#include "stage/ScreenRoutes.h"

#include <gtest/gtest.h>

TEST(ScreenRoutes, FilledRoutesRunAndEveryRouteTakenIsRecorded) {
    ScreenRoutes& r = ScreenRoutes::get();
    r.reset();
    int lobbyAct = -1;
    r.set(routes::kLobby, [&](const RouteArgs& a) { lobbyAct = a.number; });
    RouteArgs args;
    args.number = 3;
    EXPECT_TRUE(r.go(routes::kLobby, args));
    EXPECT_EQ(lobbyAct, 3);
    EXPECT_FALSE(r.go(routes::kHeroMenu));  // nobody filled it: refused, still recorded
    ASSERT_EQ(r.taken().size(), 2u);
    EXPECT_EQ(r.taken()[1].name, routes::kHeroMenu);
    r.set(routes::kLobby, nullptr);
    EXPECT_FALSE(r.has(routes::kLobby));
    // A route that replaces itself while it runs finishes on its own copy.
    int runs = 0;
    r.set(routes::kTitle, [&](const RouteArgs&) {
        ++runs;
        r.set(routes::kTitle, nullptr);
    });
    EXPECT_TRUE(r.go(routes::kTitle));
    EXPECT_EQ(runs, 1);
    r.reset();
}
