// The band's info panel that the act stage map and the main menu hub both show: the band's
// emblem ("band_icon", hidden without one), the leader's level ("number_herolv") and the
// leader's experience bar ("exp_gauge").
#pragma once

namespace eng {
class Node;
}

void fillBandInfoPanel(eng::Node* band);
