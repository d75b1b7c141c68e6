/*
 * Builds the screen where the player picks an act from one of two episodes. A new layer stays
 * empty until showEpisodeActList fetches the progress and the current act; after that, each
 * episode switch rebuilds the whole widget tree from a layout. The list shownActs_ links the two
 * numberings in use: its position is the button slot, its value the index into progress_->acts.
 * The chosen act travels in the tag of the play button, which is read on a tap to make that act
 * current and return to the lobby.
 */
#include "frontend/ActWorldScene.h"

#include <cstdio>
#include <cstdlib>

#include "data/progress/EventFlags.h"
#include "data/store/GameFileDataInfo.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"
#include "frontend/HelpMessagePopup.h"
#include "frontend/ScreenWidgets.h"
#include "stage/ScreenRoutes.h"

namespace {

using screen_widgets::onTouchEnded;
using screen_widgets::setText;

void show(eng::Node* root, const std::string& name, bool visible) { screen_widgets::setShown(root, name, visible); }

// The format must take exactly one int. The buffer holds 31 characters plus the terminator, and
// snprintf cuts off anything longer, so a longer resource path needs a larger buffer.
std::string numbered(const char* fmt, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, n);
    return buf;
}

// "%s %d" with a localised word.
std::string wordAndNumber(const std::string& word, int n) { return word + " " + std::to_string(n); }

constexpr const char* kLuckyCatPrefix = "event_lucky_cat_flag_";
// Must equal the length of kLuckyCatPrefix: it bounds the prefix comparison and also marks where
// the number in the flag name starts.
constexpr size_t kLuckyCatPrefixLength = 21;

}  // namespace

// If the layer cannot be created, the caller still gets a scene, just without a child tagged kTag,
// so look the layer up and check it before calling showEpisodeActList.
eng::Scene* ActWorldScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (ActWorldScene* layer = ActWorldScene::create()) scene->addChild(layer, 0, kTag);
    return scene;
}

bool ActWorldScene::init() {
    if (!eng::Layer::init()) return false;
    episode_ = 0;
    basePanel_ = helpPopup_ = nullptr;
    progress_ = nullptr;
    nodeMoveToCenterPos(this, true);
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) pressBackButton();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

// Any value other than 1 selects the first episode. This is the one place that fetches progress_
// and currentAct_; switching episodes on the screen reuses both. Without progress the current act
// is looked up under the id "-1".
void ActWorldScene::showEpisodeActList(int episode) {
    episode_ = episode == 1 ? 1 : 0;
    progress_ = getGameProgressP();
    currentAct_ = getActDataWithId(progress_ ? progress_->actId : std::string("-1"));
    showActListEpisode();
}

// Takes a slot position, not an index into the acts. In the second episode a position at or past
// kOpenActsOfSecondEpisode stays closed even when isActUnlocked accepts the act.
bool ActWorldScene::isActOpenAt(int position) const {
    if (position < 0 || position >= int(shownActs_.size()) || !progress_) return false;
    const _ST_ACT_DATA& act = progress_->acts[size_t(shownActs_[size_t(position)])];
    return isActUnlocked(act.id) && (episode_ != 1 || position < kOpenActsOfSecondEpisode);
}

