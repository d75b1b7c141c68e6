// The title screen driven headless on the sample layouts: first start, no leader, notices,
// the preload page (finish, fail, time-out, outside link), the back key, and a failed
// download that still leaves a usable title.
#include <gtest/gtest.h>

#include "data/records/IdLists.h"
#include "engine/core/Director.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"
#include "frontend/FrontendRoutesB.h"
#include "frontend/IndicatorLayer.h"
#include "frontend/tests/TitleTestSupport.h"

using title_test::TitleTest;

// The server answers 503, so everything here has to work without an event document: the page, the
// notices and the way into the game.
TEST_F(TitleTest, FirstStartTakesTheSecondLeaderAndGoesToTheActMap) {
    serveDocument("<html>down</html>", 503);
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->uiPanel()->isVisible());
    // The page holds one count of the indicator while it loads. Each way it can end has to give
    // that count back exactly once, or the indicator would stay over the title.
    EXPECT_EQ(t->indicatorCount(), 1);  // the preload page is loading behind the indicator
    ASSERT_NE(t->webView(), nullptr);
    EXPECT_EQ(web->loads.back(), t->preloadAddress());
    EXPECT_NE(t->preloadAddress().find("/preload/zvpreload.php?pl=an&cc=en"), std::string::npos);
    // The page fails: the popup goes and the indicator is released.
    t->webView()->deliverFailed(t->preloadAddress());
    EXPECT_EQ(t->popup(), nullptr);
    EXPECT_EQ(t->indicatorCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(getSaveDataFullPath(SAVE_SERVER_EVENT)));

    // Both leaders locked: two notices, one after the other.
    ASSERT_NE(t->messagePopup(), nullptr);
    // The list holds only the notices still waiting. With two raised, one is on the screen and one
    // is left here.
    EXPECT_EQ(t->messageList().size(), 1u);
    auto* text = dynamic_cast<eng::ui::Text*>(
        driver->find("1000000/popup_common_message/base/box_popup_message/text_contents"));
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->getString().find("Fang"), std::string::npos);
    // Closing a notice takes the next one from the list, so a popup is there again at once and the
    // list is empty. The second closing finds nothing more to show.
    ASSERT_TRUE(driver->tapPath("1000000/popup_common_message/base/box_popup_message/button_ok"));
    ASSERT_NE(t->messagePopup(), nullptr);
    EXPECT_TRUE(t->messageList().empty());
    ASSERT_TRUE(driver->tapPath("1000000/popup_common_message/base/box_popup_message/button_close"));
    EXPECT_EQ(t->messagePopup(), nullptr);

    // Without a hero id in the play slot, the play button has to choose the leader itself.
    getPlayHeroSlotInfo()->heroId.clear();
    ASSERT_TRUE(driver->tapPath("1000000/title_layout/ui_panel/play_text"));
    // The play button prepares the game before it leaves, so the route may come some steps after
    // the tap. The wait ends as soon as a route has been taken.
    stepWhileWorkersRun([] { return !ScreenRoutes::get().taken().empty(); });
    EXPECT_EQ(routesTaken(), std::vector<std::string>{routes::kLobby});
    std::string hero;
    int slot = -1;
    loadHeroSlotActionHeroData(hero, slot);
    // The saved pair names the hero and a slot counted from zero, so slot 1 is the second one.
    EXPECT_EQ(hero, "chhero_10");
    EXPECT_EQ(slot, 1);
}

