/*
 * Shows the medals of the shared GamePlayCommonInfo list as a grid of panels and, when one is
 * tapped, its name and description. The layout's own emblem nodes serve only as hidden rulers for
 * the grid's origin and steps. A medal's index in the shared list is its key throughout: it sets
 * the grid cell, the panel's tag and the handler's argument, so that list must keep its order
 * while the popup is open. The popup can open in the hub or the lobby, and how it closes depends
 * on what it was attached to.
 */
#include "frontend/MainInGameMenuSceneMedal.h"

#include "data/progress/GamePlayCommonInfo.h"
#include "data/store/GameFileDataInfo.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/core/Director.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "frontend/HelpMessagePopup.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/LobbyScene.h"
#include "frontend/TemplateRowList.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::seekByName;
using eng::ui::setTextOf;
using eng::ui::setTouchEndedHandler;

namespace {
void setShown(eng::Node* node, bool shown) {
    if (node) node->setVisible(shown);
}

constexpr int kOwnPopupZOrder = 10;

// Hub and lobby are both looked for under the hub's tag, so callers cast the result to learn which
// one is running.
eng::Node* runningScreen() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene ? scene->getChildByTag(InGameMenuScene::kTag) : nullptr;
}
}  // namespace

// A missing layout still gives a valid but empty popup, with base_ unset.
bool MainInGameMenuSceneMedal::init() {
    if (!Layer::init()) return false;
    eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout);
    eng::Node* base = root ? requireByName(root, "base") : nullptr;
    if (!base) return true;
    addChild(root);
    base_ = base;
    setTouchEndedHandler(requireByPath(base, "box/btn_close"), [this](eng::ui::Widget*) { pressCloseButton(); });
    setTouchEndedHandler(requireByName(base, "btn_help"), [this](eng::ui::Widget*) { pressHelpButton(); });
    showGetMedalList();
    return true;
}

// panels_ is in order of creation, which can differ from the medal index, so the index is searched
// for. A panel that no longer exists also gives null.
eng::Node* MainInGameMenuSceneMedal::panelOf(int index) const {
    for (const Panel& p : panels_)
        if (p.index == index) return p.node.get();
    return nullptr;
}

