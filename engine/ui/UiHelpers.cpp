#include "engine/ui/UiHelpers.h"

#include <cmath>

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

Node* findByPath(Node* root, const std::string& path) { return root ? root->getChildByPath(path) : nullptr; }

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
    const Node* last = root;
    Node* n = root ? root->getChildByPath(path, &last) : nullptr;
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

bool setTouchEndedHandler(Node* node, std::function<void(Widget*)> handler) {
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget) return false;
    widget->setTouchEnabled(true);
    widget->addTouchEventListener([widget, handler = std::move(handler)](Ref*, TouchEventType type) {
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