// Removing the children also takes away the panel and any open popup, so both pointers are cleared
// before anything can return early. If the layout fails to load, basePanel_ stays null and
// shownActs_ empty, which selectedActEpisode and isActOpenAt both check for.
void ActWorldScene::showActListEpisode() {
    removeAllChildren();
    helpPopup_ = nullptr;
    basePanel_ = nullptr;
    shownActs_.clear();
    const std::string file = numbered("Res/ui_episode_%d.csb", episode_);
    eng::Node* root = eng::ui::LayoutLoader::createNode(file);
    if (!root) {
        ENG_WARN("act world: the layout %s does not load", file.c_str());
        return;
    }
    addChild(root);
    basePanel_ = eng::ui::requireByPath(root, "base/base_panel");
    if (!basePanel_) return;

    if (eng::Node* title = eng::ui::requireByName(basePanel_, "title_panel")) {
        nodeMoveToTopPos(title, false);
        setText(title, "text_title",
                wordAndNumber(getLocalString("Episode"), episode_ + 1) + "    " +
                    getLocalString(episode_ == 0 ? "episode_id_0" : "episode_id_1"));
    }

    if (eng::Node* back = eng::ui::requireByName(basePanel_, "button_back")) {
        nodeMoveToTopPos(back, false);
        onTouchEnded(back, [] { ScreenRoutes::get().go(routes::kLobby); });
    }

    if (eng::Node* ep = eng::ui::requireByName(basePanel_, "ep_panel")) {
        for (int i = 0; i < 2; ++i) {
            auto* b = eng::ui::requireByName<eng::ui::Button>(ep, numbered("ep%d", i));
            if (!b) continue;
            b->loadTextureNormal(i == episode_ ? "Res/button/basic_btn_2.png" : "Res/button/basic_btn_0.png");
            b->setTag(i);
            setText(b, "text", wordAndNumber(getLocalString("Episode"), i + 1));
            // The rebuild removes this button: it runs after the touch has been handled.
            onTouchEnded(b, [this, i] { scheduleOnce([this, i](float) { pressEpisodeButton(i); }, 0.f, "episodeSwitch"); });
        }
        if (eng::Node* story = eng::ui::requireByName(ep, "story")) {
            setText(ep, "story", getLocalString("Story"));
            onTouchEnded(story, [this] { pressStoryButton(); });
        }
    }

    eng::Node* actPanel = eng::ui::requireByName(basePanel_, "act_panel");
    if (!actPanel) return;
    if (eng::Node* lock = eng::ui::requireByName(actPanel, "act_lock")) {
        lock->setVisible(false);
        show(lock, "act_text", false);
    }
    show(actPanel, "act_info_panel", false);
    if (eng::Node* play = eng::ui::requireByName(actPanel, "btn_play")) {
        setText(actPanel, "btn_play", getLocalString("PLAY"));
        // The tag is read at the moment of the tap, so this one handler serves whichever act was
        // selected last.
        onTouchEnded(play, [this, play] { moveToSelectedActEpisode(play->getTag()); });
    }
    // Every slot starts hidden, and the loop below shows just those that receive an act. Slot
    // names count from 1, positions from 0.
    for (int p = 0; p < kMaxActs; ++p) show(actPanel, numbered("btn_act%d", p + 1), false);

    if (!progress_) return;
    // Walks the acts of both episodes and keeps those of the chosen one. If the acts belong to
    // episodes 0, 0, 1 and episode_ is 1, shownActs_ becomes {2}: the third act sits at position
    // 0, uses btn_act1 and carries tag 2.
    for (size_t index = 0; index < progress_->acts.size() && shownActs_.size() < size_t(kMaxActs); ++index) {
        const _ST_ACT_DATA& act = progress_->acts[index];
        if (act.episode != episode_) continue;
        const int p = int(shownActs_.size());
        // Has to come before isActOpenAt(p), which rejects positions outside the list. An act
        // whose button is missing from the layout still takes up its position.
        shownActs_.push_back(int(index));
        auto* button = eng::ui::requireByName<eng::ui::Button>(actPanel, numbered("btn_act%d", p + 1));
        if (!button) continue;
        button->setTag(int(index));
        onTouchEnded(button, [this, index] { selectedActEpisode(int(index)); });
        show(button, "select_box", false);
        std::string nameKey = GameFileDataInfo::getInstance()->getOneValueDataFromKeyValMap("act_data", act.id, 2);
        // A name key of "-1" leaves the label empty instead of being looked up as a text.
        setText(button, "act_name", nameKey == "-1" ? "" : getLocalString(nameKey));
        const bool open = isActOpenAt(p);
        auto* play = eng::ui::seekByName(actPanel, "btn_play");
        // Chooses the initial selection. In the episode of the current act that act is marked; in
        // the other episode the first one is. Details appear just for an open act, while a locked
        // first act of the other episode brings up the lock panel with the number 1.
        if (episode_ == currentAct_.episode) {
            if (act.id == currentAct_.id) {
                show(button, "select_box", true);
                if (open) {
                    if (play) play->setTag(int(index));
                    show(actPanel, "act_info_panel", true);
                    showActInfo(eng::ui::seekByName(actPanel, "act_info_panel"), p);
                }
            }
        } else if (p == 0) {
            show(button, "select_box", true);
            if (!open) {
                if (eng::Node* lock = eng::ui::seekByName(actPanel, "act_lock")) {
                    lock->setVisible(true);
                    setText(lock, "fnt_act_num", "1");
                }
            } else {
                if (play) play->setTag(int(index));
                show(actPanel, "act_info_panel", true);
                showActInfo(eng::ui::seekByName(actPanel, "act_info_panel"), 0);
            }
        }
        button->loadTextureNormal(open ? "Res/slot/list_basic.png" : "Res/slot/list_dis.png");
        if (open) show(button, "lock", false);
        if (episode_ == 1 && p >= kOpenActsOfSecondEpisode) {
            show(button, "act_name", false);
            show(button, "fnt_act", false);
        }
        button->setVisible(true);
    }
}

