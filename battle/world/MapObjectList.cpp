/*
 * Places, finds, changes and removes the map objects that event actions address by name. The
 * operations work on the world's own list, held by reference, while the host supplies the parent
 * node, the physics world and the ways to make a picture. A spawn goes through picture, position,
 * parent, name, body and list in that order, because later steps read what earlier ones set.
 * Recolouring, turning, flipping and animating by name go to the first match in list order and do
 * nothing when it has no suitable node. The click searches change nothing in the list and report
 * the event id of the first object that qualifies.
 */
#include "battle/world/MapObjectList.h"

#include <cstdio>

#include "battle/world/event/GameMsgEvent.h"
#include "data/records/RecordTables.h"
#include "data/store/TableText.h"
#include "data/util/GameUtils.h"
#include "engine/actions/CompositeActions.h"
#include "engine/base/PathName.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/InstantActions.h"
#include "engine/nodes/Sprite.h"

namespace {

// Pixels per metre: the body code divides by it, so 64 pixels become 2 metres.
constexpr float kPtm = 32.f;
// Pixels, exclusive: an object 109.9 away can answer a click, one at exactly 110 cannot.
constexpr float kClickReach = 110.f;

// The node that tells where an object stands: its effect skeleton, else its sprite.
eng::Node* placeNode(const MAP_OBJ_NODE& o) {
    if (o.effectSkeleton) return o.effectSkeleton.get();
    return o.sprite.get();
}

// Its picture for colour and opacity: the sprite, else the effect skeleton.
eng::Node* pictureNode(const MAP_OBJ_NODE& o) {
    if (o.sprite) return o.sprite.get();
    return o.effectSkeleton.get();
}

// Takes the nodes off the scene and destroys the body, but leaves the record in the list for the
// caller to erase. The body pointer is cleared even without a physics world, so the record keeps
// no stale body.
void removeObjectNodes(MAP_OBJ_NODE& o, b2World* physics) {
    if (o.sprite) o.sprite->removeFromParentAndCleanup(true);
    if (o.effectSkeleton) o.effectSkeleton->removeFromParentAndCleanup(true);
    if (o.body && physics) physics->DestroyBody(o.body);
    o.body = nullptr;
}

// The end of an object's life time: the listed object whose picture is that node goes.
void removeObjectOfNode(std::list<MAP_OBJ_NODE>& objects, b2World* physics, const eng::Node* picture) {
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        // Matched by node address, not by name, because several objects may share a name.
        if (it->sprite.get() != picture && static_cast<const eng::Node*>(it->effectSkeleton.get()) != picture) continue;
        removeObjectNodes(*it, physics);
        // The iterator is invalid after the erase, so the search has to end here.
        objects.erase(it);
        return;
    }
}

}  // namespace

// Exact match on the "object_data" key, not on the object's name; setKeyPortalEnable uses it to
// choose the objects "ALL" stands for.
bool MapObjectList::isPortalObjectId(const std::string& id) {
    static const char* const kPortals[] = {"obj_puzzle_portal_a_key", "obj_puzzle_portal_b_key", "obj_puzzle_portal_c_key",
                                           "obj_puzzle_portal_d_key", "obj_puzzle_portal_e_key", "obj_puzzle_portal_a",
                                           "obj_puzzle_portal_b",     "obj_puzzle_portal_c",     "obj_puzzle_portal_d",
                                           "obj_puzzle_portal_e"};
    for (const char* p : kPortals)
        if (id == p) return true;
    return false;
}

