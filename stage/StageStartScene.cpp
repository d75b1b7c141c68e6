/*
 * Shows the chosen stage before a battle and leads on to the battle or back to the lobby. The
 * stage play record decides which stage object init looks up, and the panel is then filled from
 * that object, the act progress and the running server events. A record that names no stage still
 * gives a screen, with a message in place of the details. The back key and the buttons share the
 * same handlers, and the hero formation popup comes from a maker that other code installs.
 */
#include "stage/StageStartScene.h"

#include "data/progress/EventFlags.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/StagePlay.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "stage/ScreenRoutes.h"
#include "stage/ScreenWidgets.h"
#include "stage/ServerEventSymbol.h"

using stage_ui::need;

namespace {

// One maker is shared by all instances of the screen. As a function-local static it is built on
// first use, so it can be installed before any screen exists.
StageStartScene::FormationPopupMaker& formationMaker() {
    static StageStartScene::FormationPopupMaker maker;
    return maker;
}

// The number after the last "_" of an id, plus 1 ("stga0_2" gives 3).
int numberAfterLastUnderscore(const std::string& id) {
    // Only the part after the last underscore counts, so "a_1_4" gives 5. An id without an
    // underscore hands toInt an empty text.
    const size_t cut = id.rfind('_');
    return 1 + table_text::toInt(cut == std::string::npos ? std::string_view() : std::string_view(id).substr(cut + 1));
}


}  // namespace

eng::Scene* StageStartScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(StageStartScene::create());
    return scene;
}

bool StageStartScene::init() {
    if (!StagePartyPanels::init()) return false;
    nodeMoveToCenterPos(this, true);
    const _ST_STAGE_PLAY* play = getStagePlayP();
    // A dungeon stage is looked up by act and stage id together, any other by its stage id alone.
    if (play->playType == PLAY_ACT_DUNGEON) {
        const _ST_GAME_PROGRESS* progress = getGameProgressP();
        stage_ = getActDungeonObjectP(progress->actId, play->stageId);
    } else {
        stage_ = getStageObjectP(play->stageId);
    }
    // A missing stage is logged but does not fail init; stage_ stays null, and
    // showBasicStagePlayInfo checks for that.
    if (!stage_) ENG_WARN("StageStartScene: no stage '%s' of play type %d", play->stageId.c_str(), play->playType);
    // The layout must be loaded before the calls inside, which work on its widgets.
    if (loadScreenLayout("Res/ui_stage_start.csb")) {
        moveTitleBarToTop();
        showBasicStagePlayInfo();
        showPartyPanels();
    }
    // Set up even when the layout failed to load, so the player can still leave the screen.
    listenToBackKey([this] { onBackKey(); });
    return true;
}

