// The server gold or experience multiplier badge on a stage marker or stage icon, shared by
// the stage start screen, the act stage map and the results.
#pragma once

#include "data/progress/GamePlayCommonInfo.h"
#include "engine/core/Node.h"

enum ServerEventBadgeKind { kBadgeGold = 1, kBadgeExp = 2 };

// Adds "Res/part_gold_exp_dgn_event.csb" to `node` showing "x%d" (the percent / 100) for
// kind 1 (gold) or 2 (experience); another kind shows nothing. Null node or event: nothing.
void addSeverEventSymbol(eng::Node* node, const _SEVER_PLAY_EVENT_INFO* event, int kind);