void MainInGameMenuSceneMedal::showGetMedalList() {
    eng::Node* base = base_.get();
    auto* list = base ? eng::ui::requireByName<eng::ui::ScrollView>(base, "list_panel") : nullptr;
    if (!list) return;
    setShown(requireByName(base, "box_info"), false);
    // The layout's title text is itself a string key, which is read here and replaced by its
    // translation.
    if (eng::Node* title = requireByPath(base, "box/text_title")) setTextOf(title, getLocalString(eng::ui::textOf(title)));
    std::vector<eng::Node*> templates;
    for (int i = 0; i < kMedalCount; ++i) {
        eng::Node* t = requireByName(list, "emblem_id_" + std::to_string(i));
        setShown(t, false);
        // Missing nodes are stored as null too, so that position i still means emblem i.
        templates.push_back(t);
    }
    eng::Node* t0 = templates[0];
    // Only three rulers matter: 0 for the origin, 1 for the column step and 3 for the row step.
    // Without them no panel can be placed.
    if (!t0 || !templates[1] || !templates[3]) return;
    const eng::Size s0 = t0->getContentSize();
    // The new panels are anchored at their lower left corner, so the ruler's anchor is taken out.
    // A ruler 100 wide at x 150 with anchor 0.5 gives x0 = 100.
    const float x0 = t0->getPositionX() - s0.width * t0->getAnchorPoint().x;
    const float y0 = t0->getPositionY() - s0.height * t0->getAnchorPoint().y;
    const float colStep = templates[1]->getPositionX() - t0->getPositionX();
    // Negative when the rows run downwards, since y grows upwards.
    const float rowStep = templates[3]->getPositionY() - t0->getPositionY();
    eng::ui::Layout* inner = list->getInnerContainer();
    // One parent for all panels, so the whole grid can be shifted in a single step once its height
    // is known.
    eng::Node* holder = eng::Node::create();
    holder->setTag(kHolderTag);
    holder->setAnchorPoint({0, 0});
    holder->setContentSize({inner ? inner->getContentSize().width : 0.f, 1.f});
    list->addChild(holder);

    auto& medals = GamePlayCommonInfo::getInstance()->medals;
    float lowest = y0;
    bool any = false;
    // This order decides only when panels are created and so how they are stacked; their cells
    // come from the index in the shared list. Medals with an id outside this range get no panel.
    for (int order = 0; order < kMedalCount; ++order) {
        const std::string id = "emblem_id_" + std::to_string(order);
        for (size_t index = 0; index < medals.size(); ++index) {
            _MEDAL_INFO& medal = medals[index];
            if (medal.id != id) continue;
            eng::Node* part = eng::ui::LayoutLoader::createNode(kPanelLayout);
            eng::Node* panel = part ? requireByName(part, "base") : nullptr;
            // Leaves the inner loop only, so the next emblem number is still tried.
            if (!panel) break;
            if (auto* icon = eng::ui::requireByName<eng::ui::ImageView>(panel, "icon")) {
                // Only a bare file name is accepted, so the picture always comes from the bandrank
                // folder.
                if (!medal.image.empty() && eng::isPlainRelativePath(medal.image) && medal.image.find('/') == std::string::npos) {
                    icon->loadTexture("Res/bandrank/" + medal.image);
                    icon->ignoreContentAdaptWithSize(true);
                } else {
                    eng::reportMissingLookup(eng::LookupKind::File, medal.image, "medal " + medal.id);
                }
                // A medal not owned keeps the tint that the layout gave its icon.
                if (medal.owned) icon->setColor(eng::Color3B::white());
            }
            const int i = int(index);
            // Removing the panel from its loaded parent drops that parent's reference. The extra
            // one keeps the panel alive until the holder has taken it.
            panel->retain();
            panel->removeFromParent();
            panel->setAnchorPoint({0, 0});
            // With three columns, index 4 lands in column 1 of row 1, one step right and one row
            // step from the origin.
            panel->setPosition({x0 + colStep * float(i % kColumns), y0 + rowStep * float(i / kColumns)});
            holder->addChild(panel);
            panel->release();
            panel->setTag(i);
            passRowTouches(panel, [this, i](eng::ui::TouchEventType type) { pressMedalPanel(i, type); });
            setShown(seekByName(panel, "select"), false);
            medal.panel = panel;
            Panel p;
            p.index = i;
            p.node = panel;
            panels_.push_back(std::move(p));
            lowest = std::min(lowest, panel->getPositionY());
            any = true;
        }
    }
    if (inner && any) {
        const float innerHeight = inner->getContentSize().height;
        // Adds the gap above the first row's anchor point, the drop to the lowest row and the part
        // of a panel below its anchor. With height 400, a ruler at y 350, size 100, anchor 0.5 and
        // four rows 120 apart, that is 50 + 360 + 50 = 460.
        const float needed = (innerHeight - t0->getPositionY()) + (y0 - lowest) + s0.height * t0->getScaleY() * t0->getAnchorPoint().y;
        if (innerHeight < needed) {
            list->setInnerContainerSize({inner->getContentSize().width, needed + 30.f});
            // The content grows at the top while y counts from the bottom, so the grid moves up by
            // the growth to keep its distance from the top. In that example the height becomes 490
            // and the shift 90, which leaves 30 below the lowest panel.
            holder->setPositionY(needed + 30.f - innerHeight);
        }
    }
}

