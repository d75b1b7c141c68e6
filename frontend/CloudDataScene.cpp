/*
 * Shows a screen whose upload and download panels open the same slot popup, told apart by mode_.
 * The press methods set the mode and then rebuild the popup, which reads the mode to decide which
 * slot buttons to offer. Both popups are children of the layer and are held by weak references, so
 * the remove methods take them off the layer and then clear the reference. The back key, the back
 * button and the popup's close button share pressBackButton.
 */
#include "frontend/CloudDataScene.h"

#include "data/records/IdLists.h"
#include "data/store/TableText.h"
#include "data/util/NodeUtils.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "frontend/HelpMessagePopup.h"
#include "frontend/TitleScene.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::setTouchEndedHandler;

namespace {
// Help opened while the slot popup is up is drawn above it, 3 over 2.
constexpr int kPopupZOrder = 2;
constexpr int kHelpZOrder = 3;
}  // namespace

eng::Scene* CloudDataScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    CloudDataScene* layer = create();
    if (!scene || !layer) return scene;
    scene->addChild(layer, 0, kTag);
    nodeMoveToCenterPos(layer, true);
    return scene;
}

bool CloudDataScene::init() {
    if (!Layer::init()) return false;
    setTag(kTag);
    keys_ = eng::EventListenerKeyboard::create();
    keys_->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) pressBackButton();
    };
    eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout);
    eng::Node* base = root ? requireByName(root, "base") : nullptr;
    // A missing layout still counts as success: the layer stays without buttons, but keys_ already
    // exists, so the back key can still lead to the title.
    if (!base) return true;
    addChild(root);
    base_ = base;
    eng::Node* panel = requireByName(base, "base_panel");
    if (!panel) return true;
    setTouchEndedHandler(requireByName(panel, "button_back"), [this](eng::ui::Widget*) { pressBackButton(); });
    setTouchEndedHandler(requireByName(panel, "btn_help"), [this](eng::ui::Widget*) { pressHelpButton(); });
    setTouchEndedHandler(requireByName(panel, "panel_upload"), [this](eng::ui::Widget*) { pressUploadButton(); });
    setTouchEndedHandler(requireByName(panel, "panel_download"), [this](eng::ui::Widget*) { pressDownloadButton(); });
    return true;
}

void CloudDataScene::onEnter() {
    Layer::onEnter();
    // Registered here and removed in onExit, so the key acts only while the layer is on stage.
    // keys_ owns the listener in between, which lets the layer be entered again.
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys_.get(), this);
}

void CloudDataScene::onExit() {
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(keys_.get());
    Layer::onExit();
}

void CloudDataScene::pressBackButton() {
    // Back works in two steps: with the slot popup open it closes that and stays on the screen,
    // and the next press leaves for the title. The popup's close button relies on this first step.
    if (slotPopup_) {
        removeSlotPopup();
        return;
    }
    goTitleScene();
}

void CloudDataScene::pressHelpButton() {
    // Taking down the earlier popup first keeps helpPopup_ from losing track of one that is still
    // on the layer.
    removeHelpPopup();
    helpPopup_ = showHelpMessagePopup(this, kHelpRow, kHelpZOrder, [this] { removeHelpPopup(); });
}

void CloudDataScene::pressUploadButton() {
    // The mode must be set before the popup is built, since showPopupHeroSlot reads it while it
    // fills the slots.
    mode_ = kUpload;
    showPopupHeroSlot();
}

void CloudDataScene::pressDownloadButton() {
    mode_ = kDownload;
    showPopupHeroSlot();
}

void CloudDataScene::showPopupHeroSlot() {
    removeSlotPopup();
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kSlotLayout);
    if (!popup) return;
    addChild(popup, kPopupZOrder);
    // Recorded before the layout's parts are looked up, so that a popup without a "base" can still
    // be closed with the back key.
    slotPopup_ = popup;
    eng::Node* base = requireByName(popup, "base");
    if (!base) return;
    setTouchEndedHandler(requireByName(base, "btn_close"), [this](eng::ui::Widget*) { pressBackButton(); });
    IdList lines;
    // The list is read afresh at each opening for upload. For download it stays empty and is not
    // consulted.
    if (mode_ == kUpload) loadHeroSlotTypeDataFromFileData(lines);
    for (int i = 0; i < kSlots; ++i) {
        eng::Node* slot = requireByPath(base, "slot_panel/panel_hero" + std::to_string(i));
        if (!slot) continue;
        eng::Node* box = requireByName(slot, "box_select");
        eng::Node* select = requireByName(slot, "btn_select");
        if (box) {
            box->setVisible(false);
            box->setTag(i);
        }
        if (select) select->setTag(i);
        // Upload: the second and third slots offer their button only when the saved slot
        // list holds a slot of type i + 1; the first keeps the layout's look.
        if (mode_ == kUpload && i > 0 && select) {
            bool listed = false;
            // Slot indices count from 0 and the types in field 1 from 1: a line with type 2 shows
            // the button of slot 1. Duplicate lines change nothing, and an empty list hides the
            // buttons of slots 1 and 2.
            for (const std::string& line : lines) listed |= table_text::toInt(table_text::field(line, 1)) == i + 1;
            select->setVisible(listed);
        }
    }
}

void CloudDataScene::removeSlotPopup() {
    // The reference may already be empty if the popup went another way; then there is nothing to
    // detach.
    if (eng::Node* p = slotPopup_.get()) p->removeFromParent();
    slotPopup_.reset();
}

void CloudDataScene::removeHelpPopup() {
    if (eng::Node* p = helpPopup_.get()) p->removeFromParent();
    helpPopup_.reset();
}
