#include "battle/world/TiledObjectBodyCreator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/util/PhysicsUtils.h"
#include "engine/base/Log.h"
#include "engine/tmx/TmxMapNode.h"

using eng::TmxObject;
using eng::Vec2;

namespace {

float cross(const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether Box2D can make a polygon of these vertices: after welding points closer than its
// tolerance, their convex hull must have at least three corners and a real area. Box2D itself
// would substitute a 1-metre box (or assert) for anything less.
bool polygonIsBuildable(const b2Vec2* vertices, int count) {
    std::vector<b2Vec2> ps;
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int i = 0; i < count; ++i) {
        if (!vertices[i].IsValid()) return false;
        bool unique = true;
        for (const b2Vec2& p : ps)
            if (b2DistanceSquared(vertices[i], p) < weld) unique = false;
        if (unique) ps.push_back(vertices[i]);
    }
    if (ps.size() < 3) return false;
    std::sort(ps.begin(), ps.end(), [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<b2Vec2> hull(ps.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < ps.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], ps[i]) <= 0) --k;
        hull[k++] = ps[i];
    }
    for (size_t i = ps.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], ps[i - 1]) <= 0) --k;
        hull[k++] = ps[i - 1];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    if (hull.size() < 3) return false;
    float area = 0;
    for (size_t i = 0; i < hull.size(); ++i) area += b2Cross(hull[i], hull[(i + 1) % hull.size()]);
    return area * 0.5f > b2_linearSlop * b2_linearSlop;
}

b2Vec2 metres(const Vec2& pixels) { return b2Vec2(pixels.x / kPixelsPerMetre, pixels.y / kPixelsPerMetre); }

}  // namespace

std::string tmxObjectText(const TmxObject& object, const std::string& key) {
    if (const eng::TmxProperty* p = object.properties.find(key)) return p->value;
    if (key == "type") return object.type;
    if (key == "name") return object.name;
    return "";
}

void TiledObjectBodyCreator::initMap(const eng::TmxMapNode* map, b2World* world) {
    map_ = map;
    world_ = world;
    if (!map) return;
    orientation_ = map->getOrientation() == eng::TmxOrientation::Isometric ? kOrientationIsometric : 0;
    mapSize_ = map->getMapSize();
    tileSize_ = map->getTileSize();  // content scale factor 1
}

int TiledObjectBodyCreator::getObjectType(const TmxObject& object) {
    const std::string type = tmxObjectText(object, "type");
    if (type == "Circle") return kCircle;
    if (type == "Rect") return kRect;
    if (object.shape == eng::TmxShape::Polygon) return kPolygon;
    if (object.shape == eng::TmxShape::Polyline) return kPolyline;
    return kNone;
}

Vec2 TiledObjectBodyCreator::nodePoint(const Vec2& filePoint) const {
    return map_ ? eng::tmxObjectPointToNode(map_->getMapInfo(), filePoint) : filePoint;
}

