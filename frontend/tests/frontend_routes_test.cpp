// The routes the start-up screens, the slot choice and the act world answer; the screens
// without their layouts; and an unpacking screen that goes while its worker still runs.
#include "frontend/ActWorldScene.h"
#include "frontend/FrontendRoutesA.h"
#include "frontend/HeroSlotSelectScene.h"
#include "frontend/LogoScene.h"
#include "frontend/ResUnzipScene.h"
#include "frontend/tests/FrontendTestSupport.h"
#include "frontend/tests/ZipTestSupport.h"

using frontend_test::FrontendTest;

namespace {

// Opens screens through the route table or their own createScene and checks what the driver then
// runs. One test follows three routes in turn, one runs two screens with the layout pack switched
// off, and one replaces the unpacking screen while its worker is busy. Routes have to be
// registered before go can find them.
class FrontendRoutesTest : public FrontendTest {};

TEST_F(FrontendRoutesTest, TheRoutesOpenTheirScreens) {
    registerFrontendRoutesA();
    loadAllActGameData();
    ASSERT_TRUE(ScreenRoutes::get().go(routes::kActWorld, RouteArgs{1, 0, false, ""}));
    driver->advance(1.2f);
    auto* world = driver->runningScene()->getChildByTag<ActWorldScene>(ActWorldScene::kTag);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->shownEpisode(), 1);

    ASSERT_TRUE(ScreenRoutes::get().go(routes::kHeroSlotSelect));
    driver->advance(1.2f);
    ASSERT_FALSE(driver->runningScene()->getChildren().empty());
    // The slot choice has no screen tag, so it is recognised by its type as the first child.
    EXPECT_NE(dynamic_cast<HeroSlotSelectScene*>(driver->runningScene()->getChildren()[0]), nullptr);

    ASSERT_TRUE(ScreenRoutes::get().go(routes::kLogo));
    driver->step(1);
    EXPECT_NE(driver->runningScene()->getChildByTag<LogoScene>(LogoScene::kTag), nullptr);
}

TEST_F(FrontendRoutesTest, WithoutLayoutsTheScreensReportAndKeepRunning) {
    usePack(false);
    eng::MissingLookupRecorder missing;
    driver->runScene(HeroSlotSelectScene::createScene());
    driver->key(eng::KeyCode::Back);
    EXPECT_TRUE(tookRoute(routes::kTitle));
    eng::Scene* s = ActWorldScene::createScene();
    driver->runScene(s);
    auto* world = s->getChildByTag<ActWorldScene>(ActWorldScene::kTag);
    ASSERT_NE(world, nullptr);
    // With no layout there is no base panel to fill, yet these calls must return normally and
    // leave the help popup null.
    world->showEpisodeActList(0);
    world->selectedActEpisode(0);
    world->pressHelpButton();
    EXPECT_EQ(world->helpPopup(), nullptr);
    driver->step(2);
    EXPECT_EQ(world->basePanel(), nullptr);
}

TEST_F(FrontendRoutesTest, TheUnpackingScreenWaitsForItsWorkerWhenItGoes) {
    std::vector<zip_test::ZipEntry> entries;
    // 200 files of 5000 equal letters make a million bytes, enough work that the worker can still
    // be running when the scene is replaced.
    for (int i = 0; i < 200; ++i) entries.push_back({"Res/many/f" + std::to_string(i), std::string(5000, char('a' + i % 26))});
    ASSERT_TRUE(zip_test::writeZip(path("big.obb"), entries));
    eng::Scene* s = ResUnzipScene::createScene();
    driver->runScene(s);
    s->getChildByTag<ResUnzipScene>(ResUnzipScene::kTag)->showUnzipProgress(path("big.obb"), 3);
    driver->runScene(eng::Scene::create());  // the screen goes at once
    driver->step(2);
    // Draining the pool carries out pending releases, so the replaced screen is let go inside this
    // test and not in a later one.
    eng::AutoreleasePool::instance().drain();
    // The worker finished (or was waited for) before the screen was freed.
    EXPECT_EQ(getIntegerForKey("wtVerCode", SAVE_KEY_VALUE), 0);
}

}  // namespace
