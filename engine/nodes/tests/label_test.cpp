// Labels: bitmap fonts, TrueType measuring and drawing without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/testing/MissingLookupRecorder.h"
#include "engine/nodes/FontCache.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/tests/NodesTestUtil.h"
#include "engine/platform/FileUtils.h"

namespace eng {
namespace {

const char* kFnt =
    "info face=\"Test\" size=20 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0\n"
    "common lineHeight=24 base=20 scaleW=64 scaleH=64 pages=1 packed=0\n"
    "page id=0 file=\"test_0.png\"\n"
    "chars count=3\n"
    "char id=65 x=0 y=0 width=10 height=16 xoffset=0 yoffset=4 xadvance=10 page=0 chnl=15\n"
    "char id=66 x=10 y=0 width=12 height=16 xoffset=1 yoffset=4 xadvance=12 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
    "char id=oops x=broken\n"
    "kernings count=1\n"
    "kerning first=65 second=66 amount=-2\n";

TEST_F(NodesTest, BMFontParsesAndLaysOut) {
    BMFontConfig cfg;
    ASSERT_TRUE(parseBMFont(kFnt, &cfg));
    EXPECT_EQ(cfg.lineHeight, 24);
    EXPECT_EQ(cfg.glyphs.size(), 3u);
    EXPECT_EQ(cfg.pages.at(0), "test_0.png");
    EXPECT_EQ(cfg.kerningAmount('A', 'B'), -2);
    EXPECT_EQ(cfg.glyph('B')->xoffset, 1);
    EXPECT_FALSE(parseBMFont("garbage\nmore garbage", &cfg));
    // Page files outside the font's folder are dropped.
    std::string escaping = kFnt;
    escaping.replace(escaping.find("test_0.png"), 10, "../../x.png");
    escaping += "page id=1 file=\"/etc/passwd\"\n";
    ASSERT_TRUE(parseBMFont(escaping, &cfg));
    EXPECT_TRUE(cfg.pages.empty());

    dir.png("fonts/test_0.png", 64, 64);
    dir.write("fonts/test.fnt", kFnt);
    Label* l = Label::createWithBMFont("fonts/test.fnt", "AB\nA");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getFontKind(), Label::FontKind::BMFont);
    EXPECT_EQ(l->getContentSize(), Size(20, 48));  // 10 + 12 - 2 wide, two lines of 24
    EXPECT_EQ(l->getStringNumLines(), 2);
    l->setString("AAA");
    EXPECT_EQ(l->getString(), "AAA");
    EXPECT_EQ(l->getContentSize(), Size(30, 24));
    l->setMaxLineWidth(25);  // wraps between characters of a long word
    EXPECT_EQ(l->getStringNumLines(), 2);
    l->setMaxLineWidth(0);
    l->setString("A B");
    scene->addChild(l);
    frame();
    ASSERT_EQ(renderer.lastFrame().size(), 1u);
    EXPECT_EQ(renderer.lastFrame()[0].texturePath, dir / "fonts/test_0.png");
    EXPECT_EQ(renderer.lastFrame()[0].triangleCount(), 4u);  // two glyph quads; the space has none

    // A page image that is not there is reported with the font.
    {
        std::string noPage = kFnt;
        noPage.replace(noPage.find("test_0.png"), 10, "gone_0.png");
        dir.write("fonts/nopage.fnt", noPage);
        eng::MissingLookupRecorder missing;
        ASSERT_NE(Label::createWithBMFont("fonts/nopage.fnt", "A"), nullptr);
        // ...and again by the texture cache when the label asks for the page.
        ASSERT_EQ(missing.seen.size(), 2u);
        EXPECT_EQ(missing.seen[0].name, "gone_0.png");
        EXPECT_EQ(missing.seen[0].where, "fonts/nopage.fnt");
        EXPECT_TRUE(missing.seen[1].name.ends_with("fonts/gone_0.png"));
        EXPECT_EQ(missing.seen[1].where, "image");
    }

