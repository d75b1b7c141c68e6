/*
 * Registers the result screens' functions in the shared hooks. Nothing is shown at this point; the
 * popup maker, for example, builds a popup only when it is called.
 */
#include "stage/ResultScreenHooks.h"

#include "app/services/ScreenHooks.h"
#include "stage/BoxOpenRewardPopup.h"
#include "stage/GoldGemInfo.h"
#include "stage/StageHooks.h"
#include "stage/StageWinActions.h"

void installResultScreenHooks() {
    installGoldGemInfo();
    stage_hooks::setBoxRewardPopupMaker(
        [](const std::vector<_MMSDI_REWARD_NFO>& rewards, const std::string& titleKey, std::function<void()> onClose) {
            return makeBoxOpenRewardPopup(rewards, titleKey, std::move(onClose));
        });
    fillStageWinTransitActions(transitSceneActions());
}
