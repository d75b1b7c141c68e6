// The currency panel ("panel_vc") of every screen that shows the player's gold and gems:
// "box_vc1"/"bmfont_gold_number" and "box_vc3"/"bmfont_gem_number" as plain decimals. Screens
// call it after every change; installGoldGemInfo makes it the stage hooks' panel filler.
#pragma once

#include "engine/core/Node.h"

void showGoldGemInfo(eng::Node* panel);
// Fills stage_hooks::setCurrencyPanelFiller with showGoldGemInfo.
void installGoldGemInfo();
