// The content pack builder: what gets enciphered, incremental rebuilds, placeholders, and the
// refusals that keep a bad source tree from producing a bad Res/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data/store/FileContainer.h"
#include "engine/platform/ImageInfo.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/tmx/TmxMap.h"
#include "tools/pack/ContentPack.h"
#include "tools/pack/Placeholder.h"

namespace fs = std::filesystem;
using namespace pack;

namespace {

const char* kRules =
    "# test rules\n"
    "skip    **/README.md\n"
    "skip    **/.*\n"
    "cipher  data/**\n"
    "cipher  strings/**\n"
    "cipher  dialog/dia_*/dialog.json\n"
    "cipher  map/*.json\n"
    "copy    **\n";

// Gives each test its own source folder and output path under a fresh temporary root, so tests can
// run in any order or in parallel processes without seeing each other's files. Tests fill the
// source with put(), run build(), then look at the output through readOut() or the game's own
// readers.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest makes a new fixture object per test, so the counter has to be static to keep
        // counting. The process id separates test programs running at the same time.
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("content_pack_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // A crashed earlier run with the same process id may have left this folder behind, and
        // stale output would make a first build look incremental.
        fs::remove_all(root_);
        src_ = root_ / "content";
        out_ = root_ / "Res";
        // Only the source folder is made; the output folder is left for the build to create.
        fs::create_directories(src_);
    }
    void TearDown() override {
        // The error_code overload reports a failed cleanup without throwing, so leftovers cannot
        // turn a passing test into a failing one.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Writes or replaces a source file, making its folders as needed. The stream is a temporary,
    // so it is flushed and closed by the end of the statement and a build started next sees the
    // full text.
    void put(const std::string& rel, const std::string& text) {
        fs::path p = src_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Reads raw output bytes without deciphering. A missing file is recorded as a failure but does
    // not stop the test, since a function that returns a value cannot use ASSERT.
    std::string readOut(const std::string& rel) {
        std::vector<uint8_t> b;
        EXPECT_TRUE(readWholeFile(out_ / rel, &b)) << rel;
        return std::string(b.begin(), b.end());
    }
    bool build(BuildReport* r) { return buildContent(src_, out_, r); }
    std::string allErrors(const BuildReport& r) {
        std::string s;
        for (const auto& e : r.errors) s += e + "\n";
        return s;
    }
    // A small tree with every kind of file.
    void putSampleTree() {
        put("pack_rules.txt", kRules);
        put("data/dic.csv", "key,value\nfire,1\nwater,2\n");
        // The doubled backslash puts a literal backslash and "n" into the file, not a line break.
        put("strings/strings_en.csv", "key,text\nhello,Hello\\nworld\n");
        put("dialog/dia_en/dialog.json", "{\"d1\": []}\n");
        put("map/stage_1.json", "{\"events\": []}\n");
        put("map/stage_1.tmx", "<map/>\n");
        put("map/mapobj_effect/json/torch.json", "{\"bones\": []}\n");
        put("ui/popup_opiton.csb", "{\"layout\": 1}");
        // The explicit length matters because the data has a zero byte; built from the bare
        // literal, the string would end after two bytes.
        put("sound/h_Main_Theme.mp3", std::string("\xFF\xFB\x00\x01binary", 10));
        // Text that is no image makes the later check clear: a generated placeholder could not
        // have these bytes, so finding them proves the committed file was copied.
        put("images/committed.png", "not really a png");
        put("README.md", "notes\n");
        // An empty file under data/ would be refused if it were to be enciphered, so this also
        // shows that the skip rule is applied first.
        put("data/.gitkeep", "");
        put("placeholders.txt",
            "# two images, one of them committed\n"
            "images/icon.png 48 20 #3080ff circle \"H\"\n"
            "images/committed.png 8 8 #000000 rect\n"
            "map/tiles.png 128 32 #50a050 diamond cells=2x1\n");
    }

    fs::path root_, src_, out_;
};

TEST(PackGlob, Patterns) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    } cases[] = {
        {"data/**", "data/dic.csv", true},
        {"data/**", "data/sub/x.csv", true},
        {"data/**", "dataJson/x.json", false},
        {"map/*.json", "map/stage_1.json", true},
        {"map/*.json", "map/mapobj_effect/json/torch.json", false},
        {"map/*.json", "map/stage_1.tmx", false},
        {"dialog/dia_*/dialog.json", "dialog/dia_en/dialog.json", true},
        {"dialog/dia_*/dialog.json", "dialog/dia_en/x/dialog.json", false},
        {"**/.*", ".gitkeep", true},
        {"**/.*", "a/b/.hidden", true},
        {"**/.*", "a/b.c", false},
        {"**/README.md", "README.md", true},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"?.csv", "a.csv", true},
        {"?.csv", "ab.csv", false},
        {"*", "a/b", false},
        {"**", "a/b", true},
        {"vasharn light.json", "vasharn light.json", true},
    };
    for (const Case& c : cases) EXPECT_EQ(globMatch(c.pattern, c.path), c.match) << c.pattern << " vs " << c.path;
}

