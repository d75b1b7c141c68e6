// The logo's way to the title screen, driven frame by frame: the logo animation's end
// event, the permission answer, where the expansion archive is found, unpacking it on the
// unpacking screen, the missing-resources box, and the prologue on the first start only.
#include <filesystem>

#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "frontend/ExpansionArchive.h"
#include "frontend/LogoScene.h"
#include "frontend/PrologueCutscene.h"
#include "frontend/ResUnzipScene.h"
#include "frontend/tests/FrontendTestSupport.h"
#include "frontend/tests/ZipTestSupport.h"

namespace fs = std::filesystem;
using frontend_test::FrontendTest;

namespace {

// SetUp reports this same name as the running package, and the helpers below build folder and
// archive names from it. If the two differed, the logo would look for other names than the ones
// the tests write.
constexpr const char* kPackage = "com.isorpg.game";

class LogoTest : public FrontendTest {
protected:
    // The third search place normally hangs off a fixed root outside the test's folder. It is
    // moved below path() here, so the tests can create and remove archives in it. The scripted
    // version code 7 is the number that putArchive uses by default, which makes a plain
    // putArchive(place) the archive of the running version.
    void SetUp() override {
        FrontendTest::SetUp();
        setExpansionArchiveFixedRoot(path("mnt/sdcard"));
        host::HostActivity::instance().script().versionCode = "7";
        host::HostActivity::instance().script().packageName = kPackage;
    }
    // The root is set through a free function and outlives the fixture, so the usual value has to
    // be put back for whatever test runs next.
    void TearDown() override {
        setExpansionArchiveFixedRoot("/mnt/sdcard");
        FrontendTest::TearDown();
    }
    // Place 0 and place 1 lie under the storage folder, with and without the extra "data" level.
    // Every other number gives the folder under the fixed root.
    std::string folder(int place) const {
        const std::string storage = path("storage");
        if (place == 0) return storage + "/Android/obb/" + kPackage;
        if (place == 1) return storage + "/Android/data/obb/" + kPackage;
        return path("mnt/sdcard") + "/Android/obb/" + kPackage;
    }
    // The version is text and not a number, so that a test can also write a name such as "007".
    // The archive has three entries, one folder and two files, and the unpacking test counts on
    // exactly that number.
    std::string putArchive(int place, const std::string& version = "7") {
        fs::create_directories(folder(place));
        std::string p = folder(place) + "/main." + version + "." + kPackage + ".obb";
        EXPECT_TRUE(zip_test::writeZip(p, {{"Res/", "", false},
                                            {"Res/unpacked/readme.txt", "from the archive"},
                                            {"Res/unpacked/big.bin", std::string(40000, 'z')}}));
        return p;
    }
    // The running scene is used without a null check, so this may be called only once a scene
    // runs. unzip() below also copes with having no scene at all.
    LogoScene* logo() const { return driver->runningScene()->getChildByTag<LogoScene>(LogoScene::kTag); }
    ResUnzipScene* unzip() const {
        auto* s = driver->runningScene();
        return s ? s->getChildByTag<ResUnzipScene>(ResUnzipScene::kTag) : nullptr;
    }
    // Runs the logo until its animation has ended and the permission answer arrived.
    void runLogo() {
        // A failed ASSERT in this helper leaves only the helper. The calling test carries on, so
        // its own checks still have to make sense then.
        driver->runScene(LogoScene::createScene());
        ASSERT_NE(logo(), nullptr);
        driver->advance(2.5f);  // the 120-frame logo and the activity's answer
    }
    // Steps until the unpacking screen has handled the worker's result.
    void finishUnzip() {
        ASSERT_NE(unzip(), nullptr);
        // Unpacking goes on in real time while the frames are driven by hand. The short sleep
        // gives the worker time as long as it has not reported a result; after that the frames run
        // without waiting until the screen has dealt with it. The limit of 600 passes, about 1.2
        // seconds of requested sleep, turns a hang into a failed assertion.
        for (int i = 0; i < 600 && unzip()->getUnzipState() != kUnzipHandled; ++i) {
            if (unzip()->getUnzipState() == kUnzipRunning || unzip()->getUnzipState() == kUnzipNotStarted)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            driver->step(1);
        }
        ASSERT_EQ(unzip()->getUnzipState(), kUnzipHandled);
    }
};

TEST_F(LogoTest, GrantedWithTheArchiveInEachPlaceUnpacksItOnce) {
    // Each pass starts from nothing: the archives of the other places are removed, so only one
    // place can supply the file, and so are the unpacked files, so their presence later proves
    // this pass wrote them.
    for (int place = 0; place < 3; ++place) {
        SCOPED_TRACE(place);
        fs::remove_all(path("storage"));
        fs::remove_all(path("mnt"));
        fs::remove_all(path("Res/unpacked"));
        // A stored version of 0 differs from the running version 7, which is what makes the logo
        // unpack. The previous pass left 7 here.
        setIntegerForKey("wtVerCode", 0, SAVE_KEY_VALUE);
        getPlayHeroSlotInfo()->slot = 1;  // no leader stored: the check takes slot 1
        // The mark is stored per slot, so the active slot has to be set first. Without the mark
        // the prologue would play and the title route would not be taken yet.
        ASSERT_TRUE(setIntegerForKey(kPrologueCutscene, 1, SAVE_SLOT_KEY_VALUE));  // seen
        putArchive(place);
        // Routes already taken stay recorded, so without this the title route of an earlier pass
        // would satisfy the check at the end.
        ScreenRoutes::get().clearTaken();
        runLogo();
        ASSERT_NE(unzip(), nullptr) << "the unpacking screen replaces the logo";
        EXPECT_EQ(unzip()->getVersionCode(), 7);
        finishUnzip();
        // The folder entry counts as well: "Res/" plus two files makes 3.
        EXPECT_EQ(unzip()->getEntriesDone(), 3);
        EXPECT_EQ(getIntegerForKey("wtVerCode", SAVE_KEY_VALUE), 7);
        EXPECT_TRUE(fs::exists(path("Res/unpacked/readme.txt")));
        auto* bar = dynamic_cast<eng::ui::LoadingBar*>(at("1000000/root/base/pro_bg/unzip_progress"));
        ASSERT_NE(bar, nullptr);
        EXPECT_FLOAT_EQ(bar->getPercent(), 100.f);
        EXPECT_FALSE(shown("1000000/root/base"));
        EXPECT_TRUE(tookRoute(routes::kTitle));
    }
    // The same version again: no unpacking, straight on.
    ScreenRoutes::get().clearTaken();
    // The last pass left its archive in place and stored version 7, so the equal version alone is
    // what skips the unpacking.
    runLogo();
    EXPECT_EQ(unzip(), nullptr);
    EXPECT_TRUE(tookRoute(routes::kTitle));
    EXPECT_TRUE(eng::shownMessageBoxes().empty());
}

TEST_F(LogoTest, OldArchivesOfThePackageAreDeletedByListingTheFolder) {
    putArchive(1, "7");
    // With version 7 running, 0, 3 and 4 go, while the two versions before it, 5 and 6, stay. The
    // newer 12, the odd spelling "007" and the other package's archive stay too.
    for (const char* v : {"0", "3", "4", "5", "6", "12", "007"}) putArchive(1, v);
    data_test::writeText(folder(1) + "/main.2.other.game.obb", "x");
    setIntegerForKey("wtVerCode", 7, SAVE_KEY_VALUE);
    runLogo();
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder(1))) left.push_back(e.path().filename().string());
    // A directory listing comes in no fixed order. Sorting is by character, which is why "12"
    // stands before "2" in the expected list.
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected = {"main.007.com.isorpg.game.obb", "main.12.com.isorpg.game.obb",
                                               "main.2.other.game.obb", "main.5.com.isorpg.game.obb",
                                               "main.6.com.isorpg.game.obb", "main.7.com.isorpg.game.obb"};
    EXPECT_EQ(left, expected);
    // Version 2 deletes nothing; a huge version code costs one listing.
    EXPECT_EQ(deleteOldExpansionArchives(folder(1), 2, kPackage), 0);
    // Four of the six files left qualify: 5, 6, 7 and 12. The other two are "007" and the file of
    // the other package.
    EXPECT_EQ(deleteOldExpansionArchives(folder(1), 2147483647, kPackage), 4);  // "007" is no name the store writes
}

