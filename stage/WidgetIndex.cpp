#include "stage/WidgetIndex.h"

#include <cstring>

#include "engine/base/MissingLookup.h"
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

size_t hashNode(const eng::Node* node) {
    const auto v = uint64_t(reinterpret_cast<uintptr_t>(node));
    return size_t((v >> 4) * 0x9E3779B97F4A7C15ull >> 32);
}

}  // namespace

void WidgetIndex::clear() { *this = WidgetIndex(); }

void WidgetIndex::build(eng::Node* root) {
    clear();
    if (!root) return;
    // The walk order of eng::ui::seekByName: a node, then its children's subtrees in turn.
    struct Level {
        const std::vector<eng::Node*>* children;
        size_t next;
        uint32_t owner;
    };
    // Nothing the walk calls can build another index, so one stack serves every build of the thread.
    static thread_local std::vector<Level> stack;
    stack.clear();
    order_.reserve(256);
    size_t textSize = root->getName().size();
    order_.push_back({root, 0, kNone});
    stack.push_back({&root->getChildren(), 0, 0});
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.children->size()) {
            order_[top.owner].end = uint32_t(order_.size());
            stack.pop_back();
            continue;
        }
        eng::Node* n = (*top.children)[top.next++];
        textSize += n->getName().size();
        const auto at = uint32_t(order_.size());
        order_.push_back({n, 0, kNone});
        stack.push_back({&n->getChildren(), 0, at});
    }
    size_t capacity = 16;
    while (capacity < order_.size() * 2) capacity *= 2;
    mask_ = capacity - 1;
    names_.assign(capacity, Key());
    nodes_.assign(capacity, kNone);
    text_.reserve(textSize);
    // From the last node to the first, so that each name's list comes out in walk order.
    for (auto at = uint32_t(order_.size()); at-- > 0;) {
        eng::Node* n = order_[at].node;
        const std::string& name = n->getName();
        for (size_t slot = hashName(name.data(), name.size()) & mask_;; slot = (slot + 1) & mask_) {
            Key& key = names_[slot];
            if (key.head == kNone) {
                key.offset = uint32_t(text_.size());
                key.size = uint32_t(name.size());
                text_ += name;
            } else if (!keyIs(key, name)) {
                continue;
            }
            order_[at].nextSame = key.head;
            key.head = at;
            break;
        }
        for (size_t slot = hashNode(n) & mask_;; slot = (slot + 1) & mask_)
            if (nodes_[slot] == kNone) {
                nodes_[slot] = at;
                break;
            }
    }
}

uint32_t WidgetIndex::positionOf(const eng::Node* node) const {
    if (!node || order_.empty()) return kNone;
    for (size_t slot = hashNode(node) & mask_;; slot = (slot + 1) & mask_) {
        const uint32_t at = nodes_[slot];
        if (at == kNone || order_[at].node == node) return at;
    }
}

bool WidgetIndex::keyIs(const Key& key, const std::string& name) const {
    return key.size == name.size() && (name.empty() || std::memcmp(text_.data() + key.offset, name.data(), name.size()) == 0);
}

uint32_t WidgetIndex::firstOfName(const std::string& name) const {
    for (size_t slot = hashName(name.data(), name.size()) & mask_;; slot = (slot + 1) & mask_) {
        const Key& key = names_[slot];
        if (key.head == kNone || keyIs(key, name)) return key.head;
    }
}

eng::Node* WidgetIndex::within(uint32_t from, const std::string& name) const {
    const uint32_t end = order_[from].end;
    for (uint32_t at = firstOfName(name); at != kNone && at < end; at = order_[at].nextSame) {
        if (at < from) continue;
        eng::Node* n = order_[at].node;
        if (n->getName() == name) return n;  // not renamed since the build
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
