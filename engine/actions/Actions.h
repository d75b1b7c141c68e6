// All timed actions: include this one header.
//
//   node->runAction(Sequence::create({MoveTo::create(0.5f, {100, 0}),
//                                     CallFunc::create([] { ... }), RemoveSelf::create()}));
//
// Every create() returns an autoreleased action (null on bad arguments, e.g. a null inner
// action); running it retains it. clone() gives a fresh, not yet started copy; reverse()
// gives the action that undoes it, or null where there is none.
#pragma once

#include "engine/actions/ActionBase.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/Ease.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
