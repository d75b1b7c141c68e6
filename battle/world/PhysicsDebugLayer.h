// The physics debug overlay of a battle world. The developer tools install a factory that
// draws the physics world; without one (release builds) the world gets a hidden, empty layer.
#pragma once

#include <functional>

namespace eng {
class Node;
}
class b2World;

// Makes the overlay of a physics world at the given scale (an autoreleased node, or null).
using PhysicsDebugLayerFactory = std::function<eng::Node*(b2World* world, float pixelsPerMetre)>;

// Installs the factory (an empty function removes it).
void setPhysicsDebugLayerFactory(PhysicsDebugLayerFactory factory);
// The factory's layer, else an empty layer; never null.
eng::Node* createPhysicsDebugLayer(b2World* world, float pixelsPerMetre);