    // A missing font still gives a label that shows its text.
    Label* fallback = Label::createWithBMFont("fonts/missing.fnt", "hi");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->getFontKind(), Label::FontKind::System);
    EXPECT_GT(fallback->getContentSize().width, 0);
}

TEST_F(NodesTest, TrueTypeLabelMeasuresWithoutDisplay) {
    Label* l = Label::createWithSystemFont("Hello world", "Arial", 20);
    ASSERT_NE(l, nullptr);
    Size one = l->getContentSize();
    EXPECT_GT(one.width, 40);
    EXPECT_GT(one.height, 15);
    l->setString("Hello world Hello world");
    EXPECT_GT(l->getContentSize().width, one.width * 1.5f);
    l->setDimensions(one.width + 2, 0);  // fits one "Hello world" per line
    EXPECT_EQ(l->getStringNumLines(), 2);
    EXPECT_EQ(l->getContentSize().width, one.width + 2);
    EXPECT_NEAR(l->getContentSize().height, 2 * one.height, 2);
    l->setString("\xED\x95\x9C\xEA\xB8\x80 \xE6\x97\xA5\xE6\x9C\xAC");  // Korean and Japanese
    EXPECT_GT(l->getContentSize().height, 0);
    if (l->hasFont()) {
        scene->addChild(l);
        frame();
        ASSERT_EQ(renderer.lastFrame().size(), 1u);
        EXPECT_EQ(renderer.lastFrame()[0].vertexCount, 4u);
    }
    eng::MissingLookupRecorder missing;
    EXPECT_NE(Label::createWithTTF("x", "fonts/none.ttf", 12), nullptr);  // falls back, reported
    ASSERT_EQ(missing.seen.size(), 1u);
    EXPECT_EQ(missing.seen[0].kind, LookupKind::File);
    EXPECT_EQ(missing.seen[0].name, "fonts/none.ttf");
}

// A TrueType file on this machine: the small DejaVu face when there, else the system font.
std::string testFontFile() {
    const char* small = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return std::filesystem::exists(small) ? std::string(small) : Label::findSystemFontFile();
}

TEST_F(NodesTest, TextWiderThanAnyTextureIsNotDrawn) {
    const std::string font = testFontFile();
    if (font.empty()) GTEST_SKIP() << "no TrueType font on this machine";
    // A layout can ask for a width of 2^31 or more; it is measured, never turned into an int.
    for (Size dims : {Size(1e30f, 10), Size(10, 1e30f), Size(3e9f, 3e9f)}) {
        Label* l = Label::createWithTTF("wide", font, 20, dims);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getContentSize(), dims);
        scene->addChild(l);
        frame();
        EXPECT_TRUE(renderer.lastFrame().empty());
        l->removeFromParent();
    }
    // Line spacing and shadow offsets far beyond the texture only move lines out of it.
    Label* l = Label::createWithTTF("one\ntwo", font, 20, Size(100, 100));
    l->setLineSpacing(1e30f);
    l->enableShadow(Color4B(0, 0, 0, 255), Size(-1e30f, 1e30f));
    scene->addChild(l);
    frame();
    EXPECT_EQ(renderer.lastFrame().size(), 1u);
}

