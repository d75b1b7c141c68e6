/*
 * Builds a scrollable grid of cut-scene buttons from the "cutscene_data" table and replays the one
 * that is tapped. init leaves the layer empty, so showEpisodeStoryList has to be called to fill
 * it. The row number ties the parts together: it is the index into rows_, the tag of the button
 * and the value its touch handler captures. A press looks up its row there, checks that the touch
 * was a tap, and starts the cut-scene and the row's music. The way out goes through the act world
 * route with an episode number.
 */
#include "frontend/EpisodeStoryScene.h"

#include "app/services/GameSound.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "stage/ScreenRoutes.h"
#include "stage/overlay/EmptyLayer.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::setTextOf;
using eng::ui::setTouchEndedHandler;

eng::Scene* EpisodeStoryScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    EpisodeStoryScene* layer = create();
    if (scene && layer) scene->addChild(layer, 0, kTag);
    return scene;
}

bool EpisodeStoryScene::init() {
    if (!Layer::init()) return false;
    rows_.clear();
    episode_ = 0;
    nodeMoveToCenterPos(this, true);
    keys_ = eng::EventListenerKeyboard::create();
    keys_->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) pressBackButton();
    };
    return true;
}

void EpisodeStoryScene::onEnter() {
    Layer::onEnter();
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys_.get(), this);
}

void EpisodeStoryScene::onExit() {
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(keys_.get());
    Layer::onExit();
}

// The episode does not filter the list; it is kept so that the back button can return to the act
// world of the same episode.
void EpisodeStoryScene::showEpisodeStoryList(int episode) {
    episode_ = episode;
    showStoryList();
}