void MapObjectList::addEvtOneObject(const EventObjectSpawn& s) {
    MAP_OBJ_NODE o;
    o.objectDataId = s.rowId;
    // Without a fixed order, each 10 pixels further below the top edge raise the z order by 2.
    // With a top edge of 640 and y 400 this is 2 * 24 + 1 = 49, one above what the world's
    // zOrderForY gives for that y. Any other fixedZ value puts the node at 0.
    const int z = s.fixedZ == 0 ? 2 * int((host_.topEdge - s.point.y) / 10.f) + 1 : 0;
    eng::Node* node = nullptr;
    // Both "" and "-1" mean none. A named skeleton wins over the image, and the image is not tried
    // when that skeleton fails to load.
    if (!s.skeleton.empty() && s.skeleton != "-1") {
        eng::SkeletonNode* skel = nullptr;
        if (host_.makeSkeleton) {
            skel = host_.makeSkeleton(s.skeleton, s.animation);
        } else if (eng::isPlainRelativePath(s.skeleton)) {
            skel = eng::SkeletonNode::createWithFiles("Res/map/mapobj_effect/json/" + s.skeleton,
                                                      "Res/map/mapobj_effect/image/map_obj.txt");
            if (skel) skel->setAnimation(0, s.animation, true);
        }
        if (skel) {
            skel->setScale(s.scale);
            o.effectSkeleton = skel;
            node = skel;
        }
    } else if (!s.image.empty() && s.image != "-1") {
        eng::Node* sprite = host_.makeSprite ? host_.makeSprite(s.image)
                                             : (eng::isPlainRelativePath(s.image) ? eng::Sprite::create(s.image) : nullptr);
        if (sprite) {
            // The spawn gives the anchor in pixels of the image (the row's offsets).
            const eng::Size size = sprite->getContentSize();
            // Pixels become a fraction of the picture: an offset of 16 in an image 64 wide gives
            // 0.25. A side of zero length gets 0 instead of a division by zero.
            sprite->setAnchorPoint({size.width > 0 ? s.anchor.x / size.width : 0.f,
                                    size.height > 0 ? s.anchor.y / size.height : 0.f});
            sprite->setScale(s.scale);
            o.sprite = sprite;
            node = sprite;
        }
    }
    // Leaving here, before the parent, the body and the list are touched, means a failed spawn
    // leaves nothing behind.
    if (!node) {
        std::fprintf(stderr, "map object %s: no picture made (%s / %s)\n", s.name.c_str(), s.skeleton.c_str(),
                     s.image.c_str());
        return;
    }
    // Must come before the body is made, since makeEvtOneObjectB2dBody reads the node's position.
    node->setPosition(s.point);
    if (host_.parent) host_.parent->addChild(node, z);
    if (s.name != "-1") {
        // The name is set before the hand-over, because pending bodies are matched by name.
        o.name = s.name;
        if (host_.takeOverBody) host_.takeOverBody(o);
    }
    if (s.eventId != "-1") o.eventId = s.eventId;
    // A body taken over from the map wins; the standard box is made only when there was none.
    if (s.collision && !o.body) makeEvtOneObjectB2dBody(o);
    objects_.push_back(std::move(o));
    // Looks the object up by name in the list, so it can only run after the push above.
    if (!s.name.empty() && s.name != "-1") checkOneObjectFlip(s.rowId, s.name);
    if (s.lifetime > 0.f && host_.parent) {
        // The timer removes the object it was made for, found by its picture node (held here,
        // so the node cannot be freed and its address reused meanwhile): a later object of the
        // same name, or one already removed, is left alone. It keeps no pointer to this list
        // object (the world makes one per call), only to the world's object list, which lives
        // as long as the timer's parent.
        eng::Node* timer = eng::Node::create();
        timer->setName(s.name);
        timer->setVisible(false);
        host_.parent->addChild(timer);
        std::list<MAP_OBJ_NODE>* objects = &objects_;
        b2World* physics = host_.physics;
        eng::RefPtr<eng::Node> picture(node);
        timer->runAction(eng::Sequence::create(
            {eng::DelayTime::create(s.lifetime), eng::CallFunc::create([objects, physics, picture, timer] {
                 removeObjectOfNode(*objects, physics, picture.get());
                 timer->removeFromParentAndCleanup(true);
             })}));
    }
}

// The erase hands back the next element, so the loop goes on without a step of its own; without
// "all" it ends at the first removal.
void MapObjectList::delMapObject(const std::string& name, bool all) {
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (it->name != name) {
            ++it;
            continue;
        }
        removeObjectNodes(*it, host_.physics);
        it = objects_.erase(it);
        if (!all) return;
    }
}

