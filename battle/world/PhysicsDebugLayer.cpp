/*
 * Keeps one replaceable overlay factory and falls back to a hidden, empty layer when none is set
 * or it returns null.
 */
#include "battle/world/PhysicsDebugLayer.h"

#include <utility>

#include "engine/core/Scene.h"

namespace {
PhysicsDebugLayerFactory& factory() {
    // Built on first use, so the order of static initialisation does not matter.
    static PhysicsDebugLayerFactory f;
    return f;
}
}  // namespace

void setPhysicsDebugLayerFactory(PhysicsDebugLayerFactory f) { factory() = std::move(f); }

eng::Node* createPhysicsDebugLayer(b2World* world, float pixelsPerMetre) {
    if (factory()) {
        if (eng::Node* layer = factory()(world, pixelsPerMetre)) return layer;
    }
    eng::Node* layer = eng::Layer::create();
    layer->setVisible(false);
    return layer;
}
