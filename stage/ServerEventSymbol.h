// The badge of a server gold or experience multiplier on a stage marker (the act stage map,
// its information box, the stage start screen): "x2" beside the event's tag image.
#pragma once

#include <string>

namespace eng {
class Node;
}
struct _SEVER_PLAY_EVENT_INFO;

constexpr const char* kServerEventSymbolLayout = "Res/part_gold_exp_dgn_event.csb";
constexpr int kServerEventGold = 1;
constexpr int kServerEventExp = 2;

// "x<percent / 100>" (integer division: 150 gives "x1").
std::string serverEventMultiplierText(int percent);
// Adds the badge layout to `node` and shows the part of `kind` (1 gold, 2 experience; any other
// kind shows nothing). A null node or event does nothing. Returns the badge's root, or null.
eng::Node* addSeverEventSymbol(eng::Node* node, const _SEVER_PLAY_EVENT_INFO* event, int kind);
