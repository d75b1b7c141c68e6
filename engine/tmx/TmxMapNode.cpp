/*
 * Turns parsed map data into nodes and draws the tile layers. The map node's loading paths all end
 * in initWithSharedInfo, which adds a layer node per tile layer, and these nodes read the same map
 * object. A layer's first draw calls build, which walks the gids once and leaves vertices and
 * indices in batches_, in the layer's own space. Each draw then moves those vertices to world
 * space and tints them, so moving or fading a layer needs no rebuild.
 */
#include "engine/tmx/TmxMapNode.h"

#include <algorithm>
#include <set>

#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace eng {

// ---------------------------------------------------------------------------------------
// TmxLayerNode

TmxLayerNode* TmxLayerNode::create(std::shared_ptr<const TmxMapInfo> map, size_t layerIndex) {
    return createAutoreleased<TmxLayerNode>(std::move(map), layerIndex);
}

bool TmxLayerNode::init(std::shared_ptr<const TmxMapInfo> map, size_t layerIndex) {
    if (!map || layerIndex >= map->layers.size() || !Node::init()) return false;
    // getLayerInfo reads map_ and index_ unchecked, so both are set before it is called; the test
    // above has already ruled out a null map and a bad index.
    map_ = std::move(map);
    index_ = layerIndex;
    const TmxTileLayer& l = getLayerInfo();
    setName(l.name);
    setContentSize(tmxMapContentSize(*map_));
    // Offsets are written y down.
    setPosition(Vec2(l.offset.x, -l.offset.y));
    setVisible(l.visible);
    // Adding 0.5 makes the cast round to nearest: an opacity of 0.5 gives 127.5 + 0.5 = 128.
    setOpacity(static_cast<uint8_t>(std::clamp(l.opacity, 0.0f, 1.0f) * 255.0f + 0.5f));
    return true;
}

// An empty path gives null without asking the cache; build treats that like an image that did not
// load.
Texture* TmxLayerNode::textureFor(const std::string& path) {
    if (path.empty()) return nullptr;
    return TextureCache::getInstance()->addImage(path);
}

// Emits four vertices and six indices per drawable tile. A new batch starts whenever the texture
// changes, so one texture can turn up in several batches: merging them would change which tile
// covers which. built_ is set first and nothing here clears it, so an image that failed to load is
// not tried again by this node.
void TmxLayerNode::build() {
    built_ = true;
    batches_.clear();
    quadCount_ = 0;
    const TmxMapInfo& m = *map_;
    const TmxTileLayer& l = getLayerInfo();
    const bool iso = m.orientation == TmxOrientation::Isometric;
    // A set, so an image used by many tiles is reported once per layer.
    std::set<std::string> missing;
    Batch* current = nullptr;

    // Tiles are laid out in file order (row by row from the top), which draws isometric
    // tiles back to front.
    for (int row = 0; row < l.height; ++row) {
        for (int col = 0; col < l.width; ++col) {
            uint32_t gid = l.gidAt(col, row);
            // The lookups need the bare id, but gid keeps its flip flags for the corner work
            // below.
            uint32_t id = tmxGidId(gid);
            if (id == 0) continue;
            const TmxTileset* ts = m.tilesetForGid(id);
            if (!ts) continue;
            uint32_t local = id - ts->firstGid;
            Texture* tex = nullptr;
            Rect src;  // pixels in the image, y down
            if (ts->isImageCollection()) {
                const TmxTile* t = ts->tile(local);
                if (!t) continue;
                tex = textureFor(t->imagePath);
                // A tile of an image collection has an image to itself, so the source is the whole
                // picture.
                if (tex) src = Rect(0, 0, float(tex->getPixelsWide()), float(tex->getPixelsHigh()));
                if (!tex) missing.insert(t->imageSource);
            } else {
                tex = textureFor(ts->imagePath);
                src = ts->tileRect(local);
                if (!tex) missing.insert(ts->imageSource);
            }
            if (!tex || src.size.width <= 0 || src.size.height <= 0) continue;
            const float texW = float(tex->getPixelsWide()), texH = float(tex->getPixelsHigh());
            // Both sizes are divisors in the uv sums below.
            if (texW <= 0 || texH <= 0) continue;

            const bool diag = tmxFlippedD(gid);
            // A diagonal flip swaps the axes, so a 16 x 32 source covers 32 x 16 on the map.
            const float w = diag ? src.size.height : src.size.width;
            const float h = diag ? src.size.width : src.size.height;
            Vec2 cell = tmxTilePosition(m, col, row);
            // Isometric tiles are centred across their cell: with 64 wide cells, a 96 wide image
            // starts at cell.x + 32 - 48, 16 to the left. Other tiles start at the cell's left
            // edge. In both cases a taller image grows upwards.
            Vec2 bl = iso ? Vec2(cell.x + float(m.tileWidth) / 2 - w / 2, cell.y) : cell;
            bl += Vec2(ts->tileOffset.x, -ts->tileOffset.y);

            // Indices are 16 bit, so a batch holds at most 65536 vertices, or 16384 tiles, and its
            // last index is 65535.
            if (!current || current->texture.get() != tex || current->vertices.size() + 4 > 65536) {
                batches_.emplace_back();
                current = &batches_.back();
                current->texture = RefPtr<Texture>(tex);
            }
            // Corners in image terms (s right, t down), bottom-left first, then through the flips.
            const float cs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            const Vec2 pos[4] = {bl, bl + Vec2(w, 0), bl + Vec2(w, h), bl + Vec2(0, h)};
            auto base = static_cast<uint16_t>(current->vertices.size());
            for (int k = 0; k < 4; ++k) {
                float s = cs[k][0], t = cs[k][1];
                // This goes from a drawn corner back to the image, so the flips are undone in
                // reverse and the diagonal swap must come last. With H and D set, the top-left
                // corner (0, 0) becomes (1, 0), then (0, 1): it shows the image's bottom-left, a
                // quarter turn clockwise.
                if (tmxFlippedV(gid)) t = 1 - t;
                if (tmxFlippedH(gid)) s = 1 - s;
                if (diag) std::swap(s, t);
                Vertex v;
                v.pos = pos[k];
                v.uv = Vec2((src.origin.x + s * src.size.width) / texW, (src.origin.y + t * src.size.height) / texH);
                current->vertices.push_back(v);
            }
            // Two triangles that share the diagonal from bottom-left to top-right; base makes the
            // indices relative to this batch.
            const uint16_t idx[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                     base, uint16_t(base + 2), uint16_t(base + 3)};
            current->indices.insert(current->indices.end(), idx, idx + 6);
            ++quadCount_;
        }
    }
    for (const std::string& s : missing)
        reportMissingLookup(LookupKind::File, s, (m.filename.empty() ? std::string("map") : m.filename) + ", layer \"" + l.name + "\"");
}

