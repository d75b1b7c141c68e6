/*
 * Plays music and effects by key, looking each key up in a table built from kRows by the
 * constructor. Music takes two steps: setPlayBackgroundMusic() only stores the request, and
 * gamePlayBackgroundMusic() stops the old track and starts the requested one. Effects are played
 * in one call. The musicOn and effectsOn switches are read when a sound is played or resumed, so
 * changing one does not by itself stop what is playing.
 */
#include "app/services/GameSound.h"

#include "engine/platform/AudioEngine.h"

namespace {

// A file of "-1" marks a key that is known but silent; initKeySoundMatching() stores it as an
// empty name.
struct Row {
    const char* key;
    const char* file;
    int kind;
};
// File names keep their exact case: the desktop file system is case-sensitive.
const Row kRows[] = {
    {"sdbgm_title", "h_main_title.mp3", 0},     {"sdbgm_credits", "h_talking.mp3", 0},
    {"sdbgm_lobby0", "h_battle_lobby.mp3", 0},  {"sdbgm_lobby1", "h_battle2.mp3", 0},
    {"sdbgm_lobby2", "h_crimsonmarch.mp3", 0},  {"sdbgm_stg0", "h_battle.mp3", 0},
    {"sdbgm_stg1", "h_crimsonmarch.mp3", 0},    {"sdbgm_stg2", "h_battle2.mp3", 0},
    {"sdbgm_stgboss", "h_boss.mp3", 0},         {"sdbgm_dgn0", "h_battle.mp3", 0},
    {"sdbgm_dgn1", "h_myth.mp3", 0},            {"sdbgm_dgn2", "h_battle_lobby.mp3", 0},
    {"sdbgm_dgn3", "h_boss.mp3", 0},            {"sdbgm_cut0", "h_Main_Theme.mp3", 0},
    {"sdbgm_cut1", "h_dawn.mp3", 0},            {"sdbgm_cut2", "h_myth.mp3", 0},
    {"sdbgm_revive", "-1", 0},                  {"sdbgm_start", "bgm_start.mp3", 0},
    {"sdbgm_clear", "bgm_clear.mp3", 0},        {"sdbgm_fail", "bgm_fail.mp3", 0},
    {"sdbgm_death", "h_death.mp3", 0},          {"sdfx_batk0", "fx_gsword1.mp3", 1},
    {"sdfx_batk1", "fx_knuckle1.mp3", 1},       {"sdfx_batk2", "fx_staff.mp3", 1},
    {"sdfx_hit_n", "fx_hit.mp3", 1},            {"sdfx_hit_wt", "fx_water.mp3", 1},
    {"sdfx_hit_fr", "fx_fire.mp3", 1},          {"sdfx_hit_et", "fx_earth.mp3", 1},
    {"sdfx_hit_wd", "fx_wind.mp3", 1},          {"sdfx_shoot", "-1", 1},
    {"sdfx_buff", "fx_buff.mp3", 1},            {"sdfx_debuff", "-1", 1},
    {"sdfx_lvup", "fx_lvup.mp3", 1},            {"sdfx_mondead", "fx_mondead.mp3", 1},
    {"sdfx_spawn", "-1", 1},                    {"sdfx_portal", "-1", 1},
    {"sdfx_gatekill", "-1", 1},                 {"sdfx_boxkill", "-1", 1},
    {"sdfx_heroskill", "fx_heroskill.mp3", 1},  {"sdfx_boxopen", "fx_boxopen.mp3", 1},
    {"sdfx_menu", "fx_menu.mp3", 1},            {"sdfx_recovery", "fx_recovery.mp3", 1},
};
// Array size divided by row size gives the row count; adding or removing a row means changing 42
// as well.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 42, "the sound key table has 42 rows");
}  // namespace

GameSound* GameSound::getInstance() { return eng::Singleton<GameSound>::get(); }

GameSound* GameSound::peekInstance() { return eng::Singleton<GameSound>::peek(); }

// The order matters: stopping and unloading need both the table and the audio engine, so these go
// afterwards. The audio engine is shut down even when no manager exists.
void GameSound::destroyInstance() {
    if (GameSound* s = peekInstance()) {
        s->gameStopBackgroundMusic(true);
        s->gameUnloadAllEffect();
    }
    eng::Singleton<GameSound>::destroy();
    eng::AudioEngine::destroyInstance();
}

