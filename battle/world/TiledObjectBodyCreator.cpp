/*
 * Turns the objects of a TMX group into static Box2D bodies, or into pending definitions for
 * bodies made later. initMap must come first, since it supplies the map, world and orientation
 * that createMapObjectBody checks. That method takes a group's shapes from a list shared by all
 * creators, or builds them through objectShapes and shapeOf, which pick a builder by object type.
 * Shapes are held in metres relative to a reference point, without the map's placement, so one
 * kept set serves the same parsed map wherever it is placed. Bodies and pending definitions go
 * back to the caller through the hand-over.
 */
#include "battle/world/TiledObjectBodyCreator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/util/KeptValues.h"
#include "data/util/PhysicsUtils.h"
#include "engine/base/Log.h"
#include "engine/tmx/TmxMapNode.h"

using eng::TmxObject;
using eng::Vec2;

namespace {

// Positive when the path o, a, b turns left, negative when it turns right, 0 when the points are
// in line. For (0,0), (1,0), (1,1) it gives 1.
float cross(const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether Box2D can make a polygon of these vertices: after welding points closer than its
// tolerance, their convex hull must have at least three corners and a real area. Box2D itself
// would substitute a 1-metre box (or assert) for anything less.
bool polygonIsBuildable(const b2Vec2* vertices, int count) {
    std::vector<b2Vec2> ps;
    // Half the slop, squared, because it is compared with squared distances below.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int i = 0; i < count; ++i) {
        if (!vertices[i].IsValid()) return false;
        bool unique = true;
        for (const b2Vec2& p : ps)
            if (b2DistanceSquared(vertices[i], p) < weld) unique = false;
        if (unique) ps.push_back(vertices[i]);
    }
    if (ps.size() < 3) return false;
    // The hull is built in one sweep to the right and one back, which works only on points ordered
    // by x and then by y.
    std::sort(ps.begin(), ps.end(), [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Each sweep adds a point at most once, so twice the point count is enough room.
    std::vector<b2Vec2> hull(ps.size() * 2);
    size_t k = 0;
    // Lower side of the hull. A middle point that makes a right turn or lies in line is dropped,
    // so points on one straight line never count as corners.
    for (size_t i = 0; i < ps.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], ps[i]) <= 0) --k;
        hull[k++] = ps[i];
    }
    // Upper side, walked back from the right. The bound t keeps this sweep from removing corners
    // the lower side has already settled.
    for (size_t i = ps.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], ps[i - 1]) <= 0) --k;
        hull[k++] = ps[i - 1];
    }
    // The return sweep ends on the starting point, so the last entry repeats the first and is cut
    // off. Points all in one line leave two corners here and are refused.
    hull.resize(k > 0 ? k - 1 : 0);
    if (hull.size() < 3) return false;
    float area = 0;
    // Sums twice the signed area, positive because the hull runs counter-clockwise; the return
    // line halves it. A unit square sums to 2 and gives 1.
    for (size_t i = 0; i < hull.size(); ++i) area += b2Cross(hull[i], hull[(i + 1) % hull.size()]);
    return area * 0.5f > b2_linearSlop * b2_linearSlop;
}

b2Vec2 metres(const Vec2& pixels) { return b2Vec2(pixels.x / kPixelsPerMetre, pixels.y / kPixelsPerMetre); }

}  // namespace

// A custom property wins over the object's own attribute, even when its value is empty. Only
// "type" and "name" have such a fallback; other absent keys give an empty text.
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
    // Every other orientation becomes 0, for which createMapObjectBody makes no bodies.
    orientation_ = map->getOrientation() == eng::TmxOrientation::Isometric ? kOrientationIsometric : 0;
    mapSize_ = map->getMapSize();
    tileSize_ = map->getTileSize();  // content scale factor 1
}

// The type text is tested before the drawn shape, so a polygon typed "Rect" is built from its
// width and height and its points are ignored.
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