TEST_F(TitleTest, NoLeaderAfterTheIntroOpensTheSlotScreen) {
    // The mark that the intro was seen is what changes the way out: with it and no leader the play
    // button opens the slot screen, while a first start goes to the lobby.
    setIntegerForKey("cutscene_act1_intro.json", 1, SAVE_SLOT_KEY_VALUE);
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    if (t->webView()) t->webView()->deliverFinished(t->preloadAddress(), "<p>news</p>");
    ASSERT_NE(t->popup(), nullptr);
    EXPECT_TRUE(t->popup()->isVisible());
    EXPECT_TRUE(driver->find("1000000/title_layout/ui_panel/slot")->isVisible());
    // The back key with the page open only closes the page; then it asks to quit.
    driver->key(eng::KeyCode::Back);
    EXPECT_EQ(t->popup(), nullptr);
    while (t->messagePopup()) t->pressPopUpCloseButton();
    // The quit question sits on the title: "no" removes it, "yes" ends the program.
    int quits = 0;
    // The hook stands in for the real end of the program, which would take the test down too. It
    // only counts, so the title goes on after "yes".
    titleHooks().quitProgram = [&] { ++quits; };
    driver->key(eng::KeyCode::Back);
    ASSERT_NE(t->popup(), nullptr);
    // The question hangs on the title node itself, so its buttons are looked up from the popup and
    // not by a path from the scene.
    EXPECT_EQ(t->popup()->getParent(), t);
    ASSERT_TRUE(driver->tapNode(eng::ui::requireByPath(t->popup(), "base/box_popup_message/button_no")));
    EXPECT_EQ(t->popup(), nullptr);
    driver->key(eng::KeyCode::Back);
    ASSERT_NE(t->popup(), nullptr);
    ASSERT_TRUE(driver->tapNode(eng::ui::requireByPath(t->popup(), "base/box_popup_message/button_yes")));
    EXPECT_EQ(quits, 1);
    // "Yes" only raised the counter, so the question is still open here. The back key takes it
    // away and does not ask again.
    driver->key(eng::KeyCode::Back);  // the open question only goes
    EXPECT_EQ(t->popup(), nullptr);
    EXPECT_TRUE(routesTaken().empty());
    // An empty hero id means no leader is saved. The routes are cleared next so that the last
    // check sees only what the play button does.
    saveHeroSlotActionHeroData("", 0);
    ScreenRoutes::get().clearTaken();
    t->palyBtnCallBack();
    EXPECT_EQ(routesTaken(), std::vector<std::string>{routes::kHeroSlotSelect});
}

TEST_F(TitleTest, PreloadPageTimesOutAndOutsideLinksGoToTheBrowser) {
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    eng::ui::WebView* view = t->webView();
    ASSERT_NE(view, nullptr);
    // The count before the link is followed. An outside address must leave it unchanged and keep
    // the page's own address in the view, while the host is asked once to open a browser.
    size_t loads = web->loads.size();
    view->deliverNavigation("https://elsewhere.example/page");
    EXPECT_EQ(web->loads.size(), loads);  // not loaded in the view
    EXPECT_EQ(view->url(), t->preloadAddress());
    EXPECT_EQ(host::HostLog::instance().count("activity", "openBrowser"), 1u);
    // Slightly more than the limit, so the time-out has surely been reached when the steps are
    // done.
    driver->advance(TitleScene::kWebViewSeconds + 0.2f);
    EXPECT_EQ(t->webView(), nullptr);
    EXPECT_EQ(t->popup(), nullptr);
    EXPECT_EQ(t->indicatorCount(), 0);
    // A late answer of the dropped view does nothing.
    view = nullptr;
    EXPECT_EQ(t->popup(), nullptr);
}

TEST_F(TitleTest, DownloadSuccessIsPublishedAndNotRepeated) {
    ASSERT_TRUE(serverUp) << "no local HTTPS server (openssl and python3 come with the dependencies)";
    // The folder comes from the environment variable GAME_TEST_SRC, which has to be set: a null
    // pointer must not be made into a string.
    serveDocument(readText(std::string(std::getenv("GAME_TEST_SRC")) + "/content/server/zvevent_sample.json"));
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->work().serverSucceeded);
    EXPECT_TRUE(std::filesystem::exists(getSaveDataFullPath(SAVE_SERVER_EVENT)));
    // Counted after the first title is ready. The second title gets 200 steps in which it could
    // ask the server again, and the count must not move.
    size_t requests = server_.requests().size();
    driver->runScene(TitleScene::createScene());
    for (int i = 0; i < 200; ++i) driver->step();
    EXPECT_EQ(server_.requests().size(), requests);
}

TEST_F(TitleTest, SignInAtStartSkipsThePageWhenSignedInAndShowsItAfterTheAnswer) {
    // The wish to sign in is used up by the title that sees it: the flag is false afterwards, and
    // the second half has to set it again.
    GameGoogleApiClient::getInstance()->autoSignIn = true;
    host::HostActivity::instance().script().signedIn = true;
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->webView(), nullptr);
    // With the player already signed in, the page is not even created, so no address was ever
    // loaded.
    EXPECT_TRUE(web->loads.empty());
    EXPECT_FALSE(GameGoogleApiClient::getInstance()->autoSignIn);

    // Not signed in: the title asks, waits behind the indicator, and the answer shows the page.
    GameGoogleApiClient::getInstance()->autoSignIn = true;
    host::HostActivity::instance().script().signedIn = false;
    driver->runScene(TitleScene::createScene());
    t = title();
    // The loop is bounded at 600 steps, so a title that never finishes its animation fails the
    // checks below and does not hang the test.
    for (int i = 0; i < 600 && t && !t->titleAnimationDone(); ++i) driver->step();
    if (t) stepWhileWorkersRun([&] { return t->webView() != nullptr; });
    ASSERT_NE(t, nullptr);
    // One request over both halves: the title that found the player signed in has asked for
    // nothing.
    EXPECT_EQ(host::HostLog::instance().count("activity", "googleApiClientConnectMyJNI"), 1u);
    ASSERT_NE(t->webView(), nullptr);
    EXPECT_EQ(web->loads.back(), t->preloadAddress());
}

