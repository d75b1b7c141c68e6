/*
 * Draws what a box contains from table rows, and shows a reward in a cell of the screen. A draw
 * picks among the rows that carry the box's code; the pink box also keeps counters that steer its
 * later draws. showPopupReward decides what a cell shows and LayoutRewardCellView carries that out
 * on the layout's nodes, where a missing panel or widget is logged and passed over.
 */
#include "data/records/Boxes.h"

#include "engine/base/PathName.h"

#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/records/RecordTables.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"
#include "data/util/GameUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Node.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "engine/ui/Widgets.h"

using records::tableField;
using records::toInt;

namespace {

const std::vector<std::string>& lineList(const char* name) {
    static const std::vector<std::string> empty;
    const auto* l = GameFileDataInfo::getInstance()->getLineList(name);
    return l ? *l : empty;
}

// The pointers lead into the loaded table, so they are for use at once, not for keeping. Rows stay
// in table order, which the running sum in getFirstBoxOpenData follows.
std::vector<const std::string*> rowsWithCode(const char* list, const std::string& code) {
    std::vector<const std::string*> rows;
    for (const auto& row : lineList(list))
        if (table_text::field(row, 0) == code) rows.push_back(&row);
    return rows;
}

int roll() { return uniformRand(0, 100000); }

// The item type of an id: the held item's, else its table row's.
int itemTypeOf(const std::string& id) {
    if (const _ST_ITEM* held = searchItem(0, id)) return held->type;
    return getDicValue(tableField("item_data", id, 3));
}

constexpr int kAnyTier = -1;

}  // namespace

void initResStuffInfo(_RES_STUFF_INFO* info) {
    if (!info) return;
    info->count = 0;
    info->id = "-1";
    for (auto& e : info->entries) e = _RES_STUFF_ENTRY();
}

// The type is the position in the list plus one: rwt_gold stands fourth and gives 4. The order
// must stay in step with the REWARD_ constants, which showPopupReward compares with such types.
int getRewardType(const std::string& keyword) {
    static const char* const kTypes[] = {"rwt_item", "rwt_recipe", "rwt_card", "rwt_gold",
                                         "rwt_gem",  "rwt_stone",  "rwt_exp",  "rwt_merc"};
    for (int i = 0; i < 8; ++i)
        if (keyword == kTypes[i]) return i + 1;
    return -1;
}

void resetRewardInfo(_MMSDI_REWARD_NFO* reward) {
    if (reward) *reward = _MMSDI_REWARD_NFO();
}

void initBoxOpenRewardArray(std::vector<_MMSDI_REWARD_NFO>& rewards) {
    for (auto& r : rewards) resetRewardInfo(&r);
    rewards.clear();
}

// Field 2 is a weight out of 100. Weights are added in table order until the sum reaches r: with
// 60 and 40, r = 75 passes the first row and stops at the second, where the sum is 100. If the sum
// never reaches r, result stays unchanged.
void getFirstBoxOpenData(const std::string& code, _MMSDI_BOX_ITME_OPEN_INFO* result) {
    if (!result) return;
    int r = roll() % 100;
    long long sum = 0;
    for (const std::string* row : rowsWithCode("x_box_basic_data", code)) {
        sum += toInt(table_text::field(*row, 2));
        if (sum >= r) {
            result->type = table_text::field(*row, 1);
            result->value = table_text::field(*row, 3);
            return;
        }
    }
}

void getSecondBoxOpenData(const std::string& code, _MMSDI_BOX_ITME_OPEN_INFO* result) {
    if (!result) return;
    int r = roll();
    auto rows = rowsWithCode("x_box_value_data", code);
    if (rows.empty()) return;
    // Rows have no weights here: with 3 rows, a roll of 50000 takes index 50000 % 3 = 2, the last.
    // The empty check above also keeps the modulo from dividing by zero.
    const std::string& row = *rows[size_t(r) % rows.size()];
    result->itemId = table_text::field(row, 1);
    result->count = table_text::field(row, 2);
}

void getClearRandomBoxData(const std::string& code, _CLEAR_RN_BOX_OPEN_INFO* result) {
    if (!result) return;
    int r = roll();
    auto rows = rowsWithCode("x_random_reward_box_data", code);
    if (rows.empty()) return;
    const std::string& row = *rows[size_t(r) % rows.size()];
    result->type = table_text::field(row, 1);
    result->item = table_text::field(row, 2);
    result->value = table_text::field(row, 3);
}