TEST(PackRules, FirstMatchWinsAndBadLinesAreNamed) {
    Rules r;
    std::string err;
    // The table also holds a blank line, a comment line and a comment after a rule, none of which
    // may disturb parsing.
    ASSERT_TRUE(Rules::parse("cipher map/*.json\ncopy map/**\n\n# c\nskip **/.*  # hidden\n", &r, &err));
    EXPECT_EQ(r.classify("map/a.json"), Action::Cipher);
    // "*" does not cross the slash in "a/b.json", so the cipher line fails and the second rule
    // takes the file.
    EXPECT_EQ(r.classify("map/a/b.json"), Action::Copy);
    EXPECT_EQ(r.classify("x/.keep"), Action::Skip);
    EXPECT_EQ(r.classify("other.bin"), Action::Copy);  // unmatched: copied

    // In turn: an unknown action, a missing pattern, one word too many, an absolute path and a
    // backslash.
    for (const char* bad : {"encrypt data/**", "cipher", "cipher a b", "copy /abs/**", "copy a\\b"}) {
        EXPECT_FALSE(Rules::parse(std::string("copy **\n") + bad + "\n", &r, &err)) << bad;
        EXPECT_EQ(err.rfind("2:", 0), 0u) << err;
    }
}

TEST_F(PackTest, BuildsEncipheredAndPlainFilesAndPlaceholders) {
    putSampleTree();
    BuildReport rep;
    ASSERT_TRUE(build(&rep)) << allErrors(rep);
    // From the sample tree: the two CSV files, the dialog and map/stage_1.json are enciphered; the
    // tmx, torch.json, the csb, the mp3 and committed.png are copied; icon.png and tiles.png are
    // generated.
    EXPECT_EQ(rep.enciphered, 4);
    EXPECT_EQ(rep.copied, 5);
    EXPECT_EQ(rep.generated, 2);
    EXPECT_EQ(rep.skipped, 3);  // README.md, data/.gitkeep, the committed placeholder

    // Enciphered files read back through the game's reader to their sources.
    for (const char* rel : {"data/dic.csv", "strings/strings_en.csv", "dialog/dia_en/dialog.json", "map/stage_1.json"}) {
        std::vector<uint8_t> srcBytes;
        ASSERT_TRUE(readWholeFile(src_ / rel, &srcBytes));
        // Compares the raw output with the source first. Without this, a build that merely copied
        // the file could pass the read-back check if the reader accepts plain files.
        EXPECT_NE(readOut(rel), std::string(srcBytes.begin(), srcBytes.end())) << rel << " was not enciphered";
        // Starting at -1 makes sure the 1 expected below was set by the reader.
        int size = 0, version = -1;
        auto text = getFileData((out_ / rel).c_str(), "rb", &size, &version);
        ASSERT_TRUE(text) << rel;
        // The text is built from the reported size, so a wrong size fails even when the bytes are
        // right.
        EXPECT_EQ(std::string(text.get(), size_t(size)), std::string(srcBytes.begin(), srcBytes.end())) << rel;
        EXPECT_EQ(version, 1);
    }
    // Plain files are byte-identical.
    for (const char* rel : {"map/stage_1.tmx", "map/mapobj_effect/json/torch.json", "ui/popup_opiton.csb",
                            "sound/h_Main_Theme.mp3", "images/committed.png"}) {
        std::vector<uint8_t> a, b;
        ASSERT_TRUE(readWholeFile(src_ / rel, &a));
        ASSERT_TRUE(readWholeFile(out_ / rel, &b)) << rel;
        EXPECT_EQ(a, b) << rel;
    }
    // Control files and skipped files do not ship.
    for (const char* rel : {"pack_rules.txt", "placeholders.txt", "README.md", "data/.gitkeep"})
        EXPECT_FALSE(fs::exists(out_ / rel)) << rel;

    // Placeholders have the asked size; a committed image wins over its placeholder.
    std::vector<uint8_t> png;
    // Both images are wider than they are high, so swapped width and height would be noticed.
    int w = 0, h = 0;
    ASSERT_TRUE(readWholeFile(out_ / "images/icon.png", &png));
    ASSERT_TRUE(eng::readImageSize(png, &w, &h));
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 20);
    ASSERT_TRUE(readWholeFile(out_ / "map/tiles.png", &png));
    ASSERT_TRUE(eng::readImageSize(png, &w, &h));
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(readOut("images/committed.png"), "not really a png");

    // The summary names the counts and the output.
    std::string s = rep.summary(out_);
    EXPECT_NE(s.find("4 enciphered"), std::string::npos) << s;
    EXPECT_NE(s.find(out_.string()), std::string::npos) << s;
}

