/*
 * Builds the multiplier badge in two passes: first the four parts are hidden, then the pair chosen
 * by the kind gets its image and text and is shown. The badge root goes back to the caller as soon
 * as it is attached, even if nothing in it could be shown.
 */
#include "stage/ServerEventSymbol.h"

#include "data/progress/GamePlayCommonInfo.h"
#include "data/util/Language.h"
#include "engine/base/SafeFormat.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"

std::string serverEventMultiplierText(int percent) { return eng::formatText("x%d", percent / 100); }

eng::Node* addSeverEventSymbol(eng::Node* node, const _SEVER_PLAY_EVENT_INFO* event, int kind) {
    if (!node || !event) return nullptr;
    eng::Node* badge = eng::ui::LayoutLoader::createNode(kServerEventSymbolLayout);
    if (!badge) return nullptr;  // the loader has logged it
    node->addChild(badge);
    eng::Node* base = eng::ui::requireByName(badge, "base");
    // The badge is already a child of node here, so the caller still gets it to place or remove.
    if (!base) return badge;
    const char* names[] = {"evt_exp", "num_exp", "evt_gold", "num_gold"};
    for (const char* n : names)
        if (eng::Node* part = eng::ui::requireByName(base, n)) part->setVisible(false);
    const char* tag = nullptr;
    const char* num = nullptr;
    const char* image = nullptr;
    if (kind == kServerEventGold) {
        tag = "evt_gold", num = "num_gold", image = "tag_evt_gold.png";
    } else if (kind == kServerEventExp) {
        tag = "evt_exp", num = "num_exp", image = "tag_evt_exp.png";
    } else {
        return badge;
    }
    // This lookup is the quiet one, because the hiding loop has already reported a missing part.
    if (auto* img = eng::ui::seekByName<eng::ui::ImageView>(base, tag)) {
        img->loadTexture(getLocalImgFname(image));
        img->setVisible(true);
    }
    if (eng::Node* text = eng::ui::seekByName(base, num)) {
        eng::ui::setTextOf(text, serverEventMultiplierText(event->num));
        text->setVisible(true);
    }
    return badge;
}
