// A TMX map in the scene graph.
//
// TmxMapNode has one TmxLayerNode child per tile layer (named after the layer, z-order =
// the layer's place in the file, hidden when the layer is) that draws its tiles through the
// renderer, batched per texture. Object groups and properties stay data: the game reads
// them through getObjectGroup / getProperty. The node's content size is the map's (see
// TmxMath.h); its origin is the map's bottom-left corner, y up.
//
// The map data is shared (read-only) between the map node and its layer nodes, so a layer
// node kept after its map node has gone still draws safely.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer.h"
#include "engine/tmx/TmxMap.h"
#include "engine/tmx/TmxMath.h"

namespace eng {

class Texture;

class TmxLayerNode : public Node {
public:
    // Null for an index outside the map's tile layers.
    static TmxLayerNode* create(std::shared_ptr<const TmxMapInfo> map, size_t layerIndex);
    bool init(std::shared_ptr<const TmxMapInfo> map, size_t layerIndex);
    using Node::init;

    const TmxTileLayer& getLayerInfo() const { return map_->layers[index_]; }
    const TmxProperties& getProperties() const { return getLayerInfo().properties; }
    // Gid with flags at a tile, 0 outside the layer.
    uint32_t getTileGIDAt(const TmxTileCoord& coord) const { return getLayerInfo().gidAt(coord.col, coord.row); }
    // Bottom-left corner of the tile's bounding box in this layer's space.
    Vec2 getPositionAt(const TmxTileCoord& coord) const { return tmxTilePosition(*map_, coord.col, coord.row); }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

    // Number of tiles that have a texture to draw with (known after the first draw).
    size_t drawableTileCount() const { return quadCount_; }

private:
    struct Batch {
        RefPtr<Texture> texture;
        std::vector<Vertex> vertices;  // local space, 4 per tile; colour filled when drawing
        std::vector<uint16_t> indices;
    };
    void build();
    Texture* textureFor(const std::string& path);

    std::shared_ptr<const TmxMapInfo> map_;
    size_t index_ = 0;
    bool built_ = false;
    std::vector<Batch> batches_;
    std::vector<Vertex> scratch_;
    size_t quadCount_ = 0;
};

class TmxMapNode : public Node {
public:
    // From a .tmx file through FileUtils (parsed once, see TmxMapInfo::loadShared); null
    // (logged) when it cannot be read or is damaged.
    static TmxMapNode* create(const std::string& tmxFile);
    // From TMX text; `folder` is where external tilesets and images are looked up.
    static TmxMapNode* createWithXml(const std::string& xml, const std::string& folder = "");
    // From parsed data; null for a null map.
    static TmxMapNode* createWithMapInfo(std::unique_ptr<TmxMapInfo> map);

    bool init(const std::string& tmxFile);
    bool initWithXml(const std::string& xml, const std::string& folder);
    bool initWithMapInfo(std::unique_ptr<TmxMapInfo> map);
    bool initWithSharedInfo(std::shared_ptr<const TmxMapInfo> map);
    using Node::init;

    const TmxMapInfo& getMapInfo() const { return *map_; }
    // The parsed map itself, shared: values worked out from a map can be kept for as long as
    // this very parse lives (a file read again is another one).
    const std::shared_ptr<const TmxMapInfo>& sharedMapInfo() const { return map_; }
    TmxOrientation getOrientation() const { return map_->orientation; }
    // Width and height in tiles; tile size in pixels.
    Size getMapSize() const { return Size(float(map_->width), float(map_->height)); }
    Size getTileSize() const { return Size(float(map_->tileWidth), float(map_->tileHeight)); }

    // The layer node of that name, or null.
    TmxLayerNode* getLayer(const std::string& name) const;
    // The object group of that name, or null.
    const TmxObjectGroup* getObjectGroup(const std::string& name) const { return map_->objectGroup(name); }
    const std::vector<TmxObjectGroup>& getObjectGroups() const { return map_->objectGroups; }
    const TmxProperties& getProperties() const { return map_->properties; }
    // A map property's text, "" when absent.
    std::string getProperty(const std::string& name) const { return map_->properties.getString(name); }
    const TmxProperties* getPropertiesForGID(uint32_t gid) const;

    // Gid (with flags) at a tile of a layer; 0 for no such layer or a tile outside it.
    uint32_t tileGIDAt(const std::string& layer, const TmxTileCoord& coord) const {
        return tmxTileGidAt(*map_, layer, coord.col, coord.row);
    }
    // Bottom-left corner of the tile's bounding box in this node's space.
    Vec2 positionAt(const TmxTileCoord& coord) const { return tmxTilePosition(*map_, coord.col, coord.row); }
    // The tile under a point of this node's space, or (-1, -1).
    TmxTileCoord tileCoordAt(const Vec2& nodePoint) const { return tmxTileCoordAt(*map_, nodePoint); }
    // An object's position (as the file gives it) in this node's space.
    Vec2 objectPointToNode(const Vec2& objectPoint) const { return tmxObjectPointToNode(*map_, objectPoint); }

private:
    std::shared_ptr<const TmxMapInfo> map_;
};

}  // namespace eng
