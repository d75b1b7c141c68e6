// Box draws (the first and second draw of a normal box, the pink box's steered second draw,
// the clear random box), the reward record screens show, and the filling of one reward cell
// of a popup through a small view interface.
#pragma once

#include <string>
#include <vector>

// The result of one draw: a first draw fills type and value (an amount or the code of the
// second draw); a second draw fills itemId and count (as text).
struct _MMSDI_BOX_ITME_OPEN_INFO {
    std::string type;
    std::string value;
    std::string itemId;
    std::string count;
};

// A clear random box: fields 1 to 3 of its "x_random_reward_box_data" row, and the number of
// the item it became when granted.
struct _CLEAR_RN_BOX_OPEN_INFO {
    std::string type;
    std::string item;
    std::string value;
    int itemPK = -1;
};

// One reward as screens show it.
struct _MMSDI_REWARD_NFO {
    int type = -1;     // getRewardType; -1 none
    int itemPK = -1;   // the inventory item the reward became
    int count = 0;
    std::string id;    // item, recipe or hero id
    int mark = 0;      // weekly rewards: 1 first clear, 2 score
    std::string name;
    int value = -1;
};

enum RewardType {
    REWARD_ITEM = 1, REWARD_RECIPE = 2, REWARD_CARD = 3, REWARD_GOLD = 4, REWARD_GEM = 5, REWARD_STONE = 6,
    REWARD_EXP = 7, REWARD_MERC = 8,
};

struct _RES_STUFF_ENTRY {
    std::string id, name, icon;
    int count = 0;
    std::string extra;
};
// The material cost of an item upgrade.
struct _RES_STUFF_INFO {
    int count = 0;
    std::string id = "-1";
    _RES_STUFF_ENTRY entries[3];
};
void initResStuffInfo(_RES_STUFF_INFO* info);

int getRewardType(const std::string& keyword);
void resetRewardInfo(_MMSDI_REWARD_NFO* reward);
void initBoxOpenRewardArray(std::vector<_MMSDI_REWARD_NFO>& rewards);

// The draws leave the result unchanged when no row qualifies (the pink draw falls back to
// "ithbox5" instead). Each rolls uniformRand(0, 100000) once.
void getFirstBoxOpenData(const std::string& code, _MMSDI_BOX_ITME_OPEN_INFO* result);
void getSecondBoxOpenData(const std::string& code, _MMSDI_BOX_ITME_OPEN_INFO* result);
void getSecondPinkBoxOpenData(const std::string& code, _MMSDI_BOX_ITME_OPEN_INFO* result);
void getClearRandomBoxData(const std::string& code, _CLEAR_RN_BOX_OPEN_INFO* result);

// One reward cell of a popup: the panels "vc_panel" (currencies and experience: "icon",
// "txt_name", "count_num") and "item_panel" (items and recipes: "icon", "text_item",
// "count_num"). LayoutRewardCellView backs it with a loaded layout; tests may record it.
class RewardCellView {
public:
    virtual ~RewardCellView() = default;
    virtual void setPanelVisible(const std::string& panel, bool visible) = 0;
    virtual void setWidgetVisible(const std::string& panel, const std::string& widget, bool visible) = 0;
    // Loads the image into the widget at the image's own size.
    virtual void loadImage(const std::string& panel, const std::string& widget, const std::string& path) = 0;
    virtual void setText(const std::string& panel, const std::string& widget, const std::string& text) = 0;
};

namespace eng {
class Node;
}

// A reward cell inside a loaded layout: the panels are the first nodes of those names under
// the cell (depth first), their widgets the first of those names under the panel. Texts go
// to Text, TextBMFont, TextAtlas, TextField, Label or a Button's title; images to an
// ImageView (at the image's own size) or a Sprite. A missing panel or widget is skipped.
// The cell node is retained while the view lives.
class LayoutRewardCellView : public RewardCellView {
public:
    explicit LayoutRewardCellView(eng::Node* cell);
    ~LayoutRewardCellView() override;
    LayoutRewardCellView(const LayoutRewardCellView&) = delete;
    LayoutRewardCellView& operator=(const LayoutRewardCellView&) = delete;

    void setPanelVisible(const std::string& panel, bool visible) override;
    void setWidgetVisible(const std::string& panel, const std::string& widget, bool visible) override;
    void loadImage(const std::string& panel, const std::string& widget, const std::string& path) override;
    void setText(const std::string& panel, const std::string& widget, const std::string& text) override;

private:
    eng::Node* widget(const std::string& panel, const std::string& name) const;
    eng::Node* cell_;
};

// Fills the cell for the reward: both panels hidden, then the one of the reward's type shown
// and filled. Nothing happens for a null reward or cell.
void showPopupReward(const _MMSDI_REWARD_NFO* reward, RewardCellView* cell);
// The same into a loaded layout (the caller's info panel holding "vc_panel" and "item_panel").
void showPopupReward(const _MMSDI_REWARD_NFO* reward, eng::Node* cellLayout);
