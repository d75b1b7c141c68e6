/*
 * Drives the game's sound object and reads back the calls that reach the recording audio backend,
 * so that their order, paths and flags can be compared. Music takes two steps, a request by key
 * and then a play that uses the last request, while an effect is played by key in one call. The on
 * and off switches are plain fields of the same shared object, set by the tests between calls. The
 * key table behind both is compared row by row and against the files of the sample content.
 */
#include <gmock/gmock.h>

#include "app/tests/AppTestSupport.h"
#include <cstdlib>
#include <filesystem>

using app_test::AppTest;
using ::testing::ElementsAre;

namespace {

class SoundTest : public AppTest {
protected:
    void SetUp() override {
        // The base set-up comes first, as the backend is used right after it; clearing leaves
        // trace() with the test's own calls alone.
        AppTest::SetUp();
        s = GameSound::getInstance();
        audio()->clearCalls();
    }
    // (call, name) of each recorded music and effect call.
    std::vector<std::string> trace() {
        std::vector<std::string> out;
        // A call without a path gives just its name, such as "stopMusic"; otherwise the path
        // follows after a space.
        for (const auto& c : audio()->calls()) out.push_back(c.call + (c.path.empty() ? "" : " " + c.path));
        return out;
    }
    GameSound* s = nullptr;
};

TEST_F(SoundTest, KeyTableHasTheFixedRowsWithExactFileNames) {
    const auto& t = s->keyTable();
    ASSERT_EQ(t.size(), 42u);
    EXPECT_EQ(t[0].key, "sdbgm_title");
    EXPECT_EQ(t[13].file, "h_Main_Theme.mp3");  // case matters on this file system
    EXPECT_EQ(t[41].key, "sdfx_recovery");
    // Rows 0 to 20 are music, kind 0, and rows 21 to 41 effects, kind 1; these two checks sit on
    // either side of the border.
    EXPECT_EQ(t[21].kind, 1);
    EXPECT_EQ(t[20].kind, 0);
    // A key with no sound and a key not in the table both give an empty name, so the name alone
    // cannot tell them apart.
    struct Row {
        const char* key;
        const char* file;
    } rows[] = {{"sdbgm_stg1", "h_crimsonmarch.mp3"}, {"sdbgm_lobby2", "h_crimsonmarch.mp3"},
                {"sdbgm_revive", ""},                 {"sdfx_shoot", ""},
                {"sdfx_menu", "fx_menu.mp3"},         {"sdfx_batk0", "fx_gsword1.mp3"},
                {"no_such_key", ""}};
    for (const Row& r : rows) EXPECT_EQ(s->getSoundFileNameByKey(r.key), r.file) << r.key;
}

TEST_F(SoundTest, MusicRequestsStopThenPlayTheRequestedFile) {
    s->setPlayBackgroundMusic("sdbgm_lobby2", true);
    s->gamePlayBackgroundMusic();
    s->setPlayBackgroundMusic("sdbgm_stg1", false);
    s->gamePlayBackgroundMusic();  // same file: restarted from its start
    EXPECT_THAT(trace(), ElementsAre("stopMusic", "preloadMusic Res/sound/h_crimsonmarch.mp3",
                                     "playMusic Res/sound/h_crimsonmarch.mp3", "stopMusic",
                                     "preloadMusic Res/sound/h_crimsonmarch.mp3",
                                     "playMusic Res/sound/h_crimsonmarch.mp3"));
    // The calls come in threes, stop, preload and play: 0 is the first stop, and 2 and 5 are the
    // plays, each with the loop flag of its own request.
    EXPECT_TRUE(audio()->calls()[0].releaseData);
    EXPECT_TRUE(audio()->calls()[2].loop);
    EXPECT_FALSE(audio()->calls()[5].loop);
    EXPECT_EQ(s->currentMusicKey(), "sdbgm_stg1");
}

TEST_F(SoundTest, SilentAndUnknownKeysLeaveSilence) {
    for (const char* key : {"sdbgm_revive", "not_a_key"}) {
        // The title plays first, so that the stop has something to end and the test does not pass
        // just by starting in silence.
        s->setPlayBackgroundMusic("sdbgm_title", true);
        s->gamePlayBackgroundMusic();
        audio()->clearCalls();
        s->setPlayBackgroundMusic(key, true);
        s->gamePlayBackgroundMusic();
        EXPECT_THAT(trace(), ElementsAre("stopMusic")) << key;
        EXPECT_EQ(audio()->musicState(), eng::RecordingAudioBackend::State::Stopped);
    }
}

TEST_F(SoundTest, MusicOffOnlyStopsAndOnAgainPlaysTheLastRequest) {
    s->musicOn = false;
    s->setPlayBackgroundMusic("sdbgm_title", true);
    s->gamePlayBackgroundMusic();
    EXPECT_THAT(trace(), ElementsAre("stopMusic"));
    // The current key names music that was started; a request alone leaves it empty.
    EXPECT_EQ(s->currentMusicKey(), "");
    s->musicOn = true;
    // No new request is made: the one from while the music was off is kept and played now.
    s->gamePlayBackgroundMusic();
    EXPECT_EQ(audio()->currentMusic(), "Res/sound/h_main_title.mp3");
    EXPECT_EQ(audio()->musicState(), eng::RecordingAudioBackend::State::Playing);
}

TEST_F(SoundTest, LongKeysAreCutAt127Characters) {
    // An overlong key is shortened, not refused.
    s->setPlayBackgroundMusic(std::string(300, 'k'), true);
    EXPECT_EQ(s->requestedMusicKey().size(), 127u);
}

TEST_F(SoundTest, EffectsFollowTheSwitch) {
    s->effectsOn = false;
    s->gamePlayEffect("sdfx_menu", false);
    // With the switch off not even the preload reaches the backend.
    EXPECT_TRUE(audio()->calls().empty());
    s->effectsOn = true;
    s->gamePlayEffect("sdfx_debuff", false);  // silent key
    s->gamePlayEffect("unknown", false);
    EXPECT_TRUE(audio()->calls().empty());
    s->gamePlayEffect("sdfx_menu", true);
    ASSERT_THAT(trace(), ElementsAre("preloadEffect Res/sound/fx_menu.mp3", "playEffect Res/sound/fx_menu.mp3"));
    const auto& play = audio()->calls()[1];
    EXPECT_TRUE(play.loop);
    EXPECT_FLOAT_EQ(play.pitch, 1.f);
    EXPECT_FLOAT_EQ(play.pan, 0.f);
    EXPECT_FLOAT_EQ(play.gain, 1.f);
}

TEST_F(SoundTest, ResumeWithMusicOffStopsAndUnloadCoversEveryFile) {
    s->setPlayBackgroundMusic("sdbgm_title", true);
    s->gamePlayBackgroundMusic();
    s->gamePauseBackgroundMusic();
    EXPECT_EQ(audio()->musicState(), eng::RecordingAudioBackend::State::Paused);
    s->musicOn = false;
    // Resuming with the music off ends the paused track: the state goes from Paused to Stopped,
    // not to Playing.
    s->gameResumeBackgroundMusic(false);
    EXPECT_EQ(audio()->musicState(), eng::RecordingAudioBackend::State::Stopped);
    s->musicOn = true;
    s->gamePlayBackgroundMusic();
    s->gamePauseBackgroundMusic();
    s->gameResumeBackgroundMusic(true);
    EXPECT_EQ(audio()->musicState(), eng::RecordingAudioBackend::State::Playing);

    audio()->clearCalls();
    s->gameUnloadAllEffect();
    size_t unloads = 0;
    for (const auto& c : audio()->calls())
        if (c.call == "unloadEffect") ++unloads;
    // The table has 42 rows and 7 of them name no file, which leaves 35. The count goes by row, so
    // music rows are included and a file named by two keys counts twice.
    EXPECT_EQ(unloads, 35u);  // rows with a file
}

// ---- the sound key table, row by row

struct SoundRow {
    const char* key;
    const char* file;  // "" for "-1"
    // 0 for music, 1 for effects.
    int kind;
};
// The order is part of the check, since rows are compared by index.
const SoundRow kExpectedRows[] = {
    {"sdbgm_title", "h_main_title.mp3", 0},    {"sdbgm_credits", "h_talking.mp3", 0},
    {"sdbgm_lobby0", "h_battle_lobby.mp3", 0}, {"sdbgm_lobby1", "h_battle2.mp3", 0},
    {"sdbgm_lobby2", "h_crimsonmarch.mp3", 0}, {"sdbgm_stg0", "h_battle.mp3", 0},
    {"sdbgm_stg1", "h_crimsonmarch.mp3", 0},   {"sdbgm_stg2", "h_battle2.mp3", 0},
    {"sdbgm_stgboss", "h_boss.mp3", 0},        {"sdbgm_dgn0", "h_battle.mp3", 0},
    {"sdbgm_dgn1", "h_myth.mp3", 0},           {"sdbgm_dgn2", "h_battle_lobby.mp3", 0},
    {"sdbgm_dgn3", "h_boss.mp3", 0},           {"sdbgm_cut0", "h_Main_Theme.mp3", 0},
    {"sdbgm_cut1", "h_dawn.mp3", 0},           {"sdbgm_cut2", "h_myth.mp3", 0},
    {"sdbgm_revive", "", 0},                   {"sdbgm_start", "bgm_start.mp3", 0},
    {"sdbgm_clear", "bgm_clear.mp3", 0},       {"sdbgm_fail", "bgm_fail.mp3", 0},
    {"sdbgm_death", "h_death.mp3", 0},         {"sdfx_batk0", "fx_gsword1.mp3", 1},
    {"sdfx_batk1", "fx_knuckle1.mp3", 1},      {"sdfx_batk2", "fx_staff.mp3", 1},
    {"sdfx_hit_n", "fx_hit.mp3", 1},           {"sdfx_hit_wt", "fx_water.mp3", 1},
    {"sdfx_hit_fr", "fx_fire.mp3", 1},         {"sdfx_hit_et", "fx_earth.mp3", 1},
    {"sdfx_hit_wd", "fx_wind.mp3", 1},         {"sdfx_shoot", "", 1},
    {"sdfx_buff", "fx_buff.mp3", 1},           {"sdfx_debuff", "", 1},
    {"sdfx_lvup", "fx_lvup.mp3", 1},           {"sdfx_mondead", "fx_mondead.mp3", 1},
    {"sdfx_spawn", "", 1},                     {"sdfx_portal", "", 1},
    {"sdfx_gatekill", "", 1},                  {"sdfx_boxkill", "", 1},
    {"sdfx_heroskill", "fx_heroskill.mp3", 1}, {"sdfx_boxopen", "fx_boxopen.mp3", 1},
    {"sdfx_menu", "fx_menu.mp3", 1},           {"sdfx_recovery", "fx_recovery.mp3", 1},
};

TEST_F(AppTest, SoundTableRowsInOrderAndEveryFileIsInTheSamplePack) {
    const auto& table = GameSound::getInstance()->keyTable();
    // The loop below uses this size to index both tables, so a difference must stop the test here.
    ASSERT_EQ(table.size(), std::size(kExpectedRows));
    const char* src = std::getenv("GAME_TEST_SRC");
    // A path cannot be built from a null pointer, so a missing variable ends the test with a hint.
    ASSERT_NE(src, nullptr) << "run through ctest, which sets GAME_TEST_SRC";
    const std::filesystem::path soundDir = std::filesystem::path(src) / "content/sound";
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kExpectedRows[i].key);
        EXPECT_EQ(table[i].key, kExpectedRows[i].key);
        EXPECT_EQ(table[i].file, kExpectedRows[i].file);
        EXPECT_EQ(table[i].kind, kExpectedRows[i].kind);
        // A silent row has nothing to look for: joined with an empty name, the path would be the
        // folder itself and fail the check.
        if (!table[i].file.empty()) {
            // Exact case: the file system here tells "h_Main_Theme.mp3" from "h_main_theme.mp3".
            EXPECT_TRUE(std::filesystem::is_regular_file(soundDir / table[i].file)) << table[i].file;
        }
    }
}

}  // namespace
