// The lucky-dragon tab: one row per line of the lucky-dragon table with the lucky cats it
// needs, locked until enough lucky cats are found, then collectable once; the collect popup
// shows the reward and grants it to the party leader; the collected ids are save kind 14.
// It lives in a holder of the trophy room (or of the main menu hub) and closes through it.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

struct cJSON;
namespace eng {
class EventListenerKeyboard;
}

// One lucky-dragon reward.
struct _MIGMDL_LUCKY_CAT_INFO {
    std::string id;
    int state = 0;  // 0 locked, 1 collectable, 2 collected
    int needed = 0;
    std::string titleKey;
    std::string rewardKind;  // "rwt_gold", "rwt_uppoint", "rwt_recipe", "rwt_upgrade", "rwt_item"
    std::string rewardValue;
    eng::WeakRef<eng::Node> row;
};

// The collected ids of a save kind 14 document ({"nekoinfo": [ids]}); false (and no ids) when
// the document is missing or has no such array. Non-string entries are skipped and at most
// kMaxCollectedIds are read.
constexpr int kMaxCollectedIds = 1000;
bool readLuckyDragonSave(const cJSON* doc, std::vector<std::string>& collected);

// Reads the lucky-dragon table into rows, their states from `found` lucky cats and the ids
// collected in save kind 14. No save file: none collected; an unreadable one or one without
// its "nekoinfo" array gives no rows (and false).
bool loadLuckyDragonData(std::vector<_MIGMDL_LUCKY_CAT_INFO>& rows, int found);

class MainInGameMenuSceneDetailLuckyCat : public eng::Layer {
public:
    static constexpr const char* kLayout = "Res/ui_menu_luckycat.csb";
    static constexpr const char* kRowLayout = "Res/part_luckycat_info.csb";
    static constexpr const char* kCollectLayout = "Res/popup_trophy_luckycat.csb";
    static constexpr const char* kTable = "lucky_dragon_data";
    static constexpr const char* kHelpRow = "help_lucky_dragon";
    static constexpr int kMaxRows = 200;
    static constexpr const char* kRewardPanels[6] = {"re_item_panel",  "re_gold_panel",    "re_emblem_panel",
                                                     "re_title_panel", "re_upgrade_panel", "re_upgrade_point_panel"};

    static MainInGameMenuSceneDetailLuckyCat* create() {
        return eng::createAutoreleased<MainInGameMenuSceneDetailLuckyCat>();
    }
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void show_detail_lucky_dragon_layout();
    void pressCloseButton();
    void pressHelpButton();
    void pressListItemSelectButton(int index, eng::ui::TouchEventType type);
    void pressCollectButton(int index);
    void showCollectPopup(int index);
    void pressPopupCollectButton(int index);
    void pressPopupCloseButton() { removeCollectPopup(); }
    void removeCollectPopup();
    void removeHelpPopup();
    void onBackKeyReleased();

    const std::vector<_MIGMDL_LUCKY_CAT_INFO>& rows() const { return rows_; }
    int totalCats() const { return total_; }
    int foundCats() const { return found_; }
    eng::Node* base() const { return base_.get(); }
    eng::Node* collectPopup() const { return collectPopup_.get(); }
    eng::Node* helpPopup() const { return helpPopup_.get(); }

private:
    // Grants the row's reward to the party leader; false when nothing could be granted.
    bool grantReward(const _MIGMDL_LUCKY_CAT_INFO& row);
    void paintRowButtons(const _MIGMDL_LUCKY_CAT_INFO& row);

    int total_ = 0;
    int found_ = 0;
    std::vector<_MIGMDL_LUCKY_CAT_INFO> rows_;
    std::vector<eng::ui::TapMarker> markers_;
    eng::WeakRef<eng::Node> base_;
    eng::WeakRef<eng::Node> collectPopup_;
    eng::WeakRef<eng::Node> helpPopup_;
    eng::RefPtr<eng::EventListenerKeyboard> keys_;
};
