// One isometric tile map of a battle.
//
// The battle world creates the node, places it at the stage map's position inside its map
// layer, names it and loads it: the TMX map becomes a child; the map's object groups give its
// path-finding area, its boundary points towards other maps, the event areas and click points
// of the stage script, its static collision bodies and its walk grid. The world then asks each
// map for its dummy points and decorations (and, with the units, its party and monsters).
// During the battle the map answers whether a point lies on its tiles and finds paths.
//
// Positions of TMX objects are converted with the engine's isometric layout (the one the map
// is drawn with), so spawns, areas and bodies sit on their tiles on maps of any width and
// height. The node owns only its TMX map, its walk grid and its grid display: units, objects
// and bodies belong to the battle world.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "battle/world/AStarPathNode.h"
#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/tmx/TmxMapNode.h"

class b2World;
class B2DBodyNode;
class TileMapCombineNode;
namespace eng {
class LayerColor;
}

// An exit of a map towards another map (or the entry coming from it), battle-world pixels.
struct BOUNDARY_POINT_INFO {
    std::string map;  // target map name or nickname
    float x = 0, y = 0;
};

class TileMapNode : public eng::Node {
public:
    static TileMapNode* create();
    bool init() override;
    ~TileMapNode() override;

    // Loads the map file (steps: TMX map, sizes, path area, boundary points, event areas and
    // click points, collision bodies, walk grid, grid display). False (logged) when the file
    // does not load; nothing else is built then.
    bool loadIsolTileMap(TileMapCombineNode* world, const std::string& path, b2World* physicsWorld);
    // The same steps on a TMX map made elsewhere (tests, the fuzz target); false for null.
    bool loadIsolTileMapWithTmx(TileMapCombineNode* world, eng::TmxMapNode* tmx, b2World* physicsWorld);

    // ---- placement, in map order, by the battle world's build
    void addAllDummyPoint(TileMapCombineNode* world, float top);
    void addAllDecoObjdect(TileMapCombineNode* world, float top);
    void addAllDecoObjdectFromCollisionLayer(TileMapCombineNode* world, float top);
    // The "object_data" rows of decorations are converted once and kept until the loading
    // scene's purge or a table change; these forget them and count them.
    static void clearKeptDecoRows();
    static size_t keptDecoRowCount();
    // Whether "info_object" holds a "hero_spawn" object.
    bool isPossibleAddHeroCharacter() const;
    // The first "hero_spawn" point in battle-world pixels; false without one.
    bool getHeroSpawnPoint(eng::Vec2* out) const;

    // ---- units (battle/world/TileMapNodeUnits.cpp); the world's lists take them
    // The party at the first "hero_spawn" point, one unit per party slot; the number made.
    int addHeroCharacterIsometricTileMap(TileMapCombineNode* world, float top);
    // One monster per "mon_spawn" object with a "mon_id"; the number made.
    int addAllMonsterIsometricTileMap(TileMapCombineNode* world, float top, int stageLevel);
    // The party unit of a slot at a battle-world point; null without a hero record or row.
    B2DBodyNode* addHeroB2Body(TileMapCombineNode* world, const eng::Vec2& position, float top, int partySlot);
    // One unit built from monster data; null without its "char_data" row.
    B2DBodyNode* addMonB2Body(TileMapCombineNode* world, const eng::Vec2& position, const std::string& monsterId,
                              float top, int stageLevel, const std::string& checkId, int hitStatus,
                              const std::string& eventId);

    // ---- queries
    // Whether the battle-world point lies on one of this map's tiles.
    bool isTileMapPoint(const eng::Vec2& point) const;
    // The centre of the tile of the "base" layer, in this node's space.
    eng::Vec2 getMapTilePosition(int column, int row) const;
    // A TMX object position (as the file gives it, y down) in this node's space.
    eng::Vec2 getScreenPointIsometricTileMapObject(const eng::Vec2& objectPoint) const;

