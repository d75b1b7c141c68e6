#include "battle/world/TileMapNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/world/RayCastAnyCallback.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/TiledObjectBodyCreator.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"
#include "data/util/GameUtils.h"
#include "data/util/KeptValues.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/core/Scene.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/skeleton/SkeletonNode.h"

using eng::Size;
using eng::TmxObject;
using eng::Vec2;

namespace {
constexpr const char* kMapObjSkeletonFolder = "Res/map/mapobj_effect/json/";
constexpr const char* kMapObjAtlas = "Res/map/mapobj_effect/image/map_obj.txt";
constexpr const char* kGridCellImage = "Res/box/popup_1.png";
constexpr const char* kBoundaryImage = "Res/box/ingame_area.png";

b2Vec2 metres(const Vec2& p) { return b2Vec2(p.x / TileMapCombineNode::kPixelsPerMetre, p.y / TileMapCombineNode::kPixelsPerMetre); }

bool isNone(const std::string& cell) { return cell.empty() || cell == "-1"; }

// Whether a fixture could stop a cast along a side of the square from lo to hi (metres) or
// hold a point of it: false only for a straight edge whose line leaves the whole square on
// one side, or whose ends both lie beyond the same end of the square's extent along the
// edge. The margin keeps a side lying on the line a candidate. Everything else (polygons,
// circles, chains) stays a candidate and gets the full test.
constexpr float kNearMargin = 1e-3f;
bool mayTouchSquare(const b2Fixture& fixture, const b2Vec2& lo, const b2Vec2& hi) {
    if (fixture.GetType() != b2Shape::e_edge) return true;
    const auto& edge = *static_cast<const b2EdgeShape*>(fixture.GetShape());
    const b2Transform& xf = fixture.GetBody()->GetTransform();
    const b2Vec2 a = b2Mul(xf, edge.m_vertex1), b = b2Mul(xf, edge.m_vertex2);
    const b2Vec2 corners[4] = {lo, b2Vec2(lo.x, hi.y), hi, b2Vec2(hi.x, lo.y)};
    const b2Vec2 d = b - a;
    const float len = d.Length();
    if (len <= 0.f) return true;
    const b2Vec2 n(-d.y / len, d.x / len);
    float minSide = b2_maxFloat, maxSide = -b2_maxFloat, minAlong = b2_maxFloat, maxAlong = -b2_maxFloat;
    for (const b2Vec2& c : corners) {
        const float side = b2Dot(n, c - a), along = b2Dot(d, c - a) / len;
        minSide = std::min(minSide, side);
        maxSide = std::max(maxSide, side);
        minAlong = std::min(minAlong, along);
        maxAlong = std::max(maxAlong, along);
    }
    if (minSide > kNearMargin || maxSide < -kNearMargin) return false;
    return !(maxAlong < -kNearMargin || minAlong > len + kNearMargin);
}

// True when some fixture may stop a side of the square from lo to hi (metres) or hold a
// point inside it: the broad phase gives every fixture whose box overlaps the square, widened
// by the margin, and mayTouchSquare drops the straight edges that pass it by.
bool anyFixtureNear(const b2World& world, const b2Vec2& lo, const b2Vec2& hi) {
    struct Any : b2QueryCallback {
        b2Vec2 lo, hi;
        bool found = false;
        bool ReportFixture(b2Fixture* fixture) override {
            found = mayTouchSquare(*fixture, lo, hi);
            return !found;
        }
    } any;
    any.lo = lo;
    any.hi = hi;
    b2AABB box;
    box.lowerBound = b2Vec2(lo.x - kNearMargin, lo.y - kNearMargin);
    box.upperBound = b2Vec2(hi.x + kNearMargin, hi.y + kNearMargin);
    world.QueryAABB(&any, box);
    return any.found;
}

// ---- walk grids kept between battles
// A map's walk grid follows from its tile geometry, where it and its path area lie and every
// fixture of the physics world when it is built: the same stage gives the same grid battle
// after battle. The key holds all of that byte for byte, so a grid is only reused where the
// cell-by-cell test would give it again; a few keys are kept (the stages of one sitting).
class WalkGridKey {
public:
    // A value's bytes: a copy of a fixed size into room made beforehand, so a key of many
    // small values costs few calls.
    template <class T>
    void put(const T& v) {
        if (used_ + sizeof v > bytes_.size()) bytes_.resize(std::max(bytes_.size() * 2, used_ + sizeof v));
        std::memcpy(bytes_.data() + used_, &v, sizeof v);
        used_ += sizeof v;
    }
    void put(const b2Vec2& v) {
        put(v.x);
        put(v.y);
    }
    void put(const Vec2& v) {
        put(v.x);
        put(v.y);
    }
    void put(const b2Vec2* v, int n) {
        put(n);
        for (int i = 0; i < n; ++i) put(v[i]);
    }
    void reserve(size_t n) {
        if (n > bytes_.size()) bytes_.resize(n);
    }
    std::string take() {
        bytes_.resize(used_);
        used_ = 0;
        return std::move(bytes_);
    }

private:
    std::string bytes_;
    size_t used_ = 0;
};

void putFixtures(WalkGridKey& key, b2World& world) {
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        key.put(char(b->GetUserData().pointer == 0));
        key.put(char(b->IsEnabled()));
        key.put(b->GetTransform().p);
        key.put(b->GetTransform().q.s);
        key.put(b->GetTransform().q.c);
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            const b2Shape* shape = f->GetShape();
            key.put(int(shape->GetType()));
            key.put(shape->m_radius);
            switch (shape->GetType()) {
            case b2Shape::e_circle: key.put(static_cast<const b2CircleShape*>(shape)->m_p); break;
            case b2Shape::e_edge: {
                const auto* e = static_cast<const b2EdgeShape*>(shape);
                const b2Vec2 v[4] = {e->m_vertex0, e->m_vertex1, e->m_vertex2, e->m_vertex3};
                key.put(v, 4);
                key.put(char(e->m_oneSided));
                break;
            }
            case b2Shape::e_polygon: {
                const auto* poly = static_cast<const b2PolygonShape*>(shape);
                key.put(poly->m_vertices, poly->m_count);
                break;
            }
            case b2Shape::e_chain: {
                const auto* c = static_cast<const b2ChainShape*>(shape);
                key.put(c->m_vertices, c->m_count);
                key.put(c->m_prevVertex);
                key.put(c->m_nextVertex);
                break;
            }
            default: break;
            }
        }
        key.put(char(0x7f));  // end of the body
    }
}

