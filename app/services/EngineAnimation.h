// Stopping and starting the engine's frames when the application leaves and returns to
// the foreground. The director's own pause (taken by a screen) is a separate state and is
// left as it was.
#pragma once

void stopEngineAnimation();
void startEngineAnimation();
bool isEngineAnimationStopped();
