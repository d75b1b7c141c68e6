/*
 * Plays an animation or shows a popup over the running screen, then hands control back to that
 * screen. Each show or run method loads a layout or skeleton and hooks its listeners to the layer
 * through weak references. Skeleton events arrive at onAnimationEvent or at the battle, and the
 * finish methods carry flags so that a second ending is ignored. What follows a cut-scene depends
 * on the interface the running screen's layer implements. Closing a help or dungeon popup goes
 * through the battle, which is asked to remove it.
 */
#include "stage/overlay/EmptyLayer.h"

#include <charconv>

#include "app/services/EmptyScene.h"
#include "app/services/GameSound.h"
#include "app/services/ScreenHooks.h"
#include "battle/world/TileMapCombineNode.h"
#include "data/store/GameFileDataInfo.h"
#include "data/util/GameUtils.h"
#include "data/util/NodeUtils.h"
#include "data/progress/Progress.h"
#include "data/store/SaveFiles.h"
#include "data/progress/StagePlay.h"
#include "data/store/TableText.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/InstantActions.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/nodes/Menu.h"
#include "engine/skeleton/SkeletonNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/UiHelpers.h"
#include "stage/ScreenRoutes.h"
#include "stage/overlay/OverlayHosts.h"
#include "stage/overlay/OverlaySupport.h"

namespace {

constexpr const char* kEmptyLayout = "Res/ui_emty_layer.csb";
constexpr const char* kTextPanelLayout = "Res/part_cutscene_text.csb";
constexpr const char* kFeedbackLayout = "Res/popup_common_feedback.csb";
constexpr const char* kDungeonInfoLayout = "Res/popup_dungeon_info.csb";
constexpr const char* kSkillEffectFolder = "Res/effects/skill_effect/";
constexpr const char* kPlayHudHelp = "part_help_playhud.csb";
constexpr const char* kDungeonInfoTimer = "dungeonInfoClose";

using eng::ui::requireByName;
using eng::ui::requireByPath;

// A null node matches neither cast and is ignored, so callers can pass a lookup result straight
// in.
void setText(eng::Node* n, const std::string& text) {
    if (auto* t = dynamic_cast<eng::ui::Text*>(n)) t->setString(text);
    else if (auto* b = dynamic_cast<eng::ui::TextBMFont*>(n)) b->setString(text);
}

// The integer after the last "_" of an id ("act_id_2" gives 2); 0 when there is none.
int numberAfterLastUnderscore(const std::string& id) {
    size_t p = id.rfind('_');
    const char* first = id.c_str() + (p == std::string::npos ? 0 : p + 1);
    int n = 0;
    // Without an underscore the parse starts at the first character, so "7" gives 7. from_chars
    // leaves n at 0 when it finds no digits or the number does not fit an int.
    std::from_chars(first, id.c_str() + id.size(), n);
    return n;
}

eng::Vec2 windowCentre() {
    eng::Size win = eng::Director::getInstance()->getWinSize();
    return {win.width / 2, win.height / 2};
}

}  // namespace

bool EmptyLayer::init() {
    if (!eng::Layer::init()) return false;
    helpPopupName_.clear();
    cutSceneName_.clear();
    skipMenu_ = nullptr;
    skipItem_ = nullptr;
    textPanel_ = nullptr;
    captionPanels_.clear();
    boxKind_ = 0;
    boxOwner_.reset();
    // The tag is how runCutsceneAniLayerWithScene finds an overlay already on the screen and
    // removes it before adding a new one.
    setTag(kTag);
    return true;
}

void EmptyLayer::addEmptyBackdrop(bool keepOpacity) {
    eng::Node* root = overlay::loadLayout(kEmptyLayout);
    if (!root) return;
    addChild(root);
    if (eng::Node* base = overlay::layoutBase(root); base && !keepOpacity) base->setOpacity(0);
}

