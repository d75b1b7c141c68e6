// Buttons act on a touch lifted over them, and only while enabled, shown and touchable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Widgets.h"
#include "engine/ui/tests/UiTestUtil.h"

using namespace eng;
using namespace eng::ui;
using eng::uitest::UiFixture;
using eng::uitest::kScreen;
using eng::uitest::TouchLog;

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
    EXPECT_EQ(btn->getDisplayedState(), 2);
    driver_->tap(c);
    btn->setEnabled(true);
    btn->setVisible(false);
    driver_->tap(c);
    btn->setVisible(true);
    btn->setTouchEnabled(false);
    driver_->tap(c);
    EXPECT_EQ(log.clicks, 1);
    btn->setTouchEnabled(true);
    EXPECT_TRUE(driver_->tapPath("1000000/base/panel/btn"));
    EXPECT_EQ(log.clicks, 2);
}

// A title given at once (as a layout gives it) reads back as one set piece by piece: text,
// font, size, the label's lines and every size that follows from them, for a first title and
// for a button that had one already. Sizes out of range fall back the same way.
TEST_F(UiFixture, ATitleSetAtOnceMatchesOneSetPieceByPiece) {
    struct Case {
        const char* text;
        float size;
    };
    const Case cases[] = {{"OK", 20}, {"Two\nlines", 28}, {"", 22}, {"Start", 0}, {"Big", -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool hadTitle : {false, true}) {
            Button* atOnce = Button::create();
            Button* byPiece = Button::create();
            ASSERT_TRUE(atOnce && byPiece);
            if (hadTitle) {
                atOnce->setTitleText("before, longer");
                byPiece->setTitleText("before, longer");
            }
            atOnce->setTitle(c.text, "", c.size);
            byPiece->setTitleFontName("");
            byPiece->setTitleFontSize(c.size);
            byPiece->setTitleText(c.text);

            EXPECT_EQ(atOnce->getTitleText(), byPiece->getTitleText());
            EXPECT_EQ(atOnce->getTitleFontSize(), byPiece->getTitleFontSize());
            Label* a = atOnce->getTitleRenderer()->getVirtualRenderer();
            Label* b = byPiece->getTitleRenderer()->getVirtualRenderer();
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->getString(), b->getString());
            EXPECT_EQ(a->getLines(), b->getLines());
            EXPECT_EQ(a->getSystemFontSize(), b->getSystemFontSize());
            EXPECT_EQ(a->getLineHeight(), b->getLineHeight());
            EXPECT_EQ(a->getContentSize(), b->getContentSize());
            EXPECT_EQ(atOnce->getTitleRenderer()->getContentSize(), byPiece->getTitleRenderer()->getContentSize());
            EXPECT_EQ(atOnce->getTitleRenderer()->getPosition(), byPiece->getTitleRenderer()->getPosition());
            EXPECT_EQ(atOnce->getContentSize(), byPiece->getContentSize());
        }
    }
}
