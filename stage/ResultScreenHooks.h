// What the result screens install at start-up: the currency panel filler, the box reward
// popup of the weekly dungeon screen, and the replay and next-stage actions of the ad transit
// scene. The app calls installResultScreenHooks once, and its screen services' showResultScreen
// calls showStageResultScreen (stage/StageResultScreens.h).
#pragma once

void installResultScreenHooks();