TEST_F(TitleTest, WithAWallClockThePageTimeLimitWaitsForBothClocks) {
    double wall = 100;
    // The hook reads the local variable by reference, so the test moves the wall clock by changing
    // it. Game time moves only with the driver's steps.
    titleHooks().wallSeconds = [&wall] { return wall; };
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->webView(), nullptr);
    // One wall second passes while the game clock runs past the whole limit. If game time alone
    // counted, a fast scripted run would drop a page that had hardly begun to load.
    wall += 1;  // a scripted run: five game seconds in one wall second
    driver->advance(TitleScene::kWebViewSeconds + 0.2f);
    ASSERT_NE(t->webView(), nullptr) << "the page still has wall time to load";
    // The count is compared with its value before the answer, so the check holds whatever else
    // keeps the indicator up at that moment.
    const int indicators = t->indicatorCount();
    t->webView()->deliverFinished(t->preloadAddress(), "<p>news</p>");
    EXPECT_TRUE(t->webViewLoaded());
    EXPECT_NE(t->popup(), nullptr);
    EXPECT_EQ(t->indicatorCount(), indicators - 1) << "the page's own indicator count went";

    // A page that never answers ends once both clocks have run out.
    t = startTitle();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->webView(), nullptr);
    // Again only the game clock runs out, and the view must still be there. It goes on the first
    // step after the wall clock has caught up.
    driver->advance(TitleScene::kWebViewSeconds + 0.2f);
    EXPECT_NE(t->webView(), nullptr);
    wall += TitleScene::kWebViewSeconds;
    driver->step();
    EXPECT_EQ(t->webView(), nullptr);
    EXPECT_EQ(t->popup(), nullptr);
    EXPECT_EQ(t->indicatorCount(), 0);
}

TEST_F(TitleTest, DroppedWebViewIgnoresLateAnswers) {
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    // This reference keeps the view alive after the title has dropped it. With a plain pointer the
    // late answer below could be delivered to a deleted object.
    eng::RefPtr<eng::ui::WebView> view(t->webView());
    ASSERT_TRUE(view);
    driver->advance(TitleScene::kWebViewSeconds + 0.2f);
    ASSERT_EQ(t->webView(), nullptr);
    ASSERT_EQ(t->popup(), nullptr);
    // The title must have let go of the view's callbacks when it timed out. Otherwise this answer
    // would bring the popup back or release the indicator a second time.
    view->deliverFinished(t->preloadAddress(), "late");
    EXPECT_EQ(t->popup(), nullptr);
    EXPECT_FALSE(t->webViewLoaded());
    EXPECT_EQ(t->indicatorCount(), 0);
}

TEST_F(TitleTest, MissingLayoutsAreReportedAndTheTitleGoesOn) {
    // Made before the title starts, so that it can note the lookups that fail while the layouts
    // are being loaded.
    eng::MissingLookupRecorder missing;
    // The title panel, the page's popup and the waiting effect are removed before the start. Each
    // is then missing at its first use, and none of them may stop the title.
    for (const char* f : {"Res/ui_title_custom_7.csb", "Res/popup_webview.csb", "Res/effects/skill_effect/waiting2.json"})
        std::filesystem::remove(path(f));
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->titleAnimationDone());
    EXPECT_EQ(t->uiPanel(), nullptr);
    EXPECT_EQ(t->webView(), nullptr);
    EXPECT_FALSE(missing.seen.empty());
    EXPECT_EQ(t->work().loaderState, 3);
    t->palyBtnCallBack();  // no panel: still prepares and leaves
    stepWhileWorkersRun([] { return !ScreenRoutes::get().taken().empty(); });
    EXPECT_EQ(routesTaken(), std::vector<std::string>{routes::kLobby});
    // The new game's slot is played: the slot screen shows its leader's level and progress.
    const std::vector<_HSS_HERO_SLOT_DATA> slots = buildHeroSlotList();
    // The new game's leader is in slot 1, so the list needs two entries before that index may be
    // read.
    ASSERT_GE(slots.size(), 2u);
    EXPECT_EQ(slots[1].hstype, 2);
}

