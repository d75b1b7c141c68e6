// A text dump of a node tree with every property the layout builder sets, for tests that check
// two trees show the same: identity, order, geometry, colour, touch flags, images (textures by
// address, so "held by reference" shows), texts with their font and laid-out lines, and the
// members of every widget type. Children are listed in order of arrival, their order written
// relative to their siblings (the counter itself differs between two trees).
#pragma once

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Node.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Armature.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"

namespace eng::uitest {

namespace dumpdetail {

// Four significant digits hide the tiny rounding differences between two ways of computing the
// same value: 0.30000001 prints as 0.3. The precision is relative, so larger values lose their
// fraction: 1234.4 and 1233.6 both print as 1234, and a difference that small cannot be seen in a
// dump.
inline std::string num(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4g", double(f));
    return b;
}
inline std::string v2(const Vec2& v) { return "(" + num(v.x) + "," + num(v.y) + ")"; }
inline std::string sz(const Size& s) { return "[" + num(s.width) + "x" + num(s.height) + "]"; }
inline std::string rc(const Rect& r) { return v2(r.origin) + sz(r.size); }
// The channels go through to_string so that they print as decimal numbers even when they are
// byte-sized, where streaming them directly would write raw characters. Orange (255,128,0) becomes
// #255.128.0, and c4 adds the alpha as a fourth part.
inline std::string c3(const Color3B& c) {
    return "#" + std::to_string(c.r) + "." + std::to_string(c.g) + "." + std::to_string(c.b);
}
inline std::string c4(const Color4B& c) { return c3(Color3B(c.r, c.g, c.b)) + "." + std::to_string(c.a); }
// The text of %p depends on the platform and the address on the run, so dumps holding pointers can
// be compared within one process but not with text saved earlier.
inline std::string ptr(const void* p) {
    char b[32];
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

// Writes the properties common to all nodes on the current line, with no padding and no newline,
// so that sprite, label and tree can put a prefix before it and more fields after it. Because n is
// a reference to a polymorphic type, typeid gives the dynamic class, in the compiler's own
// spelling. Flags print as 0 or 1, and the two cascade flags stand side by side: cascade=10 means
// opacity cascades and colour does not.
inline void node(std::ostream& o, const Node& n) {
    o << typeid(n).name() << " name='" << n.getName() << "' tag=" << n.getTag() << " z=" << n.getLocalZOrder()
      << " pos=" << v2(n.getPosition()) << " anchor=" << v2(n.getAnchorPoint())
      << " ignoreAnchor=" << n.isIgnoreAnchorPointForPosition() << " size=" << sz(n.getContentSize())
      << " scale=" << num(n.getScaleX()) << "," << num(n.getScaleY()) << " rot=" << num(n.getRotation())
      << " skew=" << num(n.getSkewX()) << "," << num(n.getSkewY()) << " visible=" << n.isVisible()
      << " opacity=" << int(n.getOpacity()) << "/" << int(n.getDisplayedOpacity()) << " color=" << c3(n.getColor())
      << "/" << c3(n.getDisplayedColor()) << " cascade=" << n.isCascadeOpacityEnabled() << n.isCascadeColorEnabled()
      << " userData=" << ptr(n.getUserData()) << " userObject=" << ptr(n.getUserObject())
      << " running=" << n.isRunning() << " actions=" << n.getNumberOfRunningActions();
}

inline void sprite(std::ostream& o, const Sprite* s, const std::string& pad);
inline void label(std::ostream& o, const Label* l, const std::string& pad);

// Accepts null and writes a placeholder line for it, so a widget that lacks a renderer differs
// visibly from one that has it, and callers need no check of their own.
inline void sprite(std::ostream& o, const Sprite* s, const std::string& pad) {
    if (!s) {
        o << pad << "(no sprite)\n";
        return;
    }
    o << pad << "sprite ";
    node(o, *s);
    o << " texture=" << ptr(s->getTexture()) << " rect=" << rc(s->getTextureRect())
      << " rotated=" << s->isTextureRectRotated() << " flip=" << s->isFlippedX() << s->isFlippedY()
      << " blend=" << int(s->getBlendFunc().src) << "," << int(s->getBlendFunc().dst);
    // The frame part appears only when the sprite has a frame, so a sprite built from a plain
    // texture differs in the dump from one built from a frame, even if both show the same pixels.
    if (const SpriteFrame* f = s->getSpriteFrame())
        o << " frame=" << ptr(f->getTexture()) << rc(f->getRect()) << v2(f->getOffset()) << sz(f->getOriginalSize());
    const Sprite::Quad& q = s->getQuad();
    // The corners are written in the fixed order bottom left, bottom right, top left, top right,
    // each as position and then texture coordinate. This compares the geometry itself as well as
    // the settings printed above.
    for (const Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) o << " " << v2(v->pos) << v2(v->uv);
    o << "\n";
}

inline void label(std::ostream& o, const Label* l, const std::string& pad) {
    if (!l) {
        o << pad << "(no label)\n";
        return;
    }
    o << pad << "label ";
    node(o, *l);
    o << " text='" << l->getString() << "' kind=" << int(l->getFontKind()) << " font='" << l->getFontPath()
      << "' hasFont=" << l->hasFont() << " size=" << num(l->getSystemFontSize()) << " color=" << c4(l->getTextColor())
      << " dims=" << sz(l->getDimensions()) << " maxLine=" << num(l->getMaxLineWidth())
      << " align=" << int(l->getHorizontalAlignment()) << int(l->getVerticalAlignment())
      << " lineHeight=" << num(l->getLineHeight()) << " lines=";
    // Each line gets its own leading bar, so empty lines stay visible: the lines "ab", "" and "c"
    // print as |ab||c, while a label with no lines prints nothing after the equals sign.
    for (const std::string& line : l->getLines()) o << "|" << line;
    o << "\n";
}

// Declared ahead because the two functions are mutually recursive: tree calls widget for the
// details of a widget, and widget calls tree for a button's title.
inline void tree(std::ostream& o, const Node& n, const std::string& pad);

// The casts below are separate tests and not an else-if chain, so a widget whose class derives
// from another tested class gets the block of both. A new widget type needs its own block here, or
// only its common widget line will show its state.
inline void widget(std::ostream& o, const ui::Widget& w, const std::string& pad) {
    using namespace ui;
    o << pad << "widget " << w.typeName() << " touch=" << w.isTouchEnabled() << " enabled=" << w.isEnabled()
      << " bright=" << w.isBright() << " highlighted=" << w.isHighlighted() << " swallow=" << w.isSwallowTouches()
      << " propagate=" << w.isPropagateTouchEvents() << " ignoreSize=" << w.isIgnoreContentAdaptWithSize()
      << " custom=" << sz(w.getCustomSize()) << " callback='" << w.getCallbackName() << "'\n";
    if (auto* iv = dynamic_cast<const ImageView*>(&w)) {
        o << pad << "image '" << iv->getImageFile() << "'\n";
        sprite(o, iv->getVirtualRenderer(), pad + "  ");
    }
    if (auto* b = dynamic_cast<const Button*>(&w)) {
        o << pad << "button '" << b->getNormalFile() << "' '" << b->getPressedFile() << "' '" << b->getDisabledFile()
          << "' state=" << b->getDisplayedState() << " zoom=" << b->isPressedActionEnabled() << num(b->getZoomScale())
          << " title='" << b->getTitleText() << "' '" << b->getTitleFontName() << "' " << num(b->getTitleFontSize())
          << " " << c3(b->getTitleColor()) << "\n";
        // All three state renderers are dumped, not just the displayed one, so a difference in a
        // state that is currently hidden still shows. A missing one prints the null placeholder.
        for (int state = 0; state < 3; ++state) sprite(o, b->getStateRenderer(state), pad + "  ");
        // The title is dumped as a whole subtree. Since tree passes its padding on, every line of
        // that subtree carries the word title in its prefix.
        if (const Text* title = b->peekTitleRenderer()) tree(o, *title, pad + "  title ");
    }
    if (auto* t = dynamic_cast<const Text*>(&w)) {
        o << pad << "text '" << t->getString() << "' font='" << t->getFontName() << "' " << num(t->getFontSize())
          << " " << c4(t->getTextColor()) << " align=" << int(t->getTextHorizontalAlignment())
          << int(t->getTextVerticalAlignment()) << " area=" << sz(t->getTextAreaSize()) << "\n";
        label(o, t->getVirtualRenderer(), pad + "  ");
    }
    if (auto* t = dynamic_cast<const TextBMFont*>(&w)) {
        o << pad << "bmfont '" << t->getString() << "' fnt='" << t->getFntFile() << "'\n";
        label(o, t->getVirtualRenderer(), pad + "  ");
    }
    if (auto* t = dynamic_cast<const TextAtlas*>(&w)) o << pad << "atlas '" << t->getString() << "'\n";
    if (auto* bar = dynamic_cast<const LoadingBar*>(&w)) {
        o << pad << "bar '" << bar->getImageFile() << "' " << num(bar->getPercent()) << " dir="
          << int(bar->getDirection()) << " filled=" << num(bar->getFilledWidth()) << "\n";
        sprite(o, bar->getVirtualRenderer(), pad + "  ");
    }
    if (auto* c = dynamic_cast<const CheckBox*>(&w)) o << pad << "check selected=" << c->isSelected() << "\n";
    if (auto* s = dynamic_cast<const Slider*>(&w)) o << pad << "slider " << s->getPercent() << "\n";
    if (auto* f = dynamic_cast<const TextField*>(&w)) o << pad << "field '" << f->getString() << "'\n";
    if (auto* l = dynamic_cast<const Layout*>(&w)) {
        o << pad << "panel clip=" << l->isClippingEnabled() << " bg=" << int(l->getBackGroundColorType()) << " "
          << c3(l->getBackGroundColor()) << " " << int(l->getBackGroundColorOpacity()) << " image='"
          << l->getBackGroundImageFile() << "' type=" << int(l->getLayoutType()) << "\n";
        // Checked here, unlike the other renderers, so a panel without a background image adds no
        // placeholder line.
        if (l->getBackGroundImageRenderer()) sprite(o, l->getBackGroundImageRenderer(), pad + "  ");
    }
    if (auto* s = dynamic_cast<const ScrollView*>(&w)) {
        o << pad << "scroll dir=" << int(s->getDirection()) << " bounce=" << s->isBounceEnabled()
          << " inertia=" << s->isInertiaScrollEnabled() << " inner=" << sz(s->getInnerContainerSize())
          << v2(s->getInnerContainerPosition()) << "\n";
    }
    if (auto* l = dynamic_cast<const ListView*>(&w)) {
        o << pad << "list margin=" << num(l->getItemsMargin()) << " gravity=" << int(l->getGravity())
          << " items=" << l->getItemCount() << "\n";
        // Items are listed by index and name only, which records the list's own order separately
        // from the order of the node's children.
        for (size_t i = 0; i < l->getItemCount(); ++i)
            o << pad << "  item " << i << " '" << l->getItem(i)->getName() << "'\n";
    }
}

// Writes the node's own line, then the details of its type, then its children, each level two
// spaces deeper. For a sprite or label the detail line calls node again, so the common properties
// appear twice.
inline void tree(std::ostream& o, const Node& n, const std::string& pad) {
    o << pad;
    node(o, n);
    o << "\n";
    if (auto* w = dynamic_cast<const ui::Widget*>(&n)) widget(o, *w, pad + "  ");
    if (auto* s = dynamic_cast<const Sprite*>(&n)) sprite(o, s, pad + "  ");
    if (auto* l = dynamic_cast<const Label*>(&n)) label(o, l, pad + "  ");
    if (auto* a = dynamic_cast<const ui::Armature*>(&n)) o << pad << "  armature '" << a->getName() << "'\n";
    // Sorting works on a copy of the pointers, so dumping leaves the node's real child list as it
    // was.
    std::vector<const Node*> kids(n.getChildren().begin(), n.getChildren().end());
    // Sorted by arrival and not by z order, which node prints anyway. The stable sort keeps
    // children with equal arrival values in their existing order, so repeated dumps of one tree
    // agree.
    std::stable_sort(kids.begin(), kids.end(),
                     [](const Node* a, const Node* b) { return a->getOrderOfArrival() < b->getOrderOfArrival(); });
    for (size_t i = 0; i < kids.size(); ++i) {
        // Prints the position after sorting instead of the counter value: children with arrival
        // values 40, 57 and 41 are listed as #0, #2 and #1, and a second tree with 90, 95 and 91
        // gives the same numbers.
        o << pad << "  #" << i << "\n";
        tree(o, *kids[i], pad + "  ");
    }
}

}  // namespace dumpdetail

// Builds the whole text in memory through one recursive pass, so a test can compare two trees with
// a plain string comparison. A null root gives its own line, which cannot be mistaken for an
// existing node.
inline std::string dumpTree(const Node* root) {
    if (!root) return "(null)\n";
    std::ostringstream o;
    dumpdetail::tree(o, *root, "");
    return o.str();
}

}  // namespace eng::uitest
