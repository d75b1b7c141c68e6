// Helpers on the scene graph: the vertical offset for tall screens, a recursive tag search,
// and the timed toast over the running screen.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Node.h"

constexpr int kScreenLayerTag = 1000000;

// Half of the spare screen height (0 when there is none), set once at start.
extern float half_diff_height;
void setNodeMoveToHalfDiffHeight(float h);
float getNodeMoveToHalfDiffHeight();
// Up by the offset (twice with dbl); up only when flag; down only when !flag.
void nodeMoveToTopPos(eng::Node* node, bool dbl);
void nodeMoveToCenterPos(eng::Node* node, bool flag);
void nodeMoveToBottomPos(eng::Node* node, bool flag);

// The node's child with that tag, else the first match of a depth-first search in child order.
eng::Node* getChildByTagRecursively(int tag, eng::Node* node);

// A toast request. The screens' side builds it from the layout "Res/popup_common_shortinfo.csb"
// (or the "_b" variant), adds it to the screen layer at z-order 100, colours the text,
// grows the item icon "Res/icon/itemicon/<icon>" from scale 0 to 2 over a fifth of the
// duration, and removes it after the duration.
struct ShortMessageRequest {
    std::string text;
    uint32_t color = 0xFFFFFF;  // 0xRRGGBB
    float duration = 1.f;
    std::string icon;           // empty: no icon
    bool variantB = false;      // "Res/popup_common_shortinfo_b.csb"
    std::string layout() const {
        return variantB ? "Res/popup_common_shortinfo_b.csb" : "Res/popup_common_shortinfo.csb";
    }
};
class ShortMessagePresenter {
public:
    virtual ~ShortMessagePresenter() = default;
    virtual void present(eng::Node* screenLayer, const ShortMessageRequest& request) = 0;
};
// The screens install their presenter (null removes it); the caller keeps it alive.
void setShortMessagePresenter(ShortMessagePresenter* presenter);

// False when the running scene has no layer under the screen tag, or no presenter is installed.
bool showShortMessage(const std::string& text, uint32_t color, float duration, const char* icon);
bool showShortMessageB(const std::string& text, uint32_t color, float duration, const char* icon);
