/*
 * Keeps a list of retained actions for each target node and steps them once a frame. A hash map
 * finds a node's entry, while a vector of the same nodes fixes the stepping order. Outside
 * update() a removal shrinks the list at once; during it, slots are only set to null so that
 * indexes stay valid, and a sweep at the end drops nulls and empty entries. Nodes are held as
 * plain pointers, so a node's actions must be removed before it is destroyed.
 */
#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/core/Action.h"
#include "engine/core/Node.h"

namespace eng {

ActionManager::~ActionManager() { removeAllActions(); }

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    auto it = targets_.find(target);
    if (it == targets_.end()) {
        it = targets_.emplace(target, Entry{}).first;
        // The flag counts only for a target without an entry; adding to a known target keeps its
        // present paused state.
        it->second.paused = paused;
        order_.push_back(target);
    }
    target->usedActions_ = true;
    action->retain();
    it->second.actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    // A copy, because the calls below can erase their target from order_.
    std::vector<const Node*> targets = order_;
    for (const Node* t : targets) removeAllActionsFromTarget(const_cast<Node*>(t));
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    // Null the slots first so that stop() callbacks see a consistent state.
    std::vector<Action*> victims;
    for (Action*& a : it->second.actions) {
        if (a) victims.push_back(a);
        a = nullptr;
    }
    // While update() runs, the entry stays with null slots, as its loop still indexes this list.
    if (!updating_) {
        targets_.erase(it);
        order_.erase(std::remove(order_.begin(), order_.end(), target), order_.end());
    }
    for (Action* a : victims) {
        a->stop();
        a->release();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (auto& [target, entry] : targets_) {
        for (Action*& a : entry.actions) {
            if (a == action) {
                a = nullptr;
                // This may leave an empty entry, which keeps its paused flag until the next
                // update() sweeps it.
                if (!updating_) compact(entry);
                action->stop();
                action->release();
                return;
            }
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    for (Action* a : it->second.actions) {
        if (a && a->getTag() == tag) {
            removeAction(a);
            // Leave at once: outside update() the removal has just compacted the list this loop
            // walks.
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    std::vector<Action*> matches;
    for (Action* a : it->second.actions)
        if (a && a->getTag() == tag) matches.push_back(a);
    for (Action* a : matches) removeAction(a);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    auto it = targets_.find(target);
    if (it == targets_.end()) return nullptr;
    for (Action* a : it->second.actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    auto it = targets_.find(target);
    if (it == targets_.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.actions.begin(), it->second.actions.end(),
                                             [](const Action* a) { return a != nullptr; }));
}

void ActionManager::pauseTarget(Node* target) {
    auto it = targets_.find(target);
    if (it != targets_.end()) it->second.paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    auto it = targets_.find(target);
    if (it != targets_.end()) it->second.paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    auto it = targets_.find(target);
    return it != targets_.end() && it->second.paused;
}

void ActionManager::compact(Entry& e) {
    e.actions.erase(std::remove(e.actions.begin(), e.actions.end(), nullptr), e.actions.end());
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Targets first added during this pass are not in the copy and wait for the next frame.
    std::vector<const Node*> targets = order_;
    for (const Node* target : targets) {
        auto it = targets_.find(target);
        if (it == targets_.end() || it->second.paused) continue;
        // Index loop: actions added during the step are appended and run next frame.
        size_t n = it->second.actions.size();
        for (size_t i = 0; i < n; ++i) {
            // Looked up again for each action: a step may add targets and rehash the map, which
            // invalidates iterators, or pause this target, which skips its remaining actions this
            // frame.
            auto cur = targets_.find(target);
            if (cur == targets_.end() || cur->second.paused) break;
            Action* a = cur->second.actions[i];
            if (!a) continue;
            // step() may remove its own action and drop the manager's reference; this extra one
            // keeps the object alive until the release below.
            a->retain();
            a->step(dt);
            cur = targets_.find(target);
            // Only while the slot still holds the action is the manager's reference there to
            // release. If step() removed it, the slot is null and stop() has already run.
            if (cur != targets_.end() && i < cur->second.actions.size() && cur->second.actions[i] == a &&
                a->isDone()) {
                cur->second.actions[i] = nullptr;
                a->stop();
                a->release();  // the manager's reference
            }
            a->release();
        }
    }
    updating_ = false;
    for (auto it = targets_.begin(); it != targets_.end();) {
        compact(it->second);
        if (it->second.actions.empty()) {
            order_.erase(std::remove(order_.begin(), order_.end(), it->first), order_.end());
            it = targets_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng
