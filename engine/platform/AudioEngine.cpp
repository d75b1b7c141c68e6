/*
 * Plays music and effects through a replaceable backend, and supplies a backend that makes no
 * sound but logs each call and tracks what would be playing. The engine cleans up arguments, turns
 * a path into a full file path and then passes both on. It keeps the volumes itself, so they
 * outlive a change of backend. It also remembers whether pauseAll was what paused the music, so
 * that resumeAll leaves alone music paused on its own.
 */
#include "engine/platform/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace eng {
namespace {


// NaN is tested first because it fails every comparison and would pass through clamp unchanged.
// Infinities end up at lo or hi.
float clampOr(float v, float lo, float hi, float fallback) {
    if (std::isnan(v)) return fallback;
    return std::clamp(v, lo, hi);
}

}  // namespace

// ---- RecordingAudioBackend ----

AudioCall& RecordingAudioBackend::record(const char* call) {
    // The entry starts with only its name set. Callers fill in the rest through the returned
    // reference before the next call is recorded.
    calls_.emplace_back();
    calls_.back().call = call;
    return calls_.back();
}

std::vector<std::string> RecordingAudioBackend::callNames() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const auto& c : calls_) out.push_back(c.call);
    return out;
}

void RecordingAudioBackend::preloadMusic(const std::string& name, const std::string& fullPath) {
    AudioCall& c = record("preloadMusic");
    c.path = name;
    c.fullPath = fullPath;
}

void RecordingAudioBackend::playMusic(const std::string& name, const std::string& fullPath, bool loop) {
    AudioCall& c = record("playMusic");
    c.path = name;
    c.fullPath = fullPath;
    c.loop = loop;
    music_ = name;
    musicLoop_ = loop;
    musicState_ = State::Playing;
}

void RecordingAudioBackend::stopMusic(bool releaseData) {
    record("stopMusic").releaseData = releaseData;
    musicState_ = State::Stopped;
    // Without releaseData the name of the stopped track is kept.
    if (releaseData) music_.clear();
}

void RecordingAudioBackend::pauseMusic() {
    record("pauseMusic");
    // Stopped music stays stopped, so a later resumeMusic can't start it.
    if (musicState_ == State::Playing) musicState_ = State::Paused;
}

void RecordingAudioBackend::resumeMusic() {
    record("resumeMusic");
    if (musicState_ == State::Paused) musicState_ = State::Playing;
}

void RecordingAudioBackend::rewindMusic() { record("rewindMusic"); }

void RecordingAudioBackend::setMusicVolume(float volume) { record("setMusicVolume").volume = volume; }

// Stands in for a track reaching its end, and so adds nothing to the call log. Looping or paused
// music is unaffected.
void RecordingAudioBackend::finishMusic() {
    if (musicState_ == State::Playing && !musicLoop_) musicState_ = State::Stopped;
}

void RecordingAudioBackend::preloadEffect(const std::string& name, const std::string& fullPath) {
    AudioCall& c = record("preloadEffect");
    c.path = name;
    c.fullPath = fullPath;
}

void RecordingAudioBackend::unloadEffect(const std::string& name, const std::string& fullPath) {
    AudioCall& c = record("unloadEffect");
    c.path = name;
    c.fullPath = fullPath;
    // Unloading stops what still plays from that sound.
    for (auto it = effects_.begin(); it != effects_.end();) {
        // erase returns the next valid iterator, which lets the loop go on after a removal. The
        // match is on the name given to playEffect, not on the full path.
        it = it->second.name == name ? effects_.erase(it) : std::next(it);
    }
}

unsigned RecordingAudioBackend::playEffect(const std::string& name, const std::string& fullPath, bool loop,
                                           float pitch, float pan, float gain) {
    unsigned id = nextId_++;
    AudioCall& c = record("playEffect");
    c.path = name;
    c.fullPath = fullPath;
    c.loop = loop;
    c.id = id;
    c.pitch = pitch;
    c.pan = pan;
    c.gain = gain;
    effects_[id] = Effect{name, State::Playing};
    return id;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
    record("stopEffect").id = id;
    // A stopped effect has no entry, and effectState reads that as Stopped. An unknown id is
    // logged but changes nothing.
    effects_.erase(id);
}

void RecordingAudioBackend::pauseEffect(unsigned id) {
    record("pauseEffect").id = id;
    auto it = effects_.find(id);
    if (it != effects_.end() && it->second.state == State::Playing) it->second.state = State::Paused;
}

void RecordingAudioBackend::resumeEffect(unsigned id) {
    record("resumeEffect").id = id;
    auto it = effects_.find(id);
    if (it != effects_.end() && it->second.state == State::Paused) it->second.state = State::Playing;
}

void RecordingAudioBackend::stopAllEffects() {
    record("stopAllEffects");
    effects_.clear();
}

void RecordingAudioBackend::pauseAllEffects() {
    record("pauseAllEffects");
    for (auto& [id, e] : effects_) e.state = State::Paused;
}

void RecordingAudioBackend::resumeAllEffects() {
    record("resumeAllEffects");
    // This also restarts effects that were paused one at a time through pauseEffect.
    for (auto& [id, e] : effects_) e.state = State::Playing;
}