// Runs four builds over one tree: a first one, one with no changes, one after a source edit and
// one after a rule change. Each step depends on the output and fingerprint left by the step
// before.
TEST_F(PackTest, SecondBuildRewritesNothingAndChangesRebuildWhatTheyTouch) {
    putSampleTree();
    BuildReport rep;
    ASSERT_TRUE(build(&rep)) << allErrors(rep);
    EXPECT_TRUE(rep.fullRebuild);
    std::map<std::string, fs::file_time_type> times;
    for (const auto& e : fs::recursive_directory_iterator(out_))
        if (e.is_regular_file()) times[e.path().string()] = e.last_write_time();

    ASSERT_TRUE(build(&rep)) << allErrors(rep);
    // Same sources and rules, so the build must recognise its earlier output and write nothing.
    EXPECT_FALSE(rep.fullRebuild);
    EXPECT_TRUE(rep.written.empty());
    // The 4 enciphered, 5 copied and 2 generated files of the sample tree; skipped files are not
    // counted.
    EXPECT_EQ(rep.upToDate, 11);
    for (const auto& e : fs::recursive_directory_iterator(out_)) {
        if (e.is_regular_file()) {
            // Every regular file is compared, so the build's own bookkeeping in the output folder
            // must stay untouched as well. A file that was not there before gets a default time
            // from the map and so fails too.
            EXPECT_EQ(times[e.path().string()], e.last_write_time()) << e.path();
        }
    }
    for (const auto& e : fs::recursive_directory_iterator(out_))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << "temporary file left: " << e.path();

    // A source edited after the build: only it is written again.
    put("data/dic.csv", "key,value\nfire,7\n");
    // The edit may come within the same clock tick as the last build, so the time is pushed five
    // seconds ahead to make the source clearly newer than its output.
    fs::last_write_time(src_ / "data/dic.csv", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(build(&rep)) << allErrors(rep);
    // Comparing the whole list shows both that the edited file was written and that nothing else
    // was.
    EXPECT_EQ(rep.written, std::vector<std::string>{"data/dic.csv"});
    std::string text;
    ASSERT_TRUE(getFileDataString((out_ / "data/dic.csv").string(), text));
    EXPECT_EQ(text, "key,value\nfire,7\n");

    // A changed rule table rebuilds everything (here the layout is now enciphered).
    put("pack_rules.txt", std::string("cipher ui/**\n") + kRules);
    ASSERT_TRUE(build(&rep)) << allErrors(rep);
    EXPECT_TRUE(rep.fullRebuild);
    EXPECT_EQ(rep.upToDate, 0);
    // Reading through the game's reader returns the original text although the file is now stored
    // enciphered.
    ASSERT_TRUE(getFileDataString((out_ / "ui/popup_opiton.csb").string(), text));
    EXPECT_EQ(text, "{\"layout\": 1}");
}

TEST_F(PackTest, PlaceholderPixelsAndPngRoundTrip) {
    Placeholder p;
    std::string err;
    std::vector<Placeholder> list;
    // The colour has an alpha part and the 64x32 image is cut into two 32x32 cells, so one line
    // covers alpha, cells and label.
    ASSERT_TRUE(parsePlaceholders("a/b.png 64 32 #ff000080 diamond cells=2x1 \"A1\"\n", &list, &err)) << err;
    ASSERT_EQ(list.size(), 1u);
    p = list[0];
    EXPECT_EQ(p.a, 0x80);
    EXPECT_EQ(p.label, "A1");
    std::vector<uint8_t> rgba = renderPlaceholder(p);
    ASSERT_EQ(rgba.size(), 64u * 32u * 4u);
    // Finds the first of a pixel's four bytes, with rows 64 pixels wide: (16, 16) starts at byte
    // (16 * 64 + 16) * 4 = 4160.
    auto px = [&](int x, int y) { return &rgba[(size_t(y) * 64 + size_t(x)) * 4]; };
    EXPECT_EQ(px(0, 0)[3], 0) << "outside the diamond is transparent";
    // The first cell spans x 0 to 31 and the second 32 to 63, so x = 16 and x = 48 are the middles
    // of the two diamonds.
    EXPECT_EQ(px(16, 16)[0], 255) << "centre of the first tile has the colour";
    // 204 is four fifths of the full red value 255.
    EXPECT_EQ(px(48, 16)[0], 204) << "every other tile is darker";

    std::vector<uint8_t> png = encodePng(64, 32, rgba.data());
    eng::Image img;
    ASSERT_TRUE(eng::decodeImageRGBA(png, &img));
    EXPECT_EQ(img.width, 64);
    EXPECT_EQ(img.height, 32);
    // Exact equality covers half-transparent pixels too. Colour multiplied by alpha on the way
    // would turn red 255 at alpha 0x80 into about 128 and fail here.
    EXPECT_EQ(img.rgba, rgba);
}

TEST_F(PackTest, BadPlaceholderLinesGiveClearErrors) {
    // Each bad line is paired with a fragment of its message, so the wording around it may change
    // without breaking the test.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"icon.png 64", "expected PATH"},
        {"../icon.png 64 64 #ffffff rect", "plain relative path"},
        {"/abs/icon.png 64 64 #ffffff rect", "plain relative path"},
        {"icon.jpg 64 64 #ffffff rect", "ending in .png"},
        {"icon.png 0 64 #ffffff rect", "width and height"},
        {"icon.png 64 99999 #ffffff rect", "width and height"},
        {"icon.png 64 64 red rect", "colour"},
        {"icon.png 64 64 #ggg000 rect", "colour"},
        {"icon.png 64 64 #ffffff star", "unknown shape"},
        {"icon.png 64 64 #ffffff rect cells=0x1", "cells"},
        {"icon.png 64 64 #ffffff rect \"open", "unterminated"},
        {"icon.png 64 64 #ffffff rect extra", "unexpected"},
    };
    for (const Case& c : cases) {
        std::vector<Placeholder> list;
        std::string err;
        EXPECT_FALSE(parsePlaceholders(std::string("ok.png 1 1 #000000 rect\n") + c.line + "\n", &list, &err))
            << c.line;
        EXPECT_EQ(err.rfind("2: ", 0), 0u) << c.line << " -> " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.line << " -> " << err;
    }
    // Through the build: the file and line are named and nothing is built.
    put("pack_rules.txt", kRules);
    put("data/dic.csv", "k,v\n");
    // Both lines are valid on their own; the fault is the repeated path, so the message has to
    // name the line of the first use as well.
    put("placeholders.txt", "a.png 8 8 #000000 rect\na.png 8 8 #000000 rect\n");
    BuildReport rep;
    EXPECT_FALSE(build(&rep));
    ASSERT_EQ(rep.errors.size(), 1u);
    EXPECT_NE(rep.errors[0].find("placeholders.txt:2: \"a.png\" already given on line 1"), std::string::npos)
        << rep.errors[0];
    // data/dic.csv is a good source, yet it must be missing: a bad placeholder list stops the
    // build before any output is written, unlike a bad single source file, which lets the others
    // through.
    EXPECT_FALSE(fs::exists(out_ / "data/dic.csv"));
}

