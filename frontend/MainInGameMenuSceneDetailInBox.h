// The inbox popup of the main menu hub: the server document's messages and gifts as rows, in
// document order (plain messages are read by tapping them, gifts collected once through a
// collect popup), the acted look from the acted-events store, the leader check of items only
// one leader may hold, and the hub's inbox badge lowered as messages are read.
#pragma once

#include <string>
#include <vector>

#include "data/progress/GamePlayCommonInfo.h"
#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

class InGameMenuScene;

class MainInGameMenuSceneDetailInBox : public eng::Layer {
public:
    static constexpr const char* kLayout = "Res/ui_menu_inbox.csb";
    static constexpr const char* kRowLayout = "Res/part_inbox_info.csb";
    static constexpr const char* kActedImage = "Res/slot/list_dis.png";
    // The most rows the inbox builds (the document may hold more events).
    static constexpr int kMaxRows = 100;

    static MainInGameMenuSceneDetailInBox* create() { return eng::createAutoreleased<MainInGameMenuSceneDetailInBox>(); }
    bool init() override;

    void show_detail_inbox_layout();
    void pressCloseButton();
    void pressListItemSelectButton(int row, eng::ui::TouchEventType type);
    void pressCollectButton(int row);
    void pressPopupCollectButton(int row);
    void pressPopuCmdMsgCloseButton() { removeCollectPopup(); }
    void pressPopupCloseButton() { removeCollectPopup(); }
    void showCollectPopup(int row);
    void showLeaderNotEquipCommonMsgPopup(const std::string& heroId);
    // 1 when the row may be collected, 0 when the item belongs to another leader.
    int checkLeaderEquipItem(int row);
    void checkInBoxAlertNumber();
    void removeCollectPopup();

    // What a test reads.
    eng::Node* base() const { return base_.get(); }
    eng::Node* popup() const { return popup_.get(); }
    struct Row {
        INBOX_MSG_INFO msg;
        eng::WeakRef<eng::Node> item;  // the row's "list_item"
        eng::ui::TapMarker marker;
    };
    const std::vector<Row>& rows() const { return rows_; }

private:
    InGameMenuScene* hub() const;
    void showActedLook(Row& row);
    void showMessage(const std::string& text);

    eng::WeakRef<eng::Node> popup_;
    eng::WeakRef<eng::Node> base_;
    std::vector<Row> rows_;
};
