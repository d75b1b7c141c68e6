// The system message box: recorded (and logged) without a presenter, handed to the
// installed presenter with its title and text; and the display's DPI on this machine.
#include <gtest/gtest.h>

#include "engine/platform/Device.h"
#include "engine/platform/MessageBox.h"

namespace {

struct Recorder : eng::MessageBoxPresenter {
    std::vector<std::pair<std::string, std::string>> shown;
    void show(const std::string& title, const std::string& text) override { shown.push_back({title, text}); }
};

TEST(MessageBoxTest, RecordsEveryBoxAndHandsItToThePresenter) {
    eng::clearShownMessageBoxes();
    eng::messageBox("The resources are missing.", "Error 003");
    ASSERT_EQ(eng::shownMessageBoxes().size(), 1u);
    EXPECT_EQ(eng::shownMessageBoxes()[0].title, "Error 003");
    EXPECT_EQ(eng::shownMessageBoxes()[0].text, "The resources are missing.");

    Recorder r;
    eng::MessageBoxPresenter* before = eng::setMessageBoxPresenter(&r);
    eng::messageBox("100% %s %d", "Error 002");  // texts are shown as they are
    eng::setMessageBoxPresenter(before);
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].first, "Error 002");
    EXPECT_EQ(r.shown[0].second, "100% %s %d");

    for (int i = 0; i < 100; ++i) eng::messageBox("x", "t");
    EXPECT_EQ(eng::shownMessageBoxes().size(), 64u);  // the record keeps the last ones
    eng::clearShownMessageBoxes();
    EXPECT_TRUE(eng::shownMessageBoxes().empty());
}

TEST(MessageBoxTest, TheStandInReportsAPhonesDpi) { EXPECT_EQ(eng::Device::getDPI(), 320); }

}  // namespace
