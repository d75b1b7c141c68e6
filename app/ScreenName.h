// The running screen's name as scripted runs and the end-of-run line see it: the name of the
// scene's screen layer (the child tagged AppDelegate::kScreenTag, else the scene's first
// child) when it has one, else that layer's class, else the scene's own class (a transition
// shows as its class).
#pragma once

#include <string>

namespace eng {
class Node;
}

// The class name of a node ("LogoScene"), without namespaces.
std::string nodeClassName(const eng::Node* node);
// "(none)" when no scene runs.
std::string runningScreenName();
// True when `name` is the screen layer's name or class, or the running scene's class.
bool runningScreenIs(const std::string& name);
