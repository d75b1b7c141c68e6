/*
 * Builds the options popup from layout files, keeps one OPTION_DATA copy for as long as the layer
 * lives, and turns taps into changes of that copy, of the sound service and of stored settings.
 * init fills the copy, then a show method builds the rows for one kind of host. The music and
 * effects toggles are heard at once, but the copy is saved when the popup closes, the player
 * leaves for the title or the language popup opens. base_ and askPopup_ are weak references to
 * nodes held by the scene tree. A changed language swaps the popup for a restart message that
 * leads to the logo screen.
 */
#include "frontend/OptionLayer.h"

#include "app/services/GameSound.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/SaveFiles.h"
#include "data/util/Language.h"
#include "engine/actions/Actions.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "host/HostBridge.h"
#include "stage/OptionButtons.h"
#include "stage/ScreenRoutes.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::setTextOf;
using eng::ui::setTouchEndedHandler;

namespace {
constexpr const char* kOptionLayout = "Res/popup_opiton.csb";
constexpr const char* kLanguageLayout = "Res/popup_language_setting.csb";
constexpr const char* kFeedbackLayout = "Res/popup_common_feedback.csb";
constexpr const char* kCreditsLayout = "Res/popup_credits.csb";
constexpr const char* kMenuEffect = "sdfx_menu";
// Engine key of the stored language: the engine language plus one (save kind 5).
constexpr const char* kLanguageKey = "currentLanguageType";
// Written by pressSocialButton in the per-slot store: 1 before signing out, 0 before signing in.
constexpr const char* kGoogleAutoKey = "google_con_dis";

// Accepts null, so the result of a node lookup can be passed in without a check of its own.
void setShown(eng::Node* node, bool shown) {
    if (node) node->setVisible(shown);
}
}  // namespace

// The comparison is exact and case-sensitive: "ko" gives 1, while "KO" or an empty code falls
// through to 0.
int languageIndexOfCode(const std::string& code) {
    if (code == "ko") return 1;
    if (code == "jp") return 2;
    return 0;
}

bool OptionLayer::init() {
    if (!Layer::init()) return false;
    setTag(kTag);
    // The initial values must go in before the load; in the reverse order they would overwrite
    // what was read from the file.
    initOptionData(&options_);
    loadOptionDataFromFile(&options_);
    return true;
}

// Holds one question at a time: a popup kept earlier leaves the tree before the new one takes its
// place in askPopup_.
void OptionLayer::keepAskPopup(eng::Node* popup) {
    removeAskPopupNode();
    askPopup_ = popup;
}

// Can be called with no question open. The weak reference also reads as null when the node has
// already gone, so nothing is removed twice.
void OptionLayer::removeAskPopupNode() {
    if (eng::Node* p = askPopup_.get()) p->removeFromParent();
    askPopup_.reset();
}

void OptionLayer::showOptionPopUp() { showOptionPopUpKind(kHostTitle); }
void OptionLayer::showIngameMenuOptionPopUp() { showOptionPopUpKind(kHostMainMenu); }
void OptionLayer::showLobbyOptionPopUp() { showOptionPopUpKind(kHostLobby); }

