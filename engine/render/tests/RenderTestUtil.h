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
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"

namespace eng::rtest {

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "engrenderXXXXXX").string();
        char* p = ::mkdtemp(tmpl.data());
        path_ = std::string(p ? p : ".") + "/";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + rel; }
    std::string write(const std::string& rel, const std::string& text) const {
        std::filesystem::path full = path_ + rel;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
        return full.string();
    }
    // A w x h PNG filled with one colour.
    std::string png(const std::string& rel, int w, int h, SDL_Color c = {255, 255, 255, 255}) const {
        std::filesystem::path full = path_ + rel;
        std::filesystem::create_directories(full.parent_path());
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
        IMG_SavePNG(s, full.string().c_str());
        SDL_FreeSurface(s);
        return full.string();
    }

private:
    std::string path_;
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
