// Helpers on the scene graph: the vertical offset for tall screens, a recursive tag search,
// and the timed toast over the running screen.
#pragma once

#include <cstdint>
#include <string>

#include "data/util/GameUtils.h"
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

// The toast built from its layout: in the layout's "base" panel (its background made
// transparent) the text "box_popup_message/text_contents" shows the text in the colour; the
// image "base/icon" is hidden, or shows "Res/icon/itemicon/<icon>" growing from scale 0 to 2
// over a fifth of the duration; the toast removes itself after the duration. An icon name
// that is not a plain relative file name is not shown (logged); a layout that does not load
// shows nothing (logged).
class LayoutShortMessagePresenter : public ShortMessagePresenter {
public:
    void present(eng::Node* screenLayer, const ShortMessageRequest& request) override;
    static constexpr int kZOrder = 100;
    // The name of the toast's root under the screen layer.
    static constexpr const char* kNodeName = "short_message";
};

// False when the running scene has no layer under the screen tag, or no presenter is installed.
bool showShortMessage(const std::string& text, uint32_t color, float duration, const char* icon);
bool showShortMessageB(const std::string& text, uint32_t color, float duration, const char* icon);

// ---- widgets
namespace eng {
class TmxMapNode;
namespace ui {
class ImageView;
}
}  // namespace eng

// Colours the value text (any text node; skipped when null) with the attribute's colour and
// shows the attribute's icon in `icon` (skipped when null): "Res/icon/attributeicon/..." for
// the four elements and "dps.png" for "attack_normal"; any other attribute hides the icon.
void setAttribute_Icon_ValTxt(eng::ui::ImageView* icon, eng::Node* valueText, const std::string& attribute);
// Event tag by number (0 new, 1 hot, 2 big sale, 3 limited, 4 bonus, 999 purchased; the
// image of the current language, at the image file's own size); any other number hides the image.
void setEventTypeIcon(eng::ui::ImageView* image, int type);
// Event tag by keyword ("evt_new", "evt_sale", "evt_hot", "evt_bigsale", "evt_limited");
// any other keyword hides the image.
void setEventTypeIcon(eng::ui::ImageView* image, const std::string& keyword);
// Puts the node just off the left edge (its right edge at x 0 of its parent, y unchanged)
// and slides it back to where it was over `duration` seconds.
void setOutToImageViewPointMoveAni(eng::Node* image, float duration);
// Sets the node's scale to 0 and grows it back to its former x and y scale over `duration`.
void setScaleZoomInImageViewAni(eng::Node* image, float duration);
// Tag of the actions the two helpers above run; starting one again first finishes the
// running one, so the node always comes back to its real place and scale.
constexpr int kOutToPointMoveActionTag = 0x5EA1;
constexpr int kScaleZoomInActionTag = 0x5EA2;

// ---- memory
// Drops the sprite frames, the director's cached data and every texture of the shared
// cache (what nothing else holds is freed), and lets the memory battles keep for later ones
// go (data/util/KeptValues.h: values that depend only on the tables stay). Some scene
// changes call it.
void allCleanupMemory();

// ---- tile maps
// The tile under a point of the map node's space, by the isometric rule of
// tileCoordinateForNodePosition (map size in tiles, tile size in points); (-1, -1) outside
// the map or for a null map.
TileCoord GetTileCoordinateWithNodeSpacePosition(const eng::TmxMapNode* map, const eng::Vec2& nodePoint);
