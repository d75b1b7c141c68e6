/*
 * Writes the player's current gold and gems into a panel, reading both again on each call. A box
 * that the panel lacks is skipped and the other is still filled.
 */
#include "stage/GoldGemInfo.h"

#include "data/records/Guild.h"
#include "data/util/GameUtils.h"
#include "stage/ScreenWidgets.h"
#include "stage/StageHooks.h"

using stage_ui::need;

void showGoldGemInfo(eng::Node* panel) {
    if (!panel) return;
    if (eng::Node* gold = need(panel, "box_vc1")) stage_ui::setTextOf(gold, "bmfont_gold_number", getNumberString(getGold()));
    if (eng::Node* gems = need(panel, "box_vc3")) stage_ui::setTextOf(gems, "bmfont_gem_number", getNumberString(getGem()));
}

void installGoldGemInfo() { stage_hooks::setCurrencyPanelFiller([](eng::Node* panel) { showGoldGemInfo(panel); }); }
