// Actions that change a node's state over a duration, one concept per header; this one gives
// them all.
//
// "By" actions remember the target's state when they start and apply a change relative to
// it; "To" actions read the current value when they start and end exactly on the given one.
// The position-changing "By" actions (MoveBy, JumpBy, BezierBy) are stackable: a move made
// by someone else meanwhile (another action in a spawn, game code) is kept, not undone.
#pragma once

#include "engine/actions/BezierActions.h"
#include "engine/actions/Blink.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeActions.h"
#include "engine/actions/JumpActions.h"
#include "engine/actions/MoveActions.h"
#include "engine/actions/RotateActions.h"
#include "engine/actions/ScaleActions.h"
#include "engine/actions/TintActions.h"
