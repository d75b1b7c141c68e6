#include "engine/nodes/FontCache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <map>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/nodes/BMFont.h"
#include "engine/platform/FileUtils.h"

namespace eng {

namespace {

struct Cache {
    std::map<std::string, std::weak_ptr<FontFace>> faces;                  // by full path
    std::map<std::pair<std::string, int>, std::shared_ptr<TTFont>> fonts;  // by (path, size)
    std::vector<std::pair<std::string, std::function<void()>>> holderReleases;  // in order set
};

Cache& cache() {
    static auto* c = new Cache();
    return *c;
}

bool ttfReady() {
    static bool tried = false, ok = false;
    if (!tried) {
        tried = true;
        ok = TTF_WasInit() || TTF_Init() == 0;
        if (!ok) ENG_WARN("FontCache: SDL_ttf cannot start: %s", SDL_GetError());
    }
    return ok;
}

// Fonts are purged with the other caches; bitmap fonts go at the same time. Registered on
// every open: a director made after the last one may sit at the same address, so a remembered
// pointer cannot tell whether this one has the hook (adding it again replaces it).
void ensurePurgeHook() {
    Director::getInstance()->addPurgeHook("FontCache", [] {
        FontCache::purgeUnused();
        purgeBMFontCache();
    });
}

bool setSize(FontFace& face, int size) {
    if (face.size == size) return true;
    if (TTF_SetFontSize(static_cast<TTF_Font*>(face.handle), size) != 0) {
        face.size = FontFace::kNoSize;  // half switched: set again on the next use
        return false;
    }
    face.size = size;
    return true;
}

// The file's open face, opened at `size` when no font of the file is open; null (logged) when
// the file cannot be read or is not a font.
std::shared_ptr<FontFace> openFace(const std::string& fullPath, int size) {
    auto& faces = cache().faces;
    if (auto it = faces.find(fullPath); it != faces.end()) {
        if (auto held = it->second.lock()) return held;
    }
    auto bytes = FontFileBytes::load(fullPath);
    if (!bytes) {
        ENG_ERROR("FontCache: cannot read font '%s'", fullPath.c_str());
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data, int(bytes->size));
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
    if (!f) {
        ENG_ERROR("FontCache: cannot open font '%s': %s", fullPath.c_str(), SDL_GetError());
        return nullptr;
    }
    auto face = std::make_shared<FontFace>();
    face->handle = f;
    face->size = size;
    face->bytes = std::move(bytes);
    faces[fullPath] = face;
    return face;
}

}  // namespace

std::shared_ptr<const FontFileBytes> FontFileBytes::load(const std::string& fullPath) {
    auto bytes = std::make_shared<FontFileBytes>();
    const std::string full = FileUtils::getInstance()->fullPathForFilename(fullPath);
    // Files in the writable folder can be rewritten in place while open (an unpacked archive
    // replacing its fonts), and a mapping of a file cut short faults: those are read.
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    const bool mappable = !full.empty() && (writable.empty() || full.compare(0, writable.size(), writable) != 0);
    const int fd = mappable ? ::open(full.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= INT_MAX) {
        void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            bytes->data = static_cast<const uint8_t*>(p);
            bytes->size = size_t(st.st_size);
            bytes->mapped = true;
        }
    }
    if (fd >= 0) ::close(fd);
    if (!bytes->mapped) {
        if (!FileUtils::getInstance()->getContents(fullPath, &bytes->read) || bytes->read.empty() ||
            bytes->read.size() > size_t(INT_MAX))
            return nullptr;
        bytes->data = bytes->read.data();
        bytes->size = bytes->read.size();
    }
    return bytes;
}

FontFileBytes::~FontFileBytes() {
    if (mapped) ::munmap(const_cast<uint8_t*>(data), size);
}

FontFace::~FontFace() {
    if (handle && TTF_WasInit()) TTF_CloseFont(static_cast<TTF_Font*>(handle));
}

void* TTFont::use() const {
    // The size was set once when the font was opened, so switching back to it holds.
    return face && setSize(*face, size) ? face->handle : nullptr;
}

std::shared_ptr<TTFont> FontCache::open(const std::string& fullPath, int size) {
    if (!ttfReady()) return nullptr;
    ensurePurgeHook();
    auto key = std::make_pair(fullPath, size);
    auto& fonts = cache().fonts;
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    auto face = openFace(fullPath, size);
    if (!face) return nullptr;
    // A face opened at another size is tried at this one now, as opening at it would have.
    if (!setSize(*face, size)) {
        ENG_ERROR("FontCache: cannot set font '%s' to size %d: %s", fullPath.c_str(), size, SDL_GetError());
        return nullptr;
    }
    auto font = std::make_shared<TTFont>();
    font->size = size;
    font->lineSkip = TTF_FontLineSkip(static_cast<TTF_Font*>(face->handle));
    font->face = std::move(face);
    fonts.emplace(std::move(key), font);
    return font;
}

void FontCache::setHolderRelease(const std::string& name, std::function<void()> release) {
    auto& list = cache().holderReleases;
    std::erase_if(list, [&](const auto& h) { return h.first == name; });
    if (release) list.emplace_back(name, std::move(release));
}

void FontCache::purgeUnused() {
    // Copied: a release may set another.
    const auto releases = cache().holderReleases;
    for (const auto& [name, release] : releases) release();
    auto& fonts = cache().fonts;
    for (auto it = fonts.begin(); it != fonts.end();) {
        if (it->second.use_count() == 1) it = fonts.erase(it);
        else ++it;
    }
    auto& faces = cache().faces;
    for (auto it = faces.begin(); it != faces.end();) {
        if (it->second.expired()) it = faces.erase(it);
        else ++it;
    }
}

FontCache::Stats FontCache::stats() {
    Stats s;
    s.openFonts = cache().fonts.size();
    for (const auto& [path, weak] : cache().faces) {
        if (auto held = weak.lock()) {
            ++s.fontFiles;
            s.fileBytes += held->bytes->size;
        }
    }
    return s;
}

}  // namespace eng
