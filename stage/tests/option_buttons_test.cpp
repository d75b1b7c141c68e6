/*
 * Checks the on/off look of option buttons, which depends on the button's tag, and the event
 * badges that are added to a marker node. Both groups of tests run on one fixture. The badge test
 * keeps one event record and one marker throughout, so it changes the record's number between
 * calls while the badges pile up as children of the marker.
 */
#include "stage/OptionButtons.h"
#include "stage/ServerEventSymbol.h"

#include <gtest/gtest.h>

#include "data/progress/GamePlayCommonInfo.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/testing/MissingLookupRecorder.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/UiHelpers.h"
#include "stage/tests/BuiltContent.h"

namespace {

using eng::ui::findByPath;
using eng::ui::textOf;

// One fixture serves under two alias names, so gtest reports the buttons and the badges as
// separate suites with the same setup.
class BuiltContentTest : public screen_test::BuiltContentTest {
protected:
    BuiltContentTest() : screen_test::BuiltContentTest(kServerEventSymbolLayout + 4) {}
};

using OptionButtons = BuiltContentTest;
using ServerEventSymbol = BuiltContentTest;

TEST_F(OptionButtons, TheControlButtonGetsACaptionTheOthersAnImage) {
    auto* control = eng::ui::Button::create();
    control->setTag(0);
    checkOptionOnOffButtonImage(control, 1);
    EXPECT_EQ(control->getTitleText(), "D-Pad");  // the key itself: no string table loaded
    checkOptionOnOffButtonImage(control, 0);
    EXPECT_EQ(control->getTitleText(), "Touch");
    // The captioned button must stay without an image, just as the image button below must stay
    // without a caption.
    EXPECT_EQ(control->getNormalFile(), "");
    auto* music = eng::ui::Button::create();
    music->setTag(1);
    checkOptionOnOffButtonImage(music, 1);
    EXPECT_EQ(music->getNormalFile(), kOptionOnImage);
    checkOptionOnOffButtonImage(music, 0);
    EXPECT_EQ(music->getNormalFile(), kOptionOffImage);
    EXPECT_EQ(music->getTitleText(), "");
    checkOptionOnOffButtonImage(nullptr, 1);
}

TEST_F(ServerEventSymbol, BadgesShowTheMultiplierOfTheirKindOnly) {
    EXPECT_EQ(serverEventMultiplierText(200), "x2");
    // The value is in hundredths and the fraction is dropped: 150 gives x1, not x1.5.
    EXPECT_EQ(serverEventMultiplierText(150), "x1");

    eng::MissingLookupRecorder missing;
    _SEVER_PLAY_EVENT_INFO event;
    event.num = 150;
    eng::RefPtr<eng::Node> marker = eng::Node::create();
    eng::Node* gold = addSeverEventSymbol(marker.get(), &event, kServerEventGold);
    ASSERT_NE(gold, nullptr);
    EXPECT_TRUE(findByPath(gold, "base/evt_gold")->isVisible());
    EXPECT_EQ(textOf(findByPath(gold, "base/num_gold")), "x1");
    EXPECT_FALSE(findByPath(gold, "base/evt_exp")->isVisible());
    EXPECT_EQ(findByPath<eng::ui::ImageView>(gold, "base/evt_gold")->getImageFile(), "Res/english/tag_evt_gold.png");
    event.num = 200;
    eng::Node* exp = addSeverEventSymbol(marker.get(), &event, kServerEventExp);
    EXPECT_EQ(textOf(findByPath(exp, "base/num_exp")), "x2");
    EXPECT_TRUE(findByPath(exp, "base/num_exp")->isVisible());
    EXPECT_FALSE(findByPath(exp, "base/num_gold")->isVisible());
    // A kind that is neither gold nor experience still yields a node, but with both icons and both
    // numbers hidden.
    eng::Node* other = addSeverEventSymbol(marker.get(), &event, 3);
    for (const char* n : {"evt_exp", "num_exp", "evt_gold", "num_gold"})
        EXPECT_FALSE(findByPath(other, std::string("base/") + n)->isVisible()) << n;
    EXPECT_TRUE(missing.seen.empty());
    EXPECT_EQ(addSeverEventSymbol(nullptr, &event, 1), nullptr);
    EXPECT_EQ(addSeverEventSymbol(marker.get(), nullptr, 1), nullptr);
    // Three calls added one child each; the two refused calls added nothing.
    EXPECT_EQ(marker->getChildrenCount(), 3u);
}

}  // namespace
