// A 2D image as the renderers see it.
//
// The pixel size is known from the image header alone, so layout works without a GPU.
// Pixels are decoded only when a real backend first draws the texture; the backend then
// keeps an opaque handle on the texture and is told (releaseTexture) when the texture dies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace eng {

class Renderer;

class Texture : public Ref {
public:
    // From an encoded image (PNG or JPEG) file; `fullPath` is used to read the pixels later.
    // Null (logged) when the file is missing or its header is not a readable image.
    static Texture* createWithFile(const std::string& fullPath);
    // From encoded image bytes kept in memory (e.g. an image embedded in a data file).
    static Texture* createWithEncodedData(const std::string& key, std::vector<uint8_t> bytes);
    // From raw RGBA bytes, width * height * 4 of them, rows from the top.
    static Texture* createWithRGBA(const std::string& key, int width, int height,
                                   std::vector<uint8_t> rgba, bool premultiplied = false);
    ~Texture() override;

    // Full path of the file, or the key given for in-memory textures.
    const std::string& getPath() const { return path_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return {float(width_), float(height_)}; }
    bool hasPremultipliedAlpha() const { return premultiplied_; }
    void setPremultipliedAlpha(bool p) { premultiplied_ = p; }
    // Blend function that suits the texture's alpha.
    BlendFunc defaultBlendFunc() const {
        return premultiplied_ ? BlendFunc::alphaPremultiplied() : BlendFunc::alphaNonPremultiplied();
    }

    // Raw pixels when the texture was made from RGBA bytes (empty otherwise).
    const std::vector<uint8_t>& getRGBA() const { return rgba_; }
    // Encoded bytes: kept ones, or read from the file now. False when unavailable.
    bool loadEncodedBytes(std::vector<uint8_t>* out) const;

    // ---- backend handle (one backend at a time)
    void* getBackendHandle(const Renderer* r) const { return r == handleOwner_ ? handle_ : nullptr; }
    // The handle is a cache of the pixels, so a const texture can be given one.
    void setBackendHandle(Renderer* r, void* handle) const { handleOwner_ = r; handle_ = handle; }
    Renderer* getBackendHandleOwner() const { return handleOwner_; }
    // Forgets the handle without telling the owner (the owner calls this as it goes).
    void clearBackendHandle() const { handleOwner_ = nullptr; handle_ = nullptr; }

private:
    Texture() = default;
    std::string path_;
    int width_ = 0, height_ = 0;
    bool premultiplied_ = false;
    std::vector<uint8_t> encoded_;
    std::vector<uint8_t> rgba_;
    mutable Renderer* handleOwner_ = nullptr;
    mutable void* handle_ = nullptr;
};

}  // namespace eng