GameSound::GameSound() { initKeySoundMatching(); }

void GameSound::initKeySoundMatching() {
    // Emptying the table first keeps a repeated call from adding the rows twice.
    initKeySoundArray();
    for (const Row& r : kRows) {
        std::string file = r.file;
        table_.push_back({r.key, file == "-1" ? std::string() : file, r.kind});
    }
    requestedKey_.clear();
    currentKey_.clear();
    loop_ = 1;
}

std::string GameSound::getSoundFileNameByKey(const std::string& key) const {
    for (const auto& row : table_)
        if (row.key == key) return row.file;
    return "";
}

// A silent or unknown key gives just the folder, "Res/sound/", 10 characters. The play methods
// compare lengths to catch this: "sdfx_menu" gives "Res/sound/fx_menu.mp3", which is longer and is
// played.
std::string GameSound::pathForKey(const std::string& key) const {
    return std::string(kSoundFolder) + getSoundFileNameByKey(key);
}

void GameSound::setPlayBackgroundMusic(const std::string& key, bool loop) {
    requestedKey_ = key.substr(0, kMaxKeyLength);
    loop_ = loop ? 1 : 0;
}

// Stopping comes first, so the old track also ends when music is off or the new key is silent. The
// request is kept, and a later call with music on can still play it. Calling this again for the
// same key starts the track over.
void GameSound::gamePlayBackgroundMusic() {
    gameStopBackgroundMusic(true);
    if (!musicOn) return;
    // Has to follow the stop, which clears currentKey_. It is set before the path check, so a
    // silent key such as "sdbgm_revive" is reported as current although nothing plays.
    currentKey_ = requestedKey_;
    const std::string path = pathForKey(currentKey_);
    if (path.size() <= std::string(kSoundFolder).size()) return;  // silent or unknown key
    auto* audio = eng::AudioEngine::getInstance();
    audio->preloadBackgroundMusic(path);
    audio->playBackgroundMusic(path, loop_ != 0);
}

void GameSound::gameStopBackgroundMusic(bool release) {
    eng::AudioEngine::getInstance()->stopBackgroundMusic(release);
    currentKey_.clear();
}

void GameSound::gamePauseBackgroundMusic() {
    auto* audio = eng::AudioEngine::getInstance();
    if (audio->isBackgroundMusicPlaying()) audio->pauseBackgroundMusic();
}

// With music switched off in the meantime, the track is stopped instead of resumed. That stop goes
// straight to the audio engine, so currentKey_ keeps its value.
void GameSound::gameResumeBackgroundMusic(bool rewind) {
    auto* audio = eng::AudioEngine::getInstance();
    if (!musicOn) {
        audio->stopBackgroundMusic(false);
        return;
    }
    if (rewind) audio->rewindBackgroundMusic();
    audio->resumeBackgroundMusic();
}

// Nothing is kept to identify the started effect, so a looping one cannot be stopped here by
// itself; gameStopAllEffects() stops it along with the others.
void GameSound::gamePlayEffect(const std::string& key, bool loop) {
    if (!effectsOn) return;
    const std::string path = pathForKey(key);
    if (path.size() <= std::string(kSoundFolder).size()) return;
    auto* audio = eng::AudioEngine::getInstance();
    audio->preloadEffect(path);
    audio->playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

void GameSound::gamePauseAllEffects() { eng::AudioEngine::getInstance()->pauseAllEffects(); }

void GameSound::gameResumeAllEffects() {
    // With effects off, paused effects are left as they are.
    if (effectsOn) eng::AudioEngine::getInstance()->resumeAllEffects();
}

void GameSound::gameStopAllEffects() { eng::AudioEngine::getInstance()->stopAllEffects(); }

// Goes by file name and not by kind, so music files are passed to unloadEffect() too, and a file
// shared by several keys is passed more than once.
void GameSound::gameUnloadAllEffect() {
    auto* audio = eng::AudioEngine::getInstance();
    for (const auto& row : table_)
        if (!row.file.empty()) audio->unloadEffect(kSoundFolder + row.file);
}