void ActWorldScene::pressEpisodeButton(int episode) {
    episode_ = episode == 1 ? 1 : 0;
    showActListEpisode();
}

void ActWorldScene::pressStoryButton() { ScreenRoutes::get().go(routes::kStoryReplay, RouteArgs{episode_, 0, false, ""}); }

// Receives the index into progress_->acts and searches shownActs_ for its position. An act that
// already has its select box showing is left as it is, so repeated taps do not recompute the
// progress.
void ActWorldScene::selectedActEpisode(int actIndex) {
    eng::Node* actPanel = basePanel_ ? eng::ui::requireByName(basePanel_, "act_panel") : nullptr;
    if (!actPanel || !progress_) return;
    int position = -1;
    for (size_t p = 0; p < shownActs_.size(); ++p)
        if (shownActs_[p] == actIndex) position = int(p);
    if (position < 0) return;
    eng::Node* button = eng::ui::requireByName(actPanel, numbered("btn_act%d", position + 1));
    eng::Node* box = button ? eng::ui::seekByName(button, "select_box") : nullptr;
    if (box && box->isVisible()) return;
    if (eng::Node* lock = eng::ui::seekByName(actPanel, "act_lock")) {
        lock->setVisible(false);
        show(lock, "act_text", false);
    }
    show(actPanel, "act_info_panel", false);
    // Clears the boxes of all slots, including the tapped one, so it must run before that box is
    // shown again.
    for (int p = 0; p < kMaxActs; ++p)
        if (eng::Node* b = eng::ui::seekByName(actPanel, numbered("btn_act%d", p + 1))) show(b, "select_box", false);
    if (box) box->setVisible(true);
    if (isActOpenAt(position)) {
        if (eng::Node* play = eng::ui::seekByName(actPanel, "btn_play")) play->setTag(actIndex);
        show(actPanel, "act_info_panel", true);
        showActInfo(eng::ui::seekByName(actPanel, "act_info_panel"), position);
    }
}

// The index comes from a widget tag, so its range and the lock state are checked again before the
// current act changes.
void ActWorldScene::moveToSelectedActEpisode(int actIndex) {
    if (!progress_ || actIndex < 0 || actIndex >= int(progress_->acts.size())) return;
    const std::string id = progress_->acts[size_t(actIndex)].id;
    if (!isActUnlocked(id)) return;
    setCurrentAct(id.c_str());
    ScreenRoutes::get().go(routes::kLobby);
}

