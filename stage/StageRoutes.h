// Fills the routes of the stage folder's screens (the stage start screen, the weekly dungeon
// screen and its start screen, the battle's loading scene) in the one table of named routes,
// and the stage folder's actions of the ad transit scene. Called once at start-up.
#pragma once

#include "app/services/ScreenHooks.h"

void registerStageRoutes();
// The stage folder's next actions of the full-screen ad transit scene (the app passes
// transitSceneActions() at start-up): gotoWeeklyDungeonScene2.
void fillStageTransitActions(TransitSceneActions& actions);
