/*
 * Runs the audio engine against a backend that records calls instead of making sound, then against
 * the SDL mixer backend. A test plays names such as "Res/sound/fx.mp3"; the engine looks them up
 * through FileUtils and hands the backend the name and the full path, and the test reads back the
 * recorded calls and states. The engine and FileUtils are singletons, so the fixture destroys and
 * rebuilds both around a test. The SDL tests choose the driver through an environment variable,
 * which has to be set before the backend is made.
 */
#include "engine/platform/AudioEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/tests/TempDir.h"

namespace eng {
namespace {

using State = RecordingAudioBackend::State;
using ::testing::ElementsAre;

class AudioEngineTest : public ::testing::Test {
protected:
    // Old singletons go first, so no volume, backend or search path leaks in from an earlier test.
    // Both sound files hold a single byte: enough to be found, but not decodable.
    void SetUp() override {
        FileUtils::destroyInstance();
        AudioEngine::destroyInstance();
        FileUtils::getInstance()->setDefaultResourceRootPath(dir / "app");
        dir.write("app/Res/sound/bgm.mp3", "x");
        dir.write("app/Res/sound/fx.mp3", "x");
        audio = AudioEngine::getInstance();
        // The engine owns the backend and rec just points at it, so a test that calls setBackend()
        // has to fetch the new one.
        rec = dynamic_cast<RecordingAudioBackend*>(audio->getBackend());
        ASSERT_NE(rec, nullptr);  // the silent recorder is the default
    }
    // Runs before the members are destroyed, so both singletons are gone by the time dir deletes
    // the folder.
    void TearDown() override {
        AudioEngine::destroyInstance();
        FileUtils::destroyInstance();
    }
    test::TempDir dir;
    AudioEngine* audio = nullptr;
    RecordingAudioBackend* rec = nullptr;
};

TEST_F(AudioEngineTest, MusicStateFollowsPlayPauseResumeStop) {
    audio->playBackgroundMusic("Res/sound/bgm.mp3", true);
    // ASSERT, not EXPECT, because the next lines index the first call and must not run on an empty
    // list.
    ASSERT_EQ(rec->calls().size(), 1u);
    EXPECT_EQ(rec->calls()[0].call, "playMusic");
    EXPECT_EQ(rec->calls()[0].path, "Res/sound/bgm.mp3");
    EXPECT_EQ(rec->calls()[0].fullPath, dir / "app/Res/sound/bgm.mp3");
    EXPECT_TRUE(rec->calls()[0].loop);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(rec->musicState(), State::Paused);
    // Rewinding moves the position but must not start a paused music.
    audio->rewindBackgroundMusic();
    EXPECT_EQ(rec->musicState(), State::Paused);
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    // With false the music stops but keeps its name; with true, further down, the name is cleared
    // too.
    audio->stopBackgroundMusic(false);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(rec->currentMusic(), "Res/sound/bgm.mp3");
    audio->resumeBackgroundMusic();  // a stopped music does not resume
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic(true);
    EXPECT_EQ(rec->currentMusic(), "");
    EXPECT_TRUE(rec->calls().back().releaseData);

    audio->playBackgroundMusic("Res/sound/bgm.mp3", false);
    // Plays the part of an unlooped track reaching its end, with no stop call from the game.
    rec->finishMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioEngineTest, MissingFilesAreStillPassedOnWithAnEmptyFullPathAndAWarning) {
    std::vector<std::string> warnings;
    // The sink captures a local by reference, so the previous sink is put back before the checks
    // and before warnings goes out of scope.
    LogSink prev = setLogSink([&](LogLevel l, const std::string& m) {
        if (l >= LogLevel::Warning) warnings.push_back(m);
    });
    audio->preloadEffect("Res/sound/none.mp3");
    unsigned id = audio->playEffect("Res/sound/none.mp3");
    setLogSink(prev);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(rec->calls().back().fullPath, "");
    // One warning from the preload and one from the play: a second miss of the same name is
    // reported again.
    EXPECT_EQ(warnings.size(), 2u);
    // Empty names are ignored.
    rec->clearCalls();
    audio->playBackgroundMusic("");
    EXPECT_EQ(audio->playEffect(""), 0u);
    EXPECT_TRUE(rec->calls().empty());
}

TEST_F(AudioEngineTest, EffectsHaveTheirOwnIdsAndStates) {
    unsigned a = audio->playEffect("Res/sound/fx.mp3", false, 1.f, 0.f, 1.f);
    // Out-of-range values on purpose: pitch 3 becomes 2, pan -5 becomes -1, and a NaN gain becomes
    // 1, full loudness, unlike a NaN volume, which becomes 0.
    unsigned b = audio->playEffect("Res/sound/fx.mp3", true, 3.f, -5.f, NAN);
    unsigned c = audio->playEffect("Res/sound/bgm.mp3");
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    // Index 1 is the second play. The reference is used up before the next audio call, which could
    // grow the list and move its entries.
    const AudioCall& callB = rec->calls()[1];
    EXPECT_TRUE(callB.loop);
    EXPECT_EQ(callB.id, b);
    EXPECT_EQ(callB.pitch, 2.f);  // clamped
    EXPECT_EQ(callB.pan, -1.f);
    EXPECT_EQ(callB.gain, 1.f);

    audio->pauseEffect(a);
    EXPECT_EQ(rec->effectState(a), State::Paused);
    EXPECT_EQ(rec->effectState(b), State::Playing);
    audio->resumeEffect(a);
    audio->stopEffect(b);
    EXPECT_EQ(rec->effectState(a), State::Playing);
    EXPECT_EQ(rec->effectState(b), State::Stopped);

    audio->pauseAllEffects();
    EXPECT_EQ(rec->effectState(c), State::Paused);
    audio->resumeAllEffects();
    EXPECT_EQ(rec->effectState(c), State::Playing);

    // Unloading a sound stops what still plays from it.
    audio->unloadEffect("Res/sound/fx.mp3");
    // a came from fx.mp3 and stops; c came from bgm.mp3 and plays on.
    EXPECT_EQ(rec->effectState(a), State::Stopped);
    EXPECT_EQ(rec->effectState(c), State::Playing);
    audio->stopAllEffects();
    EXPECT_EQ(rec->effectState(c), State::Stopped);
    // An id that no play returned reads as Stopped, not as an error.
    EXPECT_EQ(rec->effectState(12345), State::Stopped);
}

TEST_F(AudioEngineTest, PauseAllAndResumeAllForTheBackground) {
    // Playing music is paused and comes back.
    audio->playBackgroundMusic("Res/sound/bgm.mp3", true);
    unsigned fx = audio->playEffect("Res/sound/fx.mp3", true);
    audio->pauseAll();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(rec->effectState(fx), State::Paused);
    audio->resumeAll();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(rec->effectState(fx), State::Playing);

    // Music the game paused, or stopped while in the background, stays so.
    audio->pauseBackgroundMusic();
    // The music is already paused here, so pauseAll() has nothing of its own to undo and
    // resumeAll() must leave it paused.
    audio->pauseAll();
    audio->resumeAll();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    audio->pauseAll();
    // This time pauseAll() did pause the music, but the stop in between cancels its return.
    audio->stopBackgroundMusic(true);
    audio->resumeAll();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioEngineTest, VolumesAreClampedAndCarriedToANewBackend) {
    struct Case {
        float in, expected;
    } cases[] = {{0.5f, 0.5f}, {1.5f, 1.f}, {-2.f, 0.f}, {NAN, 0.f}};
    for (const auto& c : cases) {
        audio->setBackgroundMusicVolume(c.in);
        audio->setEffectsVolume(c.in);
        EXPECT_EQ(audio->getBackgroundMusicVolume(), c.expected) << c.in;
        EXPECT_EQ(audio->getEffectsVolume(), c.expected) << c.in;
    }
    audio->setBackgroundMusicVolume(0.25f);
    audio->setEffectsVolume(0.75f);
    EXPECT_EQ(rec->calls().back().volume, 0.75f);

    // A null backend makes the engine install a new recorder, which must be told the volumes at
    // once, music first; rec is not used from here on.
    audio->setBackend(nullptr);
    auto* fresh = dynamic_cast<RecordingAudioBackend*>(audio->getBackend());
    ASSERT_NE(fresh, nullptr);
    EXPECT_THAT(fresh->callNames(), ElementsAre("setMusicVolume", "setEffectsVolume"));
    EXPECT_EQ(fresh->calls()[0].volume, 0.25f);
    EXPECT_EQ(fresh->calls()[1].volume, 0.75f);
}

// A short mono 16-bit WAV of silence.
std::string wavBytes() {
    // 2205 samples at 22050 per second last 0.1 s; at 2 bytes a sample that is 4410 bytes of data.
    const uint32_t rate = 22050, samples = 2205, dataSize = samples * 2;
    std::string w;
    // WAV numbers are little-endian, so the lowest byte goes first whatever the host's byte order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(static_cast<char>(v & 0xFF));
        w.push_back(static_cast<char>(v >> 8));
    };
    w += "RIFF";
    // Counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // chunk's header, then the data: 36 + 4410 = 4446.
    u32(36 + dataSize);
    w += "WAVEfmt ";
    // Format chunk: 16 bytes long, PCM, one channel, the rate, 44100 bytes per second, 2 bytes per
    // frame, 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(dataSize);
    w.append(dataSize, '\0');
    return w;
}

// Sets an environment variable for one scope, then puts the old value back, or unsets the variable
// if there was none. Keeps the name as a bare pointer, so the string must outlive the object; the
// tests pass literals.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // Copied before setenv(), which may invalidate the pointer getenv() gave.
        if (had_) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST_F(AudioEngineTest, SdlMixerBackendFallsBackToSilenceWithoutADevice) {
    // Set before the backend is built, as SDL picks its driver when audio is opened.
    ScopedEnv env("SDL_AUDIODRIVER", "no_such_driver");
    audio->setBackend(std::make_unique<SdlMixerAudioBackend>());
    auto* sdl = dynamic_cast<SdlMixerAudioBackend*>(audio->getBackend());
    ASSERT_NE(sdl, nullptr);
    EXPECT_FALSE(sdl->isOpen());
    audio->playBackgroundMusic("Res/sound/bgm.mp3", true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->playEffect("Res/sound/fx.mp3"), 0u);
    // These calls have no result to check; they just have to get through with no device open.
    audio->pauseAll();
    audio->resumeAll();
    audio->unloadEffect("Res/sound/fx.mp3");
    audio->setBackend(nullptr);
}

TEST_F(AudioEngineTest, SdlMixerBackendPlaysOnTheDummyDevice) {
    ScopedEnv env("SDL_AUDIODRIVER", "dummy");
    dir.write("app/Res/sound/tone.wav", wavBytes());
    audio->setBackend(std::make_unique<SdlMixerAudioBackend>());
    auto* sdl = dynamic_cast<SdlMixerAudioBackend*>(audio->getBackend());
    ASSERT_NE(sdl, nullptr);
    // Skipping leaves the test body here; TearDown() still runs.
    if (!sdl->isOpen()) GTEST_SKIP() << "SDL has no dummy audio driver here";

    audio->playBackgroundMusic("Res/sound/tone.wav", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    audio->rewindBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("Res/sound/missing.wav", true);  // switches off the old music
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    unsigned a = audio->playEffect("Res/sound/tone.wav", true, 1.f, 0.5f, 0.5f);
    // Both effects loop, so neither can end by itself before the calls below reach it.
    unsigned b = audio->playEffect("Res/sound/tone.wav", true);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(audio->playEffect("Res/sound/bgm.mp3"), 0u);  // not a sound file
    audio->setEffectsVolume(0.3f);
    audio->pauseEffect(a);
    audio->resumeEffect(a);
    audio->stopEffect(b);
    // A second stop of the same id has to be accepted.
    audio->stopEffect(b);
    // Unloading while a looped effect plays halts it first.
    audio->unloadEffect("Res/sound/tone.wav");
    // The id outlives its sound here: resuming it after the unload must do no harm.
    audio->resumeEffect(a);
    audio->stopBackgroundMusic(true);
    // Replaces the SDL backend while env still holds the dummy driver, as env is restored when the
    // body ends, before TearDown().
    audio->setBackend(nullptr);
}

}  // namespace
}  // namespace eng