// Returns the base inside the layout, not the root that was added, because the callers look up
// their widgets by name below that base. It is null when the file does not load, and then nothing
// has been added.
eng::Node* EmptyLayer::addPopupLayout(const std::string& file, int z) {
    eng::Node* root = overlay::loadLayout(file);
    if (!root) return nullptr;
    addChild(root, z);
    return overlay::layoutBase(root);
}

void EmptyLayer::runFinishSequence(std::function<void()> then) {
    // The layer runs the action that holds this lambda, so a strong capture here would make the
    // two keep each other alive.
    eng::WeakRef<EmptyLayer> weak(this);
    runAction(eng::Sequence::create({eng::DelayTime::create(kFinishDelay), eng::CallFunc::create([weak, then] {
                                         // The strong reference lasts for the whole callback.
                                         // `then` may take the layer off its parent, and the
                                         // removal below still needs a live object.
                                         eng::RefPtr<EmptyLayer> keep(weak.get());
                                         if (!keep) return;
                                         if (then) then();
                                         keep->removeFromParent();
                                     })}));
}

// ---------------------------------------------------------------- cut-scenes

void EmptyLayer::runCutSceneAnimation(const std::string& name) {
    addEmptyBackdrop(true);
    if (textPanel_) {
        textPanel_->removeFromParent();
        textPanel_ = nullptr;
    }
    // initTextPanel reads textPanel_, so the member is set first. It also hides the caption panels
    // before the layout joins the layer, so no empty caption shows.
    if ((textPanel_ = overlay::loadLayout(kTextPanelLayout))) {
        initTextPanel();
        addChild(textPanel_, 1);
    }
    cutSceneName_ = name;

    eng::SkeletonNode* skeleton = nullptr;
    // A refused name leaves the skeleton null and so ends in the same finish path as a file that
    // does not load. For a stem "abc" the pair looked up is Res/cutscene/abc.json and
    // Res/cutscene/abc.atlas.
    if (overlay::acceptPlainName(name, "cut-scene")) {
        std::string stem = name;  // a name without ".json" is looked up as it is
        removeFileExtension(name, stem);
        const std::string file = "Res/cutscene/" + stem;
        skeleton = eng::SkeletonNode::createWithFiles(file + ".json", file + ".atlas", 1.f);
        if (!skeleton) eng::reportMissingLookup(eng::LookupKind::File, file + ".json", "cut-scene " + name);
    }
    // A skeleton without a "stand" animation counts as unplayable too. It plays unlooped because
    // the cut-scene waits for its end.
    if (skeleton && !skeleton->setAnimation(0, "stand", false)) skeleton = nullptr;
    if (!skeleton) {
        // Nothing to play: the cut-scene ends at once, the normal way.
        finishCutScene();
        return;
    }
    animation_ = skeleton;
    skeleton->setPosition(windowCentre());
    // The skeleton becomes a child of this layer and holds both listeners, so they capture the
    // layer weakly to avoid an ownership cycle. Each callback then takes a strong reference for as
    // long as it runs.
    eng::WeakRef<EmptyLayer> weak(this);
    skeleton->setEndListener([weak](eng::skel::TrackEntry&) {
        eng::RefPtr<EmptyLayer> keep(weak.get());
        if (keep && !keep->cutSceneName_.empty()) keep->finishCutScene();
    });
    skeleton->setEventListener([weak](eng::skel::TrackEntry&, const eng::skel::Event& e) {
        eng::RefPtr<EmptyLayer> keep(weak.get());
        if (keep) keep->onAnimationEvent(e.name(), e.stringValue);
    });
    addChild(skeleton);
    makeSkipBtn();
}

void EmptyLayer::initTextPanel() {
    eng::Node* base = overlay::layoutBase(textPanel_);
    if (!base) return;
    for (const char* name : {"bottom_panel", "middle_panel"}) {
        eng::Node* panel = requireByName(base, name);
        if (!panel) continue;
        // Only panels found in the layout are listed. onAnimationEvent checks the panel name in a
        // skeleton event against this list before it looks anything up.
        captionPanels_.push_back(name);
        panel->setVisible(false);
        if (std::string(name) == "bottom_panel") nodeMoveToBottomPos(panel, false);
        // This empty child is a marker: its name will hold the key of the caption the panel shows,
        // so that "text_end" can find the panel by key alone.
        panel->addChild(eng::Node::create(), 0, kCaptionKeyTag);
    }
    if (eng::Node* upper = requireByName(base, "upper_bezel")) nodeMoveToTopPos(upper, false);
    if (eng::Node* bottom = requireByName(base, "bottom_bezel")) nodeMoveToBottomPos(bottom, false);
}

