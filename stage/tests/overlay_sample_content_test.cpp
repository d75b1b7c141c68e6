// The overlays' sample content answers everything the overlays ask of it: every dialogue
// line's text and speaker in the three string tables, every portrait, every cut-scene row's
// skeleton, name and captions, and every act's introduction and ending a cut-scene row.
#include <gtest/gtest.h>

#include "data/progress/Progress.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "engine/platform/FileUtils.h"
#include "engine/skeleton/SkeletonData.h"
#include "stage/overlay/DialogLayer.h"
#include "stage/tests/OverlayTestSupport.h"

using overlay_test::OverlayTest;

namespace {
// The engine language codes of "ko", "jp" and "en".
const std::vector<std::pair<std::string, int>> kLanguages = {{"ko", 8}, {"jp", 9}, {"en", 1}};

// A failed lookup hands the key back unchanged, so a key counts as present only if its text
// differs from it. An entry whose text equals its own key would be reported as missing.
bool hasString(const std::string& key) { return getLocalString(key) != key; }
}  // namespace

TEST_F(OverlayTest, SampleDialoguesReachOnlyWhatExists) {
    for (const auto& [lang, code] : kLanguages) {
        SCOPED_TRACE(lang);
        // The language has to be switched before the lines are checked, because hasString looks in
        // the current language's table while the dialogue file is chosen by its name.
        setLanguageType(code);
        CJsonPtr doc = loadJsonDocument(DialogLayer::dialogFile(lang));
        ASSERT_TRUE(doc && cJSON_IsObject(doc.get()));
        int dialogues = 0;
        const cJSON* dialogue = nullptr;
        cJSON_ArrayForEach(dialogue, doc.get()) {
            ++dialogues;
            ASSERT_TRUE(cJSON_IsArray(dialogue)) << dialogue->string;
            const cJSON* line = nullptr;
            cJSON_ArrayForEach(line, dialogue) {
                std::string n, h, t;
                int s = 0;
                // The chain stops at the first field that is absent or unreadable, and the fields
                // after it keep their empty defaults for the checks below.
                EXPECT_TRUE(cJSON_GetObjectItemValue(line, "n", &n) && cJSON_GetObjectItemValue(line, "h", &h) &&
                            cJSON_GetObjectItemValue(line, "t", &t) && cJSON_GetObjectItemValue(line, "s", &s))
                    << dialogue->string;
                EXPECT_TRUE(hasString(t)) << t;
                // The search is pinned to position 0, so this is a starts-with test. Such
                // speakers, "Leader" and names shorter than two characters need no entry in the
                // string table.
                const bool mono = n.rfind("mono_", 0) == 0;
                if (!mono && n != "Leader" && n.size() >= 2) { EXPECT_TRUE(hasString(n)) << n; }
                // A portrait value of three characters or fewer is not treated as a file name, so
                // it is not looked up on disk.
                if (h.size() > 3 && !mono && n != "Leader") {
                    EXPECT_TRUE(eng::FileUtils::getInstance()->isFileExist("Res/illust/" + h)) << h;
                }
            }
        }
        // Without a minimum, an empty object would pass, since the loop would have nothing to
        // check.
        EXPECT_GE(dialogues, 3);
    }
}

TEST_F(OverlayTest, SampleCutScenesHaveTheirSkeletonNameAndCaptions) {
    const auto* rows = GameFileDataInfo::getInstance()->getLineList("cutscene_data");
    ASSERT_NE(rows, nullptr);
    ASSERT_FALSE(rows->empty());
    for (const auto& [lang, code] : kLanguages) {
        SCOPED_TRACE(lang);
        setLanguageType(code);
        for (const std::string& row : *rows) {
            const std::string file = getValueFromMemory(row, 1);
            // The skeleton and atlas paths below are built from column 0, so the file in column 1
            // must be that key plus ".json". The key cutscene_act0_ending, for example, needs
            // cutscene_act0_ending.json.
            ASSERT_EQ(getValueFromMemory(row, 0) + ".json", file);
            EXPECT_TRUE(hasString(getValueFromMemory(row, 3))) << row;
            const std::string stem = "Res/cutscene/" + getValueFromMemory(row, 0);
            auto data = eng::skel::SkeletonData::fromFiles(stem + ".json", stem + ".atlas", 1.f);
            ASSERT_NE(data, nullptr) << stem;
            const eng::skel::Animation* stand = data->findAnimation("stand");
            ASSERT_NE(stand, nullptr) << stem;
            int captions = 0;
            for (const eng::skel::Event& e : stand->events) {
                if (e.name() != "text_start") continue;
                ++captions;
                // The caption key is the part before the first comma. With no comma, find returns
                // npos and substr keeps the whole string.
                const std::string key = e.stringValue.substr(0, e.stringValue.find(','));
                EXPECT_TRUE(hasString(key)) << key;
            }
            EXPECT_GT(captions, 0) << stem;
        }
    }
}

// An act names its cut-scenes by the row's key or its file name; "-1" is none.
TEST_F(OverlayTest, EveryActsIntroductionAndEndingIsASampleCutScene) {
    // The act list is read from the progress record, so the game data has to be loaded first.
    loadAllActGameData();
    const auto& acts = getGameProgressP()->acts;
    ASSERT_FALSE(acts.empty());
    int named = 0;
    for (const _ST_ACT_DATA& act : acts) {
        for (const std::string& name : {act.intro, act.ending}) {
            if (name.empty() || name == "-1") continue;
            ++named;
            // The cut-scene table is searched by key, so a file name loses the five characters of
            // ".json" first.
            const std::string key = name.ends_with(".json") ? name.substr(0, name.size() - 5) : name;
            EXPECT_NE(GameFileDataInfo::getInstance()->getValueDataFromValList("cutscene_data", key), nullptr)
                << act.id << ": " << name;
        }
    }
    // Acts may all leave both names empty or "-1", which would skip every check above; this
    // minimum rules that out.
    EXPECT_GE(named, 4);
}