// A kept grid: its blocked flags, for a grid of up to kKeptCellsMax cells the whole cell list
// (centres and all), and the searches answered on it. A later build shares both while its
// grid stays unchanged, instead of laying the cells out again or searching again.
struct KeptWalkGrid {
    std::vector<uint8_t> blocked;
    std::shared_ptr<const std::vector<AStarNode>> cells;  // shared with the grids built from it
    std::shared_ptr<AStarRouteMemo> routes;
};
constexpr size_t kKeptWalkGrids = 16;
constexpr size_t kKeptCellsMax = 4096;
std::map<std::string, KeptWalkGrid>& keptWalkGrids() {
    // The key holds every input of the grid, so a kept grid cannot be stale: they outlive the
    // loading scene's purge (a few KB each, at most kKeptWalkGrids of them) and go, to be safe,
    // when a table may have changed.
    static KeptUnder<std::map<std::string, KeptWalkGrid>> grids(tableValuesVersion);
    return grids.get();
}

float number(const std::string& cell) {
    if (isNone(cell)) return 0.f;
    char* end = nullptr;
    float v = std::strtof(cell.c_str(), &end);
    return std::isfinite(v) ? v : 0.f;
}
}  // namespace

TileMapNode* TileMapNode::create() { return eng::createAutoreleased<TileMapNode>(); }

bool TileMapNode::init() {
    pathAreaOrigin_ = Vec2();
    pathAreaSize_ = Size();
    tileSize_ = Size();
    mapSize_ = Size();
    gridSize_ = Size();
    physicsWorld_ = nullptr;
    tmxMap_.reset();
    gridDisplay_.reset();
    boundaryPoints_.clear();
    return Node::init();
}

TileMapNode::~TileMapNode() = default;

Vec2 TileMapNode::getScreenPointIsometricTileMapObject(const Vec2& objectPoint) const {
    if (!tmxMap_) return objectPoint;
    return tmxMap_->objectPointToNode(objectPoint) + tmxMap_->getPosition();
}

Vec2 TileMapNode::worldPoint(const Vec2& objectPoint) const {
    return getScreenPointIsometricTileMapObject(objectPoint) + getPosition();
}