void StageStartScene::showBasicStagePlayInfo() {
    eng::Node* base = this->base();
    if (!base) return;
    const _ST_STAGE_PLAY* play = getStagePlayP();
    const _ST_GAME_PROGRESS* progress = getGameProgressP();
    _ST_STAGE_OBJECT* s = stage_;

    // 1-2: the way back and the act title.
    eng::Node* bg = need(base, "bg");
    if (bg) {
        stage_ui::onClick(need(bg, "button_back"), [this] { pressBackButton(); });
        stage_ui::setTextOf(bg, "text_title",
                            eng::formatText("%s %d", getLocalString("ACT"), numberAfterLastUnderscore(progress->actId)));
    }

    // 3: the server multiplier events; an experience event's text replaces the gold one.
    auto* info = GamePlayCommonInfo::getInstance();
    // Without a stage there is no id to ask for, so both events stay null.
    _SEVER_PLAY_EVENT_INFO* goldEvent = s ? info->getOneSeverGoldEventInfo(s->id) : nullptr;
    _SEVER_PLAY_EVENT_INFO* expEvent = s ? info->getOneSeverExpEventInfo(s->id) : nullptr;
    eng::Node* event = need(base, "text_event");
    stage_ui::setVisible(event, false);
    if (event) {
        for (const auto& [e, key] : {std::pair{goldEvent, "msg_gold_event"}, std::pair{expEvent, "msg_exp_event"}}) {
            if (!e) continue;
            // The event number is in hundredths and the cast drops the rest: 200 shows as 2, and
            // so does 250.
            stage_ui::setText(event, eng::formatText(getLocalString(key), int(float(e->num) / 100.f)));
            event->setVisible(true);
        }
    }

    // 4: panel texts.
    showPanelTexts();

    eng::Node* panel = need(base, "stage_info_panel");
    if (!panel) return;
    // The stage icon layout inside the panel has widgets of the same names ("star_panel"):
    // the panel's own widgets are its children.
    auto need = [](eng::Node* root, const std::string& name) { return eng::ui::requireByPath(root, name); };
    eng::Node* start = need(base, "button_start");
    if (start) {
        stage_ui::loadImage(start, getLocalImgFname("attack.png"));
        stage_ui::onClick(start, [this] { pressAttackButton(); });
    }
    if (!s) {
        // The stage play record names no stage: the screen shows why and cannot start.
        stage_ui::setTextOf(panel, "text_stage_title", getLocalString("msg_stage_not_found"));
        for (const char* name : {"mastery_icon", "text_limited_hero", "text_limited", "box_luckydragon", "btn_more",
                                 "star_panel", "stage_icon_panel"})
            stage_ui::setVisible(need(panel, name), false);
        return;
    }

    // 5: stage name line.
    if (play->playType == PLAY_ACT_DUNGEON)
        stage_ui::setTextOf(panel, "text_stage", getLocalString(s->type));
    else
        stage_ui::setTextOf(panel, "text_stage",
                            eng::formatText("%s %d", getLocalString("Stage"), numberAfterLastUnderscore(s->id)));

    // 6: the stage icon with its badges.
    if (eng::Node* iconPanel = need(panel, "stage_icon_panel")) {
        // The stage type names the layout file, so a type without a layout leaves the icon panel
        // empty.
        eng::Node* layout = eng::ui::LayoutLoader::createNode("Res/" + s->type + ".csb");
        if (layout) {
            iconPanel->addChild(layout);
            if (eng::Node* iconBase = need(layout, "base")) {
                // The loaded root takes over the panel's name, so it no longer answers to "base",
                // the name the screen's own root is looked up by.
                iconBase->setName(iconPanel->getName());
                eng::Node* icon = need(iconBase, "icon");
                stage_ui::setVisible(icon, true);
                // These states are hidden because the screen shows the plain icon; only the server
                // event symbols are added to it.
                for (const char* name : {"clear", "passed_off", "people"}) stage_ui::setVisible(need(iconBase, name), false);
                if (eng::Node* off = iconBase->getChildByName("passed_off")) stage_ui::setVisible(need(off, "on"), false);
                stage_ui::setVisible(iconBase->getChildByName("lock"), false);
                addSeverEventSymbol(icon, goldEvent, kServerEventGold);
                addSeverEventSymbol(icon, expEvent, kServerEventExp);
            }
        }
    }

    // 7-8: title, record, lucky-cat requirement.
    stage_ui::setTextOf(panel, "text_stage_title", getLocalString(s->name));
    stage_ui::setTextOf(panel, "text_record", getLocalString("Record"));
    if (eng::Node* mastery = need(panel, "mastery_icon")) {
        mastery->setVisible(s->condition.mastery >= 1);
        if (s->condition.mastery >= 1) {
            eng::Node* number = need(mastery, "number");
            stage_ui::setText(number, eng::formatText("%d", s->condition.mastery));
            int total = 0, found = 0;
            getObatinNekoInfo(&total, &found);
            // The number turns red while too few cats are found: with 10 required, 7 found gives
            // red and 10 gives white.
            if (auto* t = dynamic_cast<eng::ui::Text*>(number))
                t->setTextColor(found < s->condition.mastery ? eng::Color4B{255, 60, 74, 255} : eng::Color4B{255, 255, 255, 255});
        }
    }

    // 9-10: leader-only or recommended party size.
    eng::Node* limitedHero = need(panel, "text_limited_hero");
    stage_ui::setVisible(limitedHero, false);
    // The leader-only line needs a party size of exactly 1 and a named leader; an empty id and
    // "-1" both mean that no leader is set.
    if (limitedHero && s->condition.number == 1 && !s->condition.leader.empty() && s->condition.leader != "-1") {
        stage_ui::setText(limitedHero, getLocalString("Only"));
        stage_ui::setTextOf(limitedHero, "hero_name", getLocalString(s->condition.leader));
        limitedHero->setVisible(true);
    }
    if (eng::Node* limited = need(panel, "text_limited")) {
        // The recommendation gives way to a cat requirement or the leader-only line. This reads
        // the visibility set just above, so the two blocks must keep their order.
        if (s->condition.mastery > 0 || (limitedHero && limitedHero->isVisible())) {
            limited->setVisible(false);
        } else {
            limited->setVisible(true);
            stage_ui::setText(limited, getLocalString("Recommended"));
            // A set party size wins over the recommended one: number 3 shows 3, while number 0
            // with rec 4 shows 4.
            const int count = s->condition.number >= 1 ? s->condition.number : s->condition.rec;
            stage_ui::setTextOf(limited, "hero_number", eng::formatText("%d", count));
        }
    }

    // 11: element slots f, w, e, m, n.
    if (eng::Node* icons = need(panel, "icon_panel")) {
        // The array order must match the slot numbers in the layout. With f = 1 and w = 0, slot_0
        // hides its "off" picture and slot_1 shows it.
        const int flags[5] = {s->condition.f, s->condition.w, s->condition.e, s->condition.m, s->condition.n};
        for (int i = 0; i < 5; ++i)
            if (eng::Node* slot = need(icons, eng::formatText("slot_%d", i)))
                stage_ui::setVisible(need(slot, "off"), flags[i] == 0);
    }

    // 12-13: lucky cats and best gold.
    if (eng::Node* cats = need(panel, "box_luckydragon")) {
        // One flag stands for each cat of the stage, so 2 found with 3 flags reads "2 / 3"; a
        // stage without flags hides the box.
        cats->setVisible(!s->luckyCatFlags.empty());
        if (!s->luckyCatFlags.empty())
            stage_ui::setTextOf(cats, "bmfont_mana_number",
                                eng::formatText("%d / %d", s->luckyCatsFound, int(s->luckyCatFlags.size())));
    }
    if (eng::Node* gold = need(panel, "box_gold"))
        stage_ui::setTextOf(gold, "bmfont_gold_number", eng::formatText("%d", s->bestScore));

    // 14-15: description button and stars.
    if (eng::Node* more = need(panel, "btn_more")) {
        // Act dungeon stages have no description button, so no click handler is set for them
        // either.
        more->setVisible(play->playType != PLAY_ACT_DUNGEON);
        if (play->playType != PLAY_ACT_DUNGEON) stage_ui::onClick(more, [this] { pressMoreButton(); });
    }
    if (eng::Node* stars = need(panel, "star_panel")) {
        const int count = getStageStar(s);
        // Stars fill from the left: a count of 2 shows star_0 and star_1 and hides star_2.
        for (int i = 0; i < 3; ++i) stage_ui::setVisible(need(stars, eng::formatText("star_%d", i)), i < count);
    }
}

