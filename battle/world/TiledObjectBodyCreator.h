// Static Box2D bodies from the objects of a tile map's collision group.
//
// Object positions are taken through the engine's isometric layout (TmxMath.h), so a body
// lies on the tiles the map draws, on square and on non-square maps alike. A body's position
// is its object's reference point (the bottom-left corner of a rectangle as the file gives
// it, y down: (x, y + height)); its vertices are relative to that point, in metres (32 pixels
// each). Rectangles and polygons of at most 8 points become one polygon fixture; polylines
// become one two-sided edge fixture per segment, so that units and rays are stopped from both
// sides. Every fixture has the filter category 1, mask 3, group 1.
//
// A shape that cannot be built (a zero-size rectangle, a collinear or too small polygon, a
// polygon of more than 8 points, a polyline of fewer than two distinct points or with a
// repeated point) gives no body and a log line; a circle gives none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/world/FixtureDef.h"
#include "battle/world/MapBodyHandOver.h"
#include "engine/base/Math.h"
#include "engine/tmx/TmxMap.h"

namespace eng {
class TmxMapNode;
}
class b2World;

class TiledObjectBodyCreator {
public:
    static constexpr int kOrientationIsometric = 2;
    enum ObjectType { kNone = -1, kPolygon = 0, kPolyline = 1, kRect = 2, kCircle = 3 };

    TiledObjectBodyCreator() = default;

    void initMap(const eng::TmxMapNode* map, b2World* world);

    // 3 "Circle", 2 "Rect", else 0 with polygon points, 1 with polyline points, else -1.
    static int getObjectType(const eng::TmxObject& object);

    // Builds the bodies of every object of the group, moved by offset (pixels). Bodies of
    // objects with "char_id" and deferred "astar" "false" objects go to `handOver`.
    // The shapes of a group are worked out once per parsed map (see TmxMapNode::sharedMapInfo)
    // and kept until the loading scene's purge; a shape that cannot be built is tried again at
    // every build, so its message comes every time.
    void createMapObjectBody(MapBodyHandOver& handOver, const std::string& groupName, const eng::Vec2& offset);
    // Forgets the kept shapes; how many groups are kept.
    static void clearKeptShapes();
    static size_t keptShapeGroups();

    // Isometric shapes of an object, vertices relative to its reference point; null when the
    // shape cannot be built.
    std::unique_ptr<FixtureDef> createIsometricRect(const eng::TmxObject& object) const;
    std::unique_ptr<FixtureDef> createIsometricPolygon(const eng::TmxObject& object) const;
    std::unique_ptr<FixtureDef> createIsometricPolyline(const eng::TmxObject& object) const;
    // The reference point of an object in the map node's space (pixels, y up).
    eng::Vec2 isometricReferencePoint(const eng::TmxObject& object) const;

    // Orthogonal shapes, in object coordinates / 32 (not used by map loading).
    std::unique_ptr<FixtureDef> createOrthogonalRect(const eng::TmxObject& object) const;
    std::unique_ptr<FixtureDef> createOrthogonalCircle(const eng::TmxObject& object) const;
    std::unique_ptr<FixtureDef> createOrthogonalPolygon(const eng::TmxObject& object) const;
    std::unique_ptr<FixtureDef> createOrthogonalPolyline(const eng::TmxObject& object) const;

    int orientation() const { return orientation_; }
    eng::Size mapSize() const { return mapSize_; }
    eng::Size tileSize() const { return tileSize_; }

    // One object of a collision group as a body is made of it, its offsets still to come.
    struct ObjectShape {
        size_t object = 0;       // index in the group
        eng::Vec2 reference;     // isometricReferencePoint
        std::string charId;      // "char_id", "" for none
        bool deferred = false;   // "astar" "false": made after the walk grids
        std::unique_ptr<FixtureDef> def;  // null: it cannot be built
    };

private:
    eng::Vec2 nodePoint(const eng::Vec2& filePoint) const;
    std::unique_ptr<FixtureDef> shapeOf(const eng::TmxObject& object) const;
    // The shapes of every object of the group that gives a body or a message.
    void objectShapes(const eng::TmxObjectGroup& group, std::vector<ObjectShape>& out) const;
    std::unique_ptr<FixtureDef> polygonFrom(const b2Vec2* vertices, int count, const char* what) const;
    std::unique_ptr<FixtureDef> edgesFrom(const b2Vec2* vertices, int count) const;

    int orientation_ = -1;
    const eng::TmxMapNode* map_ = nullptr;
    b2World* world_ = nullptr;
    eng::Size mapSize_;   // tiles
    eng::Size tileSize_;  // points (the engine draws one pixel per point)
};

// The text of a TMX object's key: its property of that name, else (for "type" and "name")
// the object's own attribute.
std::string tmxObjectText(const eng::TmxObject& object, const std::string& key);
