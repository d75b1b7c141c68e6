// The animated backdrop of the weekly dungeon screens: the layout's background panel goes
// behind everything and the "textbg" skeleton plays "stand" looping at the centre of "base".
#pragma once

#include "engine/core/Node.h"

void addWeeklyBackdrop(eng::Node* base, eng::Node* background);
