// The listener of a unit's direction skeletons: every skeleton's start, end, complete and
// event callbacks come here. It keeps the action-finished flag the AI polls: cleared when an
// animation starts, set when an attack (not a dash), hit or transformation cast ends. The end
// of the death animation splits splitting units and asks for VANISH. Callbacks of hidden
// direction skeletons are ignored. The animation events themselves are handled elsewhere.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"

namespace eng {
class SkeletonNode;
}
class B2DBodyNode;

class AnimationEventNode : public eng::Node {
public:
    static AnimationEventNode* create();
    bool init() override;

    // Routes the skeleton's four callbacks here (the unit is this node's parent).
    void listenTo(eng::SkeletonNode* skeleton);

    void spAnimationStartCallBack(eng::SkeletonNode* skeleton);
    void spAnimationEndCallBack(eng::SkeletonNode* skeleton);
    void spAnimationCompleteCallBack(eng::SkeletonNode* skeleton, int loops);
    // An event of the shown skeleton goes to the event handler (the unit's animation events).
    void spAnimationEventCallBack(eng::SkeletonNode* skeleton, const std::string& name, const std::string& text);

    using EventHandler = std::function<void(B2DBodyNode* unit, const std::string& name, const std::string& text)>;
    EventHandler eventHandler;

    bool actionFinished = false;

private:
    B2DBodyNode* unit() const;
};
