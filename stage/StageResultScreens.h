// The result screens a booking switches to: the app's screen services call
// showStageResultScreen from their showResultScreen, and it builds the screen of the record's
// kind, hands it the record, starts its sequence and replaces the running scene with it.
#pragma once

#include "data/progress/ScreenServices.h"

// False (logged) when the record's kind has no screen yet.
bool showStageResultScreen(const StageResultRecord& result);
