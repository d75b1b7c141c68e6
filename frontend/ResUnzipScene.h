// The unpacking screen: runs the unpacker on a worker thread, shows its progress, and on
// success stores the version code as unpacked ("wtVerCode"), plays the prologue on the
// first start and goes on to the title screen. On failure it shows "Error 002" and stays.
//
// The worker writes only the shared progress record; the screen reads it each frame. The
// screen's teardown waits for the worker, so no file is still being written after it.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "engine/core/Scene.h"
#include "stage/overlay/OverlayHosts.h"
#include "frontend/ResUnzip.h"

class ResUnzipScene : public eng::Layer, public OverlayTitleGate {
public:
    static constexpr int kTag = 1000000;
    static constexpr const char* kLayout = "Res/ui_res_unzip.csb";

    static eng::Scene* createScene();
    static ResUnzipScene* create() { return eng::createAutoreleased<ResUnzipScene>(); }
    ~ResUnzipScene() override;
    bool init() override;

    // Stores both, starts the worker and schedules frameTickUpdate every frame.
    void showUnzipProgress(const std::string& archivePath, int versionCode);
    void frameTickUpdate(float dt);
    int checkShowPrologueCutscene();
    void moveToTitle() override;

    int getVersionCode() const { return versionCode_; }
    int getUnzipState() const { return progress_->state.load(); }
    int getEntryCount() const { return progress_->entryCount.load(); }
    int getEntriesDone() const { return progress_->entriesDone.load(); }
    // Waits for the worker (tests; the destructor does it too).
    void waitForWorker();

private:
    std::string archivePath_;
    int versionCode_ = -1;
    std::shared_ptr<UnzipProgress> progress_ = std::make_shared<UnzipProgress>();
    eng::Node* base_ = nullptr;  // part of this layer's own tree
    std::thread worker_;
};
