// The screen before a battle in a stage (play type 0) or an act dungeon (play type 1): the
// stage's title, entry conditions and tracked loot, the party assembled from the band, the
// party's attack gauges, and the attack button that starts the play and goes to the loading
// scene. The act stage map opens it after recording the stage in the stage play record.
#pragma once

#include <functional>

#include "stage/StagePartyPanels.h"

class StageStartScene : public StagePartyPanels {
public:
    static StageStartScene* create() { return eng::createAutoreleased<StageStartScene>(); }
    // A new scene holding one new layer, added without the screen tag.
    static eng::Scene* createScene();
    bool init() override;

    void showBasicStagePlayInfo();
    void pressBackButton();
    void pressAttackButton();
    void onBackKey();

    // The party formation popup (built by the hero screens): the screen adds what the maker
    // gives at z-order 1. No widget of this screen calls it.
    using FormationPopupMaker = std::function<eng::Node*()>;
    static void setFormationPopupMaker(FormationPopupMaker maker);
    void pressFormationChangButton();
    void removeHeroFormationPopUp();
    eng::Node* formationPopup() const { return formationPopup_.get(); }

protected:
    int heroMenuBackTarget() const override { return 1; }

private:
    eng::WeakRef<eng::Node> formationPopup_;
};

// Switches to the stage start screen with a 1 s fade.
void gotoStageStartScene();
