/*
 * Finds nodes in a widget tree, reports the ones a layout should have had, and offers small
 * helpers for taps, text and scenes. The quiet searches share one tree walk; the require forms
 * wrap the quiet lookups and pass a miss to reportMissingLookup with a readable path from
 * namePathOf. The tap checks all compare two points through within. The text helpers try the known
 * widget kinds one after another, so a new kind of text widget has to be added to both textOf and
 * setTextOf.
 */
#include "engine/ui/UiHelpers.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/MissingLookup.h"
#include "engine/core/Scene.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"

namespace eng::ui {

namespace {

// The first node of the subtree under `root` (root included), depth first, that `hit` accepts.
// Screens look up many widgets by name in their trees when they are built, so the walk keeps
// its own stack instead of recursing.
template <class Hit>
Node* firstInTree(Node* root, const Hit& hit) {
    // Visits a node before its children and siblings in order, so among duplicates the first in
    // that order wins.
    if (!root) return nullptr;
    if (hit(root)) return root;
    struct Level {
        const std::vector<Node*>* nodes;
        size_t next;
    };
    // Nothing the walk calls can walk again, so one stack serves every call of the thread.
    static thread_local std::vector<Level> stack;
    // An earlier search that found its node returned with levels still on the stack. Clearing
    // drops those stale pointers but keeps the allocated memory for reuse.
    stack.clear();
    if (!root->getChildren().empty()) stack.push_back({&root->getChildren(), 0});
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.nodes->size()) {
            stack.pop_back();
            continue;
        }
        // The index advances before any push, because push_back may move the stack's storage and
        // leave top dangling. Do not use top after the push below.
        Node* n = (*top.nodes)[top.next++];
        if (hit(n)) return n;
        if (!n->getChildren().empty()) stack.push_back({&n->getChildren(), 0});
    }
    return nullptr;
}

}  // namespace

Node* seekByName(Node* root, const std::string& name) {
    const size_t size = name.size();
    const char* chars = name.data();
    return firstInTree(root, [&](const Node* n) {
        const std::string& own = n->getName();
        // The length and first character reject most names before memcmp runs. An empty name
        // matches the first node without a name, which can be root itself.
        return own.size() == size && (size == 0 || (own[0] == chars[0] && std::memcmp(own.data(), chars, size) == 0));
    });
}

Node* seekByTag(Node* root, int tag) {
    return firstInTree(root, [tag](const Node* n) { return n->getTag() == tag; });
}

Node* findByPath(Node* root, const std::string& path) { return root ? root->getChildByPath(path) : nullptr; }

std::string namePathOf(const Node* node) {
    if (!node) return "(no node)";
    std::vector<std::string> names;
    // Collects names from the node up to the top, so the loop below joins them in reverse.
    for (const Node* n = node; n; n = n->getParent()) {
        if (!n->getName().empty()) names.push_back(n->getName());
        else if (n->getTag() != Node::kInvalidTag) names.push_back(std::to_string(n->getTag()));
        else names.push_back(dynamic_cast<const Scene*>(n) ? "scene" : "?");
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) out += (out.empty() ? "" : "/") + *it;
    return out;
}

Node* requireByName(Node* root, const std::string& name) {
    Node* n = seekByName(root, name);
    if (!n) reportMissingLookup(LookupKind::Widget, name, namePathOf(root));
    return n;
}

Node* requireByPath(Node* root, const std::string& path) {
    // last starts at root, so if the first step fails the report names root. getChildByPath moves
    // it on to the last node reached.
    const Node* last = root;
    Node* n = root ? root->getChildByPath(path, &last) : nullptr;
    if (!n) reportMissingLookup(LookupKind::Widget, path, namePathOf(last));
    return n;
}

void reportWrongWidgetType(const Node* found, const std::string& asked) {
    auto* w = dynamic_cast<const Widget*>(found);
    // Gives, for example, "scene/base/bar (a Slider of another type)".
    std::string where = namePathOf(found) + " (a " + (w ? w->typeName() : "plain node") + " of another type)";
    reportMissingLookup(LookupKind::Widget, asked, where);
}

