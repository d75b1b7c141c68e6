#include "engine/ui/UiHelpers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/base/MissingLookup.h"
#include "engine/core/Scene.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"

namespace eng::ui {

Node* seekByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (Node* c : root->getChildren())
        if (Node* hit = seekByName(c, name)) return hit;
    return nullptr;
}

Node* seekByTag(Node* root, int tag) {
    if (!root) return nullptr;
    if (root->getTag() == tag) return root;
    for (Node* c : root->getChildren())
        if (Node* hit = seekByTag(c, tag)) return hit;
    return nullptr;
}

static bool parseTag(const std::string& s, int* out) {
    if (s.empty() || s.size() > 11) return false;
    size_t i = (s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v > 2147483647L || v < -2147483647L - 1) return false;
    *out = static_cast<int>(v);
    return true;
}

static Node* childStep(Node* n, const std::string& step) {
    Node* next = n->getChildByName(step);
    int tag = 0;
    if (!next && parseTag(step, &tag)) next = n->getChildByTag(tag);
    if (!next)
        if (auto* sv = dynamic_cast<ScrollView*>(n)) return childStep(sv->getInnerContainer(), step);
    return next;
}

// Follows `path` from `root`; `last` is the last node reached (root when the first step fails).
static Node* walkPath(Node* root, const std::string& path, Node** last) {
    Node* n = root;
    *last = root;
    std::stringstream ss(path);
    std::string step;
    while (n && std::getline(ss, step, '/')) {
        if (step.empty()) continue;
        *last = n;
        n = childStep(n, step);
    }
    return n;
}

Node* findByPath(Node* root, const std::string& path) {
    Node* last = nullptr;
    return walkPath(root, path, &last);
}

std::string namePathOf(const Node* node) {
    if (!node) return "(no node)";
    std::vector<std::string> names;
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
    Node* last = nullptr;
    Node* n = walkPath(root, path, &last);
    if (!n) reportMissingLookup(LookupKind::Widget, path, namePathOf(last));
    return n;
}

void reportWrongWidgetType(const Node* found, const std::string& asked) {
    auto* w = dynamic_cast<const Widget*>(found);
    std::string where = namePathOf(found) + " (a " + (w ? w->typeName() : "plain node") + " of another type)";
    reportMissingLookup(LookupKind::Widget, asked, where);
}

static bool within(Vec2 a, Vec2 b, float maxMove) {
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
    marked_ = row != nullptr;
    pos_ = worldPositionOf(row);
}

bool TapMarker::isTap(const Node* row, float maxMove) const {
    return marked_ && row && within(pos_, worldPositionOf(row), maxMove);
}

std::string textOf(const Node* node) {
    if (!node) return "";
    if (auto* t = dynamic_cast<const Text*>(node)) return t->getString();
    if (auto* t = dynamic_cast<const TextBMFont*>(node)) return t->getString();
    if (auto* t = dynamic_cast<const TextAtlas*>(node)) return t->getString();
    if (auto* t = dynamic_cast<const TextField*>(node)) return t->getString();
    if (auto* b = dynamic_cast<const Button*>(node)) return b->getTitleText();
    if (auto* l = dynamic_cast<const Label*>(node)) return l->getString();
    return "";
}

bool isShown(const Node* node) { return node && node->isVisibleInTree(); }

Scene* createLayoutScene(const std::string& file, int tag) {
    Node* root = LayoutLoader::createNode(file);
    if (!root) return nullptr;
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    if (!scene || !layer) return nullptr;
    layer->addChild(root);
    scene->addChild(layer, 0, tag);
    return scene;
}

Vec2 centerOf(const Node* node) {
    if (!node) return {};
    Size s = node->getContentSize();
    return node->convertToWorldSpace(Vec2{s.width / 2, s.height / 2});
}

}  // namespace eng::ui
