/*
 * Thin wrappers over the director's animation switch; no state is kept here that could disagree
 * with it.
 */
#include "app/services/EngineAnimation.h"

#include "engine/core/Director.h"

void stopEngineAnimation() { eng::Director::getInstance()->stopAnimation(); }

void startEngineAnimation() { eng::Director::getInstance()->startAnimation(); }

bool isEngineAnimationStopped() { return !eng::Director::getInstance()->isAnimating(); }