TEST_F(PackTest, RefusesUnsafeOrUnusableSources) {
    // No rule table.
    put("data/dic.csv", "k,v\n");
    BuildReport rep;
    EXPECT_FALSE(build(&rep));
    EXPECT_NE(allErrors(rep).find("pack_rules.txt"), std::string::npos);

    // Output inside the source (and the other way round).
    put("pack_rules.txt", kRules);
    // Output placed inside the source would be picked up as input by the next build. The reverse
    // case uses root_, which holds the source folder.
    EXPECT_FALSE(buildContent(src_, src_ / "Res", &rep));
    EXPECT_FALSE(buildContent(src_, root_, &rep));
    EXPECT_FALSE(fs::exists(src_ / "Res"));

    // A symlink inside the tree is followed; one leaving it is refused, as is an empty file
    // that would be enciphered; the rest still builds.
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "outside" / "secret.txt") << "secret";
    // The link is judged by its own path: alias.csv matches no cipher rule, so it is copied plain
    // although its target data/dic.csv is enciphered.
    fs::create_symlink(src_ / "data/dic.csv", src_ / "alias.csv");
    fs::create_symlink(root_ / "outside" / "secret.txt", src_ / "leak.txt");
    fs::create_directory_symlink(root_ / "outside", src_ / "leakdir");
    // The link points back to the folder that holds it, so a walk that followed it blindly would
    // descend without end.
    fs::create_directory_symlink(src_ / "data", src_ / "data" / "loop");
    put("strings/strings_en.csv", "");
    // All four problems are set up before one build, so the checks below also show that it goes on
    // after an error and reports each of them.
    EXPECT_FALSE(build(&rep));
    std::string errs = allErrors(rep);
    EXPECT_NE(errs.find("leak.txt: symlink points outside"), std::string::npos) << errs;
    EXPECT_NE(errs.find("leakdir: symlink points outside"), std::string::npos) << errs;
    EXPECT_NE(errs.find("data/loop: symlink loop"), std::string::npos) << errs;
    EXPECT_NE(errs.find("strings/strings_en.csv: empty file"), std::string::npos) << errs;
    EXPECT_FALSE(fs::exists(out_ / "leak.txt"));
    EXPECT_FALSE(fs::exists(out_ / "leakdir"));
    EXPECT_EQ(readOut("alias.csv"), "k,v\n");
    std::string text;
    // Good files are written even though the build as a whole returns false.
    EXPECT_TRUE(getFileDataString((out_ / "data/dic.csv").string(), text));
    // A failed build leaves no fingerprint, so the next one starts over.
    EXPECT_FALSE(fs::exists(out_ / kFingerprintFile));
}

