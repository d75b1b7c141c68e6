/*
 * Picks the back key's handler by the loading flag; during loading the key always counts as used.
 */
#include "stage/play/PlayBackKey.h"

#include "stage/play/PlayEndHost.h"
#include "stage/play/StagePlayEndFlow.h"
#include "stage/play/StagePlayPauseMenu.h"

bool stagePlayBackKey(PlayEndHost& host, StagePlayPauseMenu& menu, StagePlayEndFlow& flow) {
    if (host.isLoadingFlag()) {
        menu.checkPauseBtnType();
        return true;
    }
    return flow.onBackKey();
}
