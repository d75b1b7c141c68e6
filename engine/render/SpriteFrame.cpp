/*
 * Builds sprite frames, which are rectangles of a texture, and caches them by name. Loads from a
 * plist end in addSpriteFramesWithText, which reads formats 0 to 3, fills frames_ and notes in
 * framesOfFile_ which names each file brought. That second map decides whether a file counts as
 * loaded and what its removal erases. Changes to the cached frames raise a global version number,
 * so code that compares version() can tell that a frame it looked up may be out of date.
 */
#include "engine/render/SpriteFrame.h"

#include <atomic>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/PathName.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Plist.h"
#include "engine/render/TextureCache.h"

namespace eng {

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect) {
    return create(texture, rect, false, Vec2{}, rect.size);
}

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    auto* f = new SpriteFrame();
    f->texture_ = texture;
    f->rect_ = rect;
    f->rotated_ = rotated;
    f->offset_ = offset;
    // An original size that is missing or not positive means the frame was not trimmed, so the
    // size of the rectangle stands in for it.
    f->originalSize_ = (originalSize.width > 0 && originalSize.height > 0) ? originalSize : rect.size;
    // The pool takes over the creation reference, so a caller that wants to keep the frame must
    // hold its own.
    f->autorelease();
    return f;
}

namespace {

std::string folderOf(const std::string& path) {
    auto p = path.find_last_of('/');
    // The slash is kept so that a file name can be appended directly: "ui/a.plist" gives "ui/",
    // and "a.plist" gives "".
    return p == std::string::npos ? "" : path.substr(0, p + 1);
}

std::string withPngExtension(const std::string& plist) {
    auto dot = plist.find_last_of('.');
    auto slash = plist.find_last_of('/');
    // A dot counts as an extension only after the last slash: "v1.2/hero" becomes "v1.2/hero.png",
    // not "v1.png".
    std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? plist.substr(0, dot) : plist;
    return base + ".png";
}
}  // namespace

namespace {
// Kept outside the cache object so that the count goes on, and does not restart, when the instance
// is destroyed and created again.
std::atomic<uint64_t> g_frameVersion{0};
void bumpFrameVersion() { ++g_frameVersion; }
}  // namespace

uint64_t SpriteFrameCache::version() { return g_frameVersion.load(); }

SpriteFrameCache* SpriteFrameCache::getInstance() { return Singleton<SpriteFrameCache>::get(); }

SpriteFrameCache* SpriteFrameCache::peekInstance() { return Singleton<SpriteFrameCache>::peek(); }

void SpriteFrameCache::destroyInstance() {
    bumpFrameVersion();
    Singleton<SpriteFrameCache>::destroy();
}

size_t SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    // A null texture tells addSpriteFramesWithText to find the image through the plist; the cast
    // selects the Texture* overload.
    return addSpriteFramesWithFile(plist, static_cast<Texture*>(nullptr));
}

size_t SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    Texture* t = TextureCache::getInstance()->addImage(textureFile);
    if (!t) {
        ENG_ERROR("SpriteFrameCache: texture '%s' for '%s' not found", textureFile.c_str(), plist.c_str());
        return 0;
    }
    return addSpriteFramesWithFile(plist, t);
}

size_t SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture* texture) {
    // A file already loaded is not read again and the texture passed in is not used; remove its
    // frames first to load it anew.
    if (isSpriteFramesWithFileLoaded(plist)) return framesOfFile_[plist].size();
    std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    if (full.empty()) {
        ENG_ERROR("SpriteFrameCache: '%s' not found", plist.c_str());
        return 0;
    }
    std::string text = FileUtils::getInstance()->getStringFromFile(full);
    // The full path goes in, so that a texture named in the plist is looked up in the plist's own
    // folder.
    size_t n = addSpriteFramesWithText(text, full, texture);
    // Remember the frames under the name the caller used too.
    if (n > 0 && plist != full) framesOfFile_[plist] = framesOfFile_[full];
    return n;
}