void StageStartScene::pressBackButton() {
    RouteArgs args;
    args.flag = false;  // the music keeps playing
    ScreenRoutes::get().go(routes::kLobby, args);
}

void StageStartScene::pressAttackButton() {
    // This check is the only gate between the button and the battle; when it fails, the player
    // stays on this screen.
    if (!checkBattleAttackCondition()) return;
    startPlayAndLoad();
}

void StageStartScene::onBackKey() {
    // Each press closes one layer, the message before the formation popup, and only a press with
    // neither open leaves for the lobby.
    if (messagePopup()) {
        removePopuCmdMsg();
    } else if (formationPopup()) {
        removeHeroFormationPopUp();
    } else {
        pressBackButton();
    }
}

void StageStartScene::setFormationPopupMaker(FormationPopupMaker maker) { formationMaker() = std::move(maker); }

void StageStartScene::pressFormationChangButton() {
    // Any open popup goes first, so there is never more than one. This happens even when no maker
    // is installed.
    removeHeroFormationPopUp();
    if (!formationMaker()) {
        ENG_WARN("StageStartScene: no formation popup is installed");
        return;
    }
    // The first pair of brackets fetches the stored maker and the second calls it; a null result
    // leaves the screen without a popup.
    if (eng::Node* popup = formationMaker()()) {
        addChild(popup, 1);
        formationPopup_ = popup;
    }
}

void StageStartScene::removeHeroFormationPopUp() {
    // Does nothing to the scene when no popup is open, which lets pressFormationChangButton call
    // it every time.
    if (eng::Node* popup = formationPopup_.get()) popup->removeFromParent();
    formationPopup_ = nullptr;
}

void gotoStageStartScene() { eng::Director::getInstance()->replaceScene(StageStartScene::createScene(), 1.f); }
