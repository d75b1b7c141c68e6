/*
 * Keeps loaded textures in two maps: byKey_ owns them, and alias_ holds plain pointers from the
 * names callers used. A lookup tries alias_ first, so a texture that leaves byKey_ must take its
 * names along or they would dangle. Additions, replacements and removals also move a global
 * version number on, which tells holders of earlier lookups to ask again.
 */
#include "engine/render/TextureCache.h"

#include <atomic>

#include <unordered_set>

#include "engine/base/MissingLookup.h"
#include "engine/platform/FileUtils.h"

namespace eng {

namespace {
std::atomic<uint64_t> g_textureVersion{0};
void bumpVersion() { ++g_textureVersion; }
}  // namespace

uint64_t TextureCache::version() { return g_textureVersion.load(); }

TextureCache* TextureCache::getInstance() {
    return Singleton<TextureCache>::get();
}

TextureCache* TextureCache::peekInstance() { return Singleton<TextureCache>::peek(); }

void TextureCache::destroyInstance() {
    bumpVersion();
    Singleton<TextureCache>::destroy();
}

Texture* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    if (auto a = alias_.find(path); a != alias_.end()) return a->second;
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) {
        reportMissingLookup(LookupKind::File, path, "image");
        return nullptr;
    }
    // Two spellings that resolve to one full path meet here and share a texture. A failed load is
    // stored in neither map, so the next request tries the file again.
    auto it = byKey_.find(full);
    if (it == byKey_.end()) {
        Texture* t = Texture::createWithFile(full);
        if (!t) return nullptr;
        it = byKey_.emplace(full, RefPtr<Texture>(t)).first;
        bumpVersion();
    }
    alias_[path] = it->second.get();
    return it->second.get();
}

void TextureCache::keyReplaced(Texture* old, Texture* t) {
    if (!old || old == t) return;
    // Repoints names by address, including relative ones: after addImage("a.png"), replacing the
    // texture under its full path also changes what "a.png" gives.
    for (auto& [name, held] : alias_)
        if (held == old) held = t;
}

void TextureCache::dropAliasesOf(const Texture* t) {
    for (auto it = alias_.begin(); it != alias_.end();) {
        if (it->second == t) it = alias_.erase(it);
        else ++it;
    }
}

Texture* TextureCache::addImageFromRGBA(const std::string& key, int width, int height, std::vector<uint8_t> rgba,
                                        bool premultiplied) {
    Texture* t = Texture::createWithRGBA(key, width, height, std::move(rgba), premultiplied);
    if (!t) return nullptr;
    RefPtr<Texture>& slot = byKey_[key];
    RefPtr<Texture> old = slot;  // held until the names that reach it are moved on
    slot = t;
    bumpVersion();
    keyReplaced(old.get(), t);
    alias_[key] = t;
    return t;
}

Texture* TextureCache::addImageFromEncodedData(const std::string& key, std::vector<uint8_t> bytes) {
    Texture* t = Texture::createWithEncodedData(key, std::move(bytes));
    if (!t) return nullptr;
    RefPtr<Texture>& slot = byKey_[key];
    // Keeps the replaced texture alive until keyReplaced has compared its address with the
    // aliases.
    RefPtr<Texture> old = slot;
    slot = t;
    bumpVersion();
    keyReplaced(old.get(), t);
    alias_[key] = t;
    return t;
}

Texture* TextureCache::getTextureForKey(const std::string& key) const {
    if (auto a = alias_.find(key); a != alias_.end()) return a->second;
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second.get();
}

void TextureCache::removeTexture(Texture* texture) {
    if (!texture) return;
    for (auto it = byKey_.begin(); it != byKey_.end(); ++it) {
        if (it->second.get() == texture) {
            // Takes over the cache's reference before the erase, so the texture survives until its
            // aliases are dropped, even if the cache was the last holder.
            RefPtr<Texture> gone = std::move(it->second);
            byKey_.erase(it);
            bumpVersion();
            // Another key may hold the same texture (added twice under different keys).
            bool stillHeld = false;
            for (const auto& [key, held] : byKey_) stillHeld = stillHeld || held.get() == texture;
            if (!stillHeld) dropAliasesOf(texture);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    // The name may be an alias, so the texture is found first and then removed by pointer.
    Texture* t = getTextureForKey(key);
    if (!t) return;
    removeTexture(t);
}

void TextureCache::removeUnusedTextures() {
    std::unordered_set<const Texture*> gone;
    for (auto it = byKey_.begin(); it != byKey_.end();) {
        // The cache's own reference is the only one, and no autorelease is pending on it.
        Texture* t = it->second.get();
        if (t->getReferenceCount() == 1 && !AutoreleasePool::instance().contains(t)) {
            // The erase below may free the texture. The set is used only to compare addresses with
            // alias_, so one pass over the names serves the whole purge.
            gone.insert(t);
            it = byKey_.erase(it);
        } else {
            ++it;
        }
    }
    if (gone.empty()) return;
    bumpVersion();
    for (auto it = alias_.begin(); it != alias_.end();) {
        if (gone.count(it->second)) it = alias_.erase(it);
        else ++it;
    }
}

void TextureCache::removeAllTextures() {
    bumpVersion();
    byKey_.clear();
    alias_.clear();
}

size_t TextureCache::textureCount() const { return byKey_.size(); }

}  // namespace eng