// A symlink already in the output tree does not lead the build's writes elsewhere.
TEST_F(PackTest, OutputSymlinkLeavingTheOutputIsNotWrittenThrough) {
    putSampleTree();
    fs::create_directories(out_);
    fs::create_directories(root_ / "elsewhere");
    // Stands in for the output's data folder before the build, so writing data/dic.csv by its
    // plain path would land in "elsewhere".
    fs::create_directory_symlink(root_ / "elsewhere", out_ / "data");
    BuildReport rep;
    EXPECT_FALSE(build(&rep));
    EXPECT_NE(allErrors(rep).find("data/dic.csv: output folder"), std::string::npos) << allErrors(rep);
    // The error alone is not enough: the link's target must have received no file, not even a
    // temporary one.
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
    EXPECT_FALSE(readOut("map/stage_1.tmx").empty());  // the rest still builds
}

TEST_F(PackTest, DecodeTreeGivesThePlainSources) {
    putSampleTree();
    BuildReport rep;
    ASSERT_TRUE(build(&rep)) << allErrors(rep);
    DecodeReport dr;
    fs::path plain = root_ / "plain";
    ASSERT_TRUE(decodeTree(out_, plain, &dr));
    // Only the enciphered files count as decoded; the loop below checks two of them and two plain
    // files, which must come through unchanged.
    EXPECT_EQ(dr.decoded, 4);
    for (const char* rel : {"data/dic.csv", "map/stage_1.json", "map/stage_1.tmx", "sound/h_Main_Theme.mp3"}) {
        std::vector<uint8_t> a, b;
        ASSERT_TRUE(readWholeFile(src_ / rel, &a));
        ASSERT_TRUE(readWholeFile(plain / rel, &b)) << rel;
        EXPECT_EQ(a, b) << rel;
    }
}