void EmptyLayer::makeSkipBtn() {
    if (!overlay::runningScreenAs<OverlayStoryReplayScreen>()) return;
    if (skipMenu_) {
        skipMenu_->removeFromParent();
        skipMenu_ = nullptr;
        skipItem_ = nullptr;
    }
    const std::string image = getLocalImgFname("skip.png");
    eng::WeakRef<EmptyLayer> weak(this);
    skipItem_ = eng::MenuItemImage::create(image, image, [weak](eng::Ref*) {
        eng::RefPtr<EmptyLayer> keep(weak.get());
        if (keep) keep->finishCutScene();
    });
    skipMenu_ = eng::Menu::create();
    if (!skipItem_ || !skipMenu_) return;
    eng::Size win = eng::Director::getInstance()->getWinSize();
    // With the anchor at the top right corner, the position is that of the corner itself: in a
    // 1280 by 720 window with a height difference of 0 it lies at (1270, 690).
    skipItem_->setAnchorPoint({1, 1});
    skipItem_->setPosition(win.width - 10, win.height - 30 - getNodeMoveToHalfDiffHeight());
    skipMenu_->addChild(skipItem_);
    skipMenu_->setPosition(0, 0);
    addChild(skipMenu_, 1);
}

void EmptyLayer::onAnimationEvent(const std::string& name, const std::string& text) {
    if (name == "text_start") {
        // The text is "key,panel", split at the first comma: "talk_1,bottom_panel" puts the text
        // for talk_1 into bottom_panel. Nothing is trimmed, so a space after the comma makes the
        // panel name unknown and the event is ignored.
        size_t comma = text.find(',');
        if (comma == std::string::npos) {
            ENG_WARN("cut-scene %s: text_start '%s' names no panel", cutSceneName_.c_str(), text.c_str());
            return;
        }
        const std::string key = text.substr(0, comma), panelName = text.substr(comma + 1);
        bool known = false;
        for (const std::string& p : captionPanels_) known = known || p == panelName;
        eng::Node* base = known ? overlay::layoutBase(textPanel_) : nullptr;
        eng::Node* panel = base ? requireByName(base, panelName) : nullptr;
        if (!panel) return;
        setText(requireByName(panel, "text"), overlay::localText(key));
        // A new caption overwrites the key of the one before it. If "b" replaces "a" in the same
        // panel, a late "text_end" for "a" matches no marker and "b" stays visible.
        if (eng::Node* marker = panel->getChildByTag(kCaptionKeyTag)) marker->setName(key);
        panel->setVisible(true);
    } else if (name == "text_end") {
        eng::Node* base = textPanel_ ? overlay::layoutBase(textPanel_) : nullptr;
        if (!base) return;
        for (const std::string& p : captionPanels_) {
            eng::Node* panel = base->getChildByName(p);
            eng::Node* marker = panel ? panel->getChildByTag(kCaptionKeyTag) : nullptr;
            if (marker && marker->getName() == text) {
                panel->setVisible(false);
                break;
            }
        }
    } else if (name == "aniend") {
        // An owner that has gone since asked for nothing more; its overlay goes all the same.
        if (boxKind_ == 1 && boxHasOwner_) {
            boxKind_ = 0;  // once
            eng::WeakRef<eng::Node> owner = boxOwner_;
            // The lambda takes a copy of the weak owner and looks it up again when it runs, since
            // the owner may disappear during the delay. A null owner fails the cast, and only the
            // removal of the layer remains.
            runFinishSequence([owner] {
                if (auto* o = dynamic_cast<BoxOpenOwner*>(owner.get())) o->itemBoxOpenRun();
            });
        }
    }
}

