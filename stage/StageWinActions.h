// What follows the stage results screen's choice: the next stage, a replay, the act world of
// the next act, and the act's ending cut-scene that plays once before the play goes on past
// an act's last stage. The results screen, the ad transit scene and the cut-scene overlay call
// these. Every play that starts here starts from a fresh stage play record.
#pragma once

#include <string>

#include "app/services/ScreenHooks.h"
#include "data/progress/Progress.h"

// Goes on to the next stage (a 0.3 s fade to the loading scene, or the act world of the next
// act). True, with nothing else done, when the current act's ending must play first. Without
// a next stage record the act stage map opens.
bool winScnGotoNextStage();
// Plays the stage again; true, with nothing else done, when the current act's ending is due.
bool winScnStageReplay();
// The act world on the episode of the current act (1 s fade).
void goActWorldScene();
// True when the act's ending is due; it then starts the ending's music and marks it seen.
bool winScnCheckActEndingCutscenePlay(const _ST_ACT_DATA& act);
bool winScnStartActEndingCutscene(const _ST_ACT_DATA& act);
// The played stage record and the next one, by the stage play record's type (null when none).
_ST_STAGE_OBJECT* playedStageObject();
_ST_STAGE_OBJECT* nextStageObject(const _ST_STAGE_OBJECT* played);
// The next stage exists and lies in another act than the played one.
bool nextStageInAnotherAct();

// Fills the ad transit scene's replay and next-stage actions; the start-up calls it once.
void fillStageWinTransitActions(TransitSceneActions& actions);
