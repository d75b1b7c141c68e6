/*
 * Attaches the event layout to a marker, hides both multiplier pairs and then shows the one that
 * matches the kind. Hiding comes first, so an early return leaves the layout attached with none of
 * its four parts showing.
 */
#include "stage/ServerEventBadge.h"

#include "data/util/Language.h"
#include "engine/base/SafeFormat.h"
#include "engine/ui/LayoutLoader.h"
#include "stage/ScreenWidgets.h"

void addSeverEventSymbol(eng::Node* node, const _SEVER_PLAY_EVENT_INFO* event, int kind) {
    if (!node || !event) return;
    eng::Node* layout = eng::ui::LayoutLoader::createNode("Res/part_gold_exp_dgn_event.csb");
    if (!layout) return;
    node->addChild(layout);
    eng::Node* base = stage_ui::need(layout, "base");
    if (!base) return;
    eng::Node* evtExp = stage_ui::need(base, "evt_exp");
    eng::Node* numExp = stage_ui::need(base, "num_exp");
    eng::Node* evtGold = stage_ui::need(base, "evt_gold");
    eng::Node* numGold = stage_ui::need(base, "num_gold");
    for (eng::Node* n : {evtExp, numExp, evtGold, numGold}) stage_ui::setVisible(n, false);
    // Integer division drops the remainder: 200 gives "x2", and so does 250.
    const std::string text = eng::formatText("x%d", event->num / 100);
    eng::Node* tag = kind == kBadgeGold ? evtGold : kind == kBadgeExp ? evtExp : nullptr;
    eng::Node* num = kind == kBadgeGold ? numGold : kind == kBadgeExp ? numExp : nullptr;
    // Another kind leaves both pointers null; with one of the pair missing, the other is still
    // shown.
    if (!tag && !num) return;
    stage_ui::loadImage(tag, getLocalImgFname(kind == kBadgeGold ? "tag_evt_gold.png" : "tag_evt_exp.png"));
    if (num) stage_ui::setText(num, text);
    stage_ui::setVisible(tag, true);
    stage_ui::setVisible(num, true);
}