// An alignment set after the text moves it, for both kinds of font: a TrueType text is drawn
// again in its texture, bitmap glyphs are placed again.
TEST_F(NodesTest, AnAlignmentSetLaterMovesTheDrawnText) {
    const std::string font = testFontFile();
    if (font.empty()) GTEST_SKIP() << "no TrueType font on this machine";
    dir.png("fonts/test_0.png", 64, 64);
    dir.write("fonts/test.fnt", kFnt);
    // The left edge of what is drawn, in world space (bitmap) or in the text texture (TrueType).
    auto leftEdge = [&](Label* l) -> float {
        frame();
        if (renderer.lastFrame().size() != 1u) return -1.f;
        const DrawRecord& d = renderer.lastFrame()[0];
        if (l->getFontKind() == Label::FontKind::BMFont) return d.bounds().origin.x;
        const Texture* t = d.texture;
        const auto& px = t->getRGBA();
        const int w = t->getPixelsWide(), h = t->getPixelsHigh();
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                if (px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] > 0) return float(x);
        return -1.f;
    };
    // Held: a frame drains the autorelease pool while the other label waits its turn.
    RefPtr<Label> labels[] = {RefPtr<Label>(Label::createWithTTF("Aa", font, 20, Size(200, 40))),
                              RefPtr<Label>(Label::createWithBMFont("fonts/test.fnt", "AB"))};
    labels[1]->setDimensions(200, 0);
    for (const RefPtr<Label>& held : labels) {
        Label* l = held.get();
        ASSERT_NE(l, nullptr);
        scene->addChild(l);
        const Size size = l->getContentSize();
        const float left = leftEdge(l);
        l->setAlignment(TextHAlignment::Right);
        EXPECT_EQ(l->getContentSize(), size);
        EXPECT_GT(leftEdge(l), left + 100) << int(l->getFontKind());
        l->setAlignment(TextHAlignment::Left);
        EXPECT_EQ(leftEdge(l), left) << int(l->getFontKind());
        l->removeFromParent();
    }
}

// The system font is looked up once and the answer kept while it can hold: another override
// or a file lookup purge looks again.
TEST_F(NodesTest, TheSystemFontLookupFollowsTheOverrideAndThePurge) {
    const std::string font = testFontFile();
    if (font.empty()) GTEST_SKIP() << "no TrueType font on this machine";
    const char* prev = std::getenv("GAME_SYSTEM_FONT");
    const std::string saved = prev ? prev : "";
    ::unsetenv("GAME_SYSTEM_FONT");
    const std::string machine = Label::findSystemFontFile();
    const std::string copy = dir.write("fonts/own.ttf", test::readFile(font));
    ::setenv("GAME_SYSTEM_FONT", copy.c_str(), 1);
    EXPECT_EQ(Label::findSystemFontFile(), copy);
    EXPECT_EQ(Label::createWithSystemFont("x", "", 20)->getFontPath(), copy);
    std::filesystem::remove(copy);
    EXPECT_EQ(Label::findSystemFontFile(), copy);  // kept: nothing told the engine
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(Label::findSystemFontFile(), machine);
    ::unsetenv("GAME_SYSTEM_FONT");
    EXPECT_EQ(Label::findSystemFontFile(), machine);
    if (prev) ::setenv("GAME_SYSTEM_FONT", saved.c_str(), 1);
}

// A font name that leads to no file is not looked for again while the file lookups stand; a
// file the engine writes, or a purge of the lookups, makes the name lead to it.
TEST_F(NodesTest, AFontNameThatLeadsNowhereIsFoundOnceTheLookupsChange) {
    const std::string font = testFontFile();
    if (font.empty()) GTEST_SKIP() << "no TrueType font on this machine";
    const std::string bytes = test::readFile(font);
    struct Case {
        const char* name;  // as a label names its font
        const char* file;  // the file that appears later
        bool system;
        bool byOwnWrite;  // written through FileUtils, else behind its back and then purged
    };
    const Case cases[] = {
        {"fonts/late.ttf", "fonts/late.ttf", false, true},
        {"fonts/later.ttf", "fonts/later.ttf", false, false},
        {"LateFace", "LateFace.ttf", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [&] {
            return c.system ? Label::createWithSystemFont("x", c.name, 20) : Label::createWithTTF("x", c.name, 20);
        };
        const std::string before = make()->getFontPath();
        EXPECT_EQ(make()->getFontPath(), before);  // the system font both times
        std::string full;
        if (c.byOwnWrite) {
            full = dir / c.file;
            std::filesystem::create_directories(std::filesystem::path(full).parent_path());
            ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile(bytes, full));
        } else {
            full = dir.write(c.file, bytes);
            EXPECT_EQ(make()->getFontPath(), before);  // kept: nothing told the engine
            FileUtils::getInstance()->purgeCachedEntries();
        }
        EXPECT_EQ(std::filesystem::canonical(make()->getFontPath()), std::filesystem::canonical(full));
    }
}

