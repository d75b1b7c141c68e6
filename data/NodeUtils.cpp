/*
 * Shifts nodes by one shared vertical offset, searches node trees by tag and shows toasts over the
 * running scene. The moves read the offset when called, so it must be set before nodes are placed.
 * Both toast functions go through show(), differing only in the variant flag.
 */
#include "data/NodeUtils.h"

#include <atomic>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"

float half_diff_height = 0.f;

void setNodeMoveToHalfDiffHeight(float h) { half_diff_height = h; }
float getNodeMoveToHalfDiffHeight() { return half_diff_height; }

// The move is relative, so repeated calls add up: with an offset of 40 and dbl set, y 100 becomes
// 180, then 260.
void nodeMoveToTopPos(eng::Node* node, bool dbl) {
    if (!node) return;
    node->setPositionY(node->getPosition().y + (dbl ? 2 * half_diff_height : half_diff_height));
}

void nodeMoveToCenterPos(eng::Node* node, bool flag) {
    if (node && flag) node->setPositionY(node->getPosition().y + half_diff_height);
}

void nodeMoveToBottomPos(eng::Node* node, bool flag) {
    if (node && !flag) node->setPositionY(node->getPosition().y - half_diff_height);
}

// Direct children are checked before any subtree, so a direct child wins over a deeper match under
// an earlier sibling.
eng::Node* getChildByTagRecursively(int tag, eng::Node* node) {
    if (!node) return nullptr;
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
    // The cast of a null pointer is null, so this one test also covers a missing director, scene
    // or layer.
    if (!dynamic_cast<eng::Layer*>(screen)) return false;
    ShortMessagePresenter* p = g_presenter.load();
    if (!p) {
        ENG_WARN("toast: no presenter installed; \"%s\" not shown", text.c_str());
        return false;
    }
    ShortMessageRequest r;
    r.text = text;
    // Drops the top byte: 0xFF33CC00 becomes 0x33CC00.
    r.color = color & 0xFFFFFF;
    r.duration = duration;
    if (icon) r.icon = icon;
    r.variantB = b;
    p->present(screen, r);
    return true;
}
}  // namespace

void setShortMessagePresenter(ShortMessagePresenter* presenter) { g_presenter.store(presenter); }

bool showShortMessage(const std::string& text, uint32_t color, float duration, const char* icon) {
    return show(text, color, duration, icon, false);
}

bool showShortMessageB(const std::string& text, uint32_t color, float duration, const char* icon) {
    return show(text, color, duration, icon, true);
}
