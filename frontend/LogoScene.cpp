/*
 * Runs the start-up chain from the logo to the title screen. init loads the logo and arranges for
 * the end event to reach onLogoFrameEvent, which asks for the permission and starts a poll. The
 * poll waits for an answer in the shared GameGoogleApiClient, then leads either to the archive
 * check or to a popup that ends the program. The archive check hands over to the unzip scene, the
 * prologue or the title.
 */
#include "frontend/LogoScene.h"

#include <cstdlib>

#include "data/store/GameFileDataInfo.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/util/NodeUtils.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/platform/MessageBox.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Armature.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"
#include "frontend/ExpansionArchive.h"
#include "frontend/PrologueCutscene.h"
#include "frontend/ResUnzipScene.h"
#include "frontend/ScreenWidgets.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostBridge.h"
#include "stage/ScreenRoutes.h"

namespace {
// schedule and unschedule must use the same key, or the poll would keep running after the answer.
constexpr const char* kPollKey = "logoPermissionPoll";
}

eng::Scene* LogoScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (LogoScene* layer = LogoScene::create()) scene->addChild(layer, 0, kTag);
    return scene;
}

bool LogoScene::init() {
    if (!eng::Layer::init()) return false;
    getAppActivityMyJNI();
    nodeMoveToCenterPos(this, true);
    if (eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout)) {
        addChild(root);
        auto* armature = eng::ui::requireByPath<eng::ui::Armature>(root, "Panel_15/ArmatureNode_1");
        if (armature && armature->getAnimation()) {
            armature->getAnimation()->setFrameEventCallFunc(
                [this](eng::ui::Bone*, const std::string& name, int, int) { onLogoFrameEvent(name); });
            // An animation that lacks the end event still ends the logo when it completes.
            armature->getAnimation()->setMovementEventCallFunc(
                [this](eng::ui::Armature*, eng::ui::MovementEventType type, const std::string& id) {
                    // On a normal run the end event has already set logoEnded_, so the completion
                    // that follows is ignored here.
                    if (type != eng::ui::MovementEventType::Complete || logoEnded_) return;
                    ENG_WARN("logo: the animation %s ended without the event %s", id.c_str(), kLogoEndEvent);
                    onLogoFrameEvent(kLogoEndEvent);
                });
        } else {
            // Without the animation the logo still goes on.
            ENG_WARN("logo: no logo armature in %s; going on at once", kLayout);
            // Even with a delay of 0 the callback waits for the scheduler, so init finishes before
            // the permission is asked for.
            scheduleOnce([this](float) { onLogoFrameEvent(kLogoEndEvent); }, 0.f, "logoNoArmature");
        }
    } else {
        ENG_WARN("logo: the layout %s does not load; going on at once", kLayout);
        scheduleOnce([this](float) { onLogoFrameEvent(kLogoEndEvent); }, 0.f, "logoNoLayout");
    }
    GameGoogleApiClient::getInstance()->autoSignIn = true;
    GamePlayCommonInfo::getInstance()->initPlayGemInfo();
    return true;
}

// logoEnded_ lets the end event through once, whether it comes from the animation, its completion
// or a fallback timer. Frame events with other names are ignored.
void LogoScene::onLogoFrameEvent(const std::string& eventName) {
    if (eventName != kLogoEndEvent || logoEnded_) return;
    logoEnded_ = true;
    checkPermission(0);
    polling_ = true;
    schedule([this](float dt) { frameTickUpdate(dt); }, kPollKey);
}

void LogoScene::frameTickUpdate(float) {
    // 1 goes on and 0 shows the denial popup. Any other value, such as -1, matches neither branch
    // and the poll continues.
    const int answer = GameGoogleApiClient::getInstance()->permissionType;
    if (answer == 1) {
        polling_ = false;
        // The poll stops before the next step, otherwise a later tick would run that step again.
        unschedule(kPollKey);
        checkObbFileUnzip();
    } else if (answer == 0) {
        polling_ = false;
        unschedule(kPollKey);
        showPermissionDenyPopup();
    }
}

void LogoScene::showPermissionDenyPopup() {
    // Any language other than "ko" and "jp" gets the popup without a suffix.
    const std::string& lang = getLanguageType();
    const char* file = lang == "ko"   ? "Res/popup_permission_fail_kr.csb"
                       : lang == "jp" ? "Res/popup_permission_fail_jp.csb"
                                      : "Res/popup_permission_fail.csb";
    eng::Node* popup = eng::ui::LayoutLoader::createNode(file);
    if (!popup) {
        // Nothing to tap: the program cannot go on without the permission.
        eng::messageBox(getLocalString("permission_fail"), "Permission");
        eng::Director::getInstance()->end();
        return;
    }
    popup->setName("permission_popup");
    addChild(popup, 10);
    screen_widgets::onTouchEnded(eng::ui::requireByName(popup, "close_btn"), [] { eng::Director::getInstance()->end(); });
}

void LogoScene::checkObbFileUnzip() {
    const std::string storage = getExternalStorageDirectoryMyJNI();
    const std::string version = getVersionCodeMyJNI();
    const std::string package = getPackageNameMyJNI();
    // atoi turns "42" into 42, and text that does not start with a number into 0.
    const int versionNumber = std::atoi(version.c_str());

    std::string folder;
    const std::string archive = findExpansionArchive(storage, version, package, &folder);
    if (!archive.empty()) {
        // This cleanup comes before the version check, so it also runs when nothing needs
        // unzipping.
        deleteOldExpansionArchives(folder, versionNumber, package);
        // With 41 saved and version 42 the archive is unzipped; with 42 saved it is skipped.
        if (getIntegerForKey("wtVerCode", SAVE_KEY_VALUE) != versionNumber) {
            eng::Scene* scene = ResUnzipScene::createScene();
            auto* unzip = scene ? scene->getChildByTag<ResUnzipScene>(ResUnzipScene::kTag) : nullptr;
            if (unzip) {
                eng::Director::getInstance()->replaceScene(scene);
                unzip->showUnzipProgress(archive, versionNumber);
                // Returning here keeps the title from replacing the unzip scene. If that scene or
                // its layer could not be made, control falls through to the image check.
                return;
            }
        }
    }
    // Loading one image tests whether the resources can be read. On failure the logo scene stays
    // after the message, and the poll has already stopped.
    if (!eng::TextureCache::getInstance()->addImage("Res/act/act1.png")) {
        eng::messageBox(getLocalString("ErrCode003"), "Error 003");
        return;
    }
    // 0 means no prologue took over, so the title opens at once.
    if (checkShowPrologueCutscene() == 0) moveToTitle();
}

// The leading :: selects the free function, which the member of the same name would otherwise
// hide.
int LogoScene::checkShowPrologueCutscene() { return ::checkShowPrologueCutscene(this); }

void LogoScene::moveToTitle() { ScreenRoutes::get().go(routes::kTitle); }
