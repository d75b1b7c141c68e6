/*
 * Copies the band's emblem and the level and experience of the hero at party position 0 into
 * widgets looked up by name. It keeps no state, so a caller runs it again to show changed values.
 */
#include "frontend/BandInfoPanel.h"

#include <string>

#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/UiHelpers.h"

void fillBandInfoPanel(eng::Node* band) {
    if (!band) return;
    const std::string& emblem = getGuildInfo()->emblem;
    if (auto* icon = eng::ui::requireByName<eng::ui::ImageView>(band, "band_icon")) {
        // An empty emblem and "-1" both mean that none was chosen, so the icon hides quietly.
        // Another name that is not a plain relative path hides it too but is reported, because the
        // name is appended to a resource folder.
        const bool none = emblem.empty() || emblem == "-1";
        const bool plain = !none && eng::isPlainRelativePath(emblem);
        if (!none && !plain) eng::reportMissingLookup(eng::LookupKind::File, emblem, "band emblem");
        icon->setVisible(plain);
        if (plain) icon->loadTexture("Res/emblem/" + emblem);
    }
    const _ST_J_HERO_INFO* leader = getPartyHeroAt(0);
    eng::ui::setTextOf(eng::ui::requireByName(band, "number_herolv"), std::to_string(leader ? leader->level : 0));
    // No leader, or a maxExp of 0, gives an empty bar instead of a division by zero; 30 of 120
    // gives 25.
    if (auto* gauge = eng::ui::requireByName<eng::ui::LoadingBar>(band, "exp_gauge"))
        gauge->setPercent(leader && leader->maxExp > 0 ? float(double(leader->exp) / double(leader->maxExp) * 100.0) : 0.f);
}
