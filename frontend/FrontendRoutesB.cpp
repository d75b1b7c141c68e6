// Fills the routes of the title screen at start-up (the app's start calls it once).
#include "frontend/FrontendRoutesB.h"

#include "frontend/TitleScene.h"
#include "stage/ScreenRoutes.h"

void registerFrontendRoutesB() {
    ScreenRoutes::get().set(routes::kTitle, [](const RouteArgs&) { goTitleScene(); });
}