// Draws a row of a wanted tier, read from field 3. tCount counts the draws made, msCount those
// since tier 2 was last drawn or asked for, and sCount the tier 0 draws in a row.
void getSecondPinkBoxOpenData(const std::string& code, _MMSDI_BOX_ITME_OPEN_INFO* result) {
    if (!result) return;
    int r = roll();
    PINK_BOX_OPEN_INFO* c = getPinkBoxOpenInfoP();
    int wanted = kAnyTier;
    // The first draw asks for tier 1. Later, ten draws without tier 2 ask for tier 2, and this is
    // tested before the rule that five tier 0 draws in a row ask for tier 1. Otherwise any tier
    // will do.
    if (c->tCount == 0) {
        wanted = 1;
    } else if (c->msCount >= 10) {
        c->msCount = 0;
        c->mCount = 0;
        c->sCount = 0;
        wanted = 2;
    } else if (c->sCount >= 5) {
        c->sCount = 0;
        wanted = 1;
    }
    auto rows = rowsWithCode("x_box_value_data", code);
    std::vector<const std::string*> candidates;
    // A round without candidates lowers the wanted tier, 2 to 1 to 0, and kAnyTier also goes to 0.
    // The loop therefore ends at the latest when tier 0 has nothing to offer, as when the player
    // holds all of its equipment.
    for (;;) {
        candidates.clear();
        for (const std::string* row : rows) {
            int tier = toInt(table_text::field(*row, 3));
            if (wanted != kAnyTier && tier != wanted) continue;
            std::string id = table_text::field(*row, 1);
            if (searchItem(0, id) && !isStackableItemType(itemTypeOf(id))) continue;  // owned equipment
            candidates.push_back(row);
        }
        if (!candidates.empty()) break;
        // This fallback returns before the counting and saving below, so tCount does not grow.
        if (wanted == 0) {
            result->itemId = "ithbox5";
            result->count = "1";
            return;
        }
        wanted = wanted == kAnyTier ? 0 : wanted - 1;
    }
    const std::string& row = *candidates[size_t(r) % candidates.size()];
    result->itemId = table_text::field(row, 1);
    result->count = table_text::field(row, 2);
    int tier = toInt(table_text::field(row, 3));
    // A change of tier ends the runs but not msCount, which goes on through tiers 0 and 1. A tier
    // 1 after four tier 0 draws sets sCount to 0 and mCount to 1, and adds one to msCount.
    if (tier != c->lGrade) {
        c->bCount = 0;
        c->mCount = 0;
        c->sCount = 0;
    }
    if (tier == 0) {
        ++c->sCount;
        ++c->msCount;
    } else if (tier == 1) {
        ++c->mCount;
        ++c->msCount;
    } else if (tier == 2) {
        ++c->bCount;
        c->msCount = 0;
    }
    ++c->tCount;
    c->lGrade = tier;
    savePinkBoxOpenData();
}

namespace {

// An icon file name from the tables, used under a fixed folder: a plain relative name, not "-1".
bool isPlainIconName(const std::string& name) { return name != "-1" && eng::isPlainRelativePath(name); }

}  // namespace

void showPopupReward(const _MMSDI_REWARD_NFO* reward, RewardCellView* cell) {
    if (!reward || !cell) return;
    // Both are hidden first because a cell can be filled again; a type without a case below leaves
    // it empty.
    cell->setPanelVisible("vc_panel", false);
    cell->setPanelVisible("item_panel", false);
    auto showItem = [&](const std::string& itemId, bool withCount) {
        cell->setPanelVisible("item_panel", true);
        // The item's display record: name key field 1 and icon file field 4 of "item_data".
        std::string icon = tableField("item_data", itemId, 4);
        if (isPlainIconName(icon)) cell->loadImage("item_panel", "icon", "Res/icon/itemicon/" + icon);
        else ENG_WARN("reward cell: item '%s' has no usable icon name", itemId.c_str());
        cell->setText("item_panel", "text_item", getLocalString(tableField("item_data", itemId, 1)));
        // A cell filled again for another reward must not keep the last one's count.
        bool showCount = withCount && reward->count >= 2;
        if (showCount) cell->setText("item_panel", "count_num", std::to_string(reward->count));
        cell->setWidgetVisible("item_panel", "count_num", showCount);
    };
    switch (reward->type) {
        case REWARD_ITEM: {
            std::string id = reward->id;
            // A valid itemPK names one held piece, whose id replaces reward->id. If that piece is
            // not found, reward->id still serves.
            if (reward->itemPK >= 0)
                if (const _ST_ITEM* item = searchItemWithPK(0, reward->itemPK)) id = item->id;
            showItem(id, true);
            break;
        }
        case REWARD_RECIPE:
            // A recipe is shown as the item in field 2 of its row, without a count.
            if (!reward->id.empty() && reward->id != "-1")
                showItem(tableField("item_craft_recipe_data", reward->id, 2), false);
            break;
        case REWARD_GOLD:
        case REWARD_GEM:
        case REWARD_STONE:
        case REWARD_EXP: {
            cell->setPanelVisible("vc_panel", true);
            const char* icon = nullptr;
            const char* name = nullptr;
            if (reward->type == REWARD_GOLD) icon = "Res/icon/icon_gold_1.png", name = "Gold";
            else if (reward->type == REWARD_GEM) icon = "Res/icon/icon_gem_1.png", name = "Gem";
            else if (reward->type == REWARD_EXP) icon = "Res/icon/icon_exp.png", name = "Exp";
            if (icon) {
                cell->loadImage("vc_panel", "icon", icon);
                cell->setText("vc_panel", "txt_name", getLocalString(name));
            }
            cell->setText("vc_panel", "count_num", std::to_string(reward->count));
            break;
        }
        default:
            break;
    }
}

