// The leader-slot choice: three leaders, each with a save slot of its own. Shows each
// slot's leader illustration, level and progress and its band story, and starts the game
// with the chosen leader (stored as the active leader, records prepared, act world opened).
#pragma once

#include <string>
#include <vector>

#include "data/records/IdLists.h"
#include "engine/core/Scene.h"

// One slot as the screen shows it.
struct HeroSlotView {
    std::string heroId;
    std::string charClass;
    std::string illust;
    std::string descKey;
    int level = 0;
    std::string heroFile;  // under "Res/unitJson/"
    int slotType = 0;      // 0 closed, 1 open, 2 played; other values: locked
};

class HeroSlotSelectScene : public eng::Layer {
public:
    static constexpr const char* kLayout = "Res/ui_select_hero.csb";
    static constexpr int kSlotCount = 3;

    // The layer is added without the screen tag.
    static eng::Scene* createScene();
    static HeroSlotSelectScene* create() { return eng::createAutoreleased<HeroSlotSelectScene>(); }
    bool init() override;

    void loadDefaultSlotInof();
    void showHeroSlotInfo(bool selectMode);
    void showHeroPanelHeroIllust(eng::Node* panel, int i, bool load);
    void showSlotHeroLevel(int i, eng::Node* panelProgress);
    bool checkShowBoxSelect(int i);
    void panelHeroCallBack(int tag);
    void btnSelectCallBack(int tag);
    void btnBuyCallBack(int tag) { showHeroLeaderBuyAskPopup(tag); }
    void showPopupBandInfo(int i);
    void showHeroLeaderBuyAskPopup(int i);
    void heroSlotBuyOk(int i);
    void pressHelpButton();
    void removePopup();
    void removeHelpPopup();
    void pressBackButton();
    int prepareGame();

    const std::vector<HeroSlotView>& slots() const { return slots_; }
    int selectedSlot() const { return selectedSlot_; }
    const std::string& selectedHeroId() const { return selectedHeroId_; }
    bool isStarted() const { return started_; }
    eng::Node* popup() const { return popup_; }
    eng::Node* helpPopup() const { return helpPopup_; }

private:
    eng::Node* panelAt(int i) const;
    void saveSlotTypes() const;

    eng::Node* base_ = nullptr;  // the layout's tree, a child of this layer
    std::vector<HeroSlotView> slots_;
    std::string selectedHeroId_;
    int selectedSlot_ = 0;
    eng::Node* popup_ = nullptr;      // child of this layer, cleared by removePopup
    eng::Node* helpPopup_ = nullptr;  // child of this layer, cleared by removeHelpPopup
    bool started_ = false;
};
