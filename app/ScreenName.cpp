/*
 * Works out the running screen's name from the live scene graph on each call and keeps no state.
 * Both public queries ask the Director for its running scene and pick the screen layer through one
 * helper, so they agree on which node counts. Class names come from run-time type information,
 * which sees the object's real class behind a base pointer.
 */
#include "app/ScreenName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/AppDelegate.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"

std::string nodeClassName(const eng::Node* node) {
    if (!node) return "";
    const char* raw = typeid(*node).name();
    int status = 0;
    // The demangled text is a malloc buffer, so std::free must release it; if demangling fails,
    // the raw name stands in.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : raw;
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

namespace {
const eng::Node* screenLayer(const eng::Scene* scene) {
    if (!scene) return nullptr;
    if (const eng::Node* tagged = scene->getChildByTag(AppDelegate::kScreenTag)) return tagged;
    // Screens added without the tag: the scene's first child.
    return scene->getChildren().empty() ? nullptr : scene->getChildren().front();
}
}  // namespace

std::string runningScreenName() {
    const eng::Scene* s = eng::Director::getInstance()->getRunningScene();
    if (!s) return "(none)";
    const eng::Node* layer = screenLayer(s);
    if (!layer) return nodeClassName(s);
    return layer->getName().empty() ? nodeClassName(layer) : layer->getName();
}

bool runningScreenIs(const std::string& name) {
    const eng::Scene* s = eng::Director::getInstance()->getRunningScene();
    if (!s || name.empty()) return false;
    const eng::Node* layer = screenLayer(s);
    // Either spelling matches here, even when the layer's own name hides its class in
    // runningScreenName().
    if (layer && (layer->getName() == name || nodeClassName(layer) == name)) return true;
    return nodeClassName(s) == name;
}
