// An index of a layout tree's widgets by name, made in one depth-first walk, for a screen that
// looks up many widgets while it is built. seek(scope, name) gives what
// eng::ui::seekByName(scope, name) gives, the first node of that name in depth-first order under
// `scope` (scope included), without walking the tree again: every name keeps the walk order of
// its nodes, and each node the end of its subtree in that order.
//
// The index holds plain pointers and knows the tree as it was when it was built: its owner
// builds it once the layout is loaded and clears it before the tree changes shape (children
// removed, reordered by a draw, or added with names that are looked up). A scope the index does
// not hold is answered by a tree walk; a node renamed since the build is found under neither name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace stage_ui {

class WidgetIndex {
public:
    // Indexes the subtree under `root` (root included); a null root leaves the index empty.
    void build(eng::Node* root);
    // Forgets the tree and frees what the index held.
    void clear();
    bool empty() const { return order_.empty(); }
    size_t size() const { return order_.size(); }
    // Whether `node` was in the tree when it was indexed.
    bool holds(const eng::Node* node) const { return positionOf(node) != kNone; }

    // As eng::ui::seekByName(scope, name): null when none (or scope is null). Nothing is reported.
    eng::Node* seek(eng::Node* scope, const std::string& name) const;
    // As stage_ui::need(scope, name): a missing node is reported; a null scope gives null quietly.
    eng::Node* need(eng::Node* scope, const std::string& name) const;

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Entry {
        eng::Node* node;
        uint32_t end;       // one past the last node of its subtree, in walk order
        uint32_t nextSame;  // the next node of the same name in walk order, or kNone
    };
    uint32_t positionOf(const eng::Node* node) const;
    uint32_t firstOfName(const std::string& name) const;
    eng::Node* within(uint32_t from, const std::string& name) const;

    struct Key {
        uint32_t offset = 0, size = 0;  // the name in text_
        uint32_t head = kNone;          // its first node in walk order, or kNone for a free slot
    };
    bool keyIs(const Key& key, const std::string& name) const;

    std::vector<Entry> order_;       // the nodes in depth-first order
    std::vector<Key> names_;         // open addressing: each name as it was at the build
    std::string text_;               // the names' characters
    std::vector<uint32_t> nodes_;    // open addressing: the position of each node, or kNone
    size_t mask_ = 0;
};

}  // namespace stage_ui
