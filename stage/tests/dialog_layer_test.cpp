// The story dialogue layer on the sample dialogue files: lines, portraits, names and
// monologues driven by taps, the end reported once, replacement, a missing dialogue, a
// damaged file, and the Korean file.
#include <gtest/gtest.h>

#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "stage/overlay/DialogLayer.h"
#include "stage/tests/OverlayTestSupport.h"

using overlay_test::OverlayTest;
using overlay_test::RecordingBattle;
using Calls = overlay_test::Calls;

namespace {
const std::string kBase = "1000009/ui_dialog/base/";
}

TEST_F(OverlayTest, DialogueShowsEachLineAndReportsItsEndOnce) {
    RecordingBattle* battle = runScreen(RecordingBattle::create());
    DialogLayer* d = runDialog("dia_stga0_0_intro");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getLocalZOrder(), DialogLayer::kZOrder);
    EXPECT_EQ(d->lineCount(), 5);
    EXPECT_EQ(battle->calls, Calls{"hideHud"});

    // Line 0: a white monologue, no portrait, no dialogue box.
    EXPECT_TRUE(shown(kBase + "monologue/mono_center"));
    EXPECT_FALSE(shown(kBase + "box_dialog"));
    EXPECT_FALSE(shown(kBase + "monologue/mono_left"));
    EXPECT_FALSE(shown(kBase + "img_illust_0"));
    EXPECT_EQ(text(kBase + "monologue/mono_center"), "The border woods, at dawn.");
    auto* mono = dynamic_cast<eng::ui::Text*>(find(kBase + "monologue/mono_center"));
    EXPECT_EQ(mono->getTextColor().g, 255);

    // Line 1: the leader, side 1: its own illustration and name in the slots numbered 0.
    ASSERT_TRUE(tap(kBase + "monologue"));
    EXPECT_TRUE(shown(kBase + "box_dialog"));
    EXPECT_FALSE(shown(kBase + "monologue"));
    EXPECT_TRUE(shown(kBase + "img_illust_0"));
    EXPECT_FALSE(shown(kBase + "img_illust_1"));
    EXPECT_EQ(dynamic_cast<eng::ui::ImageView*>(find(kBase + "img_illust_0"))->getImageFile(),
              "Res/illust/chhero_3_illust.png");
    EXPECT_TRUE(shown(kBase + "box_dialog/name_0"));
    EXPECT_FALSE(shown(kBase + "box_dialog/name_1"));
    EXPECT_EQ(text(kBase + "box_dialog/name_0"), "Aren");
    EXPECT_EQ(text(kBase + "box_dialog/text_dialog"), "Something has been moving between the trees all night.");

    // Line 2: a speaker on side 0 with a portrait.
    ASSERT_TRUE(tap(kBase + "box_dialog"));
    EXPECT_TRUE(shown(kBase + "img_illust_1"));
    EXPECT_FALSE(shown(kBase + "img_illust_0"));
    EXPECT_EQ(text(kBase + "box_dialog/name_1"), "Village Elder");
    EXPECT_FALSE(shown(kBase + "box_dialog/name_0"));

    // Line 3: the portrait "-1" is too short to show.
    ASSERT_TRUE(tap(kBase + "box_dialog"));
    EXPECT_FALSE(shown(kBase + "img_illust_1"));
    EXPECT_FALSE(shown(kBase + "img_illust_0"));
    EXPECT_EQ(text(kBase + "box_dialog/name_1"), "Scout");

    // Line 4: a red monologue.
    ASSERT_TRUE(tap(kBase + "box_dialog"));
    EXPECT_EQ(mono->getTextColor(), eng::Color4B(255, 0, 0, 255));
    EXPECT_EQ(text(kBase + "monologue/mono_center"), "The pack is coming!");
    EXPECT_TRUE(reports.calls.empty());

    // A tap after the last line ends it: the HUD comes back, the end is reported once.
    ASSERT_TRUE(tap(kBase + "monologue"));
    EXPECT_EQ(battle->calls, (Calls{"hideHud", "showHud"}));
    settle();
    EXPECT_EQ(find("1000009"), nullptr);
    EXPECT_EQ(reports.calls, Calls{"dialogEnd dia_stga0_0_intro"});
    settle();
    EXPECT_EQ(reports.calls.size(), 1u);
}

