#include "stage/StageWinActions.h"

#include "app/services/GameSound.h"
#include "data/progress/StagePlay.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/SaveFiles.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "stage/ScreenRoutes.h"

namespace {

constexpr int kSeenEndingsKind = 19;

bool hasStageId(const std::string& id) { return !id.empty() && id != "-1"; }

_ST_STAGE_OBJECT* lookUp(int playType, const std::string& id) {
    if (!hasStageId(id)) return nullptr;
    if (playType == PLAY_ACT_DUNGEON) return getActDungeonObjectP(getGameProgressP()->actId, id);
    if (playType == PLAY_STAGE) return getStageObjectP(id);
    return nullptr;
}

_ST_ACT_DATA currentAct() { return getActDataWithId(getGameProgressP()->actId); }

// Starts a fresh play of the stage and goes to the loading scene.
void loadStage(const std::string& stageId, int playType) {
    setStagePlay(stageId, playType);
    startStagePlay();
    RouteArgs args;
    args.number = 1;
    ScreenRoutes::get().go(routes::kStageLoading, args);
}

}  // namespace

_ST_STAGE_OBJECT* playedStageObject() {
    const _ST_STAGE_PLAY* play = getStagePlayP();
    return lookUp(play->playType, play->stageId);
}

_ST_STAGE_OBJECT* nextStageObject(const _ST_STAGE_OBJECT* played) {
    return played ? lookUp(getStagePlayP()->playType, played->nextStage) : nullptr;
}

bool nextStageInAnotherAct() {
    const _ST_STAGE_OBJECT* played = playedStageObject();
    const _ST_STAGE_OBJECT* next = nextStageObject(played);
    return played && next && played->actId != next->actId;
}

bool winScnStartActEndingCutscene(const _ST_ACT_DATA& act) {
    const std::string& name = act.ending;
    // The row is keyed by the file name without ".json"; a name without it is its own key.
    const std::string key = name.ends_with(".json") ? name.substr(0, name.size() - 5) : name;
    if (!key.empty()) {
        if (const std::string* row = GameFileDataInfo::getInstance()->getValueDataFromValList("cutscene_data", key)) {
            const std::string music = getValueFromMemory(*row, 4);
            if (hasStageId(music)) GameSound::getInstance()->setPlayBackgroundMusic(music, true);
        } else {
            eng::reportMissingLookup(eng::LookupKind::TableRow, key, "cutscene_data");
        }
    }
    setIntegerForKey(name, 1, kSeenEndingsKind);
    return true;
}

bool winScnCheckActEndingCutscenePlay(const _ST_ACT_DATA& act) {
    if (!hasStageId(act.ending) || getIntegerForKey(act.ending, kSeenEndingsKind) != 0) return false;
    return winScnStartActEndingCutscene(act);
}

void goActWorldScene() {
    RouteArgs args;
    args.number = currentAct().episode;
    ScreenRoutes::get().go(routes::kActWorld, args);
}

bool winScnGotoNextStage() {
    const int playType = getStagePlayP()->playType;
    const _ST_STAGE_OBJECT* played = playedStageObject();
    const _ST_STAGE_OBJECT* next = nextStageObject(played);
    if (!next) {
        // No stage record to go on to: back to the act stage map.
        if (played) ENG_WARN("results: next stage '%s' names no stage", played->nextStage.c_str());
        RouteArgs args;
        args.flag = true;  // gotoLobby(true)
        ScreenRoutes::get().go(routes::kLobby, args);
        return false;
    }
    if (played->actId != next->actId) {
        if (winScnCheckActEndingCutscenePlay(currentAct())) return true;
        const std::string nextId = next->id, nextAct = next->actId;
        setCurrentAct(nextAct.c_str());
        setStagePlay(nextId, playType);
        startStagePlay();
        goActWorldScene();
        return false;
    }
    loadStage(next->id, playType);
    return false;
}

bool winScnStageReplay() {
    if (nextStageInAnotherAct() && winScnCheckActEndingCutscenePlay(currentAct())) return true;
    const _ST_STAGE_PLAY* play = getStagePlayP();
    loadStage(play->stageId, play->playType);
    return false;
}

void fillStageWinTransitActions(TransitSceneActions& actions) {
    actions.winScnStageReplay = [] { return winScnStageReplay(); };
    actions.winScnGotoNextStage = [] { return winScnGotoNextStage(); };
    actions.currentActEndingCutscene = [] { return currentAct().ending; };
}
