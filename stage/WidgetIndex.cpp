#include "stage/WidgetIndex.h"

#include <cstring>

#include "engine/base/MissingLookup.h"
#include "engine/core/Director.h"
#include "engine/ui/KeptTreeNote.h"
#include "engine/ui/UiHelpers.h"

namespace stage_ui {

namespace {

uint64_t load(const char* s, size_t n) {
    uint64_t v = 0;
    std::memcpy(&v, s, n);
    return v;
}

// The widget names are short: their first and last eight characters (overlapping) and their
// length tell them apart well enough; the keys are compared in full anyway.
uint32_t hashName(const char* s, size_t n) {
    uint64_t h = uint64_t(n) * 0x9E3779B97F4A7C15ull;
    if (n >= 8)
        h = (h ^ load(s, 8)) * 0xC2B2AE3D27D4EB4Full ^ load(s + n - 8, 8);
    else if (n > 0)
        h ^= load(s, n);
    h *= 0x165667B19E3779F9ull;
    return uint32_t(h >> 32);
}

// The key under which the shapes are noted on a kept tree.
const char kShapeKey = 0;

// The room of the last node array given up, for the next build of the thread: a screen's index
// is built once per screen, and a fresh array of a large layout is one large request, which
// costs the allocator a sweep of every small block freed since.
std::vector<eng::Node*>& spareNodes() {
    static thread_local std::vector<eng::Node*> spare;
    return spare;
}

}  // namespace

void WidgetIndex::releaseKeptRoom() { std::vector<eng::Node*>().swap(spareNodes()); }
size_t WidgetIndex::keptRoom() { return spareNodes().capacity(); }

void WidgetIndex::clear() {
    std::vector<eng::Node*>& spare = spareNodes();
    if (nodes_.capacity() > spare.capacity()) {
        nodes_.clear();
        spare.swap(nodes_);
        // The purge frees the kept room too (not while the director itself is going).
        if (eng::Director* d = eng::Director::peekInstance()) d->addPurgeHook("WidgetIndexRoom", releaseKeptRoom);
    }
    std::vector<eng::Node*>().swap(nodes_);
    shape_.reset();
    lastScope_ = lastFound_ = nullptr;
    lastPosition_ = lastFoundPosition_ = kNone;
}

void WidgetIndex::build(eng::Node* root) { build(root, nullptr); }

void WidgetIndex::build(eng::Node* root, eng::ui::KeptTreeNote* note) {
    clear();
    if (!root) return;
    std::shared_ptr<const Shape> noted;
    if (note) noted = std::static_pointer_cast<const Shape>(note->get(&kShapeKey));
    // The walk order of eng::ui::seekByName: a node, then its children's subtrees in turn.
    struct Level {
        const std::vector<eng::Node*>* children;
        size_t next;
        uint32_t owner;
    };
    // Nothing the walk calls can build another index, so one stack serves every build of the thread.
    static thread_local std::vector<Level> stack;
    stack.clear();
    static thread_local std::vector<uint32_t> end;
    end.clear();
    nodes_.swap(spareNodes());
    nodes_.reserve(noted ? noted->end.size() : 256);
    end.reserve(nodes_.capacity());
    nodes_.push_back(root);
    end.push_back(0);
    stack.push_back({&root->getChildren(), 0, 0});
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.children->size()) {
            end[top.owner] = uint32_t(nodes_.size());
            stack.pop_back();
            continue;
        }
        eng::Node* n = (*top.children)[top.next++];
        const auto at = uint32_t(nodes_.size());
        nodes_.push_back(n);
        end.push_back(0);
        stack.push_back({&n->getChildren(), 0, at});
    }
    if (noted && noted->fits(nodes_, end)) {
        shape_ = std::move(noted);
        return;
    }
    shape_ = shapeOf(nodes_, end);
    // A tree that does not fit the noted shape was changed since it was copied: the note stays.
    if (note && !noted) note->set(&kShapeKey, shape_);
}

bool WidgetIndex::Shape::fits(const std::vector<eng::Node*>& nodes, const std::vector<uint32_t>& ends) const {
    if (ends != end) return false;
    for (size_t at = 0; at < nodes.size(); ++at)
        if (!keyIs(names[keyOf[at]], nodes[at]->getName())) return false;
    return true;
}

