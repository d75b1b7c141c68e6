// Fixture of the app tests: a fresh writable folder (with the key-value stores inside), a
// headless director, the recording audio backend, and every service and hook at its start.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/services/AdServices.h"
#include "app/services/EngineAnimation.h"
#include "app/services/GameSound.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/testing/HeadlessDriver.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostLog.h"
#include "host/Services.h"

namespace app_test {

// Gives each test its own folder and puts the shared singletons back to a known state both before
// and after it, so that one test's leftovers do not reach the next.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "app_test_XXXXXX").string();
        // mkdtemp() replaces the XXXXXX in place, so tmpl holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl + "/";
        auto* fu = eng::FileUtils::getInstance();
        // The file utilities outlive the test, so the old search paths are saved for TearDown() to
        // restore.
        savedSearchPaths_ = fu->getSearchPaths();
        fu->setSearchPaths({});
        fu->setWritablePath(dir_);
        eng::UserDefault::getInstance()->setFilePath(dir_ + "UserDefault.xml");
        driver_ = std::make_unique<eng::HeadlessDriver>();
        resetAll();
    }
    void TearDown() override {
        resetAll();
        GameSound::destroyInstance();
        driver_.reset();
        auto* fu = eng::FileUtils::getInstance();
        fu->setSearchPaths(savedSearchPaths_);
        fu->purgeCachedEntries();
        eng::UserDefault::destroyInstance();
        // With an error code, remove_all() reports a failed removal there instead of throwing out
        // of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void resetAll() {
        host::resetAllServices();
        host::HostLog::instance().setFileEnabled(false);
        GameGoogleApiClient::destroyInstance();
        appHooks() = AppHooks();
        // A fixed language keeps results independent of the machine; it is set after the hooks are
        // replaced, which would wipe it.
        appHooks().deviceLanguage = [] { return int(kLangEnglish); };
        ad_parent_type = kAdPurposeNone;
        ad_parent_node.reset();
        ad_reward_earned = false;
        startEngineAnimation();
        if (eng::Director::getInstance()->isPaused()) eng::Director::getInstance()->resume();
        GameSound::destroyInstance();  // also drops the audio engine
        // Done last, as destroyInstance() has just dropped the engine that held the earlier
        // backend.
        eng::AudioEngine::getInstance()->setBackend(nullptr);
    }
    // The cast is unchecked, so this may be used only while the recording backend is the one
    // installed.
    eng::RecordingAudioBackend* audio() {
        return static_cast<eng::RecordingAudioBackend*>(eng::AudioEngine::getInstance()->getBackend());
    }
    // Listener callbacks queue their work for the main thread, so a test runs this after firing
    // one and before checking the result.
    void drainMainQueue() { eng::Director::getInstance()->getScheduler()->runPendingFunctions(); }

    std::string dir_;
    std::vector<std::string> savedSearchPaths_;
    std::unique_ptr<eng::HeadlessDriver> driver_;
};

}  // namespace app_test
