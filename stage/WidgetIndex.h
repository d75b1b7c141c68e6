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
//
// What depends only on the tree's shape and names (the names' table, each node's subtree end
// and next node of its name, by walk position) is worked out once for a layout's kept tree and
// shared by the indexes of all its copies through the tree's note (see KeptTreeNote.h); an
// index of a copy then only walks the copy for its nodes and checks they still fit the shape.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace eng::ui {
class KeptTreeNote;
}

namespace stage_ui {

class WidgetIndex {
public:
    // Indexes the subtree under `root` (root included); a null root leaves the index empty.
    void build(eng::Node* root);
    // As build, for `root` as LayoutLoader::createNode gave it with `note` (null for a tree
    // built afresh): the shape noted for its kept tree is used when the tree still has it (same
    // nesting and names), or worked out and noted for the next copies.
    void build(eng::Node* root, eng::ui::KeptTreeNote* note);
    // Forgets the tree and frees what the index held (the room of its node array is kept for the
    // thread's next build).
    void clear();
    // Frees the room kept by clear on this thread (a memory purge, tests).
    static void releaseKeptRoom();
    static size_t keptRoom();  // node slots kept for the next build of this thread
    bool empty() const { return nodes_.empty(); }
    size_t size() const { return nodes_.size(); }
    // Whether `node` was in the tree when it was indexed.
    bool holds(const eng::Node* node) const { return positionOf(node) != kNone; }

    // As eng::ui::seekByName(scope, name): null when none (or scope is null). Nothing is reported.
    eng::Node* seek(eng::Node* scope, const std::string& name) const;
    // As stage_ui::need(scope, name): a missing node is reported; a null scope gives null quietly.
    eng::Node* need(eng::Node* scope, const std::string& name) const;

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Key {
        uint32_t offset = 0, size = 0;  // the name in text
        uint32_t head = kNone;          // its first node in walk order, or kNone for a free slot
    };
    // What the index knows of the tree by walk position, the same for every copy of a tree.
    struct Shape {
        std::vector<uint32_t> end;       // one past the last node of each node's subtree
        std::vector<uint32_t> nextSame;  // the next node of the same name, or kNone
        std::vector<uint32_t> keyOf;     // each node's name, as its slot in names
        std::vector<Key> names;          // open addressing: each name as it was at the build
        std::string text;                // the names' characters
        size_t mask = 0;
        bool keyIs(const Key& key, const std::string& name) const;
        uint32_t firstOfName(const std::string& name) const;
        // Whether a tree of these nodes (in walk order) and subtree ends has this shape.
        bool fits(const std::vector<eng::Node*>& nodes, const std::vector<uint32_t>& ends) const;
    };
    static std::shared_ptr<const Shape> shapeOf(const std::vector<eng::Node*>& nodes,
                                                const std::vector<uint32_t>& end);
    uint32_t positionOf(const eng::Node* node) const;
    eng::Node* within(uint32_t from, const std::string& name) const;

    std::vector<eng::Node*> nodes_;  // the nodes in depth-first order
    std::shared_ptr<const Shape> shape_;
    // The last scope asked for and its position: the lookups of a screen come in runs of one scope.
    mutable const eng::Node* lastScope_ = nullptr;
    mutable uint32_t lastPosition_ = kNone;
    // The last node found and its position: a found widget is often the next scope.
    mutable const eng::Node* lastFound_ = nullptr;
    mutable uint32_t lastFoundPosition_ = kNone;
};

}  // namespace stage_ui
