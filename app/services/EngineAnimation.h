// Stopping and starting the engine's frames when the application leaves and returns to
// the foreground. The director's own pause (taken by a screen) is left as it was: starting
// again resumes only a pause that stopping took.
#pragma once

void stopEngineAnimation();
void startEngineAnimation();
bool isEngineAnimationStopped();
