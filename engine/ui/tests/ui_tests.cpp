/*
 * Runs the UI layer end to end without a window. Most tests write a layout or armature as JSON
 * into a temporary folder, load it through the engine's own file lookup, and then feed touches or
 * single frames to a headless driver and check the widgets, callbacks and logged warnings. The
 * others build widgets in code and put them in a scene of their own when they need touches. Search
 * paths, log sink, layout decoder and armature data are shared by the whole process, so the
 * fixture swaps or clears them around each test. Within a test the order is write, open, find,
 * then drive.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/testing/HeadlessDriver.h"
#include "engine/ui/Armature.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LayoutTimeline.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widgets.h"

using namespace eng;
using namespace eng::ui;

namespace {

// A fresh resource folder on the search paths, with a headless director.
class UiFixture : public ::testing::Test {
protected:
    // Gives each test its own empty folder as the sole search path, so a name such as
    // "Res/ui_screen.csb" can only resolve to a file the test wrote.
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "enguiXXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer
        // and a template that ends in them.
        char* p = ::mkdtemp(tmpl.data());
        ASSERT_NE(p, nullptr);
        // The trailing slash matters: write() builds its path by plain concatenation, dir_ + rel.
        dir_ = std::string(p) + "/";
        oldPaths_ = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({dir_});
        // The sink keeps warnings and worse in logs_ for logged() and drops the rest. It captures
        // this, so it must not stay installed after the fixture is gone.
        oldSink_ = setLogSink([this](LogLevel l, const std::string& m) {
            if (l >= LogLevel::Warning) logs_.push_back(m);
        });
        driver_ = std::make_unique<HeadlessDriver>();
    }
    // Undoes SetUp. The driver goes first, while this test's paths and log sink are still in
    // place; the shared managers and settings follow, and the folder is deleted last.
    void TearDown() override {
        driver_.reset();
        ArmatureDataManager::destroyInstance();
        LayoutLoader::resetDecoder();
        setLogSink(oldSink_);
        FileUtils::getInstance()->setSearchPaths(oldPaths_);
        // Cached lookups may point into the folder that is about to be deleted, and the next test
        // uses the same relative names.
        FileUtils::getInstance()->purgeCachedEntries();
        std::error_code ec;
        // The error_code form reports a failed delete through ec instead of throwing out of
        // TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    // Creates the parent folders as needed and replaces an existing file of the same name. Binary
    // mode keeps the bytes exact, which the enciphered layout depends on.
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::path full = dir_ + rel;
        std::filesystem::create_directories(full.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the cache is purged and the file can be read.
        std::ofstream(full, std::ios::binary) << text;
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // Loads a layout into a running scene (the root under tag 1000000).
    Scene* open(const std::string& file) {
        // When the layout does not load, the driver keeps its current scene and the caller gets
        // null, so tests assert on the result before they look anything up.
        Scene* s = createLayoutScene(file);
        if (s) driver_->runScene(s);
        return s;
    }
    // Searches from the running scene, so paths begin with the layout root's tag, as in
    // "1000000/base/panel".
    Node* find(const std::string& path) { return findByPath(driver_->runningScene(), path); }
    // Matches a substring in all warnings since SetUp. The list is not cleared within a test, so a
    // hit does not tell which call logged it.
    bool logged(const std::string& part) const {
        for (auto& m : logs_)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    std::string dir_;
    std::vector<std::string> oldPaths_;
    LogSink oldSink_;
    std::vector<std::string> logs_;
    std::unique_ptr<HeadlessDriver> driver_;
};

// A screen: "base" covering the window, a panel with a button and texts, a clipping panel
// with a button half outside it, and a vertical list of rows.
const char* kScreen = R"({
  "version": 1,
  "root": {"type": "Panel", "name": "base", "size": [1280, 720], "children": [
    {"type": "Panel", "name": "panel", "position": [100, 100], "size": [600, 400], "children": [
      {"type": "Button", "name": "btn", "tag": 7, "position": [100, 100], "size": [100, 50],
       "title": "OK", "fontSize": 18},
      {"type": "Text", "name": "text_title", "position": [300, 300], "text": "Hello", "fontSize": 24},
      {"type": "Text", "name": "text_hidden", "visible": false, "text": "x"},
      {"type": "LoadingBar", "name": "gauge", "size": [200, 20], "percent": 40}
    ]},
    {"type": "Panel", "name": "clip", "position": [800, 100], "size": [100, 100], "clipping": true,
     "children": [
      {"type": "Button", "name": "half", "position": [100, 50], "size": [80, 40]}
    ]},
    {"type": "ListView", "name": "list", "position": [800, 300], "size": [300, 300], "itemsMargin": 10,
     "children": [
      {"type": "Panel", "name": "row0", "size": [300, 100], "touchEnabled": true, "swallowTouches": false},
      {"type": "Panel", "name": "row1", "size": [300, 100], "touchEnabled": true, "swallowTouches": false},
      {"type": "Panel", "name": "row2", "size": [300, 100], "touchEnabled": true, "swallowTouches": false},
      {"type": "Panel", "name": "row3", "size": [300, 100], "touchEnabled": true, "swallowTouches": false}
    ]},
    {"type": "Mystery", "name": "odd", "children": [{"type": "Node", "name": "inside_odd"}]}
  ]}
})";

// Records what a widget reports, in order. The listeners hold a pointer to this object, so it must
// stay at the same address for as long as the widget can receive touches.
struct TouchLog {
    std::vector<TouchEventType> events;
    int clicks = 0;
    void attach(Widget* w) {
        w->addTouchEventListener([this](Ref*, TouchEventType t) { events.push_back(t); });
        w->addClickEventListener([this](Ref*) { ++clicks; });
    }
    int count(TouchEventType t) const { return int(std::count(events.begin(), events.end(), t)); }
};

}  // namespace

// Loads one screen and reaches the same widgets by name, path, tag and the driver's own lookup.
// Comparing pointers, not just names, shows that the routes agree on the node.
TEST_F(UiFixture, LayoutLoadsNestedWidgetsFoundByNamePathAndTag) {
    write("Res/ui_screen.csb", kScreen);
    ASSERT_NE(open("Res/ui_screen.csb"), nullptr);

    auto* btn = dynamic_cast<Button*>(find("1000000/base/panel/btn"));
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->getTag(), 7);
    EXPECT_EQ(btn->getTitleText(), "OK");
    EXPECT_EQ(btn->getContentSize(), Size(100, 50));
    // The game's driver path (tags for numeric steps) reaches the same widget.
    EXPECT_EQ(driver_->find("1000000/base/panel/btn"), btn);
    // The button is named "btn" and tagged 7; a numeric step in the path matches the tag.
    EXPECT_EQ(find("1000000/base/panel/7"), btn);
    EXPECT_EQ(seekByName(driver_->runningScene(), "btn"), btn);

    // Missing names give null at any depth.
    EXPECT_EQ(find("1000000/base/panel/nope"), nullptr);
    EXPECT_EQ(find("1000000/base/nope/btn"), nullptr);
    EXPECT_EQ(seekByName(driver_->runningScene(), "nope"), nullptr);
    EXPECT_EQ(seekByName(nullptr, "btn"), nullptr);

    // Children of a list live in its inner container and are still found by path.
    EXPECT_NE(find("1000000/base/list/row2"), nullptr);
    EXPECT_EQ(find("1000000/base/list/row2"), seekByName(driver_->runningScene(), "row2"));

    // An unknown type stands in as a plain node that keeps its name and children.
    Node* odd = find("1000000/base/odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(dynamic_cast<Widget*>(odd), nullptr);
    EXPECT_NE(find("1000000/base/odd/inside_odd"), nullptr);
    EXPECT_TRUE(logged("unknown node type 'Mystery'"));

    // Texts and visibility read back for tests.
    EXPECT_EQ(textOf(find("1000000/base/panel/text_title")), "Hello");
    EXPECT_EQ(textOf(btn), "OK");
    EXPECT_TRUE(isShown(btn));
    EXPECT_FALSE(isShown(find("1000000/base/panel/text_hidden")));
    EXPECT_FLOAT_EQ(dynamic_cast<LoadingBar*>(find("1000000/base/panel/gauge"))->getPercent(), 40);
}

// Each file fails in a different way: cut-off JSON, an array at the top level, a root that is a
// number, no text at all, and a file that was not written. Both the node and the scene loader must
// return null for all five.
TEST_F(UiFixture, BadLayoutFilesLoadAsNullWithoutCrashing) {
    write("Res/broken.csb", R"({"root": {"type": "Panel", "children": [ )");
    write("Res/array.csb", R"([1, 2, 3])");
    write("Res/badroot.csb", R"({"root": 5})");
    write("Res/empty.csb", "");
    for (const char* f : {"Res/broken.csb", "Res/array.csb", "Res/badroot.csb", "Res/empty.csb", "Res/missing.csb"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(LayoutLoader::createNode(f), nullptr);
        EXPECT_EQ(createLayoutScene(f), nullptr);
    }
    EXPECT_TRUE(logged("not found"));
    EXPECT_TRUE(logged("malformed JSON"));

    // Members of the wrong type take their defaults.
    Node* n = LayoutLoader::createNodeFromText(
        R"({"root": {"type": "Button", "name": 5, "position": "here", "size": [true, "x"],
                     "opacity": "dim", "children": {"no": "list"}, "tag": 1e20}})");
    ASSERT_NE(n, nullptr);
    // 1e20 is a number but far too large for an integer tag, so it is treated like a missing one.
    // The text opacity likewise falls back to 255, and a children member that is an object, not an
    // array, yields no children.
    EXPECT_EQ(n->getTag(), Node::kInvalidTag);
    EXPECT_EQ(n->getOpacity(), 255);
    EXPECT_EQ(n->getChildrenCount(), 0u);
}

// The decoder hook sees the raw bytes before they are parsed. XOR with a fixed byte undoes itself,
// so the same operation writes the coded file and reads it back: '{' is 0x7B, becomes 0x21, and
// 0x7B again after the second pass.
TEST_F(UiFixture, DecoderHookReadsEncipheredLayouts) {
    std::string plain = R"({"root": {"type": "Panel", "name": "base"}})";
    std::string coded = plain;
    for (char& c : coded) c = char(c ^ 0x5A);
    write("Res/coded.csb", coded);
    EXPECT_EQ(LayoutLoader::createNode("Res/coded.csb"), nullptr);  // plain reading fails

    // Works in place on the loaded bytes and returns true to let parsing go on. The hook stays set
    // for later loads until it is replaced or TearDown resets it.
    LayoutLoader::setDecoder([](const std::string&, std::vector<uint8_t>& bytes) {
        for (auto& b : bytes) b ^= 0x5A;
        return true;
    });
    Node* n = LayoutLoader::createNode("Res/coded.csb");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getName(), "base");

    // A decoder that returns false fails the load, even for the file that loaded a moment ago.
    LayoutLoader::setDecoder([](const std::string&, std::vector<uint8_t>&) { return false; });
    EXPECT_EQ(LayoutLoader::createNode("Res/coded.csb"), nullptr);
}

// Follows one button through a tap, a drag off it, a cancelled touch and three ways of being
// switched off. The click count is cumulative: it must stay at 1 from the first tap until the last
// one.
TEST_F(UiFixture, ButtonActsOnTouchEndedInsideOnly) {
    write("Res/ui_screen.csb", kScreen);
    ASSERT_NE(open("Res/ui_screen.csb"), nullptr);
    auto* btn = dynamic_cast<Button*>(find("1000000/base/panel/btn"));
    ASSERT_NE(btn, nullptr);
    TouchLog log;
    log.attach(btn);
    Vec2 c = centerOf(btn);

    driver_->touchDown(c);
    EXPECT_EQ(log.count(TouchEventType::Began), 1);
    EXPECT_EQ(btn->getDisplayedState(), 1);  // pressed look while held
    EXPECT_EQ(log.clicks, 0);                // nothing on touch began
    driver_->touchUp(c);
    EXPECT_EQ(log.count(TouchEventType::Ended), 1);
    EXPECT_EQ(log.clicks, 1);
    EXPECT_EQ(btn->getDisplayedState(), 0);

    // Dragged off and lifted outside: cancelled, no click.
    driver_->touchDown(c);
    // The button is 100 wide, so its edge is 50 from the centre and a move of 200 ends well
    // outside.
    driver_->touchMove(c + Vec2{200, 0});
    EXPECT_FALSE(btn->isHighlighted());
    driver_->touchUp(c + Vec2{200, 0});
    EXPECT_EQ(log.count(TouchEventType::Ended), 1);
    EXPECT_EQ(log.count(TouchEventType::Canceled), 1);
    EXPECT_EQ(log.clicks, 1);

    // A cancelled touch never clicks.
    driver_->touchDown(c);
    driver_->touchCancel();
    EXPECT_EQ(log.clicks, 1);

    // Disabled, hidden or touch-disabled buttons take no touches.
    btn->setEnabled(false);
    // Displayed states are 0 at rest, 1 while pressed and 2 when disabled.
    EXPECT_EQ(btn->getDisplayedState(), 2);
    driver_->tap(c);
    // Each switch is turned back on before the next one is tried, so every tap meets exactly one
    // reason to be ignored. The single count after the third tap covers all three.
    btn->setEnabled(true);
    btn->setVisible(false);
    driver_->tap(c);
    btn->setVisible(true);
    btn->setTouchEnabled(false);
    driver_->tap(c);
    EXPECT_EQ(log.clicks, 1);
    btn->setTouchEnabled(true);
    EXPECT_TRUE(driver_->tapPath("1000000/base/panel/btn"));
    // The second click shows that the button works again, so the ignored taps were not due to a
    // button left broken.
    EXPECT_EQ(log.clicks, 2);
}

// The button's centre is at x 100 in a panel that starts at 800, and it is 80 wide: 800 + 100 - 40
// = 860 up to 940. A tap at 920 is on the button but past the panel's edge at 900, so not even a
// Began may arrive; 880 is inside both.
TEST_F(UiFixture, HitTestRespectsClippingParents) {
    write("Res/ui_screen.csb", kScreen);
    ASSERT_NE(open("Res/ui_screen.csb"), nullptr);
    auto* half = dynamic_cast<Button*>(find("1000000/base/clip/half"));
    ASSERT_NE(half, nullptr);
    TouchLog log;
    log.attach(half);
    // The button spans x 860..940 in world space; the clipping panel ends at x 900.
    driver_->tap({920, 150});
    EXPECT_EQ(log.clicks, 0);
    EXPECT_TRUE(log.events.empty());
    driver_->tap({880, 150});
    EXPECT_EQ(log.clicks, 1);
}

// The limit holds for each axis by itself and includes its end value. A move of (10, 10) is about
// 14.1 points long and still a tap, while (10.5, 0) is not.
TEST_F(UiFixture, TapRuleAllowsTenPointsOfMovement) {
    struct Case {
        Vec2 end;
        bool tap;
    } cases[] = {
        {{0, 0}, true}, {{10, 10}, true}, {{-10, 0}, true}, {{10.5f, 0}, false}, {{0, -11}, false}, {{30, 30}, false},
    };
    for (const Case& k : cases) {
        Touch t(0, {100, 100});
        t.moveTo(Vec2{100, 100} + k.end);
        EXPECT_EQ(isTapWithin(&t, 10), k.tap) << k.end.x << "," << k.end.y;
    }
}

// A row must tell a tap from the start of a scroll. The same row is tapped, then dragged, and both
// tap helpers must change their answer.
TEST_F(UiFixture, DraggingAListRowScrollsAndIsNotATap) {
    write("Res/ui_screen.csb", kScreen);
    ASSERT_NE(open("Res/ui_screen.csb"), nullptr);
    auto* list = dynamic_cast<ListView*>(find("1000000/base/list"));
    auto* row = dynamic_cast<Widget*>(find("1000000/base/list/row1"));
    ASSERT_TRUE(list && row);
    // Plain child-name lookups see a scroll view's rows too.
    EXPECT_EQ(driver_->find("1000000/base/list/row1"), row);
    EXPECT_EQ(list->getChildByName("row1"), row);
    TouchLog log;
    log.attach(row);
    TapMarker marker;
    // This listener takes the place of the one attach() set. If both ran, the tap below would log
    // Ended twice and the count of 1 would fail.
    row->addTouchEventListener([&](Ref*, TouchEventType t) {
        log.events.push_back(t);
        if (t == TouchEventType::Began) marker.mark(row);
    });

    // Row 1 is in view (list shows its top); a plain tap counts.
    Vec2 c = centerOf(row);
    driver_->tap(c);
    EXPECT_EQ(log.count(TouchEventType::Ended), 1);
    EXPECT_TRUE(marker.isTap(row));
    EXPECT_TRUE(isTapWithin(row));

    // A drag of 40 points up scrolls the list: the row moves and its touch is cancelled.
    float before = list->getInnerContainerPosition().y;
    driver_->touchDown(c);
    // Four rows of 100 with three gaps of 10 make an inner height of 430 in a view of 300, so
    // there are 130 points to scroll and a drag of 40 stays within them.
    for (int i = 1; i <= 4; ++i) driver_->touchMove(c + Vec2{0, 10.f * i});
    driver_->touchUp(c + Vec2{0, 40});
    EXPECT_GT(list->getInnerContainerPosition().y, before);
    // Still the one from the earlier tap. The finger ends 40 from the centre of a row 100 high, so
    // it does not leave the row: the cancel comes from the list taking over the touch.
    EXPECT_EQ(log.count(TouchEventType::Ended), 1);
    EXPECT_EQ(log.count(TouchEventType::Canceled), 1);
    EXPECT_FALSE(marker.isTap(row));
    EXPECT_FALSE(isTapWithin(row));
}

// Checks the layout arithmetic of a list: inner height is the sum of the rows plus a margin
// between neighbours, but at least the view's height, and it is worked out again after each
// change.
TEST_F(UiFixture, ListInnerSizeGrowsWithRowsAndKeepsTheTopInView) {
    ListView* list = ListView::create();
    list->setContentSize({200, 300});
    list->setItemsMargin(10);
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 300));  // never smaller than the view
    std::vector<Layout*> rows;
    for (int i = 0; i < 5; ++i) {
        Layout* r = Layout::create();
        r->setContentSize({200, 100});
        list->pushBackCustomItem(r);
        rows.push_back(r);
    }
    // Five rows of 100 and four margins of 10: 500 + 40 = 540.
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 540));
    EXPECT_EQ(list->getItemCount(), 5u);
    EXPECT_EQ(list->getItem(4), rows[4]);
    // An index past the end gives null, and a node that is not a row gives -1.
    EXPECT_EQ(list->getItem(5), nullptr);
    EXPECT_EQ(list->getIndex(rows[2]), 2);
    EXPECT_EQ(list->getIndex(list), -1);
    // Rows run down from the top of the inner area; the top is in view.
    EXPECT_FLOAT_EQ(rows[0]->getPositionY(), 440);
    // y grows upward and a row's position is its lower edge: 540 - 100 = 440 for the first row,
    // then 440 - 10 - 100 = 330 for the second.
    EXPECT_FLOAT_EQ(rows[1]->getPositionY(), 330);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 300 - 540);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 0);

    list->jumpToBottom();
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 0);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 100);
    list->jumpToPercentVertical(50);
    // The inner position runs from 300 - 540 = -240 at the top (0 percent) to 0 at the bottom (100
    // percent), so 50 percent is -120.
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -120);
    list->jumpToTop();

    Layout* first = Layout::create();
    first->setContentSize({200, 50});
    list->insertCustomItem(first, 0);
    EXPECT_EQ(list->getIndex(first), 0);
    // The new row adds its own 50 and one more margin: 540 + 50 + 10 = 600.
    EXPECT_EQ(list->getInnerContainerSize().height, 600);
    list->removeItem(0);
    // Takes out the last of the original rows after the inserted one, leaving rows[0] to rows[3]:
    // 400 + 30 = 430. rows[0] is therefore still in the list when it removes itself below.
    list->removeLastItem();
    EXPECT_EQ(list->getItemCount(), 4u);
    EXPECT_EQ(list->getInnerContainerSize().height, 430);
    // A row removed by itself leaves the list too.
    rows[0]->removeFromParent();
    // The row left through the node tree, not through a list call; the count is read after a
    // layout pass.
    list->doLayout();
    EXPECT_EQ(list->getItemCount(), 3u);
    list->removeAllItems();
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 300));
}

// With the top in view the inner position is view height minus inner height: 200 - 500 = -300. A
// lower value means the content was pulled down past its top.
TEST_F(UiFixture, ScrollViewInnerSizeKeepsTopAndBouncesBack) {
    ScrollView* sv = ScrollView::create();
    sv->setContentSize({300, 200});
    sv->setPosition(100, 100);
    sv->setBounceEnabled(true);
    sv->setInnerContainerSize({300, 500});
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -300);  // top shown
    Node* row = Node::create();
    sv->addChild(row);
    // Children added to the scroll view are handed to its inner container, so getParent() does not
    // return the scroll view.
    EXPECT_EQ(row->getParent(), sv->getInnerContainer());

    std::vector<ScrollViewEvent> events;
    sv->addEventListener([&](Ref*, ScrollViewEvent e) { events.push_back(e); });
    Scene* s = Scene::create();
    s->addChild(sv);
    driver_->runScene(s);
    // Pull down past the top: the content follows at half speed, then springs back.
    driver_->touchDown({250, 150});
    for (int i = 1; i <= 10; ++i) driver_->touchMove({250, 150 - 10.f * i});
    driver_->touchUp({250, 50});
    EXPECT_LT(sv->getInnerContainerPosition().y, -300);
    // Searched for anywhere in the list, since the drag may report other events as well.
    EXPECT_NE(std::find(events.begin(), events.end(), ScrollViewEvent::BounceTop), events.end());
    driver_->advance(0.5f);
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -300);
    // The inner size can grow later; the top stays where it was.
    sv->setInnerContainerSize({300, 800});
    // 200 - 800 = -600: growing the inner size moves the position so that the same top edge stays
    // in view.
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -600);
}

// One step is one frame, so step numbers can be compared directly with the frames in the JSON. The
// three tracks cover a switch (visible), a pair of numbers (position) and a track whose first key
// comes later than frame 0 (opacity).
TEST_F(UiFixture, TimelineFrameEventAndLastFrameFireOnTheirFrames) {
    write("Res/ui_title.csb", R"({
      "root": {"type": "Node", "name": "root", "children": [
        {"type": "Panel", "name": "ui_panel", "visible": false, "size": [10, 10]},
        {"type": "Sprite", "name": "logo", "position": [0, 0]}]},
      "timeline": {"duration": 60,
        "animations": [{"name": "intro", "start": 0, "end": 20}],
        "events": [{"frame": 30, "name": "ani_end"}],
        "tracks": [
          {"node": "ui_panel", "property": "visible", "keys": [{"frame": 0, "value": false}, {"frame": 45, "value": true}]},
          {"node": "logo", "property": "position", "keys": [{"frame": 0, "value": [0, 0]}, {"frame": 20, "value": [200, 100]}]},
          {"node": "logo", "property": "opacity", "keys": [{"frame": 10, "value": 0}, {"frame": 20, "value": 255}]}]}
    })");
    ASSERT_NE(open("Res/ui_title.csb"), nullptr);
    Node* root = find("1000000/root");
    LayoutTimeline* tl = LayoutLoader::createTimeline("Res/ui_title.csb");
    ASSERT_TRUE(root && tl);
    EXPECT_EQ(tl->getDuration(), 60);
    std::vector<std::pair<std::string, int>> events;
    int lastFrames = 0;
    // Shared with the callbacks by reference; the loop sets step before each driver step, so a
    // callback stores the step it fired in.
    uint64_t eventStep = 0, lastStep = 0, step = 0;
    tl->setFrameEventCallFunc([&](const std::string& name, int frame, Node*) {
        events.emplace_back(name, frame);
        eventStep = step;
    });
    tl->setLastFrameCallFunc([&] {
        ++lastFrames;
        lastStep = step;
    });
    root->runAction(tl);
    tl->gotoFrameAndPlay(0, false);

    Node* panel = find("1000000/root/ui_panel");
    Node* logo = find("1000000/root/logo");
    // Goes on to 90 although the timeline ends at 60, to show that it stops there and reports its
    // last frame once.
    for (step = 1; step <= 90; ++step) {
        driver_->step();
        if (step == 10) {
            EXPECT_FLOAT_EQ(logo->getPositionX(), 100);  // half way between the keys
            EXPECT_FLOAT_EQ(logo->getPositionY(), 50);
            EXPECT_EQ(logo->getOpacity(), 0);
        }
        if (step == 44) {
            EXPECT_FALSE(panel->isVisible());
        }
        if (step == 45) {
            EXPECT_TRUE(panel->isVisible());
        }
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(std::string("ani_end"), 30));
    EXPECT_EQ(eventStep, 30u);
    EXPECT_EQ(lastFrames, 1);
    EXPECT_EQ(lastStep, 60u);
    EXPECT_FALSE(tl->isPlaying());
    EXPECT_EQ(tl->getCurrentFrame(), 60);
    // The last opacity key is at frame 20, and its value holds for the remaining 40 frames.
    EXPECT_EQ(logo->getOpacity(), 255);

    // A named animation that loops reaches its end frame once per pass (21 frames).
    int animEnds = 0;
    tl->setAnimationEndCallFunc("intro", [&] { ++animEnds; });
    EXPECT_TRUE(tl->play("intro", true));
    // Asking for an unknown animation while intro loops must not disturb it: the 63 steps after
    // this still have to give three full passes of 21.
    EXPECT_FALSE(tl->play("nope", true));
    driver_->step(63);
    EXPECT_EQ(animEnds, 3);
    EXPECT_TRUE(events.size() == 1u);  // frame 30 lies outside the animation
}

// Separates the two kinds of callback: frame events named in the file, and movement events for
// start, loop and end. The image "missing.png" was never written, and the armature must load and
// animate without it.
TEST_F(UiFixture, ArmatureFrameEventFiresOncePerLoop) {
    write("Res/control/ani_disk.ExportJson", R"({"armatures": [{
      "name": "ani_disk",
      "bones": [{"name": "disk", "displays": ["missing.png"]},
                {"name": "ring", "parent": "disk", "position": [10, 0]}],
      "animations": [
        {"name": "Animation1", "duration": 20, "loop": true,
         "bones": {"ring": [{"frame": 0, "rotation": 0}, {"frame": 10, "rotation": 90}]},
         "events": [{"frame": 5, "name": "ani_end", "bone": "disk"}]},
        {"name": "once", "duration": 10, "loop": false,
         "events": [{"frame": 9, "name": "ani_logo_end"}]}]}]})");
    ASSERT_TRUE(ArmatureDataManager::getInstance()->addArmatureFileInfo("Res/control/ani_disk.ExportJson"));
    Armature* arm = Armature::create("ani_disk");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(arm->getBone("ring"), nullptr);
    EXPECT_EQ(arm->getBone("ring")->getParent(), arm->getBone("disk"));
    EXPECT_EQ(Armature::create("unknown"), nullptr);

    std::vector<std::string> frameEvents;
    Bone* eventBone = nullptr;
    int loops = 0, completes = 0, starts = 0;
    arm->getAnimation()->setFrameEventCallFunc([&](Bone* b, const std::string& name, int, int) {
        frameEvents.push_back(name);
        eventBone = b;
    });
    arm->getAnimation()->setMovementEventCallFunc([&](Armature*, MovementEventType t, const std::string&) {
        if (t == MovementEventType::Start) ++starts;
        if (t == MovementEventType::LoopComplete) ++loops;
        if (t == MovementEventType::Complete) ++completes;
    });
    Scene* s = Scene::create();
    s->addChild(arm);
    driver_->runScene(s);
    ASSERT_TRUE(arm->getAnimation()->play("Animation1"));
    driver_->step(60);  // three passes of 20 frames
    EXPECT_EQ(frameEvents.size(), 3u);
    EXPECT_EQ(eventBone, arm->getBone("disk"));
    EXPECT_EQ(loops, 3);
    // A looping animation reports LoopComplete on each pass but never Complete, and Start only for
    // the play call, not for each new pass.
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(starts, 1);
    driver_->step(5);  // frame 5 of the fourth pass; the ring turned half way
    EXPECT_EQ(frameEvents.size(), 4u);
    // The ring turns from 0 to 90 between frames 0 and 10, so at frame 5 it stands at 90 * 5 / 10
    // = 45.
    EXPECT_FLOAT_EQ(arm->getBone("ring")->getRotation(), 45);

    // A one-shot animation ends once and stays at its end.
    frameEvents.clear();
    ASSERT_TRUE(arm->getAnimation()->play("once"));
    // Four times the length of the animation, so a repeat would show. Its event is on frame 9, the
    // last of ten, and must not be lost at the end.
    driver_->step(40);
    EXPECT_EQ(frameEvents, std::vector<std::string>{"ani_logo_end"});
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(arm->getAnimation()->isComplete());
    EXPECT_FALSE(arm->getAnimation()->play("nope"));
}

// The layout names an armature file and an animation, and the animation starts without a play call
// from the test. The armature file here is a single object, not an "armatures" list as in the test
// above.
TEST_F(UiFixture, LayoutEmbedsArmatureThatPlaysItsAnimation) {
    write("Res/logo.ExportJson", R"({"name": "logo", "bones": [{"name": "b"}],
      "animations": [{"name": "Animation1", "duration": 30, "loop": false,
                      "events": [{"frame": 29, "name": "ani_logo_end"}]}]})");
    write("Res/ui_title_logo.csb", R"({"root": {"type": "Node", "name": "logo_root", "children": [
      {"type": "Panel", "name": "Panel_15", "children": [
        {"type": "Armature", "name": "ArmatureNode_1", "file": "Res/logo.ExportJson", "animation": "Animation1"}]},
      {"type": "Armature", "name": "broken", "armature": "nothing"}]}})");
    ASSERT_NE(open("Res/ui_title_logo.csb"), nullptr);
    auto* arm = dynamic_cast<Armature*>(find("1000000/logo_root/Panel_15/ArmatureNode_1"));
    ASSERT_NE(arm, nullptr);
    EXPECT_NE(find("1000000/logo_root/broken"), nullptr);  // a plain node stands in
    int ends = 0;
    // Set after the scene has started, which is early enough because the event waits until frame
    // 29.
    arm->getAnimation()->setFrameEventCallFunc([&](Bone*, const std::string& e, int, int) {
        if (e == "ani_logo_end") ++ends;
    });
    driver_->step(60);
    EXPECT_EQ(ends, 1);
}

// Armature files: deep nesting is refused, not recursed into; a long chain of bones listed
// children first is ordered parents first without a quadratic search per pass.
TEST_F(UiFixture, ArmatureFilesWithDeepNestingOrLongReversedChains) {
    ArmatureDataManager* m = ArmatureDataManager::getInstance();
    // The 200000 nested arrays sit in an extra member beside the name and bones. The file must
    // still be accepted, and reading it must not use up the stack.
    std::string deep = R"({"name": "deep", "bones": [{"name": "b"}], "x": )" + std::string(200000, '[') +
                       std::string(200000, ']') + "}";
    EXPECT_TRUE(m->addArmatureFromText(deep, "Res/deep.ExportJson"));

    const int n = 1000;
    std::string chain = R"({"name": "chain", "bones": [)";
    for (int i = 0; i < n; ++i) {
        if (i) chain += ",";
        chain += "{\"name\": \"b" + std::to_string(i) + "\"";
        // Each bone names the next one as its parent, so b0 hangs on b1 and so on up to b999,
        // which has none. Every child is thus listed before its parent, the worst order for
        // sorting.
        if (i + 1 < n) chain += ", \"parent\": \"b" + std::to_string(i + 1) + "\"";
        chain += "}";
    }
    chain += "]}";
    ASSERT_TRUE(m->addArmatureFromText(chain, "Res/chain.ExportJson"));
    auto data = m->getArmatureData("chain");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->bones.size(), size_t(n));
    // After ordering, the root b999 comes first and b0, the deepest child, last; the size check
    // above shows that no bone was dropped on the way.
    EXPECT_EQ(data->bones.front().name, "b" + std::to_string(n - 1));
    EXPECT_EQ(data->bones.back().name, "b0");
    EXPECT_EQ(data->bones.back().parent, "b1");
}

// Files named inside a layout must stay inside the content.
TEST_F(UiFixture, LayoutRefusesNestedFilesOutsideTheContent) {
    // This file really exists, one level above "Res", so following the "Res/../" path would
    // succeed and bring in the "leaked" node. The test would then fail on that name.
    write("inner.csb", R"({"root": {"type": "Node", "children": [{"type": "Node", "name": "leaked"}]}})");
    write("Res/outer.csb", R"({"root": {"type": "Node", "children": [
      {"type": "ProjectNode", "name": "p", "file": "Res/../inner.csb"},
      {"type": "ProjectNode", "name": "q", "file": "/etc/passwd"},
      {"type": "Armature", "name": "a", "file": "../x.ExportJson"}]}})");
    Node* n = LayoutLoader::createNode("Res/outer.csb");
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n->getChildByName("p"), nullptr);
    // A refused file costs only its own content: the node that named it is still created, empty,
    // and the rest of the layout loads.
    EXPECT_EQ(n->getChildByName("p")->getChildrenCount(), 0u);
    EXPECT_EQ(n->findChildByName("leaked"), nullptr);
    EXPECT_NE(n->getChildByName("q"), nullptr);
    EXPECT_NE(n->getChildByName("a"), nullptr);
    EXPECT_TRUE(logged("not a plain relative name"));
}

// Covers edge values of the small widgets: percentages out of range, text limits counted in
// characters, not bytes, and the touch handling of check box and slider.
TEST_F(UiFixture, SmallWidgetsClampAndCountCharacters) {
    LoadingBar* bar = LoadingBar::create();
    bar->setPercent(150);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100);
    bar->setPercent(-3);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);
    // NaN compares false with both bounds, so a range test alone would not catch it; the bar must
    // read 0 afterwards.
    bar->setPercent(std::nanf(""));
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);

    TextField* tf = TextField::create("name", "", 20);
    tf->setMaxLengthEnabled(true);
    tf->setMaxLength(3);
    EXPECT_TRUE(tf->insertText("\xEA\xB0\x80\xEB\x82\x98"));  // two Hangul syllables
    // Two of the three characters are used, so only "a" fits. Inserting part of the text still
    // returns true; false comes only when nothing fits, as with "z" below.
    EXPECT_TRUE(tf->insertText("ab"));
    EXPECT_EQ(tf->getStringLength(), 3u);
    // The literal is split because "a" is also a hex digit and would otherwise be read as part of
    // the \x98 escape.
    EXPECT_EQ(tf->getString(), "\xEA\xB0\x80\xEB\x82\x98" "a");
    EXPECT_FALSE(tf->insertText("z"));
    tf->deleteBackward();
    // One deletion removes one whole character, here the "a", and leaves the three-byte syllables
    // intact.
    EXPECT_EQ(tf->getString(), "\xEA\xB0\x80\xEB\x82\x98");
    EXPECT_EQ(utf8Length("\xFF\xFE" "a"), 3u);  // damaged bytes count one each

    Scene* s = Scene::create();
    CheckBox* cb = CheckBox::create();
    cb->setContentSize({40, 40});
    cb->setPosition(100, 100);
    std::vector<CheckBox::EventType> seen;
    cb->addEventListener([&](Ref*, CheckBox::EventType t) { seen.push_back(t); });
    s->addChild(cb);
    Slider* sl = Slider::create();
    sl->setContentSize({200, 20});
    sl->setPosition(400, 100);
    s->addChild(sl);
    // The widgets must be in the running scene before the driver's touches can reach them.
    driver_->runScene(s);
    driver_->tap({100, 100});
    driver_->tap({100, 100});
    EXPECT_EQ(seen, (std::vector<CheckBox::EventType>{CheckBox::EventType::Selected, CheckBox::EventType::Unselected}));
    driver_->touchDown({350, 100});  // a quarter of the way along
    driver_->touchMove({450, 100});
    driver_->touchUp({450, 100});
    // The slider is 200 wide and centred on x 400, so it spans 300 to 500. Touching at 350 is 25
    // percent, and dragging to 450 gives (450 - 300) / 200 = 75.
    EXPECT_EQ(sl->getPercent(), 75);
}
