// Textures by file name, shared by everything that draws them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Singleton.h"
#include "engine/render/Texture.h"

namespace eng {

class TextureCache {
public:
    static TextureCache* getInstance();
    // The cache if it exists, null otherwise (never creates it).
    static TextureCache* peekInstance();
    static void destroyInstance();

    // Loads (once) the image found through FileUtils' search paths. A missing or unreadable
    // file logs and gives null.
    Texture* addImage(const std::string& path);
    // A texture made from RGBA bytes in memory, kept under `key` (replacing any other).
    Texture* addImageFromRGBA(const std::string& key, int width, int height, std::vector<uint8_t> rgba,
                              bool premultiplied = false);
    // A texture from encoded PNG/JPEG bytes in memory, kept under `key`.
    Texture* addImageFromEncodedData(const std::string& key, std::vector<uint8_t> bytes);
    // A texture already loaded under this name (as given to addImage, or its full path), or null.
    Texture* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture* texture);
    void removeTextureForKey(const std::string& key);
    // Drops every texture no one else holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t textureCount() const;
    // Counts every texture added, replaced or removed (in any instance, so a new cache never
    // repeats a number): what a name resolves to may have changed when it moved on. Copies of
    // layouts keep the number they were built under.
    static uint64_t version();

private:
    friend class Singleton<TextureCache>;
    TextureCache() = default;
    // Every key (and every alias of it) now names `t`, which replaced `old` (null when none).
    void keyReplaced(Texture* old, Texture* t);
    // Forgets the names as asked of a texture that left byKey_.
    void dropAliasesOf(const Texture* t);

    // Hashed: every image of every layout widget is asked for by name.
    std::unordered_map<std::string, RefPtr<Texture>> byKey_;  // full path or in-memory key
    // Name as asked -> the texture byKey_ holds for it, so a name found takes one lookup.
    // Kept in step with byKey_: a texture that leaves it takes its names along.
    std::unordered_map<std::string, Texture*> alias_;
};

}  // namespace eng