std::shared_ptr<const WidgetIndex::Shape> WidgetIndex::shapeOf(const std::vector<eng::Node*>& nodes,
                                                                 const std::vector<uint32_t>& end) {
    auto shape = std::make_shared<Shape>();
    shape->end = end;
    shape->nextSame.assign(nodes.size(), kNone);
    shape->keyOf.assign(nodes.size(), 0);
    size_t textSize = 0;
    for (const eng::Node* n : nodes) textSize += n->getName().size();
    size_t capacity = 16;
    while (capacity < nodes.size() * 2) capacity *= 2;
    shape->mask = capacity - 1;
    shape->names.assign(capacity, Key());
    shape->text.reserve(textSize);
    // From the last node to the first, so that each name's list comes out in walk order.
    for (auto at = uint32_t(nodes.size()); at-- > 0;) {
        const std::string& name = nodes[at]->getName();
        for (size_t slot = hashName(name.data(), name.size()) & shape->mask;; slot = (slot + 1) & shape->mask) {
            Key& key = shape->names[slot];
            if (key.head == kNone) {
                key.offset = uint32_t(shape->text.size());
                key.size = uint32_t(name.size());
                shape->text += name;
            } else if (!shape->keyIs(key, name)) {
                continue;
            }
            shape->nextSame[at] = key.head;
            shape->keyOf[at] = uint32_t(slot);
            key.head = at;
            break;
        }
    }
    return shape;
}

// A node's position from its parent's: its elder siblings' subtrees come between them.
uint32_t WidgetIndex::positionOf(const eng::Node* node) const {
    if (!node || nodes_.empty()) return kNone;
    if (node == lastScope_) return lastPosition_;
    if (node == lastFound_) return lastFoundPosition_;
    uint32_t at = kNone;
    if (node == nodes_.front()) {
        at = 0;
    } else if (const eng::Node* parent = node->getParent()) {
        const uint32_t from = positionOf(parent);
        if (from != kNone) {
            uint32_t q = from + 1;
            for (const eng::Node* sibling : parent->getChildren()) {
                if (q >= nodes_.size() || q >= shape_->end[from]) break;
                if (sibling == node) {
                    if (nodes_[q] == node) at = q;
                    break;
                }
                q = shape_->end[q];
            }
        }
    }
    lastScope_ = node;
    lastPosition_ = at;
    return at;
}

bool WidgetIndex::Shape::keyIs(const Key& key, const std::string& name) const {
    return key.size == name.size() && (name.empty() || std::memcmp(text.data() + key.offset, name.data(), name.size()) == 0);
}

uint32_t WidgetIndex::Shape::firstOfName(const std::string& name) const {
    for (size_t slot = hashName(name.data(), name.size()) & mask;; slot = (slot + 1) & mask) {
        const Key& key = names[slot];
        if (key.head == kNone || keyIs(key, name)) return key.head;
    }
}

eng::Node* WidgetIndex::within(uint32_t from, const std::string& name) const {
    const uint32_t end = shape_->end[from];
    for (uint32_t at = shape_->firstOfName(name); at != kNone && at < end; at = shape_->nextSame[at]) {
        if (at < from) continue;
        eng::Node* n = nodes_[at];
        if (n->getName() == name) {  // not renamed since the build
            lastFound_ = n;
            lastFoundPosition_ = at;
            return n;
        }
    }
    return nullptr;
}

eng::Node* WidgetIndex::seek(eng::Node* scope, const std::string& name) const {
    if (!scope) return nullptr;
    const uint32_t from = positionOf(scope);
    return from == kNone ? eng::ui::seekByName(scope, name) : within(from, name);
}

eng::Node* WidgetIndex::need(eng::Node* scope, const std::string& name) const {
    if (!scope) return nullptr;
    const uint32_t from = positionOf(scope);
    if (from == kNone) return eng::ui::requireByName(scope, name);
    eng::Node* n = within(from, name);
    if (!n) eng::reportMissingLookup(eng::LookupKind::Widget, name, eng::ui::namePathOf(scope));
    return n;
}

}  // namespace stage_ui
