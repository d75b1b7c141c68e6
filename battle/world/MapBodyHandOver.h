// Map bodies waiting for their owner: the battle world keeps them between a map's loading
// and the moment the map object they belong to exists.
//
// - A pending object body was made at once for a collision object with a "char_id"; the map
//   object of that name takes it.
// - A pending no-path body is a collision object marked "astar" "false": its body is made
//   only after every walk grid exists (so it blocks units but no grid cell), at its position
//   in metres, and given to the map object of its name.
#pragma once

#include <box2d/box2d.h>

#include <list>
#include <string>

#include "battle/world/FixtureDef.h"

struct PendingObjectBody {
    std::string name;
    b2Body* body = nullptr;  // owned by the physics world
};

struct PendingNoPathBody {
    FixtureDef fixture;
    std::string name;
    float x = 0, y = 0;  // metres
};

struct MapBodyHandOver {
    std::list<PendingObjectBody> objectBodies;
    std::list<PendingNoPathBody> noPathBodies;
};