void EpisodeStoryScene::showStoryList() {
    // The list is rebuilt from nothing, so calling this again does not stack a second layout.
    // rows_ goes with the children, because its entries point weakly at their buttons.
    removeAllChildren();
    rows_.clear();
    eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout);
    eng::Node* base = root ? requireByPath(root, "base/base_panel") : nullptr;
    if (!base) return;
    addChild(root);
    base_ = base;
    if (eng::Node* title = requireByName(base, "title_panel")) {
        setTextOf(requireByName(title, "text_title"), getLocalString("Story"));
        nodeMoveToTopPos(title, false);
    }
    if (eng::Node* back = requireByName(base, "button_back")) {
        nodeMoveToTopPos(back, false);
        setTouchEndedHandler(back, [this](eng::ui::Widget*) { pressBackButton(); });
    }
    if (eng::Node* ep = requireByName(base, "ep_panel")) {
        for (int i = 0; i < 2; ++i) {
            auto* b = eng::ui::requireByName<eng::ui::Button>(ep, eng::formatText("ep%d", i));
            if (!b) continue;
            b->loadTextureNormal("Res/button/basic_btn_0.png");
            b->setTag(i);
            // Widget names and route numbers count from 0 but the label from 1: "ep0" reads
            // "Episode 1" in the local language.
            setTextOf(requireByName(b, "text"), eng::formatText("%s %d", getLocalString("Episode").c_str(), i + 1));
            setTouchEndedHandler(b, [this, i](eng::ui::Widget*) { pressEpisodeButton(i); });
        }
        setTextOf(requireByName(ep, "story"), getLocalString("Story"));
    }
    auto* scroll = eng::ui::requireByName<eng::ui::ScrollView>(requireByName(base, "stroy_panel"), "scroll");
    if (!scroll) return;
    eng::Node* t1 = requireByName(scroll, "btn_story1");
    eng::Node* t2 = requireByName(scroll, "btn_story2");
    eng::Node* t3 = requireByName(scroll, "btn_story3");
    // These three buttons of the layout are hidden and serve as a pattern: the second gives the
    // distance between columns, the third the distance between rows. Without all three there is no
    // grid to build.
    if (!t1 || !t2 || !t3) return;
    for (eng::Node* t : {t1, t2, t3}) t->setVisible(false);
    const float colStep = t2->getPositionX() - t1->getPositionX();
    const float rowStep = t1->getPositionY() - t3->getPositionY();
    // The left edge of the first pattern button, found by taking off the part of its scaled width
    // left of the anchor. At x 150, width 200, scale 1 and anchor 0.5 the edge is 50.
    const float firstX = t1->getPositionX() - t1->getContentSize().width * t1->getScaleX() * t1->getAnchorPoint().x;
    eng::ui::Layout* inner = scroll->getInnerContainer();
    const float innerHeight = inner ? inner->getContentSize().height : 0.f;
    // The gap between the container's top and the first button's top edge. With a container 600
    // high and a button at y 500, height 100, scale 1 and anchor 0.5, the top edge is 550 and the
    // margin 50.
    const float topMargin = innerHeight - (t1->getPositionY() + t1->getContentSize().height * t1->getScaleY() * (1.f - t1->getAnchorPoint().y));
    // The rows hang below this node at negative heights, so the whole list can be laid out before
    // its height is known and then placed by moving the holder alone.
    eng::Node* holder = eng::Node::create();
    holder->setAnchorPoint({0, 0});
    holder->setContentSize({inner ? inner->getContentSize().width : 0.f, 1.f});
    scroll->addChild(holder);

    const auto* lines = GameFileDataInfo::getInstance()->getLineList("cutscene_data");
    float lowest = 0.f;
    int n = 0;
    if (lines) {
        for (const std::string& line : *lines) {
            const std::string flag = table_text::field(line, 2);
            const std::string file = table_text::field(line, 1);
            // Lines with another flag or without a file are passed over and use up no row number,
            // so the grid has no holes.
            if ((flag != "0" && flag != "1") || file.empty() || file == "-1") continue;
            if (n >= kMaxRows) {
                ENG_LOG("story list: more than %d cut-scenes; the rest are not listed", kMaxRows);
                break;
            }
            eng::Node* part = eng::ui::LayoutLoader::createNode(kRowLayout);
            auto* button = part ? eng::ui::requireByPath<eng::ui::Button>(part, "base/btn_story") : nullptr;
            if (!button) break;
            // n equals rows_.size() at this point, since both grow by one for a listed line and
            // the exits from the loop come before either changes. The handler depends on that to
            // find its entry.
            const int row = n;
            button->setTag(row);
            setTextOf(requireByName(button, "name"), getLocalString(table_text::field(line, 3)));
            eng::Node* select = requireByName(button, "select");
            if (select) {
                select->setVisible(false);
                select->setTag(row);
            }
            _EPISODE_STORY_LIST_INFO info;
            info.file = file;
            info.select = select;
            const std::string music = table_text::field(line, 4);
            // "-1" is stored as empty, which is the one test for "no music" made when the row is
            // pressed.
            info.music = music == "-1" ? "" : music;
            info.button = button;
            rows_.push_back(std::move(info));
            // The cut-scene's file name is also its key in the save slot; the value 1 opens the
            // row, and any other value leaves it dimmed and disabled.
            if (getIntegerForKey(file, SAVE_SLOT_KEY_VALUE) == 1) {
                // Touches are passed on to the scroll view so that a drag beginning on a button
                // still scrolls. That is why the handler must tell a tap from a drag itself.
                button->setSwallowTouches(false);
                button->setPropagateTouchEvents(true);
                button->setTouchEnabled(true);
                button->addTouchEventListener([this, row](eng::Ref*, eng::ui::TouchEventType t) { pressEpisodeStroyButton(row, t); });
            } else {
                button->setBright(false);
                button->setEnabled(false);
            }
            // Even numbers go to the left column, odd ones to the right. n = 3 lands in the second
            // column at -2 * rowStep, because the first row already lies one rowStep below the
            // holder.
            part->setPosition({firstX + colStep * float(n % 2), -rowStep * float(n / 2 + 1)});
            holder->addChild(part);
            lowest = std::min(lowest, part->getPositionY());
            ++n;
        }
    }
    // The height needed is the depth of the lowest row plus the margin. Five rows with a rowStep
    // of 120 and a margin of 50 reach -360, so h is 410. A container 400 high grows to 410 with
    // the holder at its top, which leaves the last row at 50; a taller container keeps its size.
    const float h = -lowest + topMargin;
    if (inner && innerHeight < h) {
        scroll->setInnerContainerSize({inner->getContentSize().width, h});
        holder->setPosition({0, h});
    } else {
        holder->setPosition({0, innerHeight});
    }
}

void EpisodeStoryScene::pressEpisodeStroyButton(int row, eng::ui::TouchEventType type) {
    if (row < 0 || row >= int(rows_.size())) return;
    // Taken by reference, since the marker set when the touch begins must still be there when it
    // ends.
    _EPISODE_STORY_LIST_INFO& info = rows_[size_t(row)];
    eng::Node* button = info.button.get();
    if (!button) return;
    if (type == eng::ui::TouchEventType::Began) {
        info.marker.mark(button);
        return;
    }
    // Moves and cancelled touches end here, as does a touch that the marker does not accept as a
    // tap, such as the end of a scroll.
    if (type != eng::ui::TouchEventType::Ended || !info.marker.isTap(button)) return;
    // Comparing addresses lights the mark of the pressed row and puts out the others.
    for (auto& r : rows_)
        if (eng::Node* s = r.select.get()) s->setVisible(&r == &info);
    runCutsceneAniLayerWithScene(info.file, this);
    if (!info.music.empty()) {
        GameSound::getInstance()->setPlayBackgroundMusic(info.music, true);
        GameSound::getInstance()->gamePlayBackgroundMusic();
    }
}

void EpisodeStoryScene::pressEpisodeButton(int episode) {
    RouteArgs args;
    // The act world route reads this number as the episode to show.
    args.number = episode;
    ScreenRoutes::get().go(routes::kActWorld, args);
}

void EpisodeStoryScene::pressBackButton() { pressEpisodeButton(episode_); }