Vec2 TiledObjectBodyCreator::isometricReferencePoint(const TmxObject& object) const {
    return nodePoint(Vec2(object.x, object.y + object.height));
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::polygonFrom(const b2Vec2* vertices, int count, const char* what) const {
    if (count < 3 || count > b2_maxPolygonVertices || !polygonIsBuildable(vertices, count)) {
        ENG_WARN("map body: %s of %d points has no area Box2D can build; no body", what, count);
        return nullptr;
    }
    auto shape = std::make_unique<b2PolygonShape>();
    shape->Set(vertices, count);
    auto def = std::make_unique<FixtureDef>();
    def->setShape(std::move(shape));
    return def;
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::edgesFrom(const b2Vec2* vertices, int count) const {
    if (count < 2) {
        ENG_WARN("map body: polyline of %d points; no body", count);
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        if (!vertices[i].IsValid()) return nullptr;
    for (int i = 1; i < count; ++i) {
        if (b2DistanceSquared(vertices[i - 1], vertices[i]) <= b2_linearSlop * b2_linearSlop) {
            ENG_WARN("map body: polyline repeats its point %d; no body", i);
            return nullptr;
        }
    }
    std::unique_ptr<FixtureDef> head;
    FixtureDef* tail = nullptr;
    for (int i = 1; i < count; ++i) {
        auto edge = std::make_unique<b2EdgeShape>();
        edge->SetTwoSided(vertices[i - 1], vertices[i]);
        auto def = std::make_unique<FixtureDef>();
        def->setShape(std::move(edge));
        FixtureDef* raw = def.get();
        if (tail) tail->next = std::move(def);
        else head = std::move(def);
        tail = raw;
    }
    return head;
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createIsometricRect(const TmxObject& object) const {
    if (!(object.width > 0) || !(object.height > 0)) {
        ENG_WARN("map body: rectangle %d has no size; no body", object.id);
        return nullptr;
    }
    const Vec2 ref = isometricReferencePoint(object);
    const Vec2 corners[4] = {Vec2(object.x, object.y + object.height), Vec2(object.x, object.y),
                             Vec2(object.x + object.width, object.y), Vec2(object.x + object.width, object.y + object.height)};
    b2Vec2 v[4];
    for (int i = 0; i < 4; ++i) v[i] = metres(nodePoint(corners[i]) - ref);
    return polygonFrom(v, 4, "rectangle");
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createIsometricPolygon(const TmxObject& object) const {
    const int count = int(object.points.size());
    if (count > b2_maxPolygonVertices) {
        ENG_WARN("map body: polygon %d has %d points, more than %d; no body", object.id, count, b2_maxPolygonVertices);
        return nullptr;
    }
    const Vec2 ref = isometricReferencePoint(object);
    std::vector<b2Vec2> v;
    for (const Vec2& p : object.points) v.push_back(metres(nodePoint(Vec2(object.x + p.x, object.y + p.y)) - ref));
    return polygonFrom(v.data(), count, "polygon");
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createIsometricPolyline(const TmxObject& object) const {
    const Vec2 ref = isometricReferencePoint(object);
    std::vector<b2Vec2> v;
    v.reserve(32);
    for (const Vec2& p : object.points) v.push_back(metres(nodePoint(Vec2(object.x + p.x, object.y + p.y)) - ref));
    return edgesFrom(v.data(), int(v.size()));
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createOrthogonalRect(const TmxObject& object) const {
    if (!(object.width > 0) || !(object.height > 0)) return nullptr;
    const float w = object.width / kPixelsPerMetre, h = object.height / kPixelsPerMetre;
    b2Vec2 v[4] = {{0, 0}, {0, -h}, {w, -h}, {w, 0}};
    return polygonFrom(v, 4, "rectangle");
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createOrthogonalCircle(const TmxObject& object) const {
    const float r = std::min(object.width, object.height) / 2 / kPixelsPerMetre;
    if (!(r > 0)) return nullptr;
    auto shape = std::make_unique<b2CircleShape>();
    shape->m_radius = r;
    shape->m_p.Set(object.width / 2 / kPixelsPerMetre, -object.height / 2 / kPixelsPerMetre);
    auto def = std::make_unique<FixtureDef>();
    def->setShape(std::move(shape));
    return def;
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createOrthogonalPolygon(const TmxObject& object) const {
    const int count = int(object.points.size());
    if (count > b2_maxPolygonVertices) return nullptr;
    std::vector<b2Vec2> v;
    for (const Vec2& p : object.points) v.emplace_back(p.x / kPixelsPerMetre, -p.y / kPixelsPerMetre);
    return polygonFrom(v.data(), count, "polygon");
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createOrthogonalPolyline(const TmxObject& object) const {
    std::vector<b2Vec2> v;
    for (const Vec2& p : object.points) v.emplace_back(p.x / kPixelsPerMetre, -p.y / kPixelsPerMetre);
    return edgesFrom(v.data(), int(v.size()));
}

void TiledObjectBodyCreator::createMapObjectBody(MapBodyHandOver& handOver, const std::string& groupName,
                                                 const Vec2& offset) {
    if (!map_ || !world_) return;
    const eng::TmxObjectGroup* group = map_->getObjectGroup(groupName);
    if (!group) return;
    if (orientation_ != kOrientationIsometric) return;
    const Vec2 mapOrigin = map_->getPosition();  // the TMX node inside its map node
    for (const TmxObject& object : group->objects) {
        const Vec2 position = isometricReferencePoint(object) + mapOrigin + offset;
        std::unique_ptr<FixtureDef> def;
        switch (getObjectType(object)) {
            case kPolyline: def = createIsometricPolyline(object); break;
            case kRect: def = createIsometricRect(object); break;
            case kPolygon: def = createIsometricPolygon(object); break;
            default: break;
        }
        if (!def) continue;
        def->setFilter(1, 3, 1);
        b2BodyDef bodyDef;
        bodyDef.type = b2_staticBody;
        bodyDef.position = metres(position);
        if (!bodyDef.position.IsValid()) continue;
        const std::string charId = tmxObjectText(object, "char_id");
        if (tmxObjectText(object, "astar") != "false") {
            b2Body* body = world_->CreateBody(&bodyDef);
            def->createFixtures(body);
            if (!charId.empty()) handOver.objectBodies.push_back({charId, body});
        } else if (!charId.empty()) {
            PendingNoPathBody pending;
            pending.fixture = std::move(*def);
            pending.name = charId;
            pending.x = bodyDef.position.x;
            pending.y = bodyDef.position.y;
            handOver.noPathBodies.push_back(std::move(pending));
        }
    }
}
