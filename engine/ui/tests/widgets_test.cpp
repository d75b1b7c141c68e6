// The small widgets clamp their values and count characters, not bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Widgets.h"
#include "engine/ui/tests/UiTestUtil.h"

using namespace eng;
using namespace eng::ui;
using eng::uitest::UiFixture;

TEST_F(UiFixture, SmallWidgetsClampAndCountCharacters) {
    LoadingBar* bar = LoadingBar::create();
    bar->setPercent(150);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100);
    bar->setPercent(-3);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);
    // NaN compares false with both limits, so plain comparisons alone would let it through; it
    // must end up as 0.
    bar->setPercent(std::nanf(""));
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);

    TextField* tf = TextField::create("name", "", 20);
    tf->setMaxLengthEnabled(true);
    tf->setMaxLength(3);
    EXPECT_TRUE(tf->insertText("\xEA\xB0\x80\xEB\x82\x98"));  // two Hangul syllables
    // After the two syllables one of three places is left, so the a goes in and the b is dropped,
    // yet a partial insert still returns true. Once full, the next insert returns false.
    EXPECT_TRUE(tf->insertText("ab"));
    EXPECT_EQ(tf->getStringLength(), 3u);
    // The literal is split because a is a hex digit and would be read as part of the \x98 escape.
    EXPECT_EQ(tf->getString(), "\xEA\xB0\x80\xEB\x82\x98" "a");
    EXPECT_FALSE(tf->insertText("z"));
    tf->deleteBackward();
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
    driver_->runScene(s);
    driver_->tap({100, 100});
    driver_->tap({100, 100});
    EXPECT_EQ(seen, (std::vector<CheckBox::EventType>{CheckBox::EventType::Selected, CheckBox::EventType::Unselected}));
    driver_->touchDown({350, 100});  // a quarter of the way along
    // The slider is 200 wide around x 400, so it spans 300 to 500; x 450 is 150 along, which gives
    // 75 percent.
    driver_->touchMove({450, 100});
    driver_->touchUp({450, 100});
    EXPECT_EQ(sl->getPercent(), 75);
}
