/*
 * Builds the waiting action, whose only state is its duration.
 */
#include "engine/actions/DelayTime.h"

namespace eng {

DelayTime* DelayTime::create(float duration) { return createAutoreleased<DelayTime>(duration); }

}  // namespace eng