bool TileMapNode::loadIsolTileMap(TileMapCombineNode* world, const std::string& path, b2World* physicsWorld) {
    eng::TmxMapNode* tmx = eng::TmxMapNode::create(path);
    if (!tmx) {
        ENG_WARN("tile map %s does not load", path.c_str());
        return false;
    }
    return loadIsolTileMapWithTmx(world, tmx, physicsWorld);
}

bool TileMapNode::loadIsolTileMapWithTmx(TileMapCombineNode* world, eng::TmxMapNode* tmx, b2World* physicsWorld) {
    // 1. the TMX map
    if (!tmx) return false;
    physicsWorld_ = physicsWorld;
    if (tmxMap_) tmxMap_->removeFromParent();
    boundaryPoints_.clear();
    tmxMap_ = tmx;
    addChild(tmx);
    // 2. sizes (the engine draws one pixel per point: tile sizes divide by 1)
    tileSize_ = tmx->getTileSize();
    mapSize_ = tmx->getContentSize();
    setContentSize(mapSize_);
    // 3. to 5. areas and points of "info_object"
    getAStarRectInfo();
    getBoundaryPointInfo();
    getMapEvetnInfo(world);
    // 6. collision bodies
    if (world && physicsWorld) {
        TiledObjectBodyCreator creator;
        creator.initMap(tmx, physicsWorld);
        creator.createMapObjectBody(world->bodyHandOver(), "collision_line", getPosition());
    }
    // 7. walk grid, 8. its display: a developer view of a sprite per cell, built when it is
    // first shown (most battles never show it); a display of an earlier grid goes.
    setAstarPathFinderInfo();
    if (gridDisplay_) {
        gridDisplay_->removeFromParent();
        gridDisplay_.reset();
    }
    return true;
}

void TileMapNode::getAStarRectInfo() {
    std::vector<Vec2> points;
    if (const eng::TmxObjectGroup* info = tmxMap_->getObjectGroup("info_object"))
        for (const TmxObject& o : info->objects)
            if (o.name == "astar_rect_point") points.push_back(getScreenPointIsometricTileMapObject(Vec2(o.x, o.y)));
    if (points.size() == 4) {
        float minX = mapSize_.width, minY = mapSize_.height, maxX = -1, maxY = -1;
        for (const Vec2& p : points) {
            if (p.x <= minX) minX = p.x;
            if (p.y <= minY) minY = p.y;
            if (p.x >= maxX) maxX = p.x;
            if (p.y >= maxY) maxY = p.y;
        }
        pathAreaOrigin_ = Vec2(minX, minY) + getPosition();
        pathAreaSize_ = Size(maxX - minX, maxY - minY);
    } else {
        pathAreaOrigin_ = getPosition();
        pathAreaSize_ = Size(mapSize_.width, mapSize_.height + tmxMap_->getMapSize().height / 2);
    }
}

bool TileMapNode::pathAreaContains(const Vec2& p) const {
    return p.x >= pathAreaOrigin_.x && p.x <= pathAreaOrigin_.x + pathAreaSize_.width && p.y >= pathAreaOrigin_.y &&
           p.y <= pathAreaOrigin_.y + pathAreaSize_.height;
}

void TileMapNode::getBoundaryPointInfo() {
    const eng::TmxObjectGroup* info = tmxMap_->getObjectGroup("info_object");
    if (!info) return;
    for (const TmxObject& o : info->objects) {
        if (o.name != "boundary_point" || !o.properties.has("boundary_map")) continue;
        Vec2 p = worldPoint(Vec2(o.x, o.y));
        boundaryPoints_.push_back({o.properties.getString("boundary_map"), p.x, p.y});
    }
}

