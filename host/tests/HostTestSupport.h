// Fixture of the host tests: a headless director, a fresh writable folder, and every
// stand-in service back at its start.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/testing/HeadlessDriver.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostLog.h"
#include "host/Services.h"

namespace host_test {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "host_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl + "/";
        eng::FileUtils::getInstance()->setWritablePath(dir_);
        driver_ = std::make_unique<eng::HeadlessDriver>();
        host::resetAllServices();
        GameGoogleApiClient::destroyInstance();
    }
    void TearDown() override {
        host::resetAllServices();
        GameGoogleApiClient::destroyInstance();
        GameGoogleApiClient::setAchievementDataSource(nullptr);
        driver_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Runs what the natives handed to the main thread.
    void drainMainQueue() { eng::Director::getInstance()->getScheduler()->runPendingFunctions(); }
    size_t pendingMain() const { return eng::Director::getInstance()->getScheduler()->pendingFunctionCount(); }

    std::string dir_;
    std::unique_ptr<eng::HeadlessDriver> driver_;
};

}  // namespace host_test