static bool within(Vec2 a, Vec2 b, float maxMove) {
    // Each axis is checked alone and the limit is inclusive: with maxMove 10 a move of (10, 10)
    // passes, though it is about 14 long.
    return std::fabs(a.x - b.x) <= maxMove && std::fabs(a.y - b.y) <= maxMove;
}

bool isTapWithin(const Touch* touch, float maxMove) {
    return touch && within(touch->getStartLocation(), touch->getLocation(), maxMove);
}

bool isTapWithin(const Widget* w, float maxMove) {
    return w && within(w->getTouchBeganPosition(), w->getTouchEndPosition(), maxMove);
}

Vec2 worldPositionOf(const Node* node) { return node ? node->convertToWorldSpace(Vec2{0, 0}) : Vec2{}; }

void TapMarker::mark(const Node* row) {
    // Marking a null row clears the mark, so isTap then returns false.
    marked_ = row != nullptr;
    pos_ = worldPositionOf(row);
}

bool TapMarker::isTap(const Node* row, float maxMove) const {
    // Compares world positions, which change when the list scrolls under the row. A row marked at
    // (100, 300) and now at (100, 288) has moved 12, so the default limit of 10 rejects it.
    return marked_ && row && within(pos_, worldPositionOf(row), maxMove);
}

std::string textOf(const Node* node) {
    if (!node) return "";
    if (auto* t = dynamic_cast<const Text*>(node)) return t->getString();
    if (auto* t = dynamic_cast<const TextBMFont*>(node)) return t->getString();
    if (auto* t = dynamic_cast<const TextAtlas*>(node)) return t->getString();
    // Gives the text as entered, not the mask or the placeholder the field may be showing.
    if (auto* t = dynamic_cast<const TextField*>(node)) return t->getString();
    if (auto* b = dynamic_cast<const Button*>(node)) return b->getTitleText();
    if (auto* l = dynamic_cast<const Label*>(node)) return l->getString();
    return "";
}

bool setTouchEndedHandler(Node* node, std::function<void(Widget*)> handler) {
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget) return false;
    widget->setTouchEnabled(true);
    // Captures the widget as a raw pointer. The widget holds this listener, so a counted reference
    // would form a cycle and keep it alive.
    widget->addTouchEventListener([widget, handler = std::move(handler)](Ref*, TouchEventType type) {
        // An empty handler is accepted: the binding still returns true and the touch end does
        // nothing.
        if (type == TouchEventType::Ended && handler) handler(widget);
    });
    return true;
}

bool setTextOf(Node* node, const std::string& text) {
    if (!node) return false;
    if (auto* t = dynamic_cast<Text*>(node)) t->setString(text);
    else if (auto* t = dynamic_cast<TextBMFont*>(node)) t->setString(text);
    else if (auto* t = dynamic_cast<TextAtlas*>(node)) t->setString(text);
    else if (auto* t = dynamic_cast<TextField*>(node)) t->setString(text);
    else if (auto* b = dynamic_cast<Button*>(node)) b->setTitleText(text);
    else if (auto* l = dynamic_cast<Label*>(node)) l->setString(text);
    else return false;
    return true;
}

bool isShown(const Node* node) { return node && node->isVisibleInTree(); }

Scene* createLayoutScene(const std::string& file, int tag) {
    Node* root = LayoutLoader::createNode(file);
    // A layout that fails to load returns before any scene is created.
    if (!root) return nullptr;
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    if (!scene || !layer) return nullptr;
    layer->addChild(root);
    // The tag goes on the layer, not on the scene or the layout root, so look for the layer when
    // searching by it.
    scene->addChild(layer, 0, tag);
    return scene;
}

Vec2 centerOf(const Node* node) {
    if (!node) return {};
    Size s = node->getContentSize();
    // Converts the local middle, (50, 20) for a 100 x 40 node, so the node's own and its
    // ancestors' transforms are taken into account.
    return node->convertToWorldSpace(Vec2{s.width / 2, s.height / 2});
}

}  // namespace eng::ui