// Three kinds of question. Without a position check, a non-empty name must match. With one, a
// named object must match and have its sprite exactly at the point, while an empty name asks
// whether any object stands there, by sprite or else skeleton. The name "-1" matches nothing.
bool MapObjectList::isMapSameObjectExist(const std::string& name, eng::Vec2 point, bool checkPosition) const {
    if (name == "-1") return false;
    for (const auto& o : objects_) {
        if (!checkPosition) {
            if (!name.empty() && o.name == name) return true;
        } else if (!name.empty()) {
            if (o.name == name && o.sprite && o.sprite->getPosition() == point) return true;
        } else if (eng::Node* n = o.sprite ? o.sprite.get() : o.effectSkeleton.get()) {
            if (n->getPosition() == point) return true;
        }
    }
    return false;
}

// An object of that name without a node is passed over and the search goes on. When nothing is
// found, "out" keeps its old value.
bool MapObjectList::isGetObjectPoint(const std::string& name, eng::Vec2* out) const {
    for (const auto& o : objects_)
        if (o.name == name)
            if (eng::Node* n = placeNode(o)) {
                *out = n->getPosition();
                return true;
            }
    return false;
}

// The pointer leads into a std::list, so adding or removing other objects leaves it valid; it dies
// with its own object.
MAP_OBJ_NODE* MapObjectList::getMapObjectInfo(const std::string& name) {
    for (auto& o : objects_)
        if (o.name == name) return &o;
    return nullptr;
}

// The fraction is cut, not rounded, to a byte: 0.5 gives 127 and 1 gives 255.
void MapObjectList::changeObjectAlpha(const std::string& name, float alpha) {
    if (MAP_OBJ_NODE* o = getMapObjectInfo(name))
        if (eng::Node* n = pictureNode(*o)) n->setOpacity(uint8_t(int(alpha * 255.f) % 256));
}

void MapObjectList::changeObjectRotation(const std::string& name, float degrees) {
    if (MAP_OBJ_NODE* o = getMapObjectInfo(name))
        if (eng::Node* n = pictureNode(*o)) n->setRotation(degrees);
}

// Only turns flips on: a value other than 1 leaves that axis as it is. An object shown by a
// skeleton alone is not changed.
void MapObjectList::changeObjectFlipXY(const std::string& name, int flipX, int flipY) {
    MAP_OBJ_NODE* o = getMapObjectInfo(name);
    auto* sprite = o ? dynamic_cast<eng::Sprite*>(o->sprite.get()) : nullptr;
    if (!sprite) return;
    if (flipX == 1) sprite->setFlippedX(true);
    if (flipY == 1) sprite->setFlippedY(true);
}

void MapObjectList::changeObjectAnimation(const std::string& name, const std::string& animation) {
    MAP_OBJ_NODE* o = getMapObjectInfo(name);
    if (!o || !o->effectSkeleton) return;
    // The pose is reset before the switch, so parts the new animation does not move don't keep the
    // old one's pose.
    o->effectSkeleton->setToSetupPose();
    o->effectSkeleton->setAnimation(0, animation, true);
    o->effectSkeleton->update(0.f);
}

// The objects stay in place; with an empty event id, clickSearch no longer considers them.
void MapObjectList::deleteObjectEvent(const std::string& eventId) {
    for (auto& o : objects_)
        if (o.eventId == eventId) o.eventId.clear();
}

void MapObjectList::checkOneObjectFlip(const std::string& objectDataId, const std::string& name) {
    const std::string* row = host_.objectRow ? host_.objectRow(objectDataId) : records::tableRow("object_data", objectDataId);
    if (!row) return;
    // Column 8 of the row: 1 flips along x, 2 along y, 3 both. Text that is no number reads as 0
    // and flips nothing.
    const int flip = std::atoi(std::string(table_text::field(*row, 8)).c_str());
    if (flip <= 0) return;
    changeObjectFlipXY(name, flip == 1 || flip == 3 ? 1 : 0, flip == 2 || flip == 3 ? 1 : 0);
}

