/*
 * Builds a full-screen menu from a layout and shows one detail layer at a time in a holder node
 * that each tab change replaces. One index from 0 to 2 ties a tab together: its button name, its
 * title, its entry in tabs_ and the tag on its button. init sets base_ first, because the tab
 * setup and the tab switch look their nodes up through it. No tab is selected during init, so
 * there is no holder until pressTapButton or selectTopTapButton runs.
 */
#include "frontend/MainInGameMenuScene.h"

#include "data/progress/EventFlags.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/MainInGameMenuSceneDetailAchievements.h"
#include "frontend/MainInGameMenuSceneDetailInBox.h"
#include "frontend/MainInGameMenuSceneDetailLuckyCat.h"
#include "stage/GoldGemInfo.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::setTextOf;
using eng::ui::setTouchEndedHandler;

namespace {
constexpr int kHolderZOrder = 1;
}  // namespace

eng::Scene* MainInGameMenuScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    MainInGameMenuScene* layer = create();
    if (scene && layer) scene->addChild(layer, 0, kTag);
    return scene;
}

bool MainInGameMenuScene::init() {
    if (!Layer::init()) return false;
    setTag(kTag);
    eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout);
    eng::Node* base = root ? requireByName(root, "base") : nullptr;
    // A missing layout still counts as a successful init: the layer exists, but base_ stays empty
    // and no handler is wired.
    if (!base) return true;
    addChild(root);
    base_ = base;
    // These get z-order 2, one above the holder's 1, so each holder added later slots in beneath
    // them without any reordering.
    for (const char* over : {"bg", "menu_panel", "panel_vc"})
        if (eng::Node* n = requireByName(base, over)) n->setLocalZOrder(kHolderZOrder + 1);
    setTouchEndedHandler(requireByPath(base, "bg/button_back"), [this](eng::ui::Widget*) { pressBackButton(); });
    if (eng::Node* vc = requireByName(base, "panel_vc")) showGoldGemInfo(vc);
    setTapButtonInfo();
    getAlertNumInfo();
    showAlertNum();
    return true;
}

void MainInGameMenuScene::setTapButtonInfo() {
    eng::Node* menu = base_ ? requireByName(base_.get(), "menu_panel") : nullptr;
    for (int i = 0; i < kTabCount; ++i) {
        MMS_TAP_BUTTON_INFO& t = tabs_[size_t(i)];
        t.name = kTabButtons[i];
        eng::Node* button = menu ? requireByName(menu, t.name) : nullptr;
        if (!button) continue;
        button->setTag(i);
        setTouchEndedHandler(button, [this, i](eng::ui::Widget*) { pressTapButton(i); });
        t.selectBox = requireByName(button, "select_box");
        if (eng::Node* box = t.selectBox.get()) box->setVisible(false);
    }
}

// Only tab 0 gets its count from data: rows with state 1 are counted, so states 0, 1, 1, 2 give a
// badge of 2. The found count has to be fetched first, because the row loader takes it as input.
void MainInGameMenuScene::getAlertNumInfo() {
    int total = 0, found = 0;
    getObatinNekoInfo(&total, &found);
    std::vector<_MIGMDL_LUCKY_CAT_INFO> rows;
    loadLuckyDragonData(rows, found);
    int collectable = 0;
    for (const auto& r : rows) collectable += r.state == 1;
    tabs_[0].badge = collectable;
    tabs_[1].badge = 0;
    tabs_[2].badge = 0;
}

void MainInGameMenuScene::changeAlertNum(int tab, int delta) {
    if (tab < 0 || tab >= kTabCount) return;
    tabs_[size_t(tab)].badge += delta;
    showAlertNum();
}

void MainInGameMenuScene::pressTapButton(int tab) {
    if (tab < 0 || tab >= kTabCount) return;
    eng::Node* box = tabs_[size_t(tab)].selectBox.get();
    // The visible select box marks the current tab, so tapping it again doesn't rebuild its layer.
    // Calling selectTopTapButton directly does rebuild it.
    if (box && box->isVisible()) return;
    selectTopTapButton(tab);
}

void MainInGameMenuScene::selectTopTapButton(int tab) {
    if (tab < 0 || tab >= kTabCount) return;
    for (int i = 0; i < kTabCount; ++i)
        if (eng::Node* box = tabs_[size_t(i)].selectBox.get()) box->setVisible(i == tab);
    if (eng::Node* base = base_.get()) setTextOf(requireByPath(base, "bg/text_inven"), kTabTitles[tab]);
    removeTabHolder();
    eng::Node* holder = eng::Node::create();
    // Between the backdrop and the tabs, back button and currency panel, which stay usable
    // over the shown tab.
    if (eng::Node* base = base_.get()) base->addChild(holder, kHolderZOrder);
    else addChild(holder);
    tabHolder_ = holder;
    if (tab == 0) {
        if (auto* p = MainInGameMenuSceneDetailLuckyCat::create()) holder->addChild(p);
    } else if (tab == 1) {
        if (auto* p = MainInGameMenuSceneDetailAchievements::createWithoutRows()) holder->addChild(p);
    } else if (auto* p = MainInGameMenuSceneDetailInBox::create()) {
        holder->addChild(p);
        // The inbox's init only prepares the frame, so its rows need this separate call; the
        // achievements layer lays out its list inside init.
        p->show_detail_inbox_layout();
    }
}

void MainInGameMenuScene::removeTabHolder() {
    if (eng::Node* h = tabHolder_.get()) h->removeFromParent();
    tabHolder_.reset();
}

void MainInGameMenuScene::pressBackButton() { gotoInGameMenu(true); }