void TileMapNode::getMapEvetnInfo(TileMapCombineNode* world) {
    const eng::TmxObjectGroup* info = tmxMap_->getObjectGroup("info_object");
    if (!info || !world) return;
    for (const TmxObject& o : info->objects) {
        if (o.name != "event") continue;
        const std::string type = tmxObjectText(o, "type");
        if (type == "STEP_POS" || type == "TOUCH_POS") {
            const std::vector<Vec2> corners = {worldPoint(Vec2(o.x, o.y)), worldPoint(Vec2(o.x, o.y + o.height)),
                                               worldPoint(Vec2(o.x + o.width, o.y + o.height)),
                                               worldPoint(Vec2(o.x + o.width, o.y))};
            world->addMapEventAreaCondition(o.properties.getString("event_id"), type == "STEP_POS" ? 14 : 16, corners);
            eng::DrawNode* outline = eng::DrawNode::create();
            outline->drawPolygon(corners, eng::Color4F(0, 0, 0, 0), 2.f, eng::Color4F(1, 0, 0, 1));
            world->debugNodeAddDrawNode(outline);
        } else if (type == "NPC_CLICK") {
            MAP_OBJ_NODE object;
            eng::Node* marker = eng::Node::create();
            marker->setPosition(worldPoint(Vec2(o.x, o.y)));
            world->addChild(marker);
            object.secondNode = marker;
            object.enabled = 1;
            if (o.properties.has("obj_id")) object.name = o.properties.getString("obj_id");
            if (o.properties.has("event_id")) object.eventId = o.properties.getString("event_id");
            MAP_OBJ_NODE& listed = world->addMapObject(std::move(object));
            if (!listed.name.empty()) world->checkMapObjectB2dBody(listed);
        }
    }
}

void TileMapNode::setAstarPathFinderInfo() {
    // A damaged map can give any area size: hold the cell counts within int before the grid
    // refuses what is too large.
    auto cellsAlong = [](float length) {
        double cells = double(length) / AStarPathNode::kCellSize;
        if (!(cells >= 0)) cells = 0;
        return int(std::min(cells, double(1 << 24))) + 1;
    };
    const int width = cellsAlong(pathAreaSize_.width);
    const int height = cellsAlong(pathAreaSize_.height);
    if (!AStarPathNode::acceptsSize(width, height)) {
        pathFinder_.initWalkAbility2dArray(width, height, pathAreaOrigin_);  // logs a refused size
        gridSize_ = Size();
        return;
    }
    gridSize_ = Size(float(width), float(height));
    WalkGridKey key;
    // Room for a body with a few fixtures each, so the key is not grown piece by piece.
    key.reserve(64 + (physicsWorld_ ? size_t(physicsWorld_->GetBodyCount()) * 128 : 0));
    key.put(width);
    key.put(height);
    key.put(pathAreaOrigin_);
    key.put(getPosition());
    if (tmxMap_) {
        const eng::TmxMapInfo& tmx = tmxMap_->getMapInfo();
        key.put(int(tmx.orientation));
        key.put(tmx.width);
        key.put(tmx.height);
        key.put(tmx.tileWidth);
        key.put(tmx.tileHeight);
        key.put(tmxMap_->getPosition());
    }
    key.put(char(physicsWorld_ != nullptr));
    if (physicsWorld_) putFixtures(key, *physicsWorld_);
    std::string grid = key.take();
    auto& kept = keptWalkGrids();
    if (auto it = kept.find(grid); it != kept.end()) {
        if (!pathFinder_.initWithCells(width, height, it->second.cells)) {
            pathFinder_.initWalkAbility2dArray(width, height, pathAreaOrigin_);
            pathFinder_.setBlockedCells(it->second.blocked);
        }
        pathFinder_.shareRouteMemo(it->second.routes);
        return;
    }
    pathFinder_.initWalkAbility2dArray(width, height, pathAreaOrigin_);
    fillWalkGrid(width, height);
    KeptWalkGrid made;
    made.blocked = pathFinder_.blockedCells();
    if (pathFinder_.cells().size() <= kKeptCellsMax)
        made.cells = std::make_shared<const std::vector<AStarNode>>(pathFinder_.cells());
    made.routes = std::make_shared<AStarRouteMemo>();
    pathFinder_.shareRouteMemo(made.routes);
    if (kept.size() >= kKeptWalkGrids) kept.clear();
    kept.emplace(std::move(grid), std::move(made));
}

void TileMapNode::clearKeptWalkGrids() { keptWalkGrids().clear(); }

TileMapNode::KeptWalkGrids TileMapNode::keptWalkGridStats() {
    KeptWalkGrids s;
    for (const auto& [key, grid] : keptWalkGrids()) {
        ++s.grids;
        s.bytes += key.size() + grid.blocked.size() + (grid.cells ? grid.cells->size() * sizeof(AStarNode) : 0);
        if (grid.routes) {
            s.routes += grid.routes->routes.size();
            s.bytes += grid.routes->pathCells * sizeof(int32_t);
        }
    }
    return s;
}

