// One map object of the battle world: a decoration or script prop standing on the maps,
// with an optional static body, a name event actions use, a click event and an enabled flag.
//
// The battle world's list holds these by value. The nodes are children of the battle world
// in the scene graph; the record keeps them alive too (RefPtr), so a listed object never
// points at a freed node. The body belongs to the physics world: removing an object destroys
// it, the world's teardown lets the physics world free it.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonNode.h"

struct MAP_OBJ_NODE {
    std::string name;          // "obj_id" of the map, or the spawn action's name; "" for none
    std::string objectDataId;  // key of its "object_data" row
    eng::RefPtr<eng::Node> sprite;
    eng::RefPtr<eng::Node> secondNode;
    std::string eventId;  // its click event; "" for none
    b2Body* body = nullptr;
    int32_t enabled = 1;
    eng::RefPtr<eng::SkeletonNode> effectSkeleton;
};
