// A plain node that carries one string and one point for its users: a timer node of many
// screens, and the touch marker of list rows (the row's world position at touch began).
#pragma once

#include <string>

#include "engine/core/Node.h"

class EmptyNode : public eng::Node {
public:
    static constexpr int kTag = 1000011;
    static EmptyNode* create() { return eng::createAutoreleased<EmptyNode>(); }
    bool init() override;

    std::string text;
    eng::Vec2 point;
};