size_t SpriteFrameCache::addSpriteFramesWithText(const std::string& xml, const std::string& plistPath, Texture* texture) {
    PlistValue root = parsePlist(xml, "'" + plistPath + "'");
    // frames and meta are references into root, or to the shared None value, so root must outlive
    // the loop below. Text that failed to parse gives a None root and ends at the next check.
    const PlistValue& frames = root["frames"];
    if (!frames.isDict()) {
        ENG_ERROR("SpriteFrameCache: '%s' has no frames", plistPath.c_str());
        return 0;
    }
    const PlistValue& meta = root["metadata"];
    // A plist without metadata or without a format entry is read as format 0.
    int format = meta.getInt("format", 0);
    if (format < 0 || format > 3) {
        ENG_ERROR("SpriteFrameCache: '%s' has unsupported format %d", plistPath.c_str(), format);
        return 0;
    }
    if (!texture) {
        std::string texName = meta.getString("realTextureFileName");
        if (texName.empty()) texName = meta.getString("textureFileName");
        std::string texPath;
        if (!texName.empty()) {
            // The name comes from the file's contents and is joined to the plist's folder, so
            // anything but a plain relative name is refused before a path is built.
            if (!isPlainRelativePath(texName)) {
                ENG_ERROR("SpriteFrameCache: texture name '%s' in '%s' is not a plain relative name", texName.c_str(),
                          plistPath.c_str());
                return 0;
            }
            texPath = folderOf(plistPath) + texName;
        } else {
            // Without a texture name the image is expected beside the plist: "ui/hero.plist" leads
            // to "ui/hero.png".
            texPath = withPngExtension(plistPath);
        }
        texture = TextureCache::getInstance()->addImage(texPath);
        if (!texture) {
            ENG_ERROR("SpriteFrameCache: texture '%s' of '%s' not found", texPath.c_str(), plistPath.c_str());
            return 0;
        }
    }
    // This lookup already creates the entry, which alone would make the file count as loaded; that
    // is why it is erased at the end if it has no names.
    std::vector<std::string>& names = framesOfFile_[plistPath];
    size_t added = 0;
    for (const std::string& name : frames.keys()) {
        const PlistValue& fd = frames[name];
        if (!fd.isDict()) continue;
        Rect rect;
        Vec2 offset;
        Size original;
        bool rotated = false;
        bool ok = true;
        std::vector<std::string> aliases;
        if (format == 0) {
            rect = Rect(fd.getFloat("x"), fd.getFloat("y"), fd.getFloat("width"), fd.getFloat("height"));
            offset = Vec2(fd.getFloat("offsetX"), fd.getFloat("offsetY"));
            original = Size(std::fabs(fd.getFloat("originalWidth")), std::fabs(fd.getFloat("originalHeight")));
        } else if (format == 1 || format == 2) {
            // Only the rectangle is required in these formats. An unreadable offset becomes zero,
            // and an unreadable source size becomes zero too, which SpriteFrame::create replaces
            // with the size of the rectangle.
            ok = parsePlistRect(fd.getString("frame"), &rect);
            parsePlistPoint(fd.getString("offset"), &offset);
            parsePlistSize(fd.getString("sourceSize"), &original);
            if (format == 2) rotated = fd.getBool("rotated");
        } else {
            Size spriteSize;
            Vec2 origin;
            ok = parsePlistRect(fd.getString("textureRect"), &rect);
            // textureRect gives the position, while a readable spriteSize takes precedence for the
            // size.
            if (parsePlistSize(fd.getString("spriteSize"), &spriteSize)) rect.size = spriteSize;
            parsePlistPoint(fd.getString("spriteOffset"), &offset);
            parsePlistSize(fd.getString("spriteSourceSize"), &original);
            rotated = fd.getBool("textureRotated");
            for (const PlistValue& a : fd["aliases"].items())
                if (!a.asString().empty()) aliases.push_back(a.asString());
        }
        // Negative sizes are refused but zero is let through. One bad frame is skipped without
        // giving up the rest of the file.
        if (!ok || rect.size.width < 0 || rect.size.height < 0) {
            ENG_WARN("SpriteFrameCache: frame '%s' in '%s' is malformed; skipped", name.c_str(), plistPath.c_str());
            continue;
        }
        SpriteFrame* f = SpriteFrame::create(texture, rect, rotated, offset, original);
        bumpFrameVersion();
        // A name that is already cached now leads to the new frame.
        frames_[name] = f;
        names.push_back(name);
        for (const auto& a : aliases) {
            // An alias shares the frame object and is listed as a name of the file, so removing
            // the file drops it too. The returned count does not include aliases.
            frames_[a] = f;
            names.push_back(a);
        }
        ++added;
    }
    if (names.empty()) framesOfFile_.erase(plistPath);
    return added;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    // Names are compared as text: a file loaded by its full path is not found here under a shorter
    // name.
    return framesOfFile_.count(plist) != 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    bumpFrameVersion();
    frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    // The pointer is borrowed from the cache; a caller that keeps it past a removal needs its own
    // reference.
    return it == frames_.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (frames_.erase(name)) bumpFrameVersion();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string key = plist;
    // The name is tried as given first, and resolved to a full path only when no load was noted
    // under it.
    if (!framesOfFile_.count(key)) key = FileUtils::getInstance()->fullPathForFilename(plist);
    auto it = framesOfFile_.find(key);
    if (it == framesOfFile_.end()) return;
    bumpFrameVersion();
    // This drops only the cache's references, so frames held elsewhere live on.
    for (const auto& n : it->second) frames_.erase(n);
    // Forget the file under every name it was loaded as.
    for (auto f = framesOfFile_.begin(); f != framesOfFile_.end();) {
        // A load under a short name stored a copy of the full path's list, so equal lists mark the
        // same file. The entry at it is left out because the loop still compares with it; it goes
        // last, by key.
        if (f != it && f->second == it->second) f = framesOfFile_.erase(f);
        else ++f;
    }
    framesOfFile_.erase(key);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    bool removed = false;
    for (auto it = frames_.begin(); it != frames_.end();) {
        SpriteFrame* f = it->second.get();
        // A count of 1 means the cache entry is the only holder. A frame that the autorelease pool
        // still lists is kept.
        if (f->getReferenceCount() == 1 && !AutoreleasePool::instance().contains(f)) {
            it = frames_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // With nothing erased, the version and the record of loaded files stay as they are, so no file
    // is read again needlessly.
    if (!removed) return;
    bumpFrameVersion();
    framesOfFile_.clear();  // a file partly gone is loaded again on request
}

void SpriteFrameCache::removeSpriteFrames() {
    bumpFrameVersion();
    frames_.clear();
    framesOfFile_.clear();
}

}  // namespace eng