// The skeleton's end and the skip button can both arrive, and the flag lets only the first
// through. The layer is hidden but stays on its parent, because it still has to run the sequence
// that calls cutSceneAniEnd. The next step therefore comes from an action, not from inside the
// skeleton callback or button press that led here.
void EmptyLayer::finishCutScene() {
    if (finishing_) return;
    finishing_ = true;
    GameSound::getInstance()->gameStopBackgroundMusic(true);
    setVisible(false);
    // The plain `this` is valid here because runFinishSequence holds a strong reference to the
    // layer while it calls the lambda.
    runFinishSequence([this] { cutSceneAniEnd(); });
}

// The running screen is looked up now, not when the cut-scene began, and the first interface that
// matches decides the next step. The screen acts first, then the event engine gets the name, and
// the asker's callback comes last. A screen that matches none of them still gets the last two.
void EmptyLayer::cutSceneAniEnd() {
    captionPanels_.clear();
    const std::string name = cutSceneName_;
    eng::Node* screen = overlay::runningScreenLayer();
    if (auto* battle = dynamic_cast<OverlayBattleScene*>(screen)) {
        battle->resumeBattleMusic();
        battle->showHudMenu();
    } else if (auto* lobby = dynamic_cast<OverlayLobbyScreen*>(screen)) {
        lobby->clearCutScenePlaying();
        if (lobby->isEpiloguePlaying()) {
            GameSound::getInstance()->setPlayBackgroundMusic("sdbgm_lobby2", true);
            GameSound::getInstance()->gamePlayBackgroundMusic();
            // The layer leaves its parent here, yet the report and the callback below still use
            // its members. The reference held by runFinishSequence keeps it alive until they are
            // done.
            removeFromParent();
        } else {
            lobby->quickBattleStart(1);
        }
    } else if (auto* win = dynamic_cast<OverlayStageWinScreen*>(screen)) {
        // Only the act 6 ending, and only while the stored epilogue value is 0, goes to the
        // epilogue check. After any other cut-scene the chosen button decides: 1 goes on to the
        // next stage, 2 goes to the lobby route with number 1, and 0 replays, with the ending
        // cut-scene following if the replay call returns true.
        if (name != "cutscene_act6_ending.json" || getIntegerForKey("cutscene_epliogue.json", 19) != 0) {
            const int button = win->chosenButton();
            if (button == 1) {
                win->winScnGotoNextStage();
            } else if (button != 0) {
                RouteArgs args;
                args.number = 1;
                ScreenRoutes::get().go(routes::kLobby, args);
            } else if (win->winScnStageReplay()) {
                win->showEndCutscene();
            }
        } else {
            win->checkEpliogueCutsceneShow();
        }
    } else if (auto* gate = dynamic_cast<OverlayTitleGate*>(screen)) {
        gate->moveToTitle();
    } else if (auto* transit = dynamic_cast<EmptyScene*>(screen)) {
        // These actions are functions installed from elsewhere and may be empty, so each is tested
        // before it is called. The ending cut-scene is shown only when the action returns true.
        TransitSceneActions& a = transitSceneActions();
        if (transit->getNextAction() == EmptyScene::kReplayStage) {
            if (a.winScnStageReplay && a.winScnStageReplay()) transit->showEndCutscene();
        } else if (transit->getNextAction() == EmptyScene::kNextStage) {
            if (a.winScnGotoNextStage && a.winScnGotoNextStage()) transit->showEndCutscene();
        }
    }
    getOverlayEventReports()->checkCutSceneAnimationEndTrage(name);
    // The callback is moved out and the member cleared before the call, so it cannot run twice,
    // and one that it sets on this layer itself is not wiped afterwards.
    if (auto end = std::move(cutSceneEnd_)) {
        cutSceneEnd_ = nullptr;
        end();
    }
}

// ---------------------------------------------------------------- battle animations

