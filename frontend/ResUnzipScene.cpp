/*
 * Keeps a screen drawing while a worker thread unpacks an archive. showUnzipProgress starts the
 * worker and a per-frame tick; the two sides meet in the shared progress record, which the worker
 * fills and the tick polls until it reads a final state. The tick then marks the record as
 * handled, stops itself, and either reports the failure or joins the worker, saves the version
 * code and moves on.
 */
#include "frontend/ResUnzipScene.h"

#include "data/store/GameFileDataInfo.h"
#include "data/util/NodeUtils.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MessageBox.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/UiHelpers.h"
#include "frontend/PrologueCutscene.h"
#include "stage/ScreenRoutes.h"

namespace {
constexpr const char* kTickKey = "resUnzipTick";
}

eng::Scene* ResUnzipScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (ResUnzipScene* layer = ResUnzipScene::create()) scene->addChild(layer, 0, kTag);
    return scene;
}

ResUnzipScene::~ResUnzipScene() { waitForWorker(); }

void ResUnzipScene::waitForWorker() {
    // A thread that was not started or is already joined is not joinable, so the tick and the
    // destructor can both call this.
    if (worker_.joinable()) worker_.join();
}

bool ResUnzipScene::init() {
    if (!eng::Layer::init()) return false;
    nodeMoveToCenterPos(this, true);
    if (eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout)) {
        addChild(root);
        base_ = eng::ui::requireByName(root, "base");
    } else {
        ENG_WARN("unzip: the layout %s does not load; unpacking without a progress bar", kLayout);
    }
    return true;
}

void ResUnzipScene::showUnzipProgress(const std::string& archivePath, int versionCode) {
    if (worker_.joinable()) return;  // one unpacking per screen
    archivePath_ = archivePath;
    versionCode_ = versionCode;
    std::string dest = eng::FileUtils::getInstance()->getWritablePath();
    // The empty test also guards back(), which is undefined on an empty string.
    if (!dest.empty() && dest.back() != '/') dest += '/';
    // The lambda holds copies and its own share of the record, not this, so the worker reaches no
    // member of the layer.
    std::shared_ptr<UnzipProgress> progress = progress_;
    worker_ = std::thread([archivePath, dest, progress] { unzipProgress(archivePath, dest, *progress); });
    schedule([this](float dt) { frameTickUpdate(dt); }, kTickKey);
}

void ResUnzipScene::frameTickUpdate(float) {
    const int state = progress_->state.load();
    if (state == kUnzipRunning) {
        const int count = progress_->entryCount.load();
        const int done = progress_->entriesDone.load();
        // A count of -1 (not known yet) or 0 gives 0 instead of a division; 3 of 12 entries give
        // 25.
        const float percent = count < 1 ? 0.f : float(done) / float(count) * 100.f;
        if (auto* bar = base_ ? eng::ui::requireByPath<eng::ui::LoadingBar>(base_, "pro_bg/unzip_progress") : nullptr)
            bar->setPercent(percent);
    } else if (state == kUnzipFailed) {
        // kUnzipHandled matches no branch of this method, so the outcome is acted on once.
        progress_->state.store(kUnzipHandled);
        unschedule(kTickKey);
        eng::messageBox(getLocalString("ErrCode002"), "Error 002");
    } else if (state == kUnzipFinished && progress_->entriesDone.load() == progress_->entryCount.load()) {
        progress_->state.store(kUnzipHandled);
        unschedule(kTickKey);
        waitForWorker();  // it has published its last value and only returns now
        if (auto* bar = base_ ? eng::ui::requireByPath<eng::ui::LoadingBar>(base_, "pro_bg/unzip_progress") : nullptr)
            bar->setPercent(100.f);
        if (base_) base_->setVisible(false);
        // Written after a finished run, so a failed one leaves the stored code as it was.
        setIntegerForKey("wtVerCode", versionCode_, SAVE_KEY_VALUE);
        if (checkShowPrologueCutscene() == 0) moveToTitle();
    }
}

int ResUnzipScene::checkShowPrologueCutscene() { return ::checkShowPrologueCutscene(this); }

void ResUnzipScene::moveToTitle() { ScreenRoutes::get().go(routes::kTitle); }
