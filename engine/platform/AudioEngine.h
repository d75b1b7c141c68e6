// Music and sound effects.
//
// AudioEngine is the facade the game talks to; it resolves names through FileUtils, keeps
// the volumes and hands the work to an AudioBackend. The default backend is the silent
// RecordingAudioBackend, which keeps a log of every call and a play/pause/stop state that
// tests read. SdlMixerAudioBackend plays through SDL2_mixer and turns silent (with a logged
// message) when no audio device can be opened. Main thread only.
#pragma once

#include "engine/base/Singleton.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Backends receive both the name the game asked for and its resolved full path
// ("" when FileUtils found no such file).
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual void preloadMusic(const std::string& name, const std::string& fullPath) = 0;
    virtual void playMusic(const std::string& name, const std::string& fullPath, bool loop) = 0;
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void rewindMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;  // 0..1

    virtual void preloadEffect(const std::string& name, const std::string& fullPath) = 0;
    virtual void unloadEffect(const std::string& name, const std::string& fullPath) = 0;
    // Returns the effect's id, 0 when nothing plays. `gain` is the effect's own gain; the
    // backend multiplies it by the effects volume.
    virtual unsigned playEffect(const std::string& name, const std::string& fullPath, bool loop, float pitch,
                                float pan, float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;  // 0..1, also for effects already playing
};

// One call as the recording backend saw it.
struct AudioCall {
    std::string call;      // the backend method: "playMusic", "stopEffect", ...
    std::string path;      // the name asked for ("" for calls without one)
    std::string fullPath;  // resolved path ("" when missing or not applicable)
    bool loop = false;
    bool releaseData = false;
    unsigned id = 0;       // effect id (returned by playEffect, or the one acted on)
    float pitch = 1.f, pan = 0.f, gain = 1.f;
    float volume = 0.f;    // for the set*Volume calls
};

// Every name counts as playable here (nothing is decoded), so the state follows the calls.
class RecordingAudioBackend : public AudioBackend {
public:
    enum class State { Stopped, Playing, Paused };

    void preloadMusic(const std::string& name, const std::string& fullPath) override;
    void playMusic(const std::string& name, const std::string& fullPath, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void rewindMusic() override;
    bool isMusicPlaying() const override { return musicState_ == State::Playing; }
    void setMusicVolume(float volume) override;

    void preloadEffect(const std::string& name, const std::string& fullPath) override;
    void unloadEffect(const std::string& name, const std::string& fullPath) override;
    unsigned playEffect(const std::string& name, const std::string& fullPath, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;

    const std::vector<AudioCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // Names of the recorded calls, in order (handy for EXPECT_THAT).
    std::vector<std::string> callNames() const;

    State musicState() const { return musicState_; }
    const std::string& currentMusic() const { return music_; }  // name of the loaded music
    State effectState(unsigned id) const;                       // Stopped for unknown ids
    // A music played without loop reaches its end.
    void finishMusic();

private:
    AudioCall& record(const char* call);
    struct Effect {
        std::string name;
        State state;
    };
    std::vector<AudioCall> calls_;
    State musicState_ = State::Stopped;
    std::string music_;
    bool musicLoop_ = false;
    std::map<unsigned, Effect> effects_;  // live (playing or paused) effects
    unsigned nextId_ = 1;
};

class SdlMixerAudioBackend : public AudioBackend {
public:
    SdlMixerAudioBackend();
    ~SdlMixerAudioBackend() override;
    SdlMixerAudioBackend(const SdlMixerAudioBackend&) = delete;
    SdlMixerAudioBackend& operator=(const SdlMixerAudioBackend&) = delete;

    // False when the audio device could not be opened (the backend is silent then).
    bool isOpen() const { return open_; }

    void preloadMusic(const std::string& name, const std::string& fullPath) override;
    void playMusic(const std::string& name, const std::string& fullPath, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void rewindMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;

    void preloadEffect(const std::string& name, const std::string& fullPath) override;
    void unloadEffect(const std::string& name, const std::string& fullPath) override;
    unsigned playEffect(const std::string& name, const std::string& fullPath, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;

private:
    struct Impl;
    bool open_ = false;
    std::unique_ptr<Impl> impl_;
};

class AudioEngine {
public:
    static AudioEngine* getInstance();
    static void destroyInstance();

    // Replaces the backend (nullptr: a fresh RecordingAudioBackend). The volumes carry over.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return backend_.get(); }

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicVolume(float volume);  // clamped to 0..1
    float getBackgroundMusicVolume() const { return musicVolume_; }

    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.f, float pan = 0.f,
                        float gain = 1.f);
    void stopEffect(unsigned id);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void setEffectsVolume(float volume);  // clamped to 0..1
    float getEffectsVolume() const { return effectsVolume_; }
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);

    // The app goes to the background / comes back. resumeAll resumes the music only when
    // pauseAll paused it (music the game paused or stopped itself stays so).
    void pauseAll();
    void resumeAll();

private:
    friend class Singleton<AudioEngine>;
    AudioEngine();
    std::string resolve(const std::string& path) const;
    std::unique_ptr<AudioBackend> backend_;
    float musicVolume_ = 1.f;
    float effectsVolume_ = 1.f;
    bool musicPausedByPauseAll_ = false;
};

}  // namespace eng
