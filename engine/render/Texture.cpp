/*
 * Makes textures from a file, encoded bytes or raw pixels, and hands encoded bytes back on
 * request. Each factory checks its input before allocating, so bad input logs and gives null; a
 * new texture is autoreleased, and the caller must retain it to keep it. Which buffer is filled
 * later tells loadEncodedBytes where the texture came from.
 */
#include "engine/render/Texture.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/ImageInfo.h"
#include "engine/render/Renderer.h"

namespace eng {

Texture* Texture::createWithFile(const std::string& fullPath) {
    // Read only for the size and then dropped; loadEncodedBytes reads the file again through
    // path_.
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->getContents(fullPath, &bytes)) {
        ENG_ERROR("texture: cannot read '%s'", fullPath.c_str());
        return nullptr;
    }
    int w = 0, h = 0;
    if (!readImageSize(bytes, &w, &h)) {
        ENG_ERROR("texture: '%s' is not a PNG or JPEG image", fullPath.c_str());
        return nullptr;
    }
    auto* t = new Texture();
    t->path_ = fullPath;
    t->width_ = w;
    t->height_ = h;
    t->autorelease();
    return t;
}

Texture* Texture::createWithEncodedData(const std::string& key, std::vector<uint8_t> bytes) {
    int w = 0, h = 0;
    if (!readImageSize(bytes, &w, &h)) {
        ENG_ERROR("texture: data for '%s' is not a PNG or JPEG image", key.c_str());
        return nullptr;
    }
    auto* t = new Texture();
    t->path_ = key;
    t->width_ = w;
    t->height_ = h;
    t->encoded_ = std::move(bytes);
    t->autorelease();
    return t;
}

Texture* Texture::createWithRGBA(const std::string& key, int width, int height, std::vector<uint8_t> rgba,
                                 bool premultiplied) {
    // Bounding the sides first keeps the product at 16384 * 16384 * 4 = 1 GiB at most.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        rgba.size() != size_t(width) * size_t(height) * 4) {
        ENG_ERROR("texture: bad RGBA data for '%s' (%dx%d, %zu bytes)", key.c_str(), width, height, rgba.size());
        return nullptr;
    }
    auto* t = new Texture();
    t->path_ = key;
    t->width_ = width;
    t->height_ = height;
    t->premultiplied_ = premultiplied;
    t->rgba_ = std::move(rgba);
    t->autorelease();
    return t;
}

Texture::~Texture() {
    if (handleOwner_) handleOwner_->releaseTexture(this);
}

bool Texture::loadEncodedBytes(std::vector<uint8_t>* out) const {
    if (!out) return false;
    if (!encoded_.empty()) {
        *out = encoded_;
        return true;
    }
    // Raw pixels have no encoded form, and path_ is just a key here.
    if (!rgba_.empty()) return false;
    return FileUtils::getInstance()->getContents(path_, out) && !out->empty();
}

}  // namespace eng