// Gives the object a static box of 50 by 30 pixels, shifted by (-52, -8) from the node's position.
// The body itself stays at the origin and the corners carry the place, so moving the node later
// does not move the box.
void MapObjectList::makeEvtOneObjectB2dBody(MAP_OBJ_NODE& o) {
    eng::Node* n = o.sprite ? o.sprite.get() : o.effectSkeleton.get();
    if (!host_.physics || !n) return;
    const eng::Vec2 p = n->getPosition();
    b2BodyDef def;
    def.type = b2_staticBody;
    b2Body* body = host_.physics->CreateBody(&def);
    const eng::Vec2 corners[4] = {{p.x, p.y}, {p.x, p.y + 30}, {p.x + 50, p.y + 30}, {p.x + 50, p.y}};
    b2Vec2 v[4];
    // For a node at (100, 40) the box runs from (1.5, 1) to (3.0625, 1.9375) metres.
    for (int k = 0; k < 4; ++k) v[k].Set((corners[k].x - 52.f) / kPtm, (corners[k].y - 8.f) / kPtm);
    b2PolygonShape shape;
    shape.Set(v, 4);
    shape.m_radius = 0.01f;
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.friction = 0.2f;
    fd.density = 0.f;
    fd.filter.categoryBits = 1;
    fd.filter.maskBits = 3;
    // In Box2D, fixtures sharing a positive group collide whatever their masks say; the category
    // and mask bits decide against fixtures of other groups.
    fd.filter.groupIndex = 1;
    body->CreateFixture(&fd);
    o.body = body;
}

void MapObjectList::setKeyPortalEnable(const std::string& state, const std::string& target) {
    const int enabled = state == "OFF" ? 0 : 1;
    for (auto& o : objects_) {
        // "ALL" selects by data id and goes through the whole list; any other target selects by
        // name and stops after the first hit.
        if (target == "ALL" ? !isPortalObjectId(o.objectDataId) : o.name != target) continue;
        o.enabled = enabled;
        changeMapObjectColor(o);
        if (target != "ALL") return;
    }
}

// Tints the second node if there is one, else the skeleton, else the sprite. White leaves the
// picture's own colours, so enabling undoes the brown tint of a disabled object.
void MapObjectList::changeMapObjectColor(MAP_OBJ_NODE& o) {
    eng::Node* n = o.secondNode ? o.secondNode.get() : o.effectSkeleton ? o.effectSkeleton.get() : o.sprite.get();
    if (n) n->setColor(o.enabled == 0 ? eng::Color3B(104, 70, 42) : eng::Color3B(255, 255, 255));
}

// The tests run in order of the list: a usable event id, an event of the wanted kind, a node, the
// distance, and last the event's conditions. An object that fails one is skipped and the search
// goes on, so a nearer object later in the list does not win over an earlier one. "eventId" is
// written only on success.
bool MapObjectList::clickSearch(GameMsgEvent& events, EventWorld& world, eng::Vec2 leader, bool direct,
                                std::string* eventId) {
    for (auto& o : objects_) {
        if (o.eventId.empty() || o.enabled != 1) continue;
        if (!(direct ? events.isDirectNpcClickEvent(o.eventId) : events.isNpcClickEvent(o.eventId))) continue;
        eng::Node* n = o.sprite ? o.sprite.get() : o.secondNode ? o.secondNode.get() : o.effectSkeleton.get();
        if (!n) continue;
        const float d = distanceP1toP2(n->getPosition(), leader);
        // Written as a negated range so that a distance that is not a number is refused too.
        if (!(d >= 0.f && d < kClickReach)) continue;
        const std::string id = o.eventId;  // the condition check may not touch the list, but keep a copy
        if ((direct ? events.checkDirectNpcClickEventCondition(world, id) : events.checkNpcClickEventCondition(world, id))) {
            *eventId = id;
            return true;
        }
    }
    return false;
}

bool MapObjectList::checkNpcClickMenuBtnShow(GameMsgEvent& events, EventWorld& world, eng::Vec2 leader,
                                             std::string* eventId) {
    return clickSearch(events, world, leader, false, eventId);
}

bool MapObjectList::checkDirectNpcClickMenuBtnShow(GameMsgEvent& events, EventWorld& world, eng::Vec2 leader,
                                                   std::string* eventId) {
    return clickSearch(events, world, leader, true, eventId);
}