// Began only records the touch, and the selection waits for Ended, so that dragging the list by a
// panel doesn't select it.
void MainInGameMenuSceneMedal::pressMedalPanel(int index, eng::ui::TouchEventType type) {
    Panel* tapped = nullptr;
    for (Panel& p : panels_)
        if (p.index == index) tapped = &p;
    auto* node = tapped ? dynamic_cast<eng::ui::Widget*>(tapped->node.get()) : nullptr;
    if (!node) return;
    if (type == eng::ui::TouchEventType::Began) {
        tapped->marker.mark(node);
        return;
    }
    if (type != eng::ui::TouchEventType::Ended) return;
    auto* list = base_ ? dynamic_cast<eng::ui::Widget*>(seekByName(base_.get(), "list_panel")) : nullptr;
    // The release must also fall inside the visible list, not just on the panel.
    if (!list || !list->hitTest(node->getTouchEndPosition()) || !tapped->marker.isTap(node) || !eng::ui::isTapWithin(node)) return;
    eng::Node* info = requireByName(base_.get(), "box_info");
    // Hidden until a medal is found, so the box can't keep showing the previous one's text.
    setShown(info, false);
    const auto& medals = GamePlayCommonInfo::getInstance()->medals;
    const _MEDAL_INFO* found = nullptr;
    // Walks all medals so the old highlight is cleared in the same pass that sets the new one. A
    // medal without a panel can't be chosen.
    for (size_t i = 0; i < medals.size(); ++i) {
        eng::Node* panel = medals[i].panel.get();
        if (!panel) continue;
        setShown(seekByName(panel, "select"), int(i) == index);
        if (int(i) == index) found = &medals[i];
    }
    if (!found || !info) return;
    info->setVisible(true);
    setTextOf(requireByName(info, "name"), getLocalString(found->nameKey));
    setTextOf(requireByName(info, "desc"), getLocalString(found->descKey));
}

void MainInGameMenuSceneMedal::pressCloseButton() {
    eng::Node* screen = runningScreen();
    // Tested first: a popup added straight to the screen has no holder for removePopupNode to take
    // away, even when that screen is a hub or lobby.
    if (screen && getParent() == screen) removeFromParent();  // opened without a holder
    else if (auto* hub = dynamic_cast<InGameMenuScene*>(screen)) hub->removePopupNode();
    else if (auto* lobby = dynamic_cast<LobbyScene*>(screen)) lobby->removePopupNode();
}

void MainInGameMenuSceneMedal::pressHelpButton() {
    removeHelpPopup();
    // The popup call takes only the message, so the title is shown and filled afterwards.
    helpPopup_ = showCommonMessagePopup(this, getLocalString("help_emblem"), 3, [this] { removeHelpPopup(); });
    if (eng::Node* p = helpPopup_.get())
        if (eng::Node* title = requireByPath(p, "base/box_popup_message/text_title")) {
            title->setVisible(true);
            setTextOf(title, getLocalString("help_emblem_n"));
        }
}

void MainInGameMenuSceneMedal::removeHelpPopup() {
    if (eng::Node* p = helpPopup_.get()) p->removeFromParent();
    helpPopup_.reset();
}

// Returns null when no screen is running or the popup can't be created; otherwise the popup is
// already attached.
MainInGameMenuSceneMedal* openMedalPopupInRunningScreen() {
    eng::Node* screen = runningScreen();
    if (!screen) {
        ENG_WARN("medals popup: no running screen to open it in");
        return nullptr;
    }
    eng::Node* holder = nullptr;
    // The hub reuses its open holder or makes a new one. The lobby only offers the holder it has,
    // which may be null and then leads to the direct attachment below.
    if (auto* hub = dynamic_cast<InGameMenuScene*>(screen)) holder = hub->popupHolder() ? hub->popupHolder() : hub->newPopupHolder();
    else if (auto* lobby = dynamic_cast<LobbyScene*>(screen)) holder = lobby->popupHolder();
    MainInGameMenuSceneMedal* popup = MainInGameMenuSceneMedal::create();
    if (!popup) return nullptr;
    // A screen without a popup holder takes the popup itself, over its own widgets.
    if (holder) holder->addChild(popup);
    else screen->addChild(popup, kOwnPopupZOrder);
    return popup;
}
