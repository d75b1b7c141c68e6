// The screen before a weekly dungeon battle: the stage start screen's party, band, gauges and
// entry conditions with the dungeon's own information panel (picture, points, experience and
// first-clear reward); its start button sets play type 2 or 3 ("wave") and logs the play.
#pragma once

#include "data/progress/Progress.h"
#include "stage/StagePartyPanels.h"

class WeeklyDungeonStartScene : public StagePartyPanels {
public:
    static WeeklyDungeonStartScene* create() { return eng::createAutoreleased<WeeklyDungeonStartScene>(); }
    // A new scene with the layer under the screen tag.
    static eng::Scene* createScene();
    bool init() override;

    void showBasicStagePlayInfo();
    void pressBackButton();
    void pressStartButton();
    void onBackKey();

protected:
    int heroMenuBackTarget() const override { return 2; }
};

// Switches to the weekly dungeon start screen with a 1 s fade.
void gotoWeeklyDungeonStartScene();
