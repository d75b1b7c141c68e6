// The first screen: the logo animation, the wait for the storage permission, the check that
// the expansion archive of this version is unpacked, the prologue on the first start, and
// then the title screen (reached through its route).
#pragma once

#include <string>

#include "engine/core/Scene.h"
#include "stage/overlay/OverlayHosts.h"

class LogoScene : public eng::Layer, public OverlayTitleGate {
public:
    static constexpr int kTag = 1000000;
    static constexpr const char* kLayout = "Res/ui_title_logo.csb";
    static constexpr const char* kLogoEndEvent = "ani_logo_end";

    static eng::Scene* createScene();
    static LogoScene* create() { return eng::createAutoreleased<LogoScene>(); }
    bool init() override;

    // The armature's frame events: "ani_logo_end" asks for the permission and starts polling.
    void onLogoFrameEvent(const std::string& eventName);
    // Polls the permission answer (scheduled after the logo ends).
    void frameTickUpdate(float dt);
    bool isPollingPermission() const { return polling_; }
    void showPermissionDenyPopup();
    void checkObbFileUnzip();
    int checkShowPrologueCutscene();
    void moveToTitle() override;

private:
    bool logoEnded_ = false;  // the end event is taken once
    bool polling_ = false;
};
