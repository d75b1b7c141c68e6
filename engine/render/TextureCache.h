// Textures by file name, shared by everything that draws them.
#pragma once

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

private:
    friend class Singleton<TextureCache>;
    TextureCache() = default;
    // Hashed: every image of every layout widget is asked for by name.
    std::unordered_map<std::string, RefPtr<Texture>> byKey_;  // full path or in-memory key
    std::unordered_map<std::string, std::string> alias_;      // name as asked -> key
};

}  // namespace eng