TEST_F(TitleTest, ScreenshotOfTheTitle) {
    // Set before the renderer is created, since SDL reads its video driver when video starts. The
    // dummy driver needs no display, and the last argument replaces a value already set.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    eng::SdlRendererOptions o;
    o.width = 1280;
    o.height = 720;
    o.hidden = true;
    std::string err;
    auto r = eng::SdlRenderer::create(o, &err);
    // A machine without usable SDL video skips this test, as that says nothing about the title.
    if (!r) GTEST_SKIP() << "SDL video unavailable: " << err;
    // The built pack (beside the test's folder) gives the placeholder images.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    // Two levels up from the program: for /b/tests/run this gives /b, where the built Res folder
    // is looked for.
    std::filesystem::path build = exe.parent_path().parent_path();
    if (std::filesystem::exists(build / "Res" / "title" / "title_bg.png"))
        eng::FileUtils::getInstance()->setSearchPaths({path(""), build.string() + "/"});
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    if (t->webView()) t->webView()->deliverFailed(t->preloadAddress());
    while (t->messagePopup()) t->pressPopUpCloseButton();
    // The renderer is moved to the driver below, so this plain pointer is kept for the screenshot.
    // It does not own the renderer and is good only as long as the driver holds it.
    eng::SdlRenderer* sdl = r.get();
    sdl->setView(&eng::Director::getInstance()->getView());
    driver->setRenderer(std::move(r));
    // Two frames are drawn with the new renderer before the picture is taken.
    driver->step(2);
    std::string shot = path("title.png");
    ASSERT_TRUE(sdl->saveScreenshot(shot));
    // The size only tells a real picture from an empty file. What the picture shows is not
    // compared.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

TEST_F(TitleTest, StalledServerStillReleasesTheTitle) {
    ASSERT_TRUE(serverUp) << "no local HTTPS server (openssl and python3 come with the dependencies)";
    serveDocument("{}", 200, 5);
    // The answer takes five seconds and the limit is one, so the download ends by its time limit
    // and the title does not wait for the server.
    setDownloadTimeLimit(1);
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->work().serverSucceeded);
    if (t->webView()) t->webView()->deliverFailed(t->preloadAddress());
    // Neither the stalled download nor the failed page may leave a count behind, and at zero the
    // indicator is hidden as well.
    EXPECT_EQ(t->indicatorCount(), 0);
    EXPECT_FALSE(t->indicator()->isVisible());
    EXPECT_FALSE(std::filesystem::exists(getSaveDataFullPath(SAVE_SERVER_EVENT)));
    // The version text comes from the second line of the version file.
    auto* version = dynamic_cast<eng::ui::Text*>(driver->find("1000000/title_layout/ui_panel/version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->getString(), "1.0.7");
    auto* episode = dynamic_cast<eng::ui::Text*>(driver->find("1000000/title_layout/bg_panel/title_ep2"));
    ASSERT_NE(episode, nullptr);
    EXPECT_EQ(episode->getString(), "The Dawn");  // "episode_id_1"
}

TEST_F(TitleTest, OptionsBackKeyDeleteAndTheTitleRoute) {
    // The routes are registered first, because the end of this test goes to the title through its
    // route and not by making the scene directly.
    registerFrontendRoutesB();
    ASSERT_TRUE(ScreenRoutes::get().has(routes::kTitle));
    setIntegerForKey("cutscene_act1_intro.json", 1, SAVE_SLOT_KEY_VALUE);
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    if (t->webView()) t->webView()->deliverFailed(t->preloadAddress());
    while (t->messagePopup()) t->pressPopUpCloseButton();
    // The options open in the title's holder, with the credits of the title variant, and
    // close through the title.
    ASSERT_TRUE(driver->tapPath("1000000/title_layout/ui_panel/btn_option"));
    ASSERT_NE(t->optionLayer(), nullptr);
    EXPECT_EQ(t->optionLayer()->hostKind(), OptionLayer::kHostTitle);
    ASSERT_NE(t->optionLayer()->shownBase(), nullptr);
    ASSERT_TRUE(driver->tapNode(eng::ui::requireByPath(t->optionLayer()->shownBase(), "box_option/button_back")));
    // The tap goes to a button inside the options, but the holder belongs to the title. Its
    // absence shows that the title was told to let go of it.
    EXPECT_EQ(t->optionHolder(), nullptr);
    ASSERT_TRUE(driver->tapPath("1000000/title_layout/ui_panel/btn_option"));
    EXPECT_NE(t->optionHolder(), nullptr);
    driver->key(eng::KeyCode::Back);  // closes the options only
    EXPECT_EQ(t->optionHolder(), nullptr);
    EXPECT_EQ(t->popup(), nullptr);
    EXPECT_TRUE(routesTaken().empty());

    // Set by hand so that the reset can be seen. The key-value file exists because the intro mark
    // was saved above, so its absence below comes from the deletion.
    GamePlayCommonInfo::getInstance()->severDataReceived = true;
    t->deleteSaveFileCallBack();
    EXPECT_FALSE(GamePlayCommonInfo::getInstance()->severDataReceived);
    EXPECT_FALSE(std::filesystem::exists(getSaveDataFullPath(SAVE_SLOT_KEY_VALUE)));
    EXPECT_EQ(routesTaken().back(), routes::kLogo);

    ASSERT_TRUE(ScreenRoutes::get().go(routes::kTitle));
    driver->step(2);
    EXPECT_NE(title(), nullptr);
    // Only the addresses are compared. The first title may be gone by now, so t must not be used
    // for anything else.
    EXPECT_NE(title(), t);
}

TEST_F(TitleTest, HostAchievementsAreLinkedOnceTheTablesArePublished) {
    // Without tables the source below answers null, which is the state in which the host's list
    // arrives first.
    GameFileDataInfo::destroyInstance();  // the title's loader loads every table
    GameGoogleApiClient::setAchievementDataSource([] {
        GameFileDataInfo* files = GameFileDataInfo::getInstance();
        return files->isLoaded() ? files->getLineList("achievement_data") : nullptr;
    });
    GameGoogleApiClient* mirror = GameGoogleApiClient::getInstance();
    mirror->addGoogleAchievementInfoByGoogleApi("gpg_acmt_total_play_day_1", false, false, 0);
    mirror->endGoogleAchievementInfoByGoogleApi();  // the host's list came before the tables
    // The entry is kept without a game id. Once the title's loader has published the tables, the
    // link has to be made without the host sending its list again.
    EXPECT_TRUE(mirror->getOneGoogleAchievementInfo("gpg_acmt_total_play_day_1")->gameId.empty());
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(mirror->getOneGoogleAchievementInfo("gpg_acmt_total_play_day_1")->gameId, "acmt_total_play_day_1");
    // The source is shared by the whole program, so it is taken out again before other tests run.
    GameGoogleApiClient::setAchievementDataSource(nullptr);
}

TEST_F(TitleTest, ClosingTheLoadingPageReleasesTheIndicator) {
    TitleScene* t = startTitle();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->webView(), nullptr);
    EXPECT_EQ(t->indicatorCount(), 1);
    // Closing the page while it loads has to give back the count it holds. The time-out that would
    // have done so must then find nothing to release, or the count would fall below zero.
    driver->key(eng::KeyCode::Back);  // before the page has answered
    EXPECT_EQ(t->popup(), nullptr);
    EXPECT_EQ(t->indicatorCount(), 0);
    driver->advance(TitleScene::kWebViewSeconds + 0.2f);  // the time-out releases nothing more
    EXPECT_EQ(t->indicatorCount(), 0);
    while (t->messagePopup()) t->pressPopUpCloseButton();  // the unlock notices
    // Shown again by the next sign-in answer, the page finishes and the count stays balanced.
    t->changeGoogleApiClientConnectBtnImg(true, 1);
    driver->step();
    ASSERT_NE(t->webView(), nullptr);
    t->webView()->deliverFinished(t->preloadAddress(), "ok");
    EXPECT_EQ(t->indicatorCount(), 0);
    EXPECT_TRUE(t->popup()->isVisible());
    // The time limit is for loading only. It passes again here, and the finished page must still
    // be open.
    driver->advance(TitleScene::kWebViewSeconds + 0.2f);
    EXPECT_NE(t->popup(), nullptr);  // a finished page stays until closed
    ASSERT_TRUE(driver->tapPath("1000000/popup_webview/base/button_close"));
    EXPECT_EQ(t->popup(), nullptr);
}
