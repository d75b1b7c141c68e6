// The routes the start-up screens, the leader-slot choice and the act world answer.
#pragma once

// Fills routes::kLogo, routes::kHeroSlotSelect and routes::kActWorld (the app's start calls
// it once). kActWorld reads RouteArgs::number as the episode to show.
void registerFrontendRoutesA();
