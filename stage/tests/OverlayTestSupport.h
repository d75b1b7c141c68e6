// Fixture of the overlay tests: the sample tables enciphered into a fresh writable folder
// and loaded, the built content pack behind it (layouts, skeletons, dialogues, strings),
// English texts, the leader "chhero_3" in the party, a headless director, and recording
// stand-ins for the screens an overlay runs over and for the stage event engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/store/GameFileDataInfo.h"
#include "data/records/HeroInfo.h"
#include "data/progress/StagePlay.h"
#include "data/tests/RecordsTestSupport.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/UiHelpers.h"
#include "stage/ScreenRoutes.h"
#include "stage/overlay/OverlayHosts.h"

namespace overlay_test {

// Every call of an overlay on a screen or the event engine, in order.
using Calls = std::vector<std::string>;

// Commands from an overlay are appended to calls, while queries such as hudControlType() answer
// from the public fields and leave no entry. A test sets the fields before it runs the overlay and
// reads calls afterwards. Each recorder keeps its own list, so order can be checked within one
// screen but not between two of them.
class RecordingBattle : public eng::Layer, public OverlayBattleScene {
public:
    // The caller does not own the result. It has to get a parent, as runScreen() gives it, before
    // the next frame ends, because the pool drains then and would free a layer that nothing holds.
    static RecordingBattle* create() { return eng::createAutoreleased<RecordingBattle>(); }
    void hideHudMenu() override { calls.push_back("hideHud"); }
    void showHudMenu() override { calls.push_back("showHud"); }
    void resumeBattleMusic() override { calls.push_back("music"); }
    int hudControlType() const override { return controlType; }
    bool isBattlePausedFlag() const override { return pausedFlag; }
    void removeHelpPopup() override { calls.push_back("removeHelpPopup"); }
    // The entry is spelled "removeDungeonInfo", unlike the method name, so a test has to compare
    // with that spelling.
    void removeDeungeonInfoPopup() override { calls.push_back("removeDungeonInfo"); }
    // Both numbers go into one entry: setIsRunCheck(3, 1) logs "runCheck 3 1".
    void setIsRunCheck(int bit, int on) override {
        calls.push_back("runCheck " + std::to_string(bit) + " " + std::to_string(on));
    }
    void startStageAnimationEnded() override { calls.push_back("startEnded"); }
    void bossCombatAnimationEnded() override { calls.push_back("bossEnded"); }
    // The second string is dropped, so a test can tell events apart by name alone.
    void overlayAnimationEvent(const std::string& name, const std::string&) override {
        calls.push_back("event " + name);
    }
    Calls calls;
    // Answers for hudControlType() and isBattlePausedFlag(). No recorded call changes them:
    // hideHudMenu() or resumeBattleMusic() leaves both as the test set them.
    int controlType = 0;
    bool pausedFlag = false;
};

// Stands in for the win screen: chosenButton() reports the field button, so a test picks the
// branch an overlay takes by setting it first.
class RecordingStageWin : public eng::Layer, public OverlayStageWinScreen {
public:
    static RecordingStageWin* create() { return eng::createAutoreleased<RecordingStageWin>(); }
    int chosenButton() const override { return button; }
    void winScnGotoNextStage() override { calls.push_back("nextStage"); }
    // Logs the replay and then returns replayShowsEnding, so the flag must be set before the
    // overlay asks. It starts as false.
    bool winScnStageReplay() override {
        calls.push_back("replay");
        return replayShowsEnding;
    }
    void showEndCutscene() override { calls.push_back("showEndCutscene"); }
    void checkEpliogueCutsceneShow() override { calls.push_back("checkEpilogue"); }
    void popupNextStage() override { calls.push_back("popupNextStage"); }
    Calls calls;
    int button = 0;
    bool replayShowsEnding = false;
};

// Logs lobby commands with their argument, so quickBattleStart(2) becomes "quickBattle 2". The
// epilogue query answers from the field and is not logged.
class RecordingLobby : public eng::Layer, public OverlayLobbyScreen {
public:
    static RecordingLobby* create() { return eng::createAutoreleased<RecordingLobby>(); }
    void clearCutScenePlaying() override { calls.push_back("clearCutScene"); }
    bool isEpiloguePlaying() const override { return epilogue; }
    void quickBattleStart(int mode) override { calls.push_back("quickBattle " + std::to_string(mode)); }
    Calls calls;
    bool epilogue = false;
};

class RecordingGate : public eng::Layer, public OverlayTitleGate {
public:
    static RecordingGate* create() { return eng::createAutoreleased<RecordingGate>(); }
    void moveToTitle() override { calls.push_back("moveToTitle"); }
    Calls calls;
};

// Has no log and no fields: the interface can be met without overriding anything, so the layer's
// type is all it offers to an overlay.
class RecordingStoryReplay : public eng::Layer, public OverlayStoryReplayScreen {
public:
    static RecordingStoryReplay* create() { return eng::createAutoreleased<RecordingStoryReplay>(); }
};

// A plain node rather than a layer, with a counter in place of a log: two calls of
// itemBoxOpenRun() leave runs at 2.
class RecordingBoxOwner : public eng::Node, public BoxOpenOwner {
public:
    static RecordingBoxOwner* create() { return eng::createAutoreleased<RecordingBoxOwner>(); }
    void itemBoxOpenRun() override { ++runs; }
    int runs = 0;
};

// Not a node and not reference counted. The fixture holds it by value and registers its address,
// so the registration has to be taken back before the fixture is destroyed.
class RecordingReports : public OverlayEventReports {
public:
    void checkDialogEndTrage(const std::string& id) override { calls.push_back("dialogEnd " + id); }
    void checkCutSceneAnimationEndTrage(const std::string& name) override { calls.push_back("cutSceneEnd " + name); }
    Calls calls;
};

class OverlayTest : public records_test::RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // The test's writable folder is listed ahead of the built content, and the cached entries
        // are purged once the new paths are set.
        eng::FileUtils::getInstance()->setSearchPaths({dir_, std::string(GAME_TEST_BUILD_DIR) + "/"});
        eng::FileUtils::getInstance()->purgeCachedEntries();
        setLanguageType(1);  // English
        addHeroToBand("chhero_3", 1);
        // The hero joins the band first because the party entry is looked up there by id. A party
        // that already has members is left as it is.
        if (getPartyListP()->empty()) addHeroToParty(getBandHeroById("chhero_3"));
        initStagePlay();
        setOverlayEventReports(&reports);
        ScreenRoutes::get().reset();
        driver = std::make_unique<eng::HeadlessDriver>();
    }
    void TearDown() override {
        // The driver goes before the drain, and reports stays registered through both, so an
        // overlay that reports while it is being released still reaches a live object.
        driver.reset();
        eng::AutoreleasePool::instance().drain();
        setOverlayEventReports(nullptr);
        ScreenRoutes::get().reset();
        // The party list is shared beyond this fixture. Left filled, it would make the next
        // SetUp() skip adding its leader.
        getPartyListP()->clear();
        RecordsTest::TearDown();
    }
    // Runs a new scene whose screen layer (tag 1000000) is `screen`.
    template <class T>
    T* runScreen(T* screen) {
        // The screen is attached before the scene runs, so it has an owner from the first frame
        // on. The tag is the first step of the paths that find() and tap() build: "1000009/root"
        // is looked up as "1000000/1000009/root".
        eng::Scene* scene = eng::Scene::create();
        scene->addChild(screen, 0, 1000000);
        driver->runScene(scene);
        return screen;
    }
    // A node at a path below the screen layer, e.g. "1000009/root/base/box_dialog".
    eng::Node* find(const std::string& path) const { return driver->find("1000000/" + path); }
    // Takes the same paths as find(), below the screen layer, and passes on the driver's answer.
    bool tap(const std::string& path) { return driver->tapPath("1000000/" + path); }
    std::string text(const std::string& path) const { return eng::ui::textOf(find(path)); }
    bool shown(const std::string& path) const { return eng::ui::isShown(find(path)); }
    // Frames until the released nodes have gone (the pool drains at each frame's end).
    void settle(int frames = 2) { driver->step(frames); }

    RecordingReports reports;
    std::unique_ptr<eng::HeadlessDriver> driver;
};

}  // namespace overlay_test
