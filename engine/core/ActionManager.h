// Runs actions on their targets, once per frame (driven by the scheduler).
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Retains the action and starts it on `target`.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // Steps every running action by dt; finished actions are stopped and removed.
    // Actions may be added or removed (even their own) from inside a step.
    void update(float dt);

private:
    struct Entry {
        std::vector<Action*> actions;  // retained; null once removed during update
        bool paused = false;
    };
    void compact(Entry& e);
    std::unordered_map<const Node*, Entry> targets_;
    std::vector<const Node*> order_;  // targets in order of first action, for a stable update order
    bool updating_ = false;
};

}  // namespace eng