TEST_F(NodesTest, FontSizesShareOneCopyOfTheFileAndPurgeFreesIt) {
    const std::string font = testFontFile();
    if (font.empty()) GTEST_SKIP() << "no TrueType font on this machine";
    Label::purgeFontCache();
    ASSERT_EQ(FontCache::stats().openFonts, 0u);
    Node* holder = Node::create();
    scene->addChild(holder);
    const int kSizes = 40;
    for (int size = 1; size <= kSizes; ++size) holder->addChild(Label::createWithTTF("Aa", font, float(size)));
    FontCache::Stats held = FontCache::stats();
    EXPECT_EQ(held.openFonts, size_t(kSizes));
    EXPECT_EQ(held.fontFiles, 1u);
    EXPECT_EQ(held.fileBytes, size_t(std::filesystem::file_size(font)));

    // A purge while the labels live closes none of their fonts: they still draw.
    director->purgeCachedData();
    EXPECT_EQ(FontCache::stats().openFonts, size_t(kSizes));
    frame();
    EXPECT_EQ(renderer.lastFrame().size(), size_t(kSizes));

    // Once the labels are gone the purge frees every font and the file's bytes.
    holder->removeFromParent();
    frame();
    director->purgeCachedData();
    FontCache::Stats after = FontCache::stats();
    EXPECT_EQ(after.openFonts, 0u);
    EXPECT_EQ(after.fontFiles, 0u);
    EXPECT_EQ(after.fileBytes, 0u);
    // Opened again on demand.
    Label* again = Label::createWithTTF("Aa", font, 12);
    EXPECT_TRUE(again->hasFont());
}

// The sizes of one file share one open face, switched to each label's size where it is
// measured and drawn: every label comes out as a font opened alone at its size would draw it,
// whichever size was used last, and again after a purge while the labels live.
TEST_F(NodesTest, SizesOfOneFileDrawAsIfEachWereOpenedAlone) {
    const std::string font = testFontFile();
    if (font.empty()) GTEST_SKIP() << "no TrueType font on this machine";
    struct Drawn {
        Size size;
        std::vector<uint8_t> px;
        bool operator==(const Drawn&) const = default;
    };
    auto draw = [&](Label* l) {
        scene->addChild(l);
        frame();
        Drawn d{l->getContentSize(), {}};
        if (renderer.lastFrame().size() == 1u && renderer.lastFrame()[0].texture)
            d.px = renderer.lastFrame()[0].texture->getRGBA();
        l->removeFromParent();
        return d;
    };
    const float sizes[] = {12, 31};
    const char* kText = "Ag\nfiq";
    Drawn alone[2];
    for (int i = 0; i < 2; ++i) {
        frame();  // lets go of labels waiting in the autorelease pool
        Label::purgeFontCache();
        ASSERT_EQ(FontCache::stats().fontFiles, 0u);
        RefPtr<Label> l(Label::createWithTTF(kText, font, sizes[i]));
        alone[i] = draw(l.get());
        ASSERT_FALSE(alone[i].px.empty());
    }
    ASSERT_NE(alone[0].size, alone[1].size);

    Label::purgeFontCache();
    RefPtr<Label> small(Label::createWithTTF(kText, font, sizes[0]));
    RefPtr<Label> large(Label::createWithTTF(kText, font, sizes[1]));
    EXPECT_EQ(FontCache::stats().openFonts, 2u);
    EXPECT_EQ(FontCache::stats().fontFiles, 1u);
    // The face was left at the large size: the small label is drawn first.
    EXPECT_EQ(draw(small.get()), alone[0]);
    EXPECT_EQ(draw(large.get()), alone[1]);
    // Measured again in turn, after a purge that keeps what the labels hold.
    director->purgeCachedData();
    for (int round = 0; round < 2; ++round) {
        for (RefPtr<Label>* l : {&small, &large}) {
            (*l)->setString("x");
            (*l)->setString(kText);
        }
        EXPECT_EQ(draw(small.get()), alone[0]) << round;
        EXPECT_EQ(draw(large.get()), alone[1]) << round;
    }
}

}  // namespace
}  // namespace eng