TEST_F(LogoTest, DeniedShowsThePopupWhoseButtonEndsTheProgram) {
    host::HostActivity::instance().script().permissionAnswer = 0;
    runLogo();
    ASSERT_TRUE(shown("1000000/permission_popup/base/box/close_btn"));
    // The answer has arrived, so the logo must have stopped asking for it, even though it stays on
    // screen behind the popup.
    EXPECT_FALSE(logo()->isPollingPermission());
    EXPECT_FALSE(eng::Director::getInstance()->isEnding());
    ASSERT_TRUE(driver->tapPath("1000000/permission_popup/base/box/close_btn"));
    EXPECT_TRUE(eng::Director::getInstance()->isEnding());
    EXPECT_FALSE(tookRoute(routes::kTitle));
}

TEST_F(LogoTest, WithoutArchiveAndResourcesTheErrorBoxShowsAndTheLogoStays) {
    usePack(false);  // not even the logo layout: the logo goes on without its animation
    runLogo();
    ASSERT_EQ(eng::shownMessageBoxes().size(), 1u);
    EXPECT_EQ(eng::shownMessageBoxes()[0].title, "Error 003");
    EXPECT_EQ(eng::shownMessageBoxes()[0].text, getLocalString("ErrCode003"));
    EXPECT_NE(logo(), nullptr);
    EXPECT_FALSE(tookRoute(routes::kTitle));
}

