// Finding widgets by name, the screens' tap rule, and helpers for headless tests.
//
// Two kinds of lookup: seekByName / findByPath ask quietly, where a missing node is normal (an
// optional badge, a probe in a test); requireByName / requireByPath ask for what the layout
// must have, and a missing node (or one of another type) is reported through
// reportMissingLookup with what was asked and the name path of where it was asked.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Math.h"
#include "engine/core/Events.h"
#include "engine/core/Node.h"

namespace eng {
class Scene;
}

namespace eng::ui {

class Widget;

// Depth-first search of the subtree under `root` (root included) for a node named
// `name`; null when there is none (or root is null). Nothing is reported.
Node* seekByName(Node* root, const std::string& name);
// Same by tag.
Node* seekByTag(Node* root, int tag);
template <class T>
T* seekByName(Node* root, const std::string& name) { return dynamic_cast<T*>(seekByName(root, name)); }

// Follows a child-name path such as "base/panel/btn" from `root` (root excluded). A step
// that matches no name but is a number matches a tag. The children of a scroll view are
// found through its inner container. "" gives root. Null when a step is missing. Nothing is
// reported.
Node* findByPath(Node* root, const std::string& path);
template <class T>
T* findByPath(Node* root, const std::string& path) { return dynamic_cast<T*>(findByPath(root, path)); }

// As seekByName and findByPath, for a node that must exist: null is reported as a missing
// widget (the name or path asked, where: the name path of `root`, or of the last node a path
// reached). The typed forms report a node of another type too.
Node* requireByName(Node* root, const std::string& name);
Node* requireByPath(Node* root, const std::string& path);
template <class T>
T* requireByName(Node* root, const std::string& name);
template <class T>
T* requireByPath(Node* root, const std::string& path);
// The names of `node` and its ancestors from the top, e.g. "scene/1000000/base/panel" (a
// node without a name shows its tag, or "?"): the "where" of a lookup report.
std::string namePathOf(const Node* node);
// Reports `found`, asked for as `asked`, as a widget of the wrong type.
void reportWrongWidgetType(const Node* found, const std::string& asked);

// Binds `handler` to the widget's touch-ended event (how the screens' buttons act) and turns its
// touch on. A null widget is skipped; returns whether it was bound.
bool setTouchEndedHandler(Node* widget, std::function<void(Widget*)> handler);

// The screens' tap rule: the touch counts as a tap when its end lies at most `maxMove`
// points from where it began, in x and in y.
bool isTapWithin(const Touch* touch, float maxMove = 10.f);
bool isTapWithin(const Widget* widget, float maxMove = 10.f);
// A row of a scroll list remembers where it was when the touch began; the release is a
// tap only when the row has moved at most `maxMove` points in x and y since (the list
// did not scroll).
class TapMarker {
public:
    void mark(const Node* row);
    bool isTap(const Node* row, float maxMove = 10.f) const;
    bool isMarked() const { return marked_; }
    Vec2 markedPosition() const { return pos_; }

private:
    Vec2 pos_;
    bool marked_ = false;
};
// World position of a node's origin corner.
Vec2 worldPositionOf(const Node* node);

// ---- for tests and the headless mode
// The text a widget shows: Text, TextBMFont, TextAtlas, TextField (its text), a Button's
// title, or a plain Label. "" for anything else or null.
std::string textOf(const Node* node);
// Sets the text a widget shows (the same kinds as textOf); false for any other node or null.
bool setTextOf(Node* node, const std::string& text);
// Visible with every ancestor visible.
bool isShown(const Node* node);
// A new scene holding the layout `file` under a layer with `tag` (the screen tag of the
// game by default). Null when the layout does not load.
Scene* createLayoutScene(const std::string& file, int tag = 1000000);
// World point of the middle of a node (where a tap on it lands).
Vec2 centerOf(const Node* node);

template <class T>
T* requireByName(Node* root, const std::string& name) {
    Node* n = requireByName(root, name);
    T* t = dynamic_cast<T*>(n);
    if (n && !t) reportWrongWidgetType(n, name);
    return t;
}

template <class T>
T* requireByPath(Node* root, const std::string& path) {
    Node* n = requireByPath(root, path);
    T* t = dynamic_cast<T*>(n);
    if (n && !t) reportWrongWidgetType(n, path);
    return t;
}

}  // namespace eng::ui
