// A full-window colour layer over the empty layout (which takes every touch): fades,
// flashes, the black backdrop of cut-scenes and the leader-down tint. Its users set its
// size, colour and opacity.
#pragma once

#include "engine/core/Scene.h"

class EffColorLayer : public eng::LayerColor {
public:
    static EffColorLayer* create() { return eng::createAutoreleased<EffColorLayer>(); }
    bool init() override;
};
