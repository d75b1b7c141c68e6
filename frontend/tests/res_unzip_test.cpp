// The expansion-archive unpacker over archives made at test time: what it writes (bytes,
// modes, progress), what it refuses before writing anything, and how it fails.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "data/store/SaveFiles.h"
#include "data/tests/DataTestSupport.h"
#include "frontend/ResUnzip.h"
#include "frontend/tests/ZipTestSupport.h"

namespace fs = std::filesystem;
using zip_test::ZipEntry;
using zip_test::writeZip;

namespace {

// Each test unpacks into its own "out" folder and then looks at the files there and at the
// progress object of the latest run.
class ResUnzipTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // The slash at the end matters: the tests append entry names directly to this string.
        dest_ = path("out/");
        fs::create_directories(dest_);
    }
    int unpack(const std::vector<ZipEntry>& entries) {
        EXPECT_TRUE(writeZip(path("a.zip"), entries));
        return unpackFile(path("a.zip"));
    }
    int unpackFile(const std::string& zip) {
        // A new object for each run keeps the counters of an earlier archive out of the next one.
        // It is kept as a member so that the tests can read the counts afterwards.
        progress_ = std::make_unique<UnzipProgress>();
        unzipProgress(zip, dest_, *progress_);
        return progress_->state.load();
    }
    std::vector<std::string> written() const {
        std::vector<std::string> names;
        // Folders are listed too, so an empty result means that not even a folder was created.
        for (const auto& e : fs::recursive_directory_iterator(dest_))
            names.push_back(fs::relative(e.path(), dest_).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // lstat reports a link as a link instead of following it, which the check for a plain file
    // relies on. The result includes the file type bits, so callers mask it with 07777 to compare
    // permissions.
    static unsigned mode(const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode;
    }
    std::string dest_;
    std::unique_ptr<UnzipProgress> progress_;
};

// Gives the same text on every run, starting "0,427799,". The numbers hardly repeat, so the
// deflated form stays long as well. The last number may be cut off to reach exactly n bytes.
std::string bigText(size_t n) {
    std::string s;
    s.reserve(n);
    for (size_t i = 0; s.size() < n; ++i) s += std::to_string(i * 2654435761u % 1000003) + ",";
    s.resize(n);
    return s;
}

TEST_F(ResUnzipTest, WritesEveryEntryWithItsBytesAndPlainModes) {
    const std::string big = bigText(100000);  // several 8192-byte chunks
    // The archive asks for wide-open modes, a set-uid bit and a symbolic link. None of that may
    // carry over: folders get 0755 and files 0644, whatever the entry says.
    ASSERT_EQ(unpack({{"Res/", "", false, 040777},
                      {"Res/act/act1.png", "PNG-BYTES", false, 0100777},
                      {"Res/data/big.csv", big, true, 0104755},  // set-uid bit in the archive
                      {"Res/empty.txt", "", true},
                      {"Res/link", "../../outside", false, 0120777}}),
              kUnzipFinished);
    EXPECT_EQ(progress_->entryCount.load(), 5);
    EXPECT_EQ(progress_->entriesDone.load(), 5);
    EXPECT_EQ(data_test::readBytes(dest_ + "Res/data/big.csv").size(), big.size());
    std::ifstream f(dest_ + "Res/data/big.csv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), big);
    EXPECT_EQ(mode(dest_ + "Res") & 07777, 0755u);
    // This folder has no entry of its own. It is created for the file inside it and must get the
    // same mode as a listed one.
    EXPECT_EQ(mode(dest_ + "Res/act") & 07777, 0755u);
    EXPECT_EQ(mode(dest_ + "Res/act/act1.png") & 07777, 0644u);
    EXPECT_EQ(mode(dest_ + "Res/data/big.csv") & 07777, 0644u);
    EXPECT_TRUE(S_ISREG(mode(dest_ + "Res/link")));  // a stored link is a plain file here
    EXPECT_TRUE(fs::exists(dest_ + "Res/empty.txt"));
}

TEST_F(ResUnzipTest, RefusesTheWholeArchiveForOneBadNameBeforeWritingAnything) {
    const std::string save = saveFileNameAt(0);
    // Four kinds of name: paths that leave the folder or start at a root or drive, spellings that
    // are not plain, one name a character too long, and names of files that the game keeps for
    // itself.
    const struct {
        std::string name;
    } cases[] = {
        {"../escape.txt"},
        {"Res/../../escape.txt"},
        {"/tmp/absolute.txt"},
        {"Res\\windows.txt"},
        {"C:/drive.txt"},
        {"Res//double.txt"},
        {"./Res/dot.txt"},
        {std::string(513, 'a')},
        {save},
        {save + ".tmp123_4"},
        {std::string(kStatisticsFileName)},
        {"UserDefault.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        fs::remove_all(dest_);
        fs::create_directories(dest_);
        // The good entries come first: nothing of them may be written either.
        EXPECT_EQ(unpack({{"Res/", "", false}, {"Res/good.txt", "good"}, {c.name, "bad"}}), kUnzipFailed);
        // Not even "Res/" may exist, so every name has to be checked before the first entry is
        // written.
        EXPECT_TRUE(written().empty());
        // The target is the "out" folder, so "../escape.txt" would land right here beside it.
        EXPECT_FALSE(fs::exists(path("escape.txt")));
    }
    // A save file's name below a folder is an ordinary resource.
    EXPECT_EQ(unpack({{"Res/" + save, "ok"}}), kUnzipFinished);
}

TEST_F(ResUnzipTest, EmptyMissingAndDamagedArchivesFail) {
    EXPECT_EQ(unpack({}), kUnzipFailed);  // no entries: fails at once instead of waiting at state 1
    EXPECT_EQ(progress_->entriesDone.load(), 0);
    EXPECT_EQ(unpackFile(path("missing.zip")), kUnzipFailed);
    data_test::writeText(path("text.zip"), "not an archive at all");
    EXPECT_EQ(unpackFile(path("text.zip")), kUnzipFailed);

    // A stored entry whose bytes no longer match its CRC.
    const std::string payload(3000, 'Q');
    ASSERT_TRUE(writeZip(path("crc.zip"), {{"Res/a.bin", payload, false}}));
    auto bytes = data_test::readBytes(path("crc.zip"));
    // A stored entry lies in the archive byte for byte, so its text can be searched for. Changing
    // byte 1500 of 3000 leaves all sizes and headers intact, and only the checksum can tell.
    auto at = std::search(bytes.begin(), bytes.end(), payload.begin(), payload.begin() + 100);
    ASSERT_NE(at, bytes.end());
    at[1500] = 'R';
    data_test::writeBytes(path("crc.zip"), bytes.data(), bytes.size());
    EXPECT_EQ(unpackFile(path("crc.zip")), kUnzipFailed);

    // A deflated entry cut short (the archive's directory still names it).
    ASSERT_TRUE(writeZip(path("cut.zip"), {{"Res/b.bin", bigText(50000), true}}));
    bytes = data_test::readBytes(path("cut.zip"));
    // A local header takes 30 bytes and this name 9, so without an extra field the data starts at
    // 39. Beginning at 60 damages the deflated data and leaves the header readable.
    for (size_t i = 60; i < 2000 && i < bytes.size(); ++i) bytes[i] = 0xff;
    data_test::writeBytes(path("cut.zip"), bytes.data(), bytes.size());
    EXPECT_EQ(unpackFile(path("cut.zip")), kUnzipFailed);
}

TEST_F(ResUnzipTest, NothingLandsOutsideThroughALinkAlreadyInTheFolder) {
    fs::create_directories(path("elsewhere"));
    fs::create_directory_symlink(path("elsewhere"), dest_ + "Res");
    // The entry name is plain and would pass the name check, so the refusal has to come from
    // noticing the link while the path is opened.
    EXPECT_EQ(unpack({{"Res/x.txt", "x"}}), kUnzipFailed);
    EXPECT_TRUE(fs::is_empty(path("elsewhere")));
    // Removes the link and not the folder it points to, which the second half of the test still
    // uses.
    fs::remove(dest_ + "Res");
    data_test::writeText(path("elsewhere/target.txt"), "keep");
    fs::create_symlink(path("elsewhere/target.txt"), dest_ + "file.txt");
    // This time the link is the file itself and not a folder on the way to it. Writing through it
    // would replace the text "keep".
    EXPECT_EQ(unpack({{"file.txt", "overwrite"}}), kUnzipFailed);
    std::ifstream f(path("elsewhere/target.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "keep");
}

TEST_F(ResUnzipTest, EntryNamesAcceptedAreExactlyThePlainOnes) {
    EXPECT_TRUE(isAcceptedArchiveEntryName("Res/act/act1.png"));
    EXPECT_TRUE(isAcceptedArchiveEntryName("Res/"));
    // The limit of 512 characters is inclusive; 513 is refused below.
    EXPECT_TRUE(isAcceptedArchiveEntryName(std::string(512, 'b')));
    EXPECT_FALSE(isAcceptedArchiveEntryName(""));
    EXPECT_FALSE(isAcceptedArchiveEntryName(std::string(513, 'b')));
    EXPECT_FALSE(isAcceptedArchiveEntryName("a/../b"));
    // The length is passed explicitly, because a string built from the literal alone would end at
    // the zero byte and be just "a", an ordinary name.
    EXPECT_FALSE(isAcceptedArchiveEntryName(std::string("a\0b", 3)));
}

}  // namespace
