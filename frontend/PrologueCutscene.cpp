/*
 * Selects the active hero slot from the local save and, if that slot has not seen the prologue,
 * starts its music and cut-scene and tells the caller so.
 */
#include "frontend/PrologueCutscene.h"

#include <string>
#include <vector>

#include "app/services/GameSound.h"
#include "app/services/ScreenHooks.h"
#include "data/progress/MainSave.h"
#include "data/store/GameFileDataInfo.h"
#include "data/records/Guild.h"
#include "data/store/PlayHeroSlot.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"

int checkShowPrologueCutscene(eng::Node* host) {
    std::string heroId;
    int slot = -1;
    checkLocalSaveFile(heroId, slot);
    // Covers both no stored slot (-1) and a number outside 0 to 2. The slot is settled before the
    // seen-mark is read, because that mark belongs to a slot.
    if (slot < 0 || slot > 2) slot = 1;
    PLAY_HERO_SLOT_INFO* active = getPlayHeroSlotInfo();
    active->heroId = heroId;
    active->slot = slot;

    if (getIntegerForKey(kPrologueCutscene, SAVE_SLOT_KEY_VALUE) == 1) return 0;
    TransitSceneActions& actions = transitSceneActions();
    if (!actions.runCutsceneAniLayerWithScene) {
        ENG_WARN("prologue: no cut-scene player is installed; going on without the prologue");
        return 0;
    }

    std::vector<std::string> lines;
    setArrayFromFileData(lines, "Res/data/cutscene_data.csv");
    // A missing row costs just the music change: it is reported and the cut-scene still runs.
    if (auto row = getKeyLineFromMemoryData(lines, kPrologueCutsceneRow)) {
        std::string music = getValueFromMemory(*row, 4);
        GameSound::getInstance()->setPlayBackgroundMusic(music, true);
        GameSound::getInstance()->gamePlayBackgroundMusic();
    } else {
        eng::reportMissingLookup(eng::LookupKind::TableRow, kPrologueCutsceneRow, "Res/data/cutscene_data.csv");
    }
    actions.runCutsceneAniLayerWithScene(kPrologueCutscene, host);
    // Reached only after a player was found, so a start without one leaves the prologue unseen.
    setIntegerForKey(kPrologueCutscene, 1, SAVE_SLOT_KEY_VALUE);
    return 1;
}