void TileMapNode::fillWalkGrid(int width, int height) {
    const float half = AStarPathNode::kCellSize / 2;
    // A disabled body is not in the broad phase, yet a cell inside it counts as blocked.
    bool disabledMapBody = false;
    if (physicsWorld_)
        for (b2Body* b = physicsWorld_->GetBodyList(); b; b = b->GetNext())
            if (!b->IsEnabled() && b->GetUserData().pointer == 0 && b->GetFixtureList()) disabledMapBody = true;
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            AStarNode* cell = pathFinder_.cell(i, j);
            if (cell->blocked) continue;
            const Vec2 c = cell->centre;
            // Off the tiles.
            if (!isTileMapPoint(c)) {
                cell->blocked = 1;
                continue;
            }
            if (!physicsWorld_) continue;
            // Most cells lie clear of every fixture: a cell no fixture can touch is neither
            // inside a body nor crossed by one, so it needs no casts.
            const Vec2 corners[4] = {Vec2(c.x - half, c.y - half), Vec2(c.x - half, c.y + half),
                                     Vec2(c.x + half, c.y + half), Vec2(c.x + half, c.y - half)};
            if (!disabledMapBody && !anyFixtureNear(*physicsWorld_, metres(corners[0]), metres(corners[2]))) continue;
            // Inside a map body (units carry themselves as user data).
            const b2Vec2 m = metres(c);
            bool inside = false;
            for (b2Body* b = physicsWorld_->GetBodyList(); b && !inside; b = b->GetNext())
                if (b->GetUserData().pointer == 0 && b->GetFixtureList() && b->GetFixtureList()->TestPoint(m)) inside = true;
            if (inside) {
                cell->blocked = 1;
                continue;
            }
            // A side of the cell's square crosses a fixture.
            for (int k = 0; k < 4; ++k) {
                if (rayCastAny(physicsWorld_, metres(corners[k]), metres(corners[(k + 1) % 4])).m_hit) {
                    cell->blocked = 1;
                    break;
                }
            }
        }
    }
}

bool TileMapNode::isTileMapPoint(const Vec2& point) const {
    if (!tmxMap_) return false;
    return tmxMap_->tileCoordAt(point - getPosition() - tmxMap_->getPosition()).valid();
}

Vec2 TileMapNode::getMapTilePosition(int column, int row) const {
    if (!tmxMap_) return Vec2();
    const eng::TmxTileCoord coord{column, row};
    Vec2 corner;
    if (eng::TmxLayerNode* base = tmxMap_->getLayer("base"))
        corner = base->getPositionAt(coord) + base->getPosition();
    else
        corner = tmxMap_->positionAt(coord);
    return corner + tmxMap_->getPosition() + Vec2(tileSize_.width / 2, tileSize_.height / 2);
}

int TileMapNode::tapWithPoint(std::vector<Vec2>& points, int bank, const Vec2& start, const Vec2& end) {
    if (bank != 1 && bank != 2) return 0;
    if (!pathAreaContains(end)) return 0;
    const int result = pathFinder_.AStarFindPath(bank, start - pathAreaOrigin_, end - pathAreaOrigin_);
    pathFinder_.setPathStatus(bank, result);
    if (result == AStarPathNode::kSameCell) return 1;
    if (result != AStarPathNode::kFound) return 0;
    if (!checkFirstPointAndSecondPoint(bank, start)) return 0;
    pathFinder_.ReadPath(points, bank);
    return 1;
}

int TileMapNode::checkFirstPointAndSecondPoint(int bank, const Vec2& start) {
    Vec2 legs[3] = {start};
    size_t count = 1;
    for (int n = 1; n <= 2; ++n)
        if (pathFinder_.getPathOnePoint(bank, n, &legs[count])) ++count;
    for (size_t k = 1; k < count; ++k) {
        RayCastAnyCallback hit = rayCastAny(physicsWorld_, metres(legs[k - 1]), metres(legs[k]));
        if (hit.m_hit && hit.m_fixture && hit.m_fixture->GetBody()->GetUserData().pointer == 0) return 0;
    }
    return 1;
}

