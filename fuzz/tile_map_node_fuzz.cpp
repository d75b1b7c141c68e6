// libFuzzer entry for the battle map reader: TMX bytes are parsed and loaded as a battle
// map (path area, boundary points, event areas and click points, collision bodies, walk grid
// and its display), placed (dummy points, decorations) and asked for paths.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/world/TileMapCombineNode.h"
#include "battle/world/TileMapNode.h"
#include "engine/base/Ref.h"
#include "engine/tmx/TmxMapNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<eng::TmxMapInfo> info = eng::TmxMapInfo::parse(
        data, size, "", [](const std::string&, std::vector<uint8_t>*) { return false; }, "fuzz");
    if (!info) return 0;
    {
        eng::RefPtr<TileMapCombineNode> world = TileMapCombineNode::create();
        world->createPhysicsWorld();
        eng::RefPtr<TileMapNode> map = TileMapNode::create();
        world->addChild(map.get());
        map->setMapName("fuzz.tmx");
        if (map->loadIsolTileMapWithTmx(world.get(), eng::TmxMapNode::createWithMapInfo(std::move(info)),
                                        world->getPhysicsWorld())) {
            map->addAllDummyPoint(world.get(), map->getMapSize().height);
            map->addAllDecoObjdect(world.get(), map->getMapSize().height);
            map->addAllDecoObjdectFromCollisionLayer(world.get(), map->getMapSize().height);
            world->checkNoAstarMapObjB2dBody();
            const eng::Vec2 o = map->getPathAreaOrigin();
            const eng::Size s = map->getPathAreaSize();
            std::vector<eng::Vec2> path;
            map->tapWithPoint(path, 1, o, o + eng::Vec2(s.width, s.height));
            map->tapWithPoint(path, 2, o + eng::Vec2(s.width / 2, s.height / 2), o + eng::Vec2(15, 15));
            map->isTileMapPoint(o);
        }
    }
    eng::AutoreleasePool::instance().drain();
    return 0;
}
