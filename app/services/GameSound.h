// The sound manager: every part of the game names sounds by key ("sdbgm_title",
// "sdfx_hit_n"); a fixed table maps each key to a file under "Res/sound/", and the engine's
// audio engine plays one music track at a time and any number of effects.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Singleton.h"

struct _KEY_SOUND_INFO {
    std::string key;
    std::string file;  // "" for a silent key
    int kind = 0;      // 0 music, 1 effect (informative)
};

class GameSound {
public:
    static constexpr size_t kMaxKeyLength = 127;
    static constexpr const char* kSoundFolder = "Res/sound/";

    static GameSound* getInstance();
    static GameSound* peekInstance();
    // Stops the music (releasing it), unloads every effect, deletes the manager, then shuts
    // the engine's audio engine down.
    static void destroyInstance();

    // Switches of the options.
    bool musicOn = true;
    bool effectsOn = true;

    void setPlayBackgroundMusic(const std::string& key, bool loop);
    void gamePlayBackgroundMusic();
    void gameStopBackgroundMusic(bool release);
    void gamePauseBackgroundMusic();
    void gameResumeBackgroundMusic(bool rewind);
    void gamePlayEffect(const std::string& key, bool loop);
    void gamePauseAllEffects();
    void gameResumeAllEffects();
    void gameStopAllEffects();
    void gameUnloadAllEffect();

    // The file of the first row with this key; "" when the key is unknown or silent.
    std::string getSoundFileNameByKey(const std::string& key) const;
    void initKeySoundMatching();
    void initKeySoundArray() { table_.clear(); }

    const std::vector<_KEY_SOUND_INFO>& keyTable() const { return table_; }
    const std::string& requestedMusicKey() const { return requestedKey_; }
    const std::string& currentMusicKey() const { return currentKey_; }
    int loopFlag() const { return loop_; }

private:
    friend class eng::Singleton<GameSound>;
    GameSound();
    std::string pathForKey(const std::string& key) const;
    std::vector<_KEY_SOUND_INFO> table_;
    int loop_ = 1;
    std::string requestedKey_;
    std::string currentKey_;
};