void OptionLayer::showOptionPopUpKind(int hostKind) {
    // Stored first because hostScreen, and through it closing and signing in or out, depends on
    // the kind.
    hostKind_ = hostKind;
    eng::Node* root = eng::ui::LayoutLoader::createNode(kOptionLayout);
    if (!root) return;
    addChild(root);
    eng::Node* base = requireByName(root, "base");
    base_ = base;
    if (!base) return;
    if (auto* title = eng::ui::requireByName<eng::ui::ImageView>(base, "option"))
        title->loadTexture(getLocalImgFname("option.png"));
    eng::Node* box = requireByName(base, "box_option");
    if (!box) return;
    setTouchEndedHandler(requireByName(box, "button_back"), [this](eng::ui::Widget*) { pressPopUpCloseButton(); });
    const bool title = hostKind == kHostTitle;
    eng::Node* titlePanel = requireByName(box, "panel_option");
    eng::Node* gamePanel = requireByName(box, "panel_option_ingame");
    // The layout carries both panels. The title uses the first and the two other hosts the second,
    // so one is hidden before the rows of the other are filled.
    setShown(titlePanel, title);
    setShown(gamePanel, !title);
    eng::Node* panel = title ? titlePanel : gamePanel;
    if (panel) {
        struct Row {
            const char* label;
            const char* text;
            const char* button;
            int tag;
            const int* value;
        };
        // The tag ties a row to its case in pressOptionOnOffButton, so the two must change
        // together. value points into options_ and gives the first on/off picture; the exit row
        // has no state and therefore a null pointer.
        const Row rows[] = {{"menu_control", "Control", "btn_control", 0, &options_.vc_pad},
                            {"menu_bgm", "BGM", "btn_bgm_on", 1, &options_.s_bgm},
                            {"menu_effect", "Sound Effects", "btn_effect_on", 2, &options_.s_eff},
                            {"menu_exit", "Exit to Title", "btn_exit", 3, nullptr}};
        for (const Row& row : rows) {
            if (row.tag == 3 && title) continue;  // the title has no exit row
            setTextOf(requireByName(panel, row.label), getLocalString(row.text));
            auto* button = requireByName<eng::ui::Button>(panel, row.button);
            if (!button) continue;
            button->setTag(row.tag);
            setTouchEndedHandler(button, [this](eng::ui::Widget* w) { pressOptionOnOffButton(w); });
            if (row.value) checkOptionOnOffButtonImage(button, *row.value);
        }
    }
    // A popup opened for the lobby gets no handlers or texts for these two panels; hostScreen has
    // no screen to offer for that kind either.
    if (hostKind == kHostTitle || hostKind == kHostMainMenu) {
        eng::Node* social = requireByName(base, "panel_social");
        setTouchEndedHandler(social, [this](eng::ui::Widget*) { pressSocialButton(); });
        setTextOf(requireByName(social, "text_connect"), getLocalString("social_connect"));
        setTextOf(requireByName(social, "text_disconnect"), getLocalString("social_disconnect"));
        changeGoogleConnectType();
        eng::Node* language = requireByName(base, "panel_language");
        setTouchEndedHandler(language, [this](eng::ui::Widget*) { pressLanguageSetButton(); });
        setTextOf(requireByName(language, "text"), getLocalString("language_setting"));
    }
    // The first lookup serves all hosts, as the others just need the button hidden if it exists.
    // The title cannot do without it and so repeats a failed lookup with requireByName.
    eng::Node* credits = eng::ui::seekByName(base, "credits");
    if (title) {
        if (!credits) credits = requireByName(base, "credits");
        setShown(credits, true);
        setTouchEndedHandler(credits, [this](eng::ui::Widget*) { pressCreditsButton(); });
    } else {
        setShown(credits, false);
    }
}

// Reads the connection state anew on each call, so it can be called again after a sign-in or
// sign-out. It does nothing when no options popup with a social panel is shown, for instance while
// the language popup is up.
void OptionLayer::changeGoogleConnectType() {
    eng::Node* base = base_.get();
    eng::Node* social = base ? eng::ui::seekByName(base, "panel_social") : nullptr;
    if (!social) return;
    const bool signedIn = googleApiClientIsConnectedMyJNI();
    setShown(eng::ui::seekByName(social, "text_connect"), signedIn);
    setShown(eng::ui::seekByName(social, "text_disconnect"), !signedIn);
}

// The button's tag selects the setting. Each toggle treats 1 as on and any other value as off, so
// a stored 0 becomes 1 and a 1 becomes 0; the new value then picks the button picture. Nothing is
// written to the save file here.
void OptionLayer::pressOptionOnOffButton(eng::ui::Widget* widget) {
    auto* button = dynamic_cast<eng::ui::Button*>(widget);
    if (!button) return;
    GameSound* sound = GameSound::getInstance();
    int value = 0;
    switch (button->getTag()) {
        case 0:
            options_.vc_pad = options_.vc_pad == 1 ? 0 : 1;
            value = options_.vc_pad;
            break;
        case 1:
            if (options_.s_bgm == 1) {
                options_.s_bgm = 0;
                // The flag is cleared along with the stop call, so the sound service and options_
                // agree on the new state.
                sound->musicOn = false;
                sound->gameStopBackgroundMusic(false);
            } else {
                options_.s_bgm = 1;
                sound->musicOn = true;
                sound->gamePlayBackgroundMusic();
            }
            value = options_.s_bgm;
            break;
        case 2:
            if (options_.s_eff == 1) {
                options_.s_eff = 0;
                sound->effectsOn = false;
            } else {
                options_.s_eff = 1;
                // Effects are enabled before the menu sound is played, so that switching them on
                // can be heard. Switching them off plays nothing.
                sound->effectsOn = true;
                sound->gamePlayEffect(kMenuEffect, false);
            }
            value = options_.s_eff;
            break;
        case 3:
            // The layer passes itself as the host of the question, and a yes arrives in
            // pressAskPopupYesButton. The case returns early because the exit button has no on/off
            // picture to refresh.
            showYesNoAskPopup(this, kAskFromOptions);
            if (options_.s_eff == 1) sound->gamePlayEffect(kMenuEffect, false);
            return;
        default:
            return;
    }
    checkOptionOnOffButtonImage(button, value);
}

