// Helpers shared by the render and node tests: a temporary folder, tiny generated PNGs and
// a fixture that leaves the director and the caches as it found them.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/tests/TempDir.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"

namespace eng::rtest {

// The platform tests' temporary folder, plus generated images.
class TempFolder : public test::TempDir {
public:
    // A w x h PNG filled with one colour.
    std::string png(const std::string& rel, int w, int h, SDL_Color c = {255, 255, 255, 255}) const {
        std::filesystem::path full = path() + rel;
        std::filesystem::create_directories(full.parent_path());
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
        IMG_SavePNG(s, full.string().c_str());
        SDL_FreeSurface(s);
        return full.string();
    }
};

// Fresh director and caches around each test; the temp folder is first in the search paths.
class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        searchPaths_ = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    void TearDown() override {
        AutoreleasePool::instance().drain();
        Director::destroyInstance();
        AutoreleasePool::instance().drain();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        FileUtils::getInstance()->setSearchPaths(searchPaths_);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    TempFolder dir;
    std::vector<std::string> searchPaths_;
};

}  // namespace eng::rtest