void TileMapNode::debugAStarBlockShow() {
    if (gridDisplay_) {
        gridDisplay_->removeFromParent();
        gridDisplay_.reset();
    }
    eng::LayerColor* layer = eng::LayerColor::create(eng::Color4B(128, 128, 128, 50), mapSize_.width, mapSize_.height);
    gridDisplay_ = layer;
    addChild(layer);
    const int w = pathFinder_.width(), h = pathFinder_.height();
    if (int64_t(w) * h > kMaxDisplayCells) {
        ENG_WARN("walk grid of %s has %d x %d cells; its display shows none", mapName_.c_str(), w, h);
        return;
    }
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            const AStarNode* cell = std::as_const(pathFinder_).cell(i, j);
            eng::Sprite* box = eng::Sprite::create(kGridCellImage);
            if (!box) return;  // the image is missing (reported by the loader)
            const Size s = box->getContentSize();
            if (s.width > 0 && s.height > 0) box->setScale(30.f / s.width, 30.f / s.height);
            box->setOpacity(50);
            box->setPosition(cell->centre - getPosition());
            if (cell->blocked) box->setColor(eng::Color3B(0, 0, 255));
            layer->addChild(box);
        }
    }
    for (const BOUNDARY_POINT_INFO& b : boundaryPoints_) {
        eng::Sprite* mark = eng::Sprite::create(kBoundaryImage);
        if (!mark) break;
        const Size s = mark->getContentSize();
        if (s.width > 0 && s.height > 0) mark->setScale(10.f / s.width, 10.f / s.height);
        mark->setColor(eng::Color3B(255, 0, 0));
        mark->setPosition(Vec2(b.x, b.y) - getPosition());
        layer->addChild(mark);
    }
}

void TileMapNode::setShwoAStarBlock(bool show) {
    if (show && !gridDisplay_ && tmxMap_) debugAStarBlockShow();
    if (gridDisplay_) gridDisplay_->setVisible(show);
}

// ---- placement

void TileMapNode::addAllDummyPoint(TileMapCombineNode* world, float top) {
    (void)top;
    if (!world || !tmxMap_) return;
    const eng::TmxObjectGroup* dummy = tmxMap_->getObjectGroup("dummy");
    if (!dummy) return;
    world->reserveDummyPoints(dummy->objects.size());
    for (const TmxObject& o : dummy->objects) {
        if (o.name.empty()) continue;
        const Vec2 p = worldPoint(Vec2(o.x, o.y));
        world->addDummyPoint({mapName_, o.name, p.x, p.y});
    }
}

namespace {
// The columns of an "object_data" row a decoration is made from, converted once per row and
// kept until the loading scene's purge or a table change (data/util/KeptValues.h).
struct DecoRow {
    std::string id, image, skeleton, animation;  // columns 0, 1, 6, 7 ("-1" or "" for none)
    float dx = 0, dy = 0, scale = 0;             // columns 2 to 4
    bool flat = false;                           // column 5
};
std::unordered_map<std::string, DecoRow>& keptDecoRows() {
    static KeptUnder<std::unordered_map<std::string, DecoRow>> rows;
    return rows.get();
}
const DecoRow* decoRow(const std::string& objDataId) {
    auto& rows = keptDecoRows();
    if (auto it = rows.find(objDataId); it != rows.end()) return &it->second;
    const std::string* row = GameFileDataInfo::getInstance()->getValueDataFromKeyValMap("object_data", objDataId);
    if (!row) return nullptr;
    const std::vector<std::string_view> cells = table_text::fieldViews(*row);
    auto column = [&](int n) { return table_text::fieldAt(cells, n); };
    DecoRow d;
    d.id = column(0);
    d.image = column(1);
    d.dx = number(column(2));
    d.dy = number(column(3));
    d.scale = number(column(4));
    d.flat = int(number(column(5))) != 0;
    d.skeleton = column(6);
    d.animation = column(7);
    return &rows.emplace(objDataId, std::move(d)).first->second;
}
}  // namespace

void TileMapNode::clearKeptDecoRows() { keptDecoRows().clear(); }
size_t TileMapNode::keptDecoRowCount() { return keptDecoRows().size(); }