TEST_F(LogoTest, AFailedUnpackingShowsError002AndKeepsTheOldVersion) {
    fs::create_directories(folder(0));
    // The archive is found and has the right version, but its only entry would climb out of the
    // target folder, so the unpacker refuses it.
    ASSERT_TRUE(zip_test::writeZip(folder(0) + "/main.7." + kPackage + ".obb", {{"../evil.txt", "x"}}));
    setIntegerForKey("wtVerCode", 6, SAVE_KEY_VALUE);
    runLogo();
    // A failure also ends in the handled state, so the same helper serves both outcomes.
    finishUnzip();
    ASSERT_EQ(eng::shownMessageBoxes().size(), 1u);
    EXPECT_EQ(eng::shownMessageBoxes()[0].title, "Error 002");
    EXPECT_EQ(getIntegerForKey("wtVerCode", SAVE_KEY_VALUE), 6);
    EXPECT_NE(unzip(), nullptr);  // the screen stays
    EXPECT_FALSE(tookRoute(routes::kTitle));
}

TEST_F(LogoTest, ThePrologueOfTheStoredSlotPlaysOnceWhicheverScreenChecks) {
    saveHeroSlotActionHeroData("chhero_17", 2);
    putArchive(0);
    runLogo();
    finishUnzip();
    // The unpacking screen took the stored slot as the active one before checking.
    EXPECT_EQ(getPlayHeroSlotInfo()->slot, 2);
    ASSERT_EQ(cutscenes, std::vector<std::string>{kPrologueCutscene});
    EXPECT_FALSE(tookRoute(routes::kTitle));  // the overlay goes on when the prologue ends
    EXPECT_EQ(getIntegerForKey(kPrologueCutscene, SAVE_SLOT_KEY_VALUE), 1);
    // The next start: the logo sees the mark of the same slot.
    initPlayHeroSlotInfo();
    // The version stored by the first run equals the running one, so nothing is unpacked and the
    // logo itself makes the prologue check this time.
    runLogo();
    EXPECT_EQ(cutscenes.size(), 1u);
    EXPECT_TRUE(tookRoute(routes::kTitle));
}

TEST_F(LogoTest, ABrokenCutsceneRowStillPlaysThePrologueWithoutMusic) {
    overrideTable("cutscene_data", "cutscene_file,act,episode,music\nother,1,2,3,4\n");
    // The recorder has to exist before the logo runs, since it is meant to catch the lookup of the
    // missing row on the way.
    eng::MissingLookupRecorder missing;
    runLogo();
    EXPECT_EQ(cutscenes.size(), 1u);
    EXPECT_TRUE(missing.has(eng::LookupKind::TableRow, kPrologueCutsceneRow));
}

TEST_F(LogoTest, ALogoAnimationWithoutItsEndEventStillGoesOn) {
    // An equal version keeps the unpacking screen out of this test.
    setIntegerForKey("wtVerCode", 7, SAVE_KEY_VALUE);
    data_test::writeText(path("Res/logo/plain.ExportJson"),
                         R"({"name": "plain", "bones": [{"name": "b", "displays": []}],
                             "animations": [{"name": "logo", "duration": 10, "loop": false}]})");
    data_test::writeText(path("Res/ui_title_logo.csb"),
                         R"({"version": 1, "root": {"type": "Node", "name": "root", "children": [
                             {"type": "Panel", "name": "Panel_15", "children": [
                               {"type": "Armature", "name": "ArmatureNode_1", "file": "Res/logo/plain.ExportJson",
                                "animation": "logo", "loop": false, "autoPlay": true}]}]}})");
    // The layout and the armature were only just written, so remembered file lookups are dropped
    // before the logo asks for them.
    eng::FileUtils::getInstance()->purgeCachedEntries();
    eng::MissingLookupRecorder missing;
    runLogo();
    EXPECT_TRUE(missing.seen.empty());  // the armature itself loaded
    EXPECT_EQ(cutscenes.size(), 1u);  // the prologue of the first start
    // Exactly one request shows that the logo's fallback for the missing event does not start the
    // permission step twice.
    EXPECT_EQ(host::HostLog::instance().count("activity", "checkPermission"), 1u);
}

TEST_F(LogoTest, Screenshots) {
    driver->runScene(LogoScene::createScene());
    // Half a second is well before the logo's end, so the picture still shows the animation.
    driver->advance(0.5f);
    screenshot("logo");
    eng::Scene* s = ResUnzipScene::createScene();
    driver->runScene(s);
    screenshot("res_unzip");
}

}  // namespace
