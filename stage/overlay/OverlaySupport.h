// Small helpers the shared overlays share: the running screen layer and its interfaces,
// texts of the string table as the overlays show them, file names from content, and the
// layouts they load.
#pragma once

#include <cstddef>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/ui/Widget.h"

namespace overlay {

constexpr int kScreenTag = 1000000;
// Texts an overlay shows are cut to this many characters.
constexpr size_t kTextMax = 255;

// The running scene's child under the screen tag, or null.
eng::Node* runningScreenLayer();
template <class T>
T* runningScreenAs() {
    return dynamic_cast<T*>(runningScreenLayer());
}

// The localised text of a key, cut to kTextMax characters.
std::string localText(const std::string& key);
// A text cut to kTextMax characters.
std::string cutText(const std::string& text);

// A file name taken from a table, document, script or skeleton event: true when it is a
// plain relative name; otherwise false, with a message naming what it was for.
bool acceptPlainName(const std::string& name, const char* what);

// Loads a layout ("Res/..."); null (logged by the loader) when it does not load. Its root
// takes the file's name without folder and extension ("ui_dialog"), so that the layouts of
// one overlay are told apart by name.
eng::Node* loadLayout(const std::string& file);
// The layout's "base" panel, reported as missing when the layout lacks it.
eng::Node* layoutBase(eng::Node* layoutRoot);

// Makes `node` (when it is a widget) touchable; its released touch runs fn(owner, widget),
// the owner kept alive through the call (nothing once the owner is gone).
template <class Owner, class Fn>
void onRelease(eng::Node* node, Owner* owner, Fn fn) {
    auto* w = dynamic_cast<eng::ui::Widget*>(node);
    if (!w) return;
    w->setTouchEnabled(true);
    eng::WeakRef<Owner> weak(owner);
    w->addTouchEventListener([weak, fn](eng::Ref* sender, eng::ui::TouchEventType type) {
        if (type != eng::ui::TouchEventType::Ended) return;
        eng::RefPtr<Owner> keep(weak.get());
        auto* widget = dynamic_cast<eng::ui::Widget*>(sender);
        if (keep && widget) fn(*keep, *widget);
    });
}

// "Res/" + name + "_kr" / "_jp" / "" + ".csb" by the current language.
std::string perLanguageLayout(const std::string& name);

}  // namespace overlay