// Relies on where the layer was attached: two levels below the title screen, directly below the
// main menu hub. The result is null for the lobby kind, or when the layer is not in the tree.
eng::Node* OptionLayer::hostScreen() const {
    if (hostKind_ == kHostTitle) return getParent() ? getParent()->getParent() : nullptr;
    if (hostKind_ == kHostMainMenu) return getParent();
    return nullptr;
}

// A host that implements OptionLayerHost removes the layer itself and so can drop its own
// reference. In all other cases, a null host included, the layer detaches itself. The layer may be
// gone afterwards, so callers do this last.
void OptionLayer::closeThroughHost() {
    if (auto* host = dynamic_cast<OptionLayerHost*>(hostScreen())) {
        host->removeOptionLayer();
        return;
    }
    removeFromParent();
}

// Closes one level at a time. With the exit question open, just the question goes and the options
// stay, still unsaved; the next press saves them and closes the layer.
void OptionLayer::pressPopUpCloseButton() {
    if (askPopup_) {
        hideQuitBanners();
        removeAskPopupNode();
        return;
    }
    saveOptionData(&options_);
    closeThroughHost();
}

void OptionLayer::pressAskPopupYesButton() {
    hideQuitBanners();
    // Leaving for the title bypasses pressPopUpCloseButton, so the toggles have to be saved here
    // too.
    saveOptionData(&options_);
    ScreenRoutes::get().go(routes::kTitle);  // goTitleScene
}

void OptionLayer::pressSocialButton() {
    eng::Node* host = hostScreen();
    if (!host) return;
    if (googleApiClientIsConnectedMyJNI()) {
        // The key is written before the bridge call, which gets the host screen and its kind
        // rather than this layer.
        setIntegerForKey(kGoogleAutoKey, 1, SAVE_SLOT_KEY_VALUE);
        googleApiClientDisConnectMyJNI(host, hostKind_);
    } else {
        setIntegerForKey(kGoogleAutoKey, 0, SAVE_SLOT_KEY_VALUE);
        googleApiClientConnectMyJNI(host, hostKind_);
    }
}

// Saves first because the options popup is torn down here, and closing the language popup does not
// save them. base_ is reset before the new popup sets it again.
void OptionLayer::pressLanguageSetButton() {
    saveOptionData(&options_);
    removeAskPopupNode();
    removeAllChildren();
    base_.reset();
    showLanguageSetPopup();
}

void OptionLayer::showLanguageSetPopup() {
    eng::Node* root = eng::ui::LayoutLoader::createNode(kLanguageLayout);
    if (!root) return;
    addChild(root);
    eng::Node* base = requireByName(root, "base");
    base_ = base;
    if (!base) return;
    if (auto* title = eng::ui::requireByName<eng::ui::ImageView>(base, "title"))
        title->loadTexture(getLocalImgFname("option.png"));
    setTouchEndedHandler(requireByPath(base, "box/button_back"),
                         [this](eng::ui::Widget*) { pressLanguageSetPopUpCloseButton(); });
    // Both start from the running language, so their difference later tells whether the player
    // chose another one. A language without a panel here counts as index 0, and closing without a
    // new choice leaves the stored key alone.
    selectedLanguage_ = openingLanguage_ = languageIndexOfCode(getLanguageType());
    eng::Node* panels = requireByPath(base, "box/panel_language_setting");
    for (int i = 0; i < 3 && panels; ++i) {
        eng::Node* panel = requireByName(panels, kLanguagePanels[i]);
        if (!panel) continue;
        // The tag carries the panel index to pressLanguageButton, in the order of kLanguagePanels
        // and kEngineLanguages.
        panel->setTag(i);
        setTouchEndedHandler(panel, [this](eng::ui::Widget* w) { pressLanguageButton(w); });
    }
    redrawLanguageMarks();
}

