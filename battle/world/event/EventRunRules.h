// Which actions of a stage event script run at once while the battle is still being built,
// which ones run only on the first firing of their source, and the small random offsets of
// a multi-spawn. Pure rules over action codes; the runner that applies them lives with the
// battle world.
#pragma once

#include <vector>

#include "battle/world/event/EventRecords.h"
#include "engine/base/Math.h"

// True for the codes a MAP_START event executes at once while the world is built (1, 2, 3,
// 4, 29, 42, 43, 44, 45, 46, 47, 50, 51, 58, 94, 97, 101, 112, 113); every other code is queued.
bool runsAtOnceAtMapStart(int code);

// True when a copy whose started flag is set does nothing: the codes that act only on the
// first firing of their source. Zooms and the delayed call (7, 8, 24) act every time in
// the weekly wave dungeon (play type 3).
bool skipsStartedCopy(int code, int playType);

// True when the actions hold a win or a fail (a WAVE_CLEAR event that ends the stage).
bool endsStage(const std::vector<_ST_EVENT_ACTION>& actions);

// One multi-spawn offset (pixels, each coordinate in -4..4): x = draw mod 5 and y = draw
// mod 5, then each negated when a further draw mod 100 is at most 49; draws of
// uniformRand(0, 100000) in the order x, y, x's sign, y's sign.
eng::Vec2 multiSpawnOffset();