// The committed content/ tree builds, and its sample map and skeleton load from the result.
TEST_F(PackTest, RealContentTreeBuilds) {
    // The real content tree is found through an environment variable; without it the test is
    // skipped, not failed.
    const char* root = std::getenv("GAME_TEST_SRC");
    if (!root) GTEST_SKIP() << "GAME_TEST_SRC not set";
    BuildReport rep;
    ASSERT_TRUE(buildContent(fs::path(root) / "content", out_, &rep)) << allErrors(rep);
    // Only a lower bound, so adding content does not break the test.
    EXPECT_GT(rep.enciphered, 0);

    auto map = eng::TmxMapInfo::createFromFile((out_ / "map/sample_iso.tmx").string());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->orientation, eng::TmxOrientation::Isometric);
    ASSERT_TRUE(map->layer("base"));
    // Every cell of the base layer must hold a tile, so the count equals width times height.
    EXPECT_EQ(map->layer("base")->nonEmptyCount(), size_t(map->width * map->height));
    for (const char* g : {"info_object", "mon_spawn", "collision_line", "deco_object", "dummy"})
        EXPECT_TRUE(map->objectGroup(g)) << g;
    ASSERT_TRUE(map->objectGroup("info_object")->findObject("hero_spawn"));
    ASSERT_EQ(map->tilesets.size(), 1u);
    int w = 0, h = 0;
    std::vector<uint8_t> png;
    // The path is used as the map loader gives it, so this also checks that the tileset image can
    // be found from the built map.
    ASSERT_TRUE(readWholeFile(map->tilesets[0].imagePath, &png)) << map->tilesets[0].imagePath;
    ASSERT_TRUE(eng::readImageSize(png, &w, &h));
    // The size written in the map must agree with the real image in the output.
    EXPECT_EQ(w, map->tilesets[0].imageWidth);
    EXPECT_EQ(h, map->tilesets[0].imageHeight);

    std::string err;
    // Loads from the built output, so the skeleton and atlas must be readable by the engine in the
    // form the build stores them.
    auto skel = eng::skel::SkeletonData::fromFiles((out_ / "skeletons/sample_unit.json").string(),
                                                   (out_ / "skeletons/sample_unit.atlas").string(), 1.0f, &err);
    ASSERT_TRUE(skel) << err;
    EXPECT_EQ(skel->bones().size(), 3u);
    EXPECT_TRUE(skel->findSkin("red"));
    ASSERT_TRUE(skel->findAnimation("idle"));
    ASSERT_EQ(skel->findAnimation("idle")->events.size(), 1u);
    EXPECT_EQ(skel->findAnimation("idle")->events[0].stringValue, "idle_hit");
    EXPECT_TRUE(skel->findAnimation("walk"));
    ASSERT_TRUE(skel->atlas());
    ASSERT_EQ(skel->atlas()->pages().size(), 1u);
    // As with the tileset, the page path from the atlas must open, and the page size it declares
    // must match the image.
    ASSERT_TRUE(readWholeFile(skel->atlas()->pages()[0].path, &png)) << skel->atlas()->pages()[0].path;
    ASSERT_TRUE(eng::readImageSize(png, &w, &h));
    EXPECT_EQ(w, skel->atlas()->pages()[0].width);
    EXPECT_EQ(h, skel->atlas()->pages()[0].height);
}

}  // namespace