    // ---- paths
    // Builds the walk grid over the path area: a cell is blocked off the tiles, inside a map
    // body or where a side of it crosses a fixture. A grid built before from the same inputs
    // (tile geometry, places, every fixture of the physics world) is taken as it was, also
    // after the loading scene's purge, until a table may have changed (data/util/KeptValues.h);
    // the routes found on a kept grid are answered again without a search while it is unchanged.
    void setAstarPathFinderInfo();
    // Forgets the grids kept for later battles (with the routes found on them).
    static void clearKeptWalkGrids();
    struct KeptWalkGrids {
        size_t grids = 0;
        size_t routes = 0;  // searches answered on them
        size_t bytes = 0;   // their keys, cells and route cells
    };
    static KeptWalkGrids keptWalkGridStats();
    // Appends the cell centres of a path from start to end (battle-world pixels); 1 when
    // routed (also when both lie in one cell, with nothing appended), else 0. Banks 1 and 2.
    int tapWithPoint(std::vector<eng::Vec2>& points, int bank, const eng::Vec2& start, const eng::Vec2& end);
    // 0 when a straight leg from the start to the path's first cell, or from there to the
    // second, crosses a map body; else 1.
    int checkFirstPointAndSecondPoint(int bank, const eng::Vec2& start);

    // ---- grid display
    void debugAStarBlockShow();
    // Shows or hides the display, building it at its first showing.
    void setShwoAStarBlock(bool show);

    // ---- fields
    const std::string& getMapName() const { return mapName_; }
    void setMapName(const std::string& name) { mapName_ = name; }
    eng::Vec2 getPathAreaOrigin() const { return pathAreaOrigin_; }
    eng::Size getPathAreaSize() const { return pathAreaSize_; }
    // Whether the battle-world point lies in the path-finding area (edges included).
    bool pathAreaContains(const eng::Vec2& point) const;
    eng::Size getTileSize() const { return tileSize_; }
    eng::Size getMapSize() const { return mapSize_; }
    eng::Size getGridSize() const { return gridSize_; }
    const std::vector<BOUNDARY_POINT_INFO>& getBoundaryPoints() const { return boundaryPoints_; }
    AStarPathNode& pathFinder() { return pathFinder_; }
    const AStarPathNode& pathFinder() const { return pathFinder_; }
    eng::TmxMapNode* getTmxMap() const { return tmxMap_.get(); }
    // Null until the display is first shown.
    eng::LayerColor* getGridDisplay() const { return gridDisplay_.get(); }
    // The physics world the map was loaded into (the battle world clears it before it
    // destroys the world).
    b2World* getPhysicsWorld() const { return physicsWorld_; }
    void setPhysicsWorld(b2World* world) { physicsWorld_ = world; }

    // Grid display limit: beyond this many cells the display is not built (logged).
    static constexpr int kMaxDisplayCells = 20000;

private:
    void getAStarRectInfo();
    // The cell-by-cell test of the walk grid.
    void fillWalkGrid(int width, int height);
    void getBoundaryPointInfo();
    void getMapEvetnInfo(TileMapCombineNode* world);
    // Converts a TMX object point and moves it into battle-world pixels.
    eng::Vec2 worldPoint(const eng::Vec2& objectPoint) const;
    void addDecoObject(TileMapCombineNode* world, float top, const std::string& objDataId, const eng::Vec2& objectPoint,
                       const std::string& name, const std::string& eventId, const std::string& tag);

    eng::Vec2 pathAreaOrigin_;
    eng::Size pathAreaSize_;
    eng::Size tileSize_;
    eng::Size mapSize_;
    std::string mapName_;
    std::vector<BOUNDARY_POINT_INFO> boundaryPoints_;
    AStarPathNode pathFinder_;
    eng::Size gridSize_;
    b2World* physicsWorld_ = nullptr;
    eng::RefPtr<eng::TmxMapNode> tmxMap_;
    eng::RefPtr<eng::LayerColor> gridDisplay_;
};
