/*
 * Plays one piece of music and up to 32 overlapping effects through SDL_mixer. The constructor
 * sets open_ only once the audio device is open; without it the calls play nothing and playEffect
 * returns 0. Effects are loaded once per full path and kept until unloaded. Each play gets an id
 * recorded against its mixer channel, and later stop, pause and resume calls find the channel
 * through that id.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/base/Log.h"
#include "engine/platform/AudioEngine.h"

namespace eng {

namespace {
constexpr int kChannels = 32;
// Clamps first, then scales to the mixer's range of 0 to 128: 0.5 gives 64 and 1.7 gives 128.
int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }
}  // namespace

struct SdlMixerAudioBackend::Impl {
    // What was last started on a mixer channel. The record stays after the sound ends, so it does
    // not prove that anything is playing.
    struct Channel {
        unsigned id = 0;
        float gain = 1.f;
        Mix_Chunk* chunk = nullptr;
    };
    // True only when this object started SDL's audio, so teardown leaves alone a subsystem that
    // was already running.
    bool ownsAudioSubsystem = false;
    Mix_Music* music = nullptr;
    std::string musicPath;
    float effectsVolume = 1.f;
    std::map<std::string, Mix_Chunk*> chunks;  // by full path
    std::vector<Channel> channels;
    unsigned nextId = 1;

    // The channel still playing (or paused on) effect `id`, or -1.
    int channelOf(unsigned id) const {
        // The id alone is not enough, because a finished sound leaves its record behind.
        // Mix_Playing also counts a paused channel, which lets resumeEffect find it.
        for (size_t i = 0; i < channels.size(); ++i) {
            if (channels[i].id == id && Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
        }
        return -1;
    }

    Mix_Chunk* chunkFor(const std::string& fullPath) {
        auto it = chunks.find(fullPath);
        if (it != chunks.end()) return it->second;
        Mix_Chunk* c = Mix_LoadWAV(fullPath.c_str());
        // A failed load is not stored, so the next request tries the file again.
        if (!c) {
            ENG_WARN("Audio: cannot load effect %s: %s", fullPath.c_str(), Mix_GetError());
            return nullptr;
        }
        chunks[fullPath] = c;
        return c;
    }

    bool loadMusic(const std::string& fullPath) {
        // Keeps music that is already loaded, so preloadMusic followed by playMusic on one path
        // reads the file once.
        if (music && musicPath == fullPath) return true;
        freeMusic();
        music = Mix_LoadMUS(fullPath.c_str());
        if (!music) {
            ENG_WARN("Audio: cannot load music %s: %s", fullPath.c_str(), Mix_GetError());
            return false;
        }
        musicPath = fullPath;
        return true;
    }

    void freeMusic() {
        if (!music) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
        musicPath.clear();
    }
};

SdlMixerAudioBackend::SdlMixerAudioBackend() : impl_(std::make_unique<Impl>()) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            ENG_WARN("Audio: no audio subsystem (%s); sound is off", SDL_GetError());
            return;
        }
        impl_->ownsAudioSubsystem = true;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        ENG_WARN("Audio: cannot open the audio device (%s); sound is off", Mix_GetError());
        if (impl_->ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        impl_->ownsAudioSubsystem = false;
        return;
    }
    Mix_AllocateChannels(kChannels);
    // One record per mixer channel, so a channel number from the mixer indexes this vector
    // directly.
    impl_->channels.resize(kChannels);
    open_ = true;
}

SdlMixerAudioBackend::~SdlMixerAudioBackend() {
    // A constructor that failed has already undone its own audio init, so nothing is left to
    // close.
    if (!open_) return;
    // Order matters: sounds stop, their data is freed while the device is still open, then the
    // device closes and SDL's audio goes last.
    Mix_HaltChannel(-1);
    impl_->freeMusic();
    for (auto& [path, chunk] : impl_->chunks) Mix_FreeChunk(chunk);
    impl_->chunks.clear();
    Mix_CloseAudio();
    if (impl_->ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixerAudioBackend::preloadMusic(const std::string& name, const std::string& fullPath) {
    if (!open_) return;
    if (fullPath.empty()) {
        ENG_WARN("Audio: no music file %s", name.c_str());
        return;
    }
    // Loading replaces the current music only when nothing is playing.
    if (!Mix_PlayingMusic()) impl_->loadMusic(fullPath);
}

void SdlMixerAudioBackend::playMusic(const std::string& name, const std::string& fullPath, bool loop) {
    if (!open_) return;
    // Halted before the checks, so a missing or unloadable file gives silence rather than the
    // former track playing on.
    Mix_HaltMusic();
    if (fullPath.empty()) {
        ENG_WARN("Audio: no music file %s", name.c_str());
        return;
    }
    if (!impl_->loadMusic(fullPath)) return;
    // For music, 1 plays once. Mix_PlayChannel counts extra repeats instead, so playEffect passes
    // 0 for the same result; -1 repeats without end in both.
    if (Mix_PlayMusic(impl_->music, loop ? -1 : 1) != 0) ENG_WARN("Audio: cannot play %s: %s", name.c_str(), Mix_GetError());
}

void SdlMixerAudioBackend::stopMusic(bool releaseData) {
    if (!open_) return;
    Mix_HaltMusic();
    if (releaseData) impl_->freeMusic();
}

void SdlMixerAudioBackend::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void SdlMixerAudioBackend::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

void SdlMixerAudioBackend::rewindMusic() {
    if (open_ && Mix_PlayingMusic()) Mix_RewindMusic();
}

// Mix_PlayingMusic stays true while the music is paused, so the pause needs its own test.
bool SdlMixerAudioBackend::isMusicPlaying() const { return open_ && Mix_PlayingMusic() && !Mix_PausedMusic(); }

void SdlMixerAudioBackend::setMusicVolume(float volume) {
    if (open_) Mix_VolumeMusic(mixVolume(volume));
}

void SdlMixerAudioBackend::preloadEffect(const std::string& name, const std::string& fullPath) {
    if (!open_) return;
    if (fullPath.empty()) {
        ENG_WARN("Audio: no effect file %s", name.c_str());
        return;
    }
    impl_->chunkFor(fullPath);
}

void SdlMixerAudioBackend::unloadEffect(const std::string&, const std::string& fullPath) {
    if (!open_) return;
    auto it = impl_->chunks.find(fullPath);
    if (it == impl_->chunks.end()) return;
    // A chunk must not be freed while a channel still plays it.
    for (size_t i = 0; i < impl_->channels.size(); ++i) {
        if (impl_->channels[i].chunk == it->second) {
            Mix_HaltChannel(static_cast<int>(i));
            impl_->channels[i] = Impl::Channel();
        }
    }
    Mix_FreeChunk(it->second);
    impl_->chunks.erase(it);
}

unsigned SdlMixerAudioBackend::playEffect(const std::string& name, const std::string& fullPath, bool loop,
                                          float /*pitch: not supported by the mixer*/, float pan, float gain) {
    if (!open_) return 0;
    if (fullPath.empty()) {
        ENG_WARN("Audio: no effect file %s", name.c_str());
        return 0;
    }
    Mix_Chunk* chunk = impl_->chunkFor(fullPath);
    if (!chunk) return 0;
    // -1 asks for a free channel. When all are busy the call fails and the new effect is dropped;
    // no running one is cut off.
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= static_cast<int>(impl_->channels.size())) {
        ENG_WARN("Audio: no free channel for %s", name.c_str());
        if (ch >= 0) Mix_HaltChannel(ch);
        return 0;
    }
    unsigned id = impl_->nextId++;
    // 0 is playEffect's failure value, so the counter skips it when it wraps.
    if (impl_->nextId == 0) impl_->nextId = 1;
    impl_->channels[ch] = Impl::Channel{id, gain, chunk};
    // Set on every play, since the channel still has the level of its previous sound. Gain 0.5
    // under effects volume 0.5 gives 32.
    Mix_Volume(ch, mixVolume(gain * impl_->effectsVolume));
    pan = std::clamp(pan, -1.f, 1.f);
    // Panning only lowers the far side: pan 0 gives 255 on both, pan 0.5 gives 128 left and 255
    // right.
    auto left = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f - pan)));
    auto right = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f + pan)));
    Mix_SetPanning(ch, left, right);
    return id;
}