void EmptyLayer::runStartStageAnimation(OverlayBattleScene* battle) {
    playBattleAnimation(battle, getLanguageType() == "jp" ? "start_jp" : "start", false);
}

void EmptyLayer::runBossCombatAniLayerAnimation(OverlayBattleScene* battle) {
    playBattleAnimation(battle, getLanguageType() == "jp" ? "boss_jp" : "boss", true);
}

// The skeleton data comes from the battle world when there is one, otherwise straight from the
// files. With the stem "boss_jp" both look for boss_jp.json and boss_jp.atlas in the skill effect
// folder.
void EmptyLayer::playBattleAnimation(OverlayBattleScene* battle, const std::string& stem, bool boss) {
    battle_ = dynamic_cast<eng::Node*>(battle);
    addEmptyBackdrop();
    const std::string json = std::string(kSkillEffectFolder) + stem + ".json";
    const std::string atlas = std::string(kSkillEffectFolder) + stem + ".atlas";
    std::shared_ptr<const eng::skel::SkeletonData> data;
    if (TileMapCombineNode* world = battle ? battle->battleWorld() : nullptr)
        data = world->spineSkeletonData(json, atlas, nullptr);
    else
        data = eng::skel::SkeletonData::fromFiles(json, atlas, 1.f);
    eng::SkeletonNode* skeleton = data ? eng::SkeletonNode::createWithData(data) : nullptr;
    if (skeleton && !skeleton->setAnimation(0, "stand", false)) skeleton = nullptr;
    if (!skeleton) {
        // Only missing data is reported as a missing file; data that loaded but has no playable
        // "stand" takes the same way out without this report.
        if (!data) eng::reportMissingLookup(eng::LookupKind::File, json, boss ? "boss animation" : "start animation");
        // Nothing to play: the battle goes on as if it had played.
        runFinishSequence([this, boss] { endBattleAnimation(boss); });
        return;
    }
    animation_ = skeleton;
    skeleton->setPosition(windowCentre());
    eng::WeakRef<EmptyLayer> weak(this);
    const std::string endEvent = boss ? "boss_ani_end" : "start_ani_end";
    skeleton->setEventListener([weak, endEvent, boss](eng::skel::TrackEntry&, const eng::skel::Event& e) {
        eng::RefPtr<EmptyLayer> keep(weak.get());
        if (!keep) return;
        // The end event both informs the battle and removes the layer. Every other event goes to
        // the battle, provided its layer still exists.
        if (e.name() == endEvent) {
            keep->endBattleAnimation(boss);
            keep->removeFromParent();
        } else if (auto* b = dynamic_cast<OverlayBattleScene*>(keep->battle_.get())) {
            b->overlayAnimationEvent(e.name(), e.stringValue);
        }
    });
    skeleton->setEndListener([weak, endEvent, json, boss](eng::skel::TrackEntry&) {
        eng::RefPtr<EmptyLayer> keep(weak.get());
        if (!keep || keep->battleAnimationEnded_) return;
        // The animation lacks its end event: end it here, so the battle does not wait forever.
        eng::reportMissingLookup(eng::LookupKind::Event, endEvent, json);
        keep->endBattleAnimation(boss);
        keep->removeFromParent();
    });
    addChild(skeleton);
}

void EmptyLayer::endBattleAnimation(bool boss) {
    if (battleAnimationEnded_) return;
    // The flag is set before the battle is called, so neither a nested call nor the skeleton's own
    // end can report a second time. It is set even when the battle has gone.
    battleAnimationEnded_ = true;
    auto* battle = dynamic_cast<OverlayBattleScene*>(battle_.get());
    if (!battle) return;
    if (boss) battle->bossCombatAnimationEnded();
    else battle->startStageAnimationEnded();
}

// ---------------------------------------------------------------- box opening

