#include "engine/render/TextureCache.h"

#include "engine/base/MissingLookup.h"
#include "engine/platform/FileUtils.h"

namespace eng {

TextureCache* TextureCache::getInstance() {
    return Singleton<TextureCache>::get();
}

TextureCache* TextureCache::peekInstance() { return Singleton<TextureCache>::peek(); }

void TextureCache::destroyInstance() { Singleton<TextureCache>::destroy(); }

Texture* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    auto a = alias_.find(path);
    if (a != alias_.end()) {
        auto it = byKey_.find(a->second);
        if (it != byKey_.end()) return it->second.get();
        alias_.erase(a);
    }
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) {
        reportMissingLookup(LookupKind::File, path, "image");
        return nullptr;
    }
    auto it = byKey_.find(full);
    if (it == byKey_.end()) {
        Texture* t = Texture::createWithFile(full);
        if (!t) return nullptr;
        it = byKey_.emplace(full, RefPtr<Texture>(t)).first;
    }
    alias_[path] = full;
    return it->second.get();
}

Texture* TextureCache::addImageFromRGBA(const std::string& key, int width, int height, std::vector<uint8_t> rgba,
                                        bool premultiplied) {
    Texture* t = Texture::createWithRGBA(key, width, height, std::move(rgba), premultiplied);
    if (!t) return nullptr;
    byKey_[key] = t;
    alias_[key] = key;
    return t;
}

Texture* TextureCache::addImageFromEncodedData(const std::string& key, std::vector<uint8_t> bytes) {
    Texture* t = Texture::createWithEncodedData(key, std::move(bytes));
    if (!t) return nullptr;
    byKey_[key] = t;
    alias_[key] = key;
    return t;
}

Texture* TextureCache::getTextureForKey(const std::string& key) const {
    auto a = alias_.find(key);
    const std::string& k = a != alias_.end() ? a->second : key;
    auto it = byKey_.find(k);
    return it == byKey_.end() ? nullptr : it->second.get();
}

void TextureCache::removeTexture(Texture* texture) {
    if (!texture) return;
    for (auto it = byKey_.begin(); it != byKey_.end(); ++it) {
        if (it->second.get() == texture) {
            byKey_.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto a = alias_.find(key);
    std::string k = a != alias_.end() ? a->second : key;
    byKey_.erase(k);
}

void TextureCache::removeUnusedTextures() {
    for (auto it = byKey_.begin(); it != byKey_.end();) {
        // The cache's own reference is the only one, and no autorelease is pending on it.
        Texture* t = it->second.get();
        if (t->getReferenceCount() == 1 && !AutoreleasePool::instance().contains(t))
            it = byKey_.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeAllTextures() {
    byKey_.clear();
    alias_.clear();
}

size_t TextureCache::textureCount() const { return byKey_.size(); }

}  // namespace eng
