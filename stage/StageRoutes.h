// Fills the routes of the stage folder's screens (the stage start screen, the weekly dungeon
// screen and its start screen) in the one table of named routes. Called once at start-up.
#pragma once

void registerStageRoutes();