void EmptyLayer::showBoxOpenAnimation(eng::Node* owner, int kind) {
    // The box fields must be set before the skeleton loads, because a failed load calls
    // onAnimationEvent right here and that reads them.
    boxKind_ = kind;
    boxOwner_ = owner;
    boxHasOwner_ = owner != nullptr;
    addEmptyBackdrop();
    const std::string file = std::string(kSkillEffectFolder) + "boxopen";
    eng::SkeletonNode* skeleton = eng::SkeletonNode::createWithFiles(file + ".json", file + ".atlas", 1.f);
    if (skeleton && !skeleton->setAnimation(0, "stand", false)) skeleton = nullptr;
    if (!skeleton) {
        eng::reportMissingLookup(eng::LookupKind::File, file + ".json", "box opening");
        // Nothing to play: the box opens at once.
        onAnimationEvent("aniend", "");
        return;
    }
    animation_ = skeleton;
    // The centre is that of the design area, (640, 360), not that of the window as in the other
    // animations.
    skeleton->setPosition(kDesignWidth / 2, kDesignHeight / 2);
    eng::WeakRef<EmptyLayer> weak(this);
    skeleton->setEventListener([weak](eng::skel::TrackEntry&, const eng::skel::Event& e) {
        eng::RefPtr<EmptyLayer> keep(weak.get());
        if (keep) keep->onAnimationEvent(e.name(), e.stringValue);
    });
    addChild(skeleton);
}

// ---------------------------------------------------------------- popups

void EmptyLayer::showCommonFeedbackPopup(const std::string& titleKey, const std::string& contentsKey, int tag) {
    eng::Node* base = addPopupLayout(kFeedbackLayout, 1);
    eng::Node* box = base ? requireByName(base, "box_popup_message") : nullptr;
    if (!box) return;
    if (eng::Node* title = requireByName(box, "text_title")) title->setVisible(false);
    (void)titleKey;
    if (eng::Node* contents = requireByName(box, "text_contents")) {
        if (contentsKey.empty()) contents->setVisible(false);
        else setText(contents, overlay::localText(contentsKey));
    }
    eng::Node* close = requireByName(box, "button_close");
    eng::Node* ok = requireByName(box, "button_ok");
    if (close) close->setTag(tag);
    if (ok) {
        ok->setTag(tag);
        setText(requireByName(ok, "bmfont_ok"), "Go");
    }
    overlay::onRelease(close, this, [](EmptyLayer& self, eng::ui::Widget& w) {
        if (w.getTag() != 1) return;
        // The win screen is taken from the parent at the time of the press, since
        // runCommonFeedbackPopup builds the popup before it adds the layer to the screen.
        if (auto* win = dynamic_cast<OverlayStageWinScreen*>(self.getParent())) win->popupNextStage();
    });
    overlay::onRelease(ok, this, [](EmptyLayer& self, eng::ui::Widget& w) {
        if (w.getTag() != 1) return;
        const std::string& feedback = getStagePlayP()->feedback;
        // An empty feedback record is treated like a target of "-1": both offer the next stage.
        // Any other value in field 2 is passed as text to the hero menu route.
        const std::string target = feedback.empty() ? std::string("-1") : table_text::field(feedback, 2);
        if (target != "-1") {
            RouteArgs args;
            args.text = target;
            ScreenRoutes::get().go(routes::kHeroMenu, args);
        } else if (auto* win = dynamic_cast<OverlayStageWinScreen*>(self.getParent())) {
            win->popupNextStage();
        }
    });
}

void EmptyLayer::showHelpPopup(const std::string& layoutName) {
    helpPopupName_ = layoutName;
    // The play HUD help is not loaded under the given name; the control type picks one of two
    // pages. Type 1 gives the pad page, and so does a running screen that is not a battle; any
    // other type gives the touch page.
    if (layoutName == kPlayHudHelp) {
        auto* battle = overlay::runningScreenAs<OverlayBattleScene>();
        if (battle && battle->hudControlType() != 1) showTouchHelpPopup();
        else showDpadHelpPopup();
        return;
    }
    if (!overlay::acceptPlainName(layoutName, "help layout")) return;
    addEmptyBackdrop();
    eng::Node* base = addPopupLayout("Res/" + layoutName, 0);
    if (base) overlay::onRelease(requireByName(base, "btn_close"), this, [](EmptyLayer& self, eng::ui::Widget&) {
        self.pressHelpPopupCloseBtn();
    });
}