void SdlMixerAudioBackend::stopEffect(unsigned id) {
    if (!open_) return;
    // A finished or unknown id gives -1, so a late call cannot stop a newer sound that has taken
    // over the channel.
    int ch = impl_->channelOf(id);
    if (ch >= 0) Mix_HaltChannel(ch);
}

void SdlMixerAudioBackend::pauseEffect(unsigned id) {
    if (!open_) return;
    int ch = impl_->channelOf(id);
    if (ch >= 0) Mix_Pause(ch);
}

void SdlMixerAudioBackend::resumeEffect(unsigned id) {
    if (!open_) return;
    int ch = impl_->channelOf(id);
    if (ch >= 0) Mix_Resume(ch);
}

void SdlMixerAudioBackend::stopAllEffects() {
    if (open_) Mix_HaltChannel(-1);
}

void SdlMixerAudioBackend::pauseAllEffects() {
    if (open_) Mix_Pause(-1);
}

void SdlMixerAudioBackend::resumeAllEffects() {
    if (open_) Mix_Resume(-1);
}

void SdlMixerAudioBackend::setEffectsVolume(float volume) {
    // Stored even when the device is closed.
    impl_->effectsVolume = std::clamp(volume, 0.f, 1.f);
    if (!open_) return;
    // Levels are worked out from each sound's own gain, not from the present level, so repeated
    // changes do not add up.
    for (size_t i = 0; i < impl_->channels.size(); ++i) {
        Mix_Volume(static_cast<int>(i), mixVolume(impl_->channels[i].gain * impl_->effectsVolume));
    }
}

}  // namespace eng
