// A piece of a texture: the rectangle (in texture pixels, from the top left), whether it is
// stored rotated (90 degrees clockwise in the sheet), and how it sits in its original,
// untrimmed image (offset of the trimmed centre from the original centre, y up).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace eng {

class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture* texture, const Rect& rect);
    static SpriteFrame* create(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    Texture* getTexture() const { return texture_.get(); }
    // Rectangle in the texture; for a rotated frame width/height are the unrotated image's.
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }
    void setTexture(Texture* t) { texture_ = t; }

private:
    SpriteFrame() = default;
    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    // The cache if it exists, null otherwise (never creates it).
    static SpriteFrameCache* peekInstance();
    static void destroyInstance();

    // Adds the frames of a sprite-sheet plist (formats 0 to 3). The texture is the one named
    // in the plist's metadata (relative to the plist's folder), or the plist's name with
    // ".png". Returns the number of frames added; 0 (logged) on a missing or bad file.
    size_t addSpriteFramesWithFile(const std::string& plist);
    size_t addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    size_t addSpriteFramesWithFile(const std::string& plist, Texture* texture);
    // Same from plist text already in memory (`plistPath` locates the texture).
    size_t addSpriteFramesWithText(const std::string& xml, const std::string& plistPath, Texture* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    size_t frameCount() const { return frames_.size(); }
    // Counts every frame added, replaced or removed (in any instance, so a new cache never
    // repeats a number): what a name resolves to may have changed when it moved on. Copies of
    // layouts keep the number they were built under.
    static uint64_t version();

private:
    friend class Singleton<SpriteFrameCache>;
    SpriteFrameCache() = default;
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::map<std::string, std::vector<std::string>> framesOfFile_;
};

}  // namespace eng
