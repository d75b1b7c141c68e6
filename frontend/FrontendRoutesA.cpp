/*
 * Stores a handler for each of three routes, and the handlers build their scene when the route is
 * taken, not at registration. A scene that cannot be created leaves the current screen in place.
 */
#include "frontend/FrontendRoutesA.h"

#include "engine/core/Director.h"
#include "frontend/ActWorldScene.h"
#include "frontend/HeroSlotSelectScene.h"
#include "frontend/LogoScene.h"
#include "stage/ScreenRoutes.h"

void registerFrontendRoutesA() {
    ScreenRoutes& r = ScreenRoutes::get();
    // The logo restarts the game: no transition.
    r.set(routes::kLogo, [](const RouteArgs&) {
        if (eng::Scene* s = LogoScene::createScene()) eng::Director::getInstance()->replaceScene(s);
    });
    r.set(routes::kHeroSlotSelect, [](const RouteArgs&) {
        if (eng::Scene* s = HeroSlotSelectScene::createScene()) eng::Director::getInstance()->replaceScene(s, 1.0f);
    });
    // number: the episode to show (0 or 1).
    r.set(routes::kActWorld, [](const RouteArgs& args) {
        eng::Scene* s = ActWorldScene::createScene();
        if (!s) return;
        // createScene takes no episode, so the layer is found by its tag and filled here, before
        // the scene is shown.
        if (auto* w = s->getChildByTag<ActWorldScene>(ActWorldScene::kTag)) w->showEpisodeActList(args.number);
        eng::Director::getInstance()->replaceScene(s, 1.0f);
    });
}
