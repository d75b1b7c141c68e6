// The saved-games screen: upload or download buttons that open a popup of the three leader
// slots (upload marks which slots may be sent), a help text and a way back to the title.
// No screen of the game opens it, and its slot buttons do nothing yet.
#pragma once

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

namespace eng {
class EventListenerKeyboard;
}

class CloudDataScene : public eng::Layer {
public:
    static constexpr int kTag = 1000000;
    static constexpr const char* kLayout = "Res/ui_saved_games.csb";
    static constexpr const char* kSlotLayout = "Res/popup_cloud_hero.csb";
    static constexpr const char* kHelpRow = "help_save_slot";
    static constexpr int kSlots = 3;
    enum Mode { kUpload = 0, kDownload = 1 };

    static eng::Scene* createScene();
    static CloudDataScene* create() { return eng::createAutoreleased<CloudDataScene>(); }
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void showPopupHeroSlot();
    void pressBackButton();
    void pressHelpButton();
    void pressUploadButton();
    void pressDownloadButton();
    void removeSlotPopup();
    void removeHelpPopup();

    int mode() const { return mode_; }
    eng::Node* base() const { return base_.get(); }
    eng::Node* slotPopup() const { return slotPopup_.get(); }
    eng::Node* helpPopup() const { return helpPopup_.get(); }

private:
    eng::WeakRef<eng::Node> base_;
    eng::WeakRef<eng::Node> slotPopup_;
    eng::WeakRef<eng::Node> helpPopup_;
    int mode_ = kUpload;
    eng::RefPtr<eng::EventListenerKeyboard> keys_;
};
