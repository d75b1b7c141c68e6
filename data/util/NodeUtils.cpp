/*
 * Works on live scene nodes: shifts and finds them, shows short messages, sets icons, runs two
 * entrance animations, drops caches and maps points to tiles. A message passes from
 * showShortMessage() or showShortMessageB() through show() to the installed presenter, so
 * setShortMessagePresenter() has to come first; LayoutShortMessagePresenter then builds a popup
 * that removes itself. File names and tile arithmetic come from the GameUtils helpers, and null
 * nodes are skipped.
 */
#include "data/util/NodeUtils.h"

#include "engine/base/PathName.h"
#include "data/util/KeptValues.h"

#include <atomic>
#include <cmath>

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/SmallObjectPool.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/tmx/TmxMapNode.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widgets.h"

float half_diff_height = 0.f;

void setNodeMoveToHalfDiffHeight(float h) { half_diff_height = h; }
float getNodeMoveToHalfDiffHeight() { return half_diff_height; }

// The shift is relative, so a second call moves the node again. With half_diff_height at 40, y 100
// becomes 140, or 180 with dbl.
void nodeMoveToTopPos(eng::Node* node, bool dbl) {
    if (!node) return;
    node->setPositionY(node->getPosition().y + (dbl ? 2 * half_diff_height : half_diff_height));
}

void nodeMoveToCenterPos(eng::Node* node, bool flag) {
    if (node && flag) node->setPositionY(node->getPosition().y + half_diff_height);
}

// Acts on a false flag, where nodeMoveToCenterPos() acts on a true one, so the same flag given to
// both moves the node only once.
void nodeMoveToBottomPos(eng::Node* node, bool flag) {
    if (node && !flag) node->setPositionY(node->getPosition().y - half_diff_height);
}

eng::Node* getChildByTagRecursively(int tag, eng::Node* node) {
    if (!node) return nullptr;
    // The whole level is checked before going deeper, so a direct child wins over a match nested
    // inside an earlier sibling. The starting node's own tag is not tested.
    if (eng::Node* direct = node->getChildByTag(tag)) return direct;
    for (eng::Node* child : node->getChildren()) {
        if (child->getTag() == tag) return child;
        if (eng::Node* found = getChildByTagRecursively(tag, child)) return found;
    }
    return nullptr;
}

namespace {
std::atomic<ShortMessagePresenter*> g_presenter{nullptr};

bool show(const std::string& text, uint32_t color, float duration, const char* icon, bool b) {
    eng::Director* director = eng::Director::peekInstance();
    eng::Scene* scene = director ? director->getRunningScene() : nullptr;
    eng::Node* screen = scene ? scene->getChildByTag(kScreenLayerTag) : nullptr;
    // A missing director, scene or screen layer all arrive here as null, and the cast turns null
    // into null, so one test covers them.
    if (!dynamic_cast<eng::Layer*>(screen)) return false;
    ShortMessagePresenter* p = g_presenter.load();
    if (!p) {
        ENG_WARN("toast: no presenter installed; \"%s\" not shown", text.c_str());
        return false;
    }
    ShortMessageRequest r;
    r.text = text;
    r.color = color & 0xFFFFFF;
    r.duration = duration;
    if (icon) r.icon = icon;
    r.variantB = b;
    p->present(screen, r);
    // True means the request reached the presenter; a layout that fails to load is only logged
    // there.
    return true;
}
}  // namespace

// Keeps the bare pointer and never deletes it, so the presenter must outlive its use here. Null
// uninstalls it, and show() then returns false.
void setShortMessagePresenter(ShortMessagePresenter* presenter) { g_presenter.store(presenter); }


void LayoutShortMessagePresenter::present(eng::Node* screenLayer, const ShortMessageRequest& r) {
    if (!screenLayer) return;
    eng::Node* popup = eng::ui::LayoutLoader::createNode(r.layout());
    if (!popup) {
        ENG_ERROR("toast: layout %s does not load; \"%s\" not shown", r.layout().c_str(), r.text.c_str());
        return;
    }
    popup->setName(kNodeName);
    screenLayer->addChild(popup, kZOrder);
    const float duration = std::isfinite(r.duration) && r.duration > 0 ? r.duration : 0.f;

    eng::Node* base = eng::ui::findByPath(popup, "base");
    if (auto* panel = dynamic_cast<eng::ui::Layout*>(base)) panel->setBackGroundColorOpacity(0);
    if (auto* text = eng::ui::findByPath<eng::ui::Text>(base, "box_popup_message/text_contents")) {
        text->setString(r.text);
        // Each cast keeps the low 8 bits: 0xF0CA73 splits into 240, 202 and 115.
        text->setColor(eng::Color3B(uint8_t(r.color >> 16), uint8_t(r.color >> 8), uint8_t(r.color)));
    } else {
        ENG_WARN("toast: %s has no base/box_popup_message/text_contents", r.layout().c_str());
    }
    if (auto* icon = eng::ui::findByPath<eng::ui::ImageView>(base, "icon")) {
        // Hidden first, so an absent or refused icon name does not leave the layout's own picture
        // showing.
        icon->setVisible(false);
        if (!r.icon.empty()) {
            if (eng::isPlainRelativePath(r.icon)) {
                icon->loadTexture("Res/icon/itemicon/" + r.icon);
                icon->setScale(0.f);
                // Grows from nothing to double size in the first fifth of the display time: 0.4 of
                // 2 seconds.
                icon->runAction(eng::ScaleTo::create(duration / 5, 2.f));
                icon->setVisible(true);
            } else {
                ENG_WARN("toast: icon name '%s' refused", r.icon.c_str());
            }
        }
    }
    // Runs even when the text or icon was not found, so an incomplete popup still goes away.
    popup->runAction(eng::Sequence::create({eng::DelayTime::create(duration), eng::RemoveSelf::create()}));
}