void EmptyLayer::showDpadHelpPopup() {
    showControlHelp("part_help_playhud", 1, {"text_dash", "circle_2_0", "bottom_panel"});
}

void EmptyLayer::showTouchHelpPopup() {
    showControlHelp("part_help_touch", 2, {"text_leader_skill", "circle_2", "bottom_panel"});
}

void EmptyLayer::showControlHelp(const std::string& layoutStem, int switchTag,
                                 std::initializer_list<const char*> bottomNames) {
    // Switching pages reuses this layer, so the previous page and its backdrop are cleared before
    // the new ones are added.
    removeAllChildren();
    addEmptyBackdrop();
    eng::Node* base = addPopupLayout(overlay::perLanguageLayout(layoutStem), 0);
    if (!base) return;
    overlay::onRelease(requireByName(base, "btn_close"), this,
                       [](EmptyLayer& self, eng::ui::Widget&) { self.pressHelpPopupCloseBtn(); });
    if (eng::Node* change = requireByName(base, "btn_dpad")) {
        // The tag names the page now shown, not the one to open: the pad page carries 1, and
        // pressChangeHelpPopupBtn answers 1 with the touch page.
        change->setTag(switchTag);
        overlay::onRelease(change, this,
                           [](EmptyLayer& self, eng::ui::Widget& w) { self.pressChangeHelpPopupBtn(w.getTag()); });
    }
    if (eng::Node* pad = requireByName(base, "bg_panel_pad"))
        for (const char* n : bottomNames)
            if (eng::Node* c = requireByName(pad, n)) nodeMoveToBottomPos(c, false);
}

void EmptyLayer::pressChangeHelpPopupBtn(int tag) {
    if (tag == 1) showTouchHelpPopup();
    else showDpadHelpPopup();
}

void EmptyLayer::pressHelpPopupCloseBtn() {
    auto* battle = overlay::runningScreenAs<OverlayBattleScene>();
    if (!battle) return;
    // If the battle's paused flag is set, closing the help leaves the director as it is, so a
    // paused battle does not start running again.
    if (!battle->isBattlePausedFlag()) eng::Director::getInstance()->resume();
    battle->removeHelpPopup();
}

void EmptyLayer::showDungeonInfoPopup(const std::string& titleKey, const std::string& textKey) {
    eng::Node* base = addPopupLayout(kDungeonInfoLayout, 1);
    eng::Node* info = base ? requireByName(base, "info_panel") : nullptr;
    if (info) {
        overlay::onRelease(info, this, [](EmptyLayer& self, eng::ui::Widget&) { self.removeDungeonInfoPopup(); });
        setText(requireByName(info, "text_title"), overlay::localText(titleKey));
        setText(requireByName(info, "text_contents"), overlay::localText(textKey));
    }
    // The timer is set even when the layout or its panel is missing, and before the early returns
    // below. The battle is thus still asked to drop the popup and clear its run-check bit.
    eng::WeakRef<EmptyLayer> weak(this);
    scheduleOnce(
        [weak](float) {
            eng::RefPtr<EmptyLayer> keep(weak.get());
            if (keep) keep->removeDungeonInfoPopup();
        },
        kDungeonInfoSeconds, kDungeonInfoTimer);

    eng::Node* namePanel = info ? requireByName(info, "stage_name_panel") : nullptr;
    if (!namePanel) return;
    const _ST_STAGE_PLAY* play = getStagePlayP();
    const _ST_STAGE_OBJECT* stage = nullptr;
    // An act dungeon is looked up by the act in the player's progress together with the stage id,
    // an ordinary stage by its id alone.
    if (play->playType == PLAY_ACT_DUNGEON) stage = getActDungeonObjectP(getGameProgressP()->actId, play->stageId);
    else if (play->playType == PLAY_STAGE) stage = getStageObjectP(play->stageId);
    if (!stage) {
        // A weekly dungeon (or a stage without a record) has no act and stage lines.
        namePanel->setVisible(false);
        return;
    }
    // Ids count from 0 and the display from 1, so an actId of "act_id_2" is shown as number 3.
    setText(requireByName(namePanel, "text_act"),
            overlay::cutText(eng::formatText("%s %d", getLocalString("ACT"), numberAfterLastUnderscore(stage->actId) + 1)));
    if (eng::Node* stageText = requireByName(namePanel, "text_stage")) {
        if (play->playType == PLAY_ACT_DUNGEON) {
            stageText->setVisible(false);
        } else {
            setText(stageText, overlay::cutText(eng::formatText("%s %d", getLocalString("Stage"),
                                                                numberAfterLastUnderscore(stage->id) + 1)));
        }
    }
}

