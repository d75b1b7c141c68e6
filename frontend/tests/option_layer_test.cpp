#include "frontend/OptionLayer.h"

#include <gtest/gtest.h>

#include "data/store/SaveFiles.h"
#include "data/util/Language.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "frontend/tests/LobbyTestSupport.h"

namespace {

using eng::ui::findByPath;
using eng::ui::isShown;
using eng::ui::textOf;

// A screen that hosts the options layer and answers the exit question: it records what it
// was asked.
class RecordingHost : public eng::Layer, public OptionLayerHost, public AskPopupHost {
public:
    // The host is a node as well as both host interfaces, so the layer and the exit question can
    // find it in the tree above them or be handed it directly.
    static RecordingHost* create() { return eng::createAutoreleased<RecordingHost>(); }
    void removeOptionLayer() override {
        ++removed;
        // The search goes through the whole tree below the host, as in the title's arrangement the
        // layer is not a direct child. The layer really leaves the tree here, so a test must not
        // use its layer pointer once the popup has closed.
        if (eng::Node* o = eng::ui::seekByTag(this, OptionLayer::kTag)) o->removeFromParent();
    }
    void keepAskPopup(eng::Node* popup) override { ask = popup; }
    // Both answers are only counted and the question stays open, which lets one test press "yes"
    // and then "no" on the same popup.
    void pressAskPopupYesButton() override { ++yes; }
    void pressPopUpCloseButton() override { ++no; }
    int removed = 0, yes = 0, no = 0;
    // The popup belongs to the node tree. A weak reference does not keep it alive and reads null
    // once it is gone.
    eng::WeakRef<eng::Node> ask;
};

class OptionLayerTest : public lobby_test::LobbyTest {
protected:
    // The layer under a host: the main menu holds it directly, the title two levels up.
    OptionLayer* open(int hostKind) {
        // Every call builds a new scene and a new host, so the host's counters start from zero
        // again even within one test.
        scene_ = eng::Scene::create();
        host_ = RecordingHost::create();
        scene_->addChild(host_, 0, 1000000);
        eng::Node* parent = host_;
        if (hostKind == OptionLayer::kHostTitle) {
            parent = eng::Node::create();
            host_->addChild(parent);
        }
        // The layer is put under its parent before its popup opens, and the scene starts running
        // last, when the whole tree stands.
        OptionLayer* layer = OptionLayer::create();
        parent->addChild(layer);
        if (hostKind == OptionLayer::kHostTitle) layer->showOptionPopUp();
        else layer->showIngameMenuOptionPopUp();
        driver_->runScene(scene_.get());
        return layer;
    }
    // Reads the file and not the layer, so a test can tell a value that was saved from one that
    // has only been changed on screen.
    static OPTION_DATA savedOptions() {
        OPTION_DATA o;
        o.vc_pad = o.s_bgm = o.s_eff = o.sc_sk_eff = -7;  // what the file does not set stays -7
        loadOptionDataFromFile(&o);
        return o;
    }
    RecordingHost* host_ = nullptr;
};

TEST_F(OptionLayerTest, TogglesRepaintAndAreSavedWhenThePopupCloses) {
    // Music has to be playing first, or the check that the toggle stops it would prove nothing.
    GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_lobby2", true);
    GameSound::getInstance()->gamePlayBackgroundMusic();
    OptionLayer* layer = open(OptionLayer::kHostMainMenu);
    EXPECT_EQ(layer->getTag(), OptionLayer::kTag);
    eng::Node* base = layer->shownBase();
    ASSERT_NE(base, nullptr);
    // Both panels are part of the same layout and only one is shown. The main menu gets the
    // in-game panel, the title the other one.
    EXPECT_FALSE(isShown(findByPath(base, "box_option/panel_option")));
    eng::Node* panel = findByPath(base, "box_option/panel_option_ingame");
    ASSERT_TRUE(isShown(panel));
    EXPECT_EQ(textOf(findByPath(panel, "menu_effect")), "Sound Effects");
    EXPECT_FALSE(isShown(findByPath(base, "credits")));
    auto* control = findByPath<eng::ui::Button>(panel, "btn_control");
    auto* bgm = findByPath<eng::ui::Button>(panel, "btn_bgm_on");
    auto* eff = findByPath<eng::ui::Button>(panel, "btn_effect_on");
    ASSERT_TRUE(control && bgm && eff);
    EXPECT_EQ(control->getTitleText(), "D-Pad");  // a caption, never an image
    EXPECT_EQ(bgm->getNormalFile(), "Res/button/on.png");
    EXPECT_EQ(bgm->getTitleText(), "");

    tap(panel, "btn_control");
    EXPECT_EQ(control->getTitleText(), "Touch");
    tap(panel, "btn_bgm_on");
    EXPECT_EQ(bgm->getNormalFile(), "Res/button/off.png");
    EXPECT_FALSE(GameSound::getInstance()->musicOn);
    EXPECT_FALSE(audio()->isMusicPlaying());  // stopped at once
    tap(panel, "btn_effect_on");
    EXPECT_EQ(eff->getNormalFile(), "Res/button/off.png");
    // The calls are cleared while effects are off, so the list read below holds only what
    // switching them back on has played.
    audio()->clearCalls();
    tap(panel, "btn_effect_on");  // back on: the menu effect is the first one played
    std::vector<std::string> played;
    for (const eng::AudioCall& c : audio()->calls())
        if (c.call == "playEffect") played.push_back(c.path);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NE(played[0].find("fx_menu.mp3"), std::string::npos);
    // Three different buttons have been used by now, and the file still has no music value.
    EXPECT_EQ(savedOptions().s_bgm, -7) << "not saved at each toggle";

    tap(base, "box_option/button_back");
    EXPECT_EQ(host_->removed, 1);
    // The control and the music were each switched once and end at 0. The effects were switched
    // twice, off and on, and are back at 1.
    OPTION_DATA saved = savedOptions();
    EXPECT_EQ(saved.vc_pad, 0);
    EXPECT_EQ(saved.s_bgm, 0);
    EXPECT_EQ(saved.s_eff, 1);
    // A new layer starts from the file.
    OptionLayer* again = OptionLayer::create();
    // No popup has been opened on this layer, so the values must have been read when it was
    // created.
    EXPECT_EQ(again->options().s_bgm, 0);
    EXPECT_EQ(again->options().vc_pad, 0);
}

TEST_F(OptionLayerTest, LanguageChangeStoresItAsksAndRestartsFromTheLogo) {
    int logos = 0;
    ScreenRoutes::get().set(routes::kLogo, [&](const RouteArgs&) { ++logos; });
    // Set beforehand so that the restart can be seen to clear it.
    GamePlayCommonInfo::getInstance()->severDataReceived = true;
    OptionLayer* layer = open(OptionLayer::kHostTitle);
    eng::Node* base = layer->shownBase();
    EXPECT_TRUE(isShown(findByPath(base, "box_option/panel_option")));
    EXPECT_TRUE(isShown(findByPath(base, "credits")));
    // The title's panel has no exit entry at all, rather than a hidden one.
    EXPECT_EQ(findByPath(base, "box_option/panel_option/menu_exit"), nullptr);
    tap(base, "box_option/panel_option/btn_bgm_on");
    tap(base, "panel_language");
    EXPECT_EQ(savedOptions().s_bgm, 0) << "saved when the language popup opens";
    // The language popup takes the place of the options popup, so the base has to be fetched
    // again; paths looked up in the old one would not lead to the language panels.
    base = layer->shownBase();
    ASSERT_NE(findByPath(base, "box/panel_language_setting"), nullptr);
    eng::Node* panels = findByPath(base, "box/panel_language_setting");
    EXPECT_TRUE(isShown(findByPath(panels, "panel_english/select_on")));
    EXPECT_FALSE(isShown(findByPath(panels, "panel_korean/select_on")));
    tap(panels, "panel_korean");
    EXPECT_TRUE(isShown(findByPath(panels, "panel_korean/select_on")));
    EXPECT_FALSE(isShown(findByPath(panels, "panel_english/select_on")));
    tap(base, "box/button_back");
    EXPECT_EQ(getIntegerForKey("currentLanguageType", SAVE_KEY_VALUE), 9);  // Korean 8, plus one
    EXPECT_EQ(getLanguageType(), "ko");
    eng::Node* box = findByPath(layer, "root/base/box_popup_message");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(isShown(findByPath(box, "text_title")));
    // The text is compared with the lookup of its key, and the next check makes sure that the
    // lookup did not simply hand back the key itself.
    EXPECT_EQ(textOf(findByPath(box, "text_contents")), getLocalString("msg_restart_game"));
    EXPECT_NE(getLocalString("msg_restart_game"), "msg_restart_game");
    tap(box, "button_ok");
    EXPECT_EQ(logos, 1);
    EXPECT_FALSE(GamePlayCommonInfo::getInstance()->severDataReceived);
    // The language is global and would otherwise stay Korean for the tests that follow.
    setLanguageType(0);
}

TEST_F(OptionLayerTest, StoredLanguageCodesAndAnUnchangedChoiceClosesTheLayer) {
    const struct {
        const char* panel;
        int stored;
    } cases[] = {{"panel_japanese", 10}, {"panel_english", 1}};
    for (const auto& c : cases) {
        // The starting language must differ from the one chosen, because an unchanged choice only
        // closes the layer. English, stored as 1, therefore starts from type 8, and Japanese
        // starts from type 0. The stored number is the type plus one, so 10 means type 9.
        setLanguageType(c.stored == 1 ? 8 : 0);  // start from another language
        OptionLayer* layer = open(OptionLayer::kHostTitle);
        tap(layer->shownBase(), "panel_language");
        tap(layer->shownBase(), std::string("box/panel_language_setting/") + c.panel);
        tap(layer->shownBase(), "box/button_back");
        EXPECT_EQ(getIntegerForKey("currentLanguageType", SAVE_KEY_VALUE), c.stored) << c.panel;
    }
    setLanguageType(0);
    OptionLayer* layer = open(OptionLayer::kHostTitle);
    tap(layer->shownBase(), "panel_language");
    tap(layer->shownBase(), "box/panel_language_setting/panel_english");  // the selected one: nothing
    tap(layer->shownBase(), "box/button_back");
    EXPECT_EQ(host_->removed, 1);  // closed through the title, language kept
    EXPECT_EQ(getLanguageType(), "en");
}

TEST_F(OptionLayerTest, ExitQuestionOfTheOptionsSavesAndGoesToTheTitle) {
    int titles = 0;
    ScreenRoutes::get().set(routes::kTitle, [&](const RouteArgs&) { ++titles; });
    OptionLayer* layer = open(OptionLayer::kHostMainMenu);
    eng::Node* panel = findByPath(layer->shownBase(), "box_option/panel_option_ingame");
    // Changes one value, so that there is something for the exit to save.
    tap(panel, "btn_control");
    tap(panel, "btn_exit");
    eng::Node* ask = layer->askPopup();
    ASSERT_NE(ask, nullptr);
    // Here the layer itself holds the question. The host above it only hears about a removal, and
    // "no" must not cause one.
    EXPECT_EQ(ask->getParent(), layer);
    EXPECT_EQ(textOf(findByPath(ask, "base/box_popup_message/text_title")), "Exit to Title");
    EXPECT_EQ(textOf(findByPath(ask, "base/box_popup_message/button_yes/text")), "Title");
    // "no" closes only the question.
    tap(ask, "base/box_popup_message/button_no");
    EXPECT_EQ(layer->askPopup(), nullptr);
    EXPECT_EQ(host_->removed, 0);
    // The first question is gone after "no", so the button has to bring up a new one.
    tap(panel, "btn_exit");
    host::AdMobService::instance().availablePlacements.insert("quitbanner_1");
    tap(layer->askPopup(), "base/box_popup_message/button_yes");
    EXPECT_EQ(titles, 1);
    // The popup was never closed with its back button, so this value can only have been written on
    // the way to the title.
    EXPECT_EQ(savedOptions().vc_pad, 0);
}

TEST_F(OptionLayerTest, QuestionKindsOfTheMainMenuAndTheTitle) {
    // The banner is made available before a question opens, so that it can be shown along with it.
    host::AdMobService::instance().availablePlacements.insert("quitbanner_1");
    const struct {
        int kind;
        const char* title;
        const char* yes;
    } cases[] = {{kAskFromMainMenu, "Exit to Title", "Title"}, {kAskFromTitle, "Quit the game?", "Quit"}};
    for (const auto& c : cases) {
        scene_ = eng::Scene::create();
        host_ = RecordingHost::create();
        scene_->addChild(host_, 0, 1000000);
        driver_->runScene(scene_.get());
        eng::Node* ask = showYesNoAskPopup(host_, c.kind);
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(host_->ask.get(), ask);
        EXPECT_EQ(ask->getLocalZOrder(), 3);
        EXPECT_EQ(textOf(findByPath(ask, "base/box_popup_message/text_title")), c.title);
        EXPECT_EQ(textOf(findByPath(ask, "base/box_popup_message/button_yes/text")), c.yes);
        EXPECT_EQ(textOf(findByPath(ask, "base/box_popup_message/button_no/text")), "Cancel");
        EXPECT_TRUE(host::AdMobService::instance().shown().count("quitbanner_1"));
        tap(ask, "base/box_popup_message/button_yes");
        tap(ask, "base/box_popup_message/button_no");
        EXPECT_EQ(host_->yes, 1);
        EXPECT_EQ(host_->no, 1);
    }
    // A node that is not a host, or an unknown kind, gets nothing.
    EXPECT_EQ(showYesNoAskPopup(eng::Node::create(), kAskFromTitle), nullptr);
    // The host is valid here, so the null result comes from the kind alone.
    EXPECT_EQ(showYesNoAskPopup(host_, 7), nullptr);
}

TEST_F(OptionLayerTest, CreditsRollForFifteenSecondsThenTheTitleMusicReturns) {
    OptionLayer* layer = open(OptionLayer::kHostTitle);
    tap(layer->shownBase(), "credits");
    ASSERT_NE(layer->getChildByTag(OptionLayer::kCreditsTag), nullptr);
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "sdbgm_credits");
    // The extra 0.2 seconds keep the check clear of the exact frame on which the credits end.
    driver_->advance(OptionLayer::kCreditsSeconds + 0.2f);
    EXPECT_EQ(layer->getChildByTag(OptionLayer::kCreditsTag), nullptr);
    // No music was started before the credits in this test, so the title's key is chosen by the
    // layer and is not a remembered earlier one.
    EXPECT_EQ(GameSound::getInstance()->currentMusicKey(), "sdbgm_title");
}

TEST_F(OptionLayerTest, HeadlessScreenshot) {
    open(OptionLayer::kHostMainMenu);
    const std::string shot = screenshot("option_layer.png");
    if (shot.empty()) GTEST_SKIP() << "SDL's software renderer is not available";
    // Only a rough lower limit on the file's size; the picture itself is not compared with
    // anything.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

}  // namespace
