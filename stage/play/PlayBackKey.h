// The battle scene's back key (on release): while loading it runs the HUD's pause toggle
// (a pause without a popup, or its end); after loading it closes the gem-buy popup or
// declines an open revive offer; during ordinary play it does nothing (it never pauses).
#pragma once

class PlayEndHost;
class StagePlayEndFlow;
class StagePlayPauseMenu;

// True when the key was used.
bool stagePlayBackKey(PlayEndHost& host, StagePlayPauseMenu& menu, StagePlayEndFlow& flow);
