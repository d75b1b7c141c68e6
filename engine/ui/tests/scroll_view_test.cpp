// Scroll views and lists: dragging rows, inner sizes that follow the content, bouncing back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "engine/ui/tests/UiTestUtil.h"

using namespace eng;
using namespace eng::ui;
using eng::uitest::UiFixture;
using eng::uitest::kScreen;
using eng::uitest::TouchLog;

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
    for (int i = 1; i <= 4; ++i) driver_->touchMove(c + Vec2{0, 10.f * i});
    driver_->touchUp(c + Vec2{0, 40});
    EXPECT_GT(list->getInnerContainerPosition().y, before);
    EXPECT_EQ(log.count(TouchEventType::Ended), 1);
    EXPECT_EQ(log.count(TouchEventType::Canceled), 1);
    EXPECT_FALSE(marker.isTap(row));
    EXPECT_FALSE(isTapWithin(row));
}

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
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 540));
    EXPECT_EQ(list->getItemCount(), 5u);
    EXPECT_EQ(list->getItem(4), rows[4]);
    EXPECT_EQ(list->getItem(5), nullptr);
    EXPECT_EQ(list->getIndex(rows[2]), 2);
    EXPECT_EQ(list->getIndex(list), -1);
    // Rows run down from the top of the inner area; the top is in view.
    EXPECT_FLOAT_EQ(rows[0]->getPositionY(), 440);
    EXPECT_FLOAT_EQ(rows[1]->getPositionY(), 330);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 300 - 540);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 0);

    list->jumpToBottom();
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 0);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 100);
    list->jumpToPercentVertical(50);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -120);
    list->jumpToTop();

    Layout* first = Layout::create();
    first->setContentSize({200, 50});
    list->insertCustomItem(first, 0);
    EXPECT_EQ(list->getIndex(first), 0);
    EXPECT_EQ(list->getInnerContainerSize().height, 600);
    list->removeItem(0);
    list->removeLastItem();
    EXPECT_EQ(list->getItemCount(), 4u);
    EXPECT_EQ(list->getInnerContainerSize().height, 430);
    // A row removed by itself leaves the list too.
    rows[0]->removeFromParent();
    list->doLayout();
    EXPECT_EQ(list->getItemCount(), 3u);
    list->removeAllItems();
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 300));
}

TEST_F(UiFixture, ScrollViewInnerSizeKeepsTopAndBouncesBack) {
    ScrollView* sv = ScrollView::create();
    sv->setContentSize({300, 200});
    sv->setPosition(100, 100);
    sv->setBounceEnabled(true);
    sv->setInnerContainerSize({300, 500});
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -300);  // top shown
    Node* row = Node::create();
    sv->addChild(row);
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
    EXPECT_NE(std::find(events.begin(), events.end(), ScrollViewEvent::BounceTop), events.end());
    driver_->advance(0.5f);
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -300);
    // The inner size can grow later; the top stays where it was.
    sv->setInnerContainerSize({300, 800});
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -600);
}
