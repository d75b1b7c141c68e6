/*
 * Lays the empty layout over the colour layer with its base transparent; a missing layout still
 * counts as success.
 */
#include "stage/overlay/EffColorLayer.h"

#include "stage/overlay/OverlaySupport.h"

bool EffColorLayer::init() {
    if (!eng::LayerColor::init()) return false;
    if (eng::Node* layout = overlay::loadLayout("Res/ui_emty_layer.csb")) {
        addChild(layout);
        if (eng::Node* base = overlay::layoutBase(layout)) base->setOpacity(0);
    }
    return true;
}
