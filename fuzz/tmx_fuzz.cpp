// Tile maps: the TMX text (before the split line) and the external tileset every .tsx name
// reads (after it).
#include "engine/tmx/TmxMap.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const auto [map, tileset] = fuzz::splitInput(fuzz::asText(data, size));
    const std::string tsx(tileset);
    int reads = 0;
    eng::TmxFileReader reader = [&](const std::string&, std::vector<uint8_t>* out) {
        if (++reads > 8 || tsx.empty()) return false;
        out->assign(tsx.begin(), tsx.end());
        return true;
    };
    auto info = eng::TmxMapInfo::parse(map.data(), map.size(), "maps/", reader, "fuzz.tmx");
    if (info) {
        for (const auto& layer : info->layers) (void)eng::tmxLayerChecksum(layer);
        for (uint32_t gid : {0u, 1u, 2u, 100u, 0x80000001u}) (void)info->tilesetForGid(gid);
    }
    return 0;
}