void EmptyLayer::removeDungeonInfoPopup() {
    auto* battle = overlay::runningScreenAs<OverlayBattleScene>();
    // The closed flag is set only once a battle is found, so a call made over another screen does
    // not use up the single close.
    if (!battle || dungeonInfoClosed_) return;
    dungeonInfoClosed_ = true;
    // A tap can come before the 7 seconds are over, so the pending timer is dropped.
    unschedule(kDungeonInfoTimer);
    // The battle may release its last reference to this layer in the next call; this one keeps it
    // alive until the method returns.
    eng::RefPtr<EmptyLayer> keep(this);
    battle->removeDeungeonInfoPopup();
    battle->setIsRunCheck(2, 0);
}

// ---------------------------------------------------------------- entry points

EmptyLayer* runCutsceneAniLayerWithScene(const std::string& name, eng::Node* layer) {
    if (!layer) return nullptr;
    layer->removeChildByTag(EmptyLayer::kTag);
    EmptyLayer* overlay = EmptyLayer::create();
    if (!overlay) return nullptr;
    // The overlay joins the screen before the cut-scene starts, so the finish sequence of one that
    // cannot play also runs on an attached layer. The returned pointer carries no ownership, and
    // the layer removes itself at the end.
    layer->addChild(overlay, EmptyLayer::kCutSceneZOrder);
    overlay->runCutSceneAnimation(name);
    return overlay;
}

EmptyLayer* runCutsceneAniLayer(const std::string& name) {
    return runCutsceneAniLayerWithScene(name, overlay::runningScreenLayer());
}

EmptyLayer* runCommonFeedbackPopup(const std::string& titleKey, const std::string& contentsKey) {
    eng::Node* screen = overlay::runningScreenLayer();
    // The popup's buttons act on the stage win screen, so over any other screen no layer is
    // created.
    if (!dynamic_cast<OverlayStageWinScreen*>(screen)) return nullptr;
    EmptyLayer* layer = EmptyLayer::create();
    if (!layer) return nullptr;
    layer->showCommonFeedbackPopup(titleKey, contentsKey, 1);
    screen->addChild(layer, 3);
    return layer;
}

void installOverlayHooks() {
    transitSceneActions().runCutsceneAniLayerWithScene = [](const std::string& name, void* layer) {
        // The cast from void* needs a pointer that was passed as an eng::Node*. A pointer to
        // another base of the same object could hold a different address.
        runCutsceneAniLayerWithScene(name, static_cast<eng::Node*>(layer));
    };
    ScreenRoutes::get().set(routes::kCutscene, [](const RouteArgs& args) {
        eng::Node* screen = args.host ? args.host : overlay::runningScreenLayer();
        EmptyLayer* overlay = runCutsceneAniLayerWithScene(args.text, screen);
        if (!overlay) {
            ENG_WARN("cut-scene %s: no screen to play over", args.text.c_str());
            if (args.done) args.done();
            return;
        }
        // Setting the callback after the start is early enough: even a cut-scene that cannot play
        // ends through the delayed sequence, never inside the call above.
        overlay->setCutSceneEnd(args.done);
    });
}