// Sets the mark of each panel, not just the new one, so the previous choice loses its mark in the
// same pass.
void OptionLayer::redrawLanguageMarks() {
    eng::Node* base = base_.get();
    eng::Node* panels = base ? eng::ui::findByPath(base, "box/panel_language_setting") : nullptr;
    for (int i = 0; i < 3 && panels; ++i)
        if (eng::Node* panel = eng::ui::seekByName(panels, kLanguagePanels[i]))
            setShown(requireByName(panel, "select_on"), i == selectedLanguage_);
}

// Changes the choice in memory alone; storing waits for the close button. The range check keeps
// selectedLanguage_ a valid index into kEngineLanguages.
void OptionLayer::pressLanguageButton(eng::ui::Widget* panel) {
    if (!panel) return;
    const int index = panel->getTag();
    if (index < 0 || index > 2 || index == selectedLanguage_) return;
    selectedLanguage_ = index;
    redrawLanguageMarks();
}

// Compares the final choice with the opening one, so going from English to Korean and back closes
// without a restart.
void OptionLayer::pressLanguageSetPopUpCloseButton() {
    if (selectedLanguage_ == openingLanguage_) {
        closeThroughHost();
        return;
    }
    const int engineLanguage = kEngineLanguages[selectedLanguage_];
    // Korean, for example, is index 1 and engine language 8, so 9 is stored, while setLanguageType
    // gets the plain 8.
    setIntegerForKey(kLanguageKey, engineLanguage + 1, SAVE_KEY_VALUE);
    setLanguageType(engineLanguage);
    removeAllChildren();
    base_.reset();
    showRestartCommonMessagePopup();
}

// The OK and close buttons share one handler, so either way out of the message restarts the game.
void OptionLayer::showRestartCommonMessagePopup() {
    eng::Node* root = eng::ui::LayoutLoader::createNode(kFeedbackLayout);
    if (!root) return;
    addChild(root);
    base_ = requireByName(root, "base");
    eng::Node* box = requireByPath(root, "base/box_popup_message");
    if (!box) return;
    setTouchEndedHandler(requireByName(box, "button_ok"), [this](eng::ui::Widget*) { pressCommonMsgPopupReStartBtn(); });
    setTouchEndedHandler(requireByName(box, "button_close"),
                         [this](eng::ui::Widget*) { pressCommonMsgPopupReStartBtn(); });
    setShown(requireByName(box, "text_title"), false);
    setTextOf(requireByName(box, "text_contents"), getLocalString("msg_restart_game"));
}

void OptionLayer::pressCommonMsgPopupReStartBtn() {
    GamePlayCommonInfo::getInstance()->severDataReceived = false;  // the title fetches it again
    ScreenRoutes::get().go(routes::kLogo);  // a new logo screen at once
}

// The tag marks the credits as open: a second press finds the child and leaves the running roll
// and its music alone.
void OptionLayer::pressCreditsButton() {
    if (getChildByTag(kCreditsTag)) return;  // already rolling
    eng::Node* root = eng::ui::LayoutLoader::createNode(kCreditsLayout);
    if (!root) return;
    addChild(root, 0, kCreditsTag);
    setTouchEndedHandler(requireByPath(root, "base/button_back"), [this](eng::ui::Widget*) { closeCredits(); });
    if (eng::Node* text = requireByPath(root, "base/text")) {
        // The action holds a weak reference, so its last step does nothing if the layer no longer
        // exists by then.
        eng::WeakRef<OptionLayer> self(this);
        // The roll is relative to the layout position: text at y 100 ends at 1000 after 15
        // seconds, 60 units per second, with x unchanged.
        const eng::Vec2 p = text->getPosition();
        text->runAction(eng::Sequence::create({eng::MoveTo::create(kCreditsSeconds, {p.x, p.y + kCreditsRise}),
                                                eng::CallFunc::create([self] {
                                                    if (OptionLayer* l = self.get()) l->closeCredits();
                                                })}));
    }
    GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_credits", true);
    GameSound::getInstance()->gamePlayBackgroundMusic();
}

// Reached from the back button and from the end of the roll. Whichever comes second finds no
// tagged child and returns, so the title music is not started again.
void OptionLayer::closeCredits() {
    eng::Node* credits = getChildByTag(kCreditsTag);
    if (!credits) return;
    credits->removeFromParent();
    GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_title", true);
    GameSound::getInstance()->gamePlayBackgroundMusic();
}