void showPopupReward(const _MMSDI_REWARD_NFO* reward, eng::Node* cellLayout) {
    if (!reward || !cellLayout) return;
    LayoutRewardCellView view(cellLayout);
    showPopupReward(reward, &view);
}

// ---- the layout-backed cell

LayoutRewardCellView::LayoutRewardCellView(eng::Node* cell) : cell_(cell) {
    // This reference keeps the cell alive as long as the view; the destructor gives it back.
    if (cell_) cell_->retain();
}

LayoutRewardCellView::~LayoutRewardCellView() {
    if (cell_) cell_->release();
}

// An empty name asks for the panel itself. Otherwise the search starts at the panel's children, so
// the panel is not returned as its own widget. A miss is logged here and gives null, which the
// setters below take as nothing to do.
eng::Node* LayoutRewardCellView::widget(const std::string& panel, const std::string& name) const {
    eng::Node* p = eng::ui::seekByName(cell_, panel);
    if (!p) {
        ENG_WARN("reward cell: no panel '%s'", panel.c_str());
        return nullptr;
    }
    if (name.empty()) return p;
    eng::Node* w = nullptr;
    for (eng::Node* child : p->getChildren())
        if ((w = eng::ui::seekByName(child, name))) break;
    if (!w) ENG_WARN("reward cell: no widget '%s' in '%s'", name.c_str(), panel.c_str());
    return w;
}

void LayoutRewardCellView::setPanelVisible(const std::string& panel, bool visible) {
    if (eng::Node* p = widget(panel, "")) p->setVisible(visible);
}

void LayoutRewardCellView::setWidgetVisible(const std::string& panel, const std::string& name, bool visible) {
    if (eng::Node* w = widget(panel, name)) w->setVisible(visible);
}

void LayoutRewardCellView::loadImage(const std::string& panel, const std::string& name, const std::string& path) {
    // The node's real class decides how the picture is set. A null w has already been logged by
    // widget(), so the last branch warns just about nodes of another class.
    eng::Node* w = widget(panel, name);
    if (auto* image = dynamic_cast<eng::ui::ImageView*>(w)) {
        image->loadTexture(path);
        image->ignoreContentAdaptWithSize(true);
    } else if (auto* sprite = dynamic_cast<eng::Sprite*>(w)) {
        eng::ui::setSpriteImage(sprite, path);
    } else if (w) {
        ENG_WARN("reward cell: '%s/%s' shows no image", panel.c_str(), name.c_str());
    }
}

void LayoutRewardCellView::setText(const std::string& panel, const std::string& name, const std::string& text) {
    eng::Node* w = widget(panel, name);
    if (!w) return;
    // The first class that fits takes the text, a button as its title. A node of another class
    // gets a warning and stays as it was.
    if (auto* t = dynamic_cast<eng::ui::Text*>(w)) t->setString(text);
    else if (auto* f = dynamic_cast<eng::ui::TextBMFont*>(w)) f->setString(text);
    else if (auto* a = dynamic_cast<eng::ui::TextAtlas*>(w)) a->setString(text);
    else if (auto* tf = dynamic_cast<eng::ui::TextField*>(w)) tf->setString(text);
    else if (auto* b = dynamic_cast<eng::ui::Button*>(w)) b->setTitleText(text);
    else if (auto* l = dynamic_cast<eng::Label*>(w)) l->setString(text);
    else ENG_WARN("reward cell: '%s/%s' shows no text", panel.c_str(), name.c_str());
}