void TmxLayerNode::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!built_) build();
    const Color3B& c = getDisplayedColor();
    const uint8_t a = getDisplayedOpacity();
    for (const Batch& b : batches_) {
        Texture* tex = b.texture.get();
        if (!tex) continue;
        Color4B color(c.r, c.g, c.b, a);
        // Premultiplied textures need the tint scaled by alpha as well, or a fading layer would
        // stay too bright: red 200 at alpha 128 becomes 100.
        if (tex->hasPremultipliedAlpha())
            color = Color4B(uint8_t(c.r * a / 255), uint8_t(c.g * a / 255), uint8_t(c.b * a / 255), a);
        // scratch_ is refilled for the next batch, so its data pointer is good only during this
        // pass of the loop. The batch itself stays in local space for the next frame.
        scratch_.resize(b.vertices.size());
        for (size_t i = 0; i < b.vertices.size(); ++i) {
            scratch_[i] = b.vertices[i];
            scratch_[i].pos = nodeToWorld.apply(b.vertices[i].pos);
            scratch_[i].color = color;
        }
        renderer.drawTriangles(tex, scratch_.data(), scratch_.size(), b.indices.data(), b.indices.size(),
                               tex->defaultBlendFunc());
    }
}

// ---------------------------------------------------------------------------------------
// TmxMapNode

TmxMapNode* TmxMapNode::create(const std::string& tmxFile) { return createAutoreleased<TmxMapNode>(tmxFile); }

// A node whose init fails has not been passed to autorelease, so it is deleted here directly.
TmxMapNode* TmxMapNode::createWithXml(const std::string& xml, const std::string& folder) {
    auto* node = new TmxMapNode();
    if (node->initWithXml(xml, folder)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

TmxMapNode* TmxMapNode::createWithMapInfo(std::unique_ptr<TmxMapInfo> map) {
    auto* node = new TmxMapNode();
    if (node->initWithMapInfo(std::move(map))) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool TmxMapNode::init(const std::string& tmxFile) { return initWithSharedInfo(TmxMapInfo::loadShared(tmxFile)); }

bool TmxMapNode::initWithXml(const std::string& xml, const std::string& folder) {
    return initWithMapInfo(TmxMapInfo::createFromXml(xml, folder));
}

bool TmxMapNode::initWithMapInfo(std::unique_ptr<TmxMapInfo> map) {
    // A null unique_ptr becomes a null shared_ptr, which initWithSharedInfo refuses, so failed
    // parsing needs no test of its own here.
    return initWithSharedInfo(std::shared_ptr<const TmxMapInfo>(std::move(map)));
}

bool TmxMapNode::initWithSharedInfo(std::shared_ptr<const TmxMapInfo> map) {
    if (!map || !Node::init()) return false;
    map_ = std::move(map);
    setContentSize(tmxMapContentSize(*map_));
    for (size_t i = 0; i < map_->layers.size(); ++i) {
        TmxLayerNode* layer = TmxLayerNode::create(map_, i);
        if (layer) addChild(layer, map_->layers[i].order, map_->layers[i].name);
    }
    return true;
}

// Looks at direct children only and skips nodes of other types. If two layers share a name, the
// first in child order is returned.
TmxLayerNode* TmxMapNode::getLayer(const std::string& name) const {
    for (Node* c : getChildren()) {
        auto* l = dynamic_cast<TmxLayerNode*>(c);
        if (l && l->getName() == name) return l;
    }
    return nullptr;
}

const TmxProperties* TmxMapNode::getPropertiesForGID(uint32_t gid) const {
    const TmxTileset* ts = map_->tilesetForGid(gid);
    if (!ts) return nullptr;
    // Tiles are looked up by their id within the tileset, hence the subtraction of firstGid from
    // the id without flags. A tile with no entry gives null, not an empty set.
    const TmxTile* t = ts->tile(tmxGidId(gid) - ts->firstGid);
    return t ? &t->properties : nullptr;
}

}  // namespace eng