void TileMapNode::addDecoObject(TileMapCombineNode* world, float top, const std::string& objDataId,
                                const Vec2& objectPoint, const std::string& name, const std::string& eventId,
                                const std::string& tag) {
    const DecoRow* row = decoRow(objDataId);
    if (!row) {
        eng::reportMissingLookup(eng::LookupKind::TableRow, objDataId, "object_data");
        return;
    }
    const Vec2 point = getScreenPointIsometricTileMapObject(objectPoint);
    const float dx = row->dx, dy = row->dy, scale = row->scale;
    eng::Node* node = nullptr;
    eng::SkeletonNode* skeleton = nullptr;
    eng::Sprite* sprite = nullptr;
    if (!isNone(row->skeleton)) {
        auto data = world->spineSkeletonData(kMapObjSkeletonFolder + row->skeleton, kMapObjAtlas, nullptr);
        if (!data) return;  // reported by the loader
        skeleton = eng::SkeletonNode::createWithData(data);
        if (!skeleton) return;
        if (!skeleton->setAnimation(0, row->animation, true))
            eng::reportMissingLookup(eng::LookupKind::Animation, row->animation, kMapObjSkeletonFolder + row->skeleton);
        skeleton->setScale(scale);
        skeleton->update(float(uniformRand(0, 100000) % 10) / 10.f);
        skeleton->setPosition(point + Vec2(dx, dy) + getPosition());
        node = skeleton;
    } else if (!isNone(row->image)) {
        sprite = eng::Sprite::create(row->image);
        if (!sprite) return;  // reported by the loader
        const Size s = sprite->getContentSize();
        sprite->setAnchorPoint(Vec2(s.width > 0 ? dx / s.width : 0.f, s.height > 0 ? dy / s.height : 0.f));
        sprite->setScale(scale);
        sprite->setPosition(point + getPosition());
        node = sprite;
    } else {
        return;
    }
    world->addChild(node, row->flat ? 0 : 2 * int((top - node->getPositionY()) / 10.f) + 1);
    MAP_OBJ_NODE object;
    object.objectDataId = row->id;
    object.sprite = sprite;
    object.effectSkeleton = skeleton;
    object.enabled = 1;
    object.name = name;
    object.eventId = eventId;
    if (!tag.empty()) {
        eng::Label* label = eng::Label::createWithSystemFont(tag, "Arial", 20, Size(), eng::TextHAlignment::Center,
                                                             eng::TextVAlignment::Center);
        label->setPosition(Vec2());
        node->addChild(label, 1);
    }
    MAP_OBJ_NODE& listed = world->addMapObject(std::move(object));
    if (!listed.name.empty()) world->checkMapObjectB2dBody(listed);
}

void TileMapNode::addAllDecoObjdect(TileMapCombineNode* world, float top) {
    if (!world || !tmxMap_) return;
    const eng::TmxObjectGroup* deco = tmxMap_->getObjectGroup("deco_object");
    if (!deco) return;
    for (const TmxObject& o : deco->objects) {
        if (!o.properties.has("map_obj_id")) continue;
        addDecoObject(world, top, o.properties.getString("map_obj_id"), Vec2(o.x, o.y), o.properties.getString("obj_id"),
                      o.properties.getString("event_id"), o.properties.getString("tag"));
    }
}

void TileMapNode::addAllDecoObjdectFromCollisionLayer(TileMapCombineNode* world, float top) {
    if (!world || !tmxMap_) return;
    const eng::TmxObjectGroup* collision = tmxMap_->getObjectGroup("collision_line");
    if (!collision) return;
    for (const TmxObject& o : collision->objects) {
        if (o.shape != eng::TmxShape::Polyline || o.points.size() < 2 || !o.properties.has("map_obj_id")) continue;
        addDecoObject(world, top, o.properties.getString("map_obj_id"), Vec2(o.x + o.points[0].x, o.y + o.points[0].y),
                      o.properties.getString("char_id"), o.properties.getString("event_id"), o.properties.getString("tag"));
    }
}

bool TileMapNode::isPossibleAddHeroCharacter() const {
    const eng::TmxObjectGroup* info = tmxMap_ ? tmxMap_->getObjectGroup("info_object") : nullptr;
    return info && info->findObject("hero_spawn");
}

bool TileMapNode::getHeroSpawnPoint(Vec2* out) const {
    const eng::TmxObjectGroup* info = tmxMap_ ? tmxMap_->getObjectGroup("info_object") : nullptr;
    const TmxObject* spawn = info ? info->findObject("hero_spawn") : nullptr;
    if (!spawn) return false;
    if (out) *out = worldPoint(Vec2(spawn->x, spawn->y));
    return true;
}