bool showShortMessage(const std::string& text, uint32_t color, float duration, const char* icon) {
    return show(text, color, duration, icon, false);
}

bool showShortMessageB(const std::string& text, uint32_t color, float duration, const char* icon) {
    return show(text, color, duration, icon, true);
}

// ---- widgets

void setAttribute_Icon_ValTxt(eng::ui::ImageView* icon, eng::Node* valueText, const std::string& attribute) {
    // Coloured before the icon test, so a null icon still leaves the text right. "attack_normal"
    // has an icon but no colour of its own and gets white.
    if (valueText) valueText->setColor(getAttriColor(attribute));
    if (!icon) return;
    std::string file = attributeValueIcon(attribute);
    if (file.empty()) {
        icon->setVisible(false);
        return;
    }
    icon->loadTexture(file);
    icon->setVisible(true);
}

namespace {
void showTagImage(eng::ui::ImageView* image, const std::string& file) {
    if (!image) return;
    if (file.empty()) {
        image->setVisible(false);
        return;
    }
    image->loadTexture(file);
    image->ignoreContentAdaptWithSize(true);
    image->setVisible(true);
}

// Brings a helper's running animation to its end at once and stops it.
void finishTagged(eng::Node* node, int tag) {
    eng::Action* running = node->getActionByTag(tag);
    if (!running) return;
    // Holds a reference so the action stays alive through the update and the stop.
    eng::RefPtr<eng::Action> keep(running);
    running->update(1.f);
    node->stopActionByTag(tag);
}

float finiteDuration(float d) { return std::isfinite(d) && d > 0 ? d : 0.f; }
}  // namespace

void setEventTypeIcon(eng::ui::ImageView* image, int type) { showTagImage(image, eventTagImageFname(type)); }

void setEventTypeIcon(eng::ui::ImageView* image, const std::string& keyword) {
    showTagImage(image, eventTagKeywordImageFname(keyword));
}

void setOutToImageViewPointMoveAni(eng::Node* image, float duration) {
    if (!image) return;
    // Must come before the position is read: a repeated call in mid-move would otherwise take a
    // halfway point as home, and the node would stay there.
    finishTagged(image, kOutToPointMoveActionTag);
    // For a box 100 wide centred on x 300, the right edge is 350, so the node starts at x -50 and
    // slides back to 300.
    const eng::Vec2 home = image->getPosition();
    // Shift by the right edge of the node's box in its parent's space: that edge lands on x 0.
    image->setPositionX(home.x - image->getBoundingBox().getMaxX());
    eng::Action* move = eng::MoveTo::create(finiteDuration(duration), home);
    // Without an action nothing would bring the node back from off the left edge.
    if (!move) {
        image->setPosition(home);
        return;
    }
    move->setTag(kOutToPointMoveActionTag);
    image->runAction(move);
}

void setScaleZoomInImageViewAni(eng::Node* image, float duration) {
    if (!image) return;
    finishTagged(image, kScaleZoomInActionTag);
    // Read after the running growth has been finished, or a scale caught at 0.4 would become the
    // new full size. Each axis keeps its own value.
    const float sx = image->getScaleX(), sy = image->getScaleY();
    image->setScale(0.f, 0.f);
    eng::Action* grow = eng::ScaleTo::create(finiteDuration(duration), sx, sy);
    if (!grow) {
        image->setScale(sx, sy);
        return;
    }
    // The tag is what lets the next call find this growth and finish it.
    grow->setTag(kScaleZoomInActionTag);
    image->runAction(grow);
}

// ---- memory

void allCleanupMemory() {
    eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
    if (eng::Director* director = eng::Director::peekInstance()) director->purgeCachedData();
    eng::TextureCache::getInstance()->removeAllTextures();
    // Moves only the kept version, so values under the table version survive. A KeptUnder
    // container empties itself at its next get(), not here.
    forgetKeptValues();
    // The textures and kept values freed after the director's purge came back to the pool.
    eng::pool::releaseFreeBlocks();
}

// ---- tile maps

TileCoord GetTileCoordinateWithNodeSpacePosition(const eng::TmxMapNode* map, const eng::Vec2& nodePoint) {
    // A null map gives (-1, -1), the same answer as a point outside the map.
    if (!map) return {};
    const eng::Size mapSize = map->getMapSize();
    // The engine draws at one pixel per point (content scale factor 1), so the tile size in
    // points is the tile size in pixels.
    const eng::Size tile = map->getTileSize();
    return tileCoordinateForNodePosition(nodePoint, int(mapSize.width), int(mapSize.height), tile.width,
                                         tile.height);
}