// Counts what the act offers and what has been achieved. A flag row counts when its name is the
// prefix plus digits only, column 1 is "1" and the number lies within valueA to valueB, both
// included. With a range of 1 to 5, a suffix of 03 counts as 3, while 3b or 6 is skipped.
ActWorldScene::ActProgress ActWorldScene::computeActProgress(const _ST_ACT_DATA& act) {
    ActProgress r;
    const auto* flags = GameFileDataInfo::getInstance()->getTable("global_event_flag_data");
    const auto* global = getEventFlageGlobalArrayData();
    if (flags) {
        for (const auto& [name, row] : *flags) {
            if (name.compare(0, kLuckyCatPrefixLength, kLuckyCatPrefix) != 0) continue;
            if (getValueFromMemory(row, 1) != "1") continue;
            const std::string digits = name.substr(kLuckyCatPrefixLength);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
            const int n = std::atoi(digits.c_str());
            if (n < act.valueA || n > act.valueB) continue;
            ++r.cats;
            if (global)
                for (const auto& f : *global)
                    if (f.name == name && f.status == 1) {
                        ++r.catsFound;
                        // Stops at the first match so that a flag listed twice is not counted as
                        // two finds.
                        break;
                    }
        }
    }
    for (const auto& [id, s] : act.stages) {
        ++r.stages;
        if (s.bestScore >= 1) ++r.stagesWon;
    }
    for (const auto& [id, d] : act.dungeons) {
        ++r.dungeons;
        if (d.bestScore >= 1) ++r.dungeonsWon;
    }
    const int total = r.stages + r.dungeons;
    // An empty group contributes 0, which avoids a division by zero. The weights add up to 1: 6 of
    // 8 stages and dungeons won with 1 of 2 cats found gives 0.74 * 0.75 + 0.26 * 0.5 = 0.685.
    const float won = total > 0 ? float(r.stagesWon + r.dungeonsWon) / float(total) : 0.f;
    const float cats = r.cats > 0 ? float(r.catsFound) / float(r.cats) : 0.f;
    r.ratio = 0.74f * won + 0.26f * cats;
    return r;
}

// Callers pass the result of a name search directly, so a null panel is accepted. The position,
// not the act index, supplies both the shown number and the picture: position 0 in the second
// episode shows 1 and loads Res/act/e2act1.png.
void ActWorldScene::showActInfo(eng::Node* panel, int position) {
    if (!panel || !progress_ || position < 0 || position >= int(shownActs_.size())) return;
    const _ST_ACT_DATA& act = progress_->acts[size_t(shownActs_[size_t(position)])];
    setText(panel, "fnt_act", wordAndNumber(getLocalString("ACT"), position + 1));
    const ActProgress pr = computeActProgress(act);
    if (eng::Node* pp = eng::ui::requireByName(panel, "progress_panel")) {
        setText(pp, "text_progress", getLocalString("Progress"));
        setText(pp, "text_stage", getLocalString("Stage"));
        setText(pp, "text_dungeon", getLocalString("Dungeon"));
        setText(pp, "text_lucky", getLocalString("Mastery Stone"));
        setText(pp, "text_star", getLocalString("Stars"));
        // The cast drops the fraction, so a ratio of 0.685 reads 68%.
        setText(pp, "progress_info_txt", std::to_string(int(pr.ratio * 100.f)) + "%");
        setText(pp, "stage_info_txt", std::to_string(pr.stagesWon) + "/" + std::to_string(pr.stages));
        setText(pp, "dun_info_txt", std::to_string(pr.dungeonsWon) + "/" + std::to_string(pr.dungeons));
        setText(pp, "cat_info_txt", std::to_string(pr.catsFound) + "/" + std::to_string(pr.cats));
        _MEDAL_INFO* medal = GamePlayCommonInfo::getInstance()->getOneMedalInfoByActId(act.id);
        setText(pp, "star_info_txt", medal ? std::to_string(medal->starSum) + "/" + std::to_string(medal->starMax) : "-");
    }
    if (eng::Node* desc = eng::ui::requireByName(panel, "desc_panel")) {
        if (auto* img = eng::ui::requireByName<eng::ui::ImageView>(desc, "act_img")) {
            img->loadTexture(numbered(episode_ == 0 ? "Res/act/act%d.png" : "Res/act/e2act%d.png", position + 1));
            img->ignoreContentAdaptWithSize(true);
        }
    }
}

void ActWorldScene::removeHelpPopup() {
    if (helpPopup_) helpPopup_->removeFromParent();
    helpPopup_ = nullptr;
}

// Any earlier popup goes first, so at most one is open. The popup's callback uses removeHelpPopup
// too, which resets helpPopup_; a stale pointer there would mislead the back button.
void ActWorldScene::pressHelpButton() {
    removeHelpPopup();
    helpPopup_ = showHelpMessagePopup(this, "help_act_stg_dgn", 3, [this] { removeHelpPopup(); });
}

// With the popup open, back closes just that; the next press leaves for the lobby.
void ActWorldScene::pressBackButton() {
    if (helpPopup_) return removeHelpPopup();
    ScreenRoutes::get().go(routes::kLobby);
}