void RecordingAudioBackend::setEffectsVolume(float volume) { record("setEffectsVolume").volume = volume; }

RecordingAudioBackend::State RecordingAudioBackend::effectState(unsigned id) const {
    auto it = effects_.find(id);
    return it == effects_.end() ? State::Stopped : it->second.state;
}

// ---- AudioEngine ----

AudioEngine* AudioEngine::getInstance() { return Singleton<AudioEngine>::get(); }

void AudioEngine::destroyInstance() { Singleton<AudioEngine>::destroy(); }

// Starting with the recording backend means backend_ is set from the outset, so the methods below
// use it without a null check.
AudioEngine::AudioEngine() : backend_(std::make_unique<RecordingAudioBackend>()) {}

// Null brings back the recording backend. The pause flag described music in the old backend, so it
// is cleared, and the stored volumes are sent again to bring the new backend to the same levels.
void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
    musicPausedByPauseAll_ = false;
    backend_->setMusicVolume(musicVolume_);
    backend_->setEffectsVolume(effectsVolume_);
}

// A missing file is only logged. The callers still go on to the backend, with an empty full path.
std::string AudioEngine::resolve(const std::string& path) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) ENG_WARN("AudioEngine: no sound file \"%s\"", path.c_str());
    return full;
}

void AudioEngine::preloadBackgroundMusic(const std::string& path) {
    if (path.empty()) return;
    backend_->preloadMusic(path, resolve(path));
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    if (path.empty()) return;
    // A new track is not one that pauseAll paused, so resumeAll must not act on it.
    musicPausedByPauseAll_ = false;
    backend_->playMusic(path, resolve(path), loop);
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    musicPausedByPauseAll_ = false;
    backend_->stopMusic(releaseData);
}

void AudioEngine::pauseBackgroundMusic() {
    // An explicit pause overrides pauseAll: after pauseAll, then this, resumeAll leaves the music
    // paused.
    musicPausedByPauseAll_ = false;
    backend_->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    musicPausedByPauseAll_ = false;
    backend_->resumeMusic();
}

void AudioEngine::rewindBackgroundMusic() { backend_->rewindMusic(); }

bool AudioEngine::isBackgroundMusicPlaying() const { return backend_->isMusicPlaying(); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
    // NaN keeps the current volume, while 1.7 becomes 1 and -0.2 becomes 0.
    musicVolume_ = clampOr(volume, 0.f, 1.f, musicVolume_);
    backend_->setMusicVolume(musicVolume_);
}

// Returns 0 for an empty path, and the methods that take an id ignore 0, so callers can pass the
// result on unchecked.
unsigned AudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    if (path.empty()) return 0;
    // Zero, negative and NaN pitches mean normal speed rather than the lower limit: 0 gives 1, but
    // 0.2 gives 0.5 and 3 gives 2.
    pitch = (std::isnan(pitch) || pitch <= 0.f) ? 1.f : std::clamp(pitch, 0.5f, 2.f);
    pan = clampOr(pan, -1.f, 1.f, 0.f);
    gain = clampOr(gain, 0.f, 1.f, 1.f);
    return backend_->playEffect(path, resolve(path), loop, pitch, pan, gain);
}

void AudioEngine::stopEffect(unsigned id) {
    if (id) backend_->stopEffect(id);
}
void AudioEngine::pauseEffect(unsigned id) {
    if (id) backend_->pauseEffect(id);
}
void AudioEngine::resumeEffect(unsigned id) {
    if (id) backend_->resumeEffect(id);
}
void AudioEngine::stopAllEffects() { backend_->stopAllEffects(); }
void AudioEngine::pauseAllEffects() { backend_->pauseAllEffects(); }
void AudioEngine::resumeAllEffects() { backend_->resumeAllEffects(); }

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clampOr(volume, 0.f, 1.f, effectsVolume_);
    backend_->setEffectsVolume(effectsVolume_);
}

void AudioEngine::preloadEffect(const std::string& path) {
    if (path.empty()) return;
    backend_->preloadEffect(path, resolve(path));
}

void AudioEngine::unloadEffect(const std::string& path) {
    if (path.empty()) return;
    // Looks the path up directly instead of through resolve, so unloading a file that can't be
    // found logs no warning.
    backend_->unloadEffect(path, FileUtils::getInstance()->fullPathForFilename(path));
}

void AudioEngine::pauseAll() {
    // The flag is set only if music was playing, and is otherwise left as it was, so a second
    // pauseAll doesn't lose the first one's mark.
    if (backend_->isMusicPlaying()) {
        backend_->pauseMusic();
        musicPausedByPauseAll_ = true;
    }
    backend_->pauseAllEffects();
}

void AudioEngine::resumeAll() {
    // Music resumes only if pauseAll paused it and no play, stop, pause or resume call came since.
    // Effects have no such mark and are all told to resume.
    if (musicPausedByPauseAll_) {
        musicPausedByPauseAll_ = false;
        backend_->resumeMusic();
    }
    backend_->resumeAllEffects();
}

}  // namespace eng
