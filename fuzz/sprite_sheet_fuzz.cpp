// Sprite-sheet plists (formats 0 to 3), over a small texture of our own.
#include "engine/base/Ref.h"
#include "engine/render/Plist.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    static eng::RefPtr<eng::Texture> texture(
        eng::Texture::createWithRGBA("fuzz_sheet", 64, 64, std::vector<uint8_t>(64 * 64 * 4, 0x80)));
    const std::string xml(fuzz::asText(data, size));
    (void)eng::parsePlist(xml, "fuzz.plist");
    auto* cache = eng::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithText(xml, "sheets/fuzz.plist", texture.get());
    cache->removeSpriteFrames();
    eng::AutoreleasePool::instance().drain();
    return 0;
}
