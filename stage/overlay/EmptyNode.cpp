/*
 * Starts each node with empty text, a default point and the class's tag.
 */
#include "stage/overlay/EmptyNode.h"

bool EmptyNode::init() {
    if (!eng::Node::init()) return false;
    text.clear();
    point = eng::Vec2();
    setTag(kTag);
    return true;
}