// The body's origin: the object's corner at y + height, since y runs down in the file. An object
// at (64, 32) with height 32 uses file point (64, 64). Vertices are stored relative to this point,
// so body position and vertices must keep using the same one.
Vec2 TiledObjectBodyCreator::isometricReferencePoint(const TmxObject& object) const {
    return nodePoint(Vec2(object.x, object.y + object.height));
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::polygonFrom(const b2Vec2* vertices, int count, const char* what) const {
    // The count limits are tested first, so the hull test runs only on 3 to b2_maxPolygonVertices
    // points. Null means no body, and callers must check for it.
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

// Makes one edge fixture per pair of neighbouring points, linked through next: 4 points give 3
// edges. The returned head owns the whole chain.
std::unique_ptr<FixtureDef> TiledObjectBodyCreator::edgesFrom(const b2Vec2* vertices, int count) const {
    if (count < 2) {
        ENG_WARN("map body: polyline of %d points; no body", count);
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        if (!vertices[i].IsValid()) return nullptr;
    for (int i = 1; i < count; ++i) {
        // Only neighbours are compared, so a polyline may close by ending on its first point. One
        // repeated point refuses the whole line, not just that segment.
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
        // The tail pointer is taken before def is moved into the chain, as def is empty
        // afterwards.
        FixtureDef* raw = def.get();
        if (tail) tail->next = std::move(def);
        else head = std::move(def);
        tail = raw;
    }
    return head;
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createIsometricRect(const TmxObject& object) const {
    // Written as a negated test so that NaN sizes are refused as well.
    if (!(object.width > 0) || !(object.height > 0)) {
        ENG_WARN("map body: rectangle %d has no size; no body", object.id);
        return nullptr;
    }
    const Vec2 ref = isometricReferencePoint(object);
    // All four corners are converted separately, because the isometric layout turns the rectangle
    // into a slanted shape that width and height alone no longer describe. The first corner is the
    // reference point, so v[0] is (0, 0).
    const Vec2 corners[4] = {Vec2(object.x, object.y + object.height), Vec2(object.x, object.y),
                             Vec2(object.x + object.width, object.y), Vec2(object.x + object.width, object.y + object.height)};
    b2Vec2 v[4];
    for (int i = 0; i < 4; ++i) v[i] = metres(nodePoint(corners[i]) - ref);
    return polygonFrom(v, 4, "rectangle");
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createIsometricPolygon(const TmxObject& object) const {
    const int count = int(object.points.size());
    // Refused before any conversion, with a message that can name the object's id, which
    // polygonFrom does not know.
    if (count > b2_maxPolygonVertices) {
        ENG_WARN("map body: polygon %d has %d points, more than %d; no body", object.id, count, b2_maxPolygonVertices);
        return nullptr;
    }
    const Vec2 ref = isometricReferencePoint(object);
    std::vector<b2Vec2> v;
    // Polygon points are stored relative to the object, so its x and y are added before the
    // conversion.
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
    // The origin is the object's top left corner; y is negated because the file counts down and
    // the physics world up.
    b2Vec2 v[4] = {{0, 0}, {0, -h}, {w, -h}, {w, 0}};
    return polygonFrom(v, 4, "rectangle");
}

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::createOrthogonalCircle(const TmxObject& object) const {
    // The smaller side sets the radius, while the centre stays in the middle of the box: 60 by 40
    // pixels give radius 20 around (30, -20), before division into metres.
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

namespace {
// Shapes kept per parsed map and group; the map is held weakly, so a parse that went (or a
// file read again) is never taken for the one kept.
struct KeptGroupShapes {
    std::weak_ptr<const eng::TmxMapInfo> map;
    // Used only for comparing addresses. A new parse may reuse the address of a freed one, so a
    // match counts only while the weak pointer has not expired.
    const eng::TmxMapInfo* identity = nullptr;
    std::string group;
    std::vector<TiledObjectBodyCreator::ObjectShape> shapes;
};
constexpr size_t kKeptShapeGroups = 16;
std::vector<KeptGroupShapes>& keptShapes() {
    static KeptUnder<std::vector<KeptGroupShapes>> kept;
    return kept.get();
}
}  // namespace

void TiledObjectBodyCreator::clearKeptShapes() { keptShapes().clear(); }
size_t TiledObjectBodyCreator::keptShapeGroups() { return keptShapes().size(); }

std::unique_ptr<FixtureDef> TiledObjectBodyCreator::shapeOf(const TmxObject& object) const {
    std::unique_ptr<FixtureDef> def;
    // Circles and objects of no known type end in the default branch and get no shape.
    switch (getObjectType(object)) {
        case kPolyline: def = createIsometricPolyline(object); break;
        case kRect: def = createIsometricRect(object); break;
        case kPolygon: def = createIsometricPolygon(object); break;
        default: return nullptr;
    }
    if (def) def->setFilter(1, 3, 1);
    return def;
}

// Keeps the index of each object, not a copy, so the group must have the same objects in the same
// order when shapes are used again. That holds because kept shapes are tied to one parse.
void TiledObjectBodyCreator::objectShapes(const eng::TmxObjectGroup& group, std::vector<ObjectShape>& out) const {
    for (size_t i = 0; i < group.objects.size(); ++i) {
        const TmxObject& object = group.objects[i];
        const int type = getObjectType(object);
        if (type != kPolyline && type != kRect && type != kPolygon) continue;
        ObjectShape shape;
        shape.object = i;
        shape.def = shapeOf(object);  // null: the builder said why, and says it at every build
        shape.reference = isometricReferencePoint(object);
        shape.charId = tmxObjectText(object, "char_id");
        shape.deferred = tmxObjectText(object, "astar") == "false";
        // An entry whose shape failed is kept even so, since createMapObjectBody uses it to repeat
        // the message.
        if (shape.def && shape.deferred && shape.charId.empty()) continue;  // a deferred body nobody takes
        out.push_back(std::move(shape));
    }
}

// Finds or makes the group's shapes, then places each at reference point plus TMX node position
// plus offset. Normal objects become bodies at once; objects with astar "false" are only handed
// over as definitions. A missing map, world or group, or a map that is not isometric, changes
// nothing.
void TiledObjectBodyCreator::createMapObjectBody(MapBodyHandOver& handOver, const std::string& groupName,
                                                 const Vec2& offset) {
    if (!map_ || !world_) return;
    const eng::TmxObjectGroup* group = map_->getObjectGroup(groupName);
    if (!group) return;
    if (orientation_ != kOrientationIsometric) return;
    const std::shared_ptr<const eng::TmxMapInfo>& info = map_->sharedMapInfo();
    // The kept shapes of this parse, or shapes made now and kept.
    std::vector<KeptGroupShapes>& kept = keptShapes();
    const std::vector<ObjectShape>* shapes = nullptr;
    for (const KeptGroupShapes& k : kept)
        if (k.identity == info.get() && k.group == groupName && !k.map.expired()) shapes = &k.shapes;
    std::vector<ObjectShape> unkept;
    if (!shapes) {
        std::vector<ObjectShape> made;
        objectShapes(*group, made);
        if (info) {
            // Expired parses go first, so the oldest live entry is given up only when 16 live ones
            // remain.
            std::erase_if(kept, [](const KeptGroupShapes& k) { return k.map.expired(); });
            if (kept.size() >= kKeptShapeGroups) kept.erase(kept.begin());
            kept.push_back({info, info.get(), groupName, std::move(made)});
            // Taken after the erasing and the push_back, either of which may move the entries and
            // leave an earlier pointer dangling.
            shapes = &kept.back().shapes;
        } else {
            // Without shared map info there is nothing to recognise the parse by, so these shapes
            // last only for this call.
            unkept = std::move(made);
            shapes = &unkept;
        }
    } else {
        // A shape that could not be built gives its message again.
        for (const ObjectShape& shape : *shapes)
            if (!shape.def) shapeOf(group->objects[shape.object]);
    }
    const Vec2 mapOrigin = map_->getPosition();  // the TMX node inside its map node
    for (const ObjectShape& shape : *shapes) {
        if (!shape.def) continue;
        b2BodyDef bodyDef;
        bodyDef.type = b2_staticBody;
        bodyDef.position = metres(shape.reference + mapOrigin + offset);
        if (!bodyDef.position.IsValid()) continue;
        if (!shape.deferred) {
            b2Body* body = world_->CreateBody(&bodyDef);
            // The kept definition stays in the list and serves later builds; Box2D clones the
            // shape into each fixture it creates.
            shape.def->createFixtures(body);
            if (!shape.charId.empty()) handOver.objectBodies.push_back({shape.charId, body});
            continue;
        }
        // The hand-over takes a definition of its own.
        std::unique_ptr<FixtureDef> def = shapeOf(group->objects[shape.object]);
        if (!def) continue;
        PendingNoPathBody pending;
        pending.fixture = std::move(*def);
        // Never empty here, because objectShapes drops buildable deferred shapes without a
        // char_id.
        pending.name = shape.charId;
        // Already in metres, unlike the offset passed in, which is in pixels.
        pending.x = bodyDef.position.x;
        pending.y = bodyDef.position.y;
        handOver.noPathBodies.push_back(std::move(pending));
    }
}