TEST_F(OverlayTest, DialogueSkipAndSingleCharacterSpeakerAndReplacement) {
    RecordingBattle* battle = runScreen(RecordingBattle::create());
    runDialog("dia_stga0_1_clear");
    // A speaker of one character shows no name.
    EXPECT_TRUE(shown(kBase + "box_dialog"));
    EXPECT_FALSE(shown(kBase + "box_dialog/name_0"));
    EXPECT_FALSE(shown(kBase + "box_dialog/name_1"));
    EXPECT_EQ(text(kBase + "box_dialog/text_dialog"), "Hm.");

    // A newer dialogue replaces it; the replaced one reports its end.
    DialogLayer* second = runDialog("dia_stga0_0_boss");
    settle();
    EXPECT_EQ(reports.calls, Calls{"dialogEnd dia_stga0_1_clear"});
    EXPECT_EQ(find("1000009"), second);
    EXPECT_EQ(text(kBase + "box_dialog/name_0"), "Scout");

    // Skip ends it at once; taps that follow change nothing.
    ASSERT_TRUE(tap(kBase + "button_skip"));
    second->skipDialog();  // removed, not yet freed
    second->nextDialog();
    settle();
    EXPECT_EQ(reports.calls, (Calls{"dialogEnd dia_stga0_1_clear", "dialogEnd dia_stga0_0_boss"}));
    EXPECT_EQ(battle->calls, (Calls{"hideHud", "hideHud", "showHud"}));
}

TEST_F(OverlayTest, DialogueTheFileLacksShowsTheEmptyLayoutAndStillEnds) {
    runScreen(eng::Layer::create());  // not a battle: no HUD to hide
    eng::MissingLookupRecorder missing;
    DialogLayer* d = runDialog("dia_nobody_wrote");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lineCount(), 0);
    EXPECT_TRUE(missing.has(eng::LookupKind::TableRow, "dia_nobody_wrote", "dia_en/dialog.json"));
    ASSERT_TRUE(tap(kBase + "button_skip"));
    settle();
    EXPECT_EQ(reports.calls, Calls{"dialogEnd dia_nobody_wrote"});
}

TEST_F(OverlayTest, DamagedDialogueLinesAreSkippedRefusedOrCut) {
    const std::string longText(400, 'a');
    put("Res/strings/strings_en.csv", "key,text\nlong_line," + longText + "\nstr_name_elder,Village Elder\n");
    GameFileDataInfo::getInstance()->loadLocalKeyStringData();
    setLanguageType(8);
    setLanguageType(1);  // reloads the English table from the writable folder
    put("Res/dialog/dia_en/dialog.json", R"({"d": [
        "not an object",
        {"n": "str_name_elder", "h": "../../etc/passwd", "t": "long_line", "s": 1},
        {"n": "str_name_elder", "h": "/abs/portrait.png", "s": 0}]})");
    runScreen(eng::Layer::create());
    eng::MissingLookupRecorder missing;
    DialogLayer* d = runDialog("d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lineCount(), 2);  // the line that is not an object is skipped
    // A portrait that is not a plain relative name is refused; the text is cut at 255.
    EXPECT_FALSE(shown(kBase + "img_illust_0"));
    EXPECT_EQ(text(kBase + "box_dialog/text_dialog"), std::string(255, 'a'));
    EXPECT_EQ(text(kBase + "box_dialog/name_0"), "Village Elder");
    // A line without its text key is reported and shows the key's fallback (empty).
    ASSERT_TRUE(tap(kBase + "box_dialog"));
    EXPECT_TRUE(missing.has(eng::LookupKind::TableField, "t"));
    EXPECT_FALSE(shown(kBase + "img_illust_1"));
}

TEST_F(OverlayTest, DialogueReadsTheFileOfTheCurrentLanguage) {
    setLanguageType(8);
    runScreen(RecordingBattle::create());
    runDialog("dia_stga0_0_intro");
    tap(kBase + "monologue");
    EXPECT_EQ(text(kBase + "box_dialog/name_0"), "아렌");
    EXPECT_EQ(DialogLayer::dialogFile("jp"), "Res/dialog/dia_jp/dialog.json");
}

TEST_F(OverlayTest, DialogueEndsWithItsScreen) {
    runScreen(RecordingBattle::create());
    runDialog("dia_stga0_0_boss");
    runScreen(eng::Layer::create());  // the battle screen goes
    settle();
    EXPECT_EQ(reports.calls, Calls{"dialogEnd dia_stga0_0_boss"});
    // A scene without a screen layer takes no dialogue.
    driver->runScene(eng::Scene::create());
    EXPECT_EQ(runDialog("dia_stga0_0_boss"), nullptr);
}
