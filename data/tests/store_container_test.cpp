// The enciphered container: layout, cipher framing, damaged files and safe writes.
#include <cstring>
#include <filesystem>

#include "data/store/AtomicFile.h"
#include "data/store/Container.h"
#include "data/store/DataConfig.h"
#include "data/store/FileContainer.h"
#include "data/store/Xxtea.h"
#include "data/tests/DataTestSupport.h"

using namespace data_test;

namespace {

// Reference Block TEA (corrected), written from the published description, independent of
// the game's cipher: n > 1 enciphers n words, n < -1 deciphers -n words.
void refBtea(uint32_t* v, int n, const uint32_t k[4]) {
    const uint32_t D = 0x9e3779b9;
    uint32_t y, z, sum;
    unsigned p, rounds, e;
#define REF_MX (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)))
    if (n > 1) {
        rounds = 6 + 52 / n;
        sum = 0;
        z = v[n - 1];
        do {
            sum += D;
            e = (sum >> 2) & 3;
            for (p = 0; p < unsigned(n - 1); p++) y = v[p + 1], z = v[p] += REF_MX;
            y = v[0];
            z = v[n - 1] += REF_MX;
        } while (--rounds);
    } else if (n < -1) {
        n = -n;
        rounds = 6 + 52 / n;
        sum = rounds * D;
        y = v[0];
        do {
            e = (sum >> 2) & 3;
            for (p = n - 1; p > 0; p--) z = v[p - 1], y = v[p] -= REF_MX;
            z = v[n - 1];
            y = v[0] -= REF_MX;
            sum -= D;
        } while (--rounds);
    }
#undef REF_MX
}

// Byte framing of the common public implementation: words + a length word.
std::vector<uint8_t> refEncrypt(const std::string& plain, const char key[16]) {
    uint32_t k[4];
    std::memcpy(k, key, 16);  // little-endian host
    size_t words = (plain.size() + 3) / 4 + 1;
    std::vector<uint32_t> v(words, 0);
    std::memcpy(v.data(), plain.data(), plain.size());
    v[words - 1] = uint32_t(plain.size());
    refBtea(v.data(), int(words), k);
    std::vector<uint8_t> out(words * 4);
    std::memcpy(out.data(), v.data(), out.size());
    return out;
}

std::vector<uint8_t> refContainer(const std::string& versionText, const std::string& body, const char* bodyKey) {
    std::string header(16, '\0');
    std::memcpy(header.data(), versionText.data(), versionText.size());
    auto h = refEncrypt(header, data_config::kHeaderKey);
    auto b = refEncrypt(body, bodyKey);
    std::vector<uint8_t> out;
    auto field = [&](size_t n) {
        char f[16] = {};
        std::snprintf(f, sizeof f, "%zu", n);
        out.insert(out.end(), f, f + 16);
    };
    field(h.size());
    out.insert(out.end(), h.begin(), h.end());
    field(b.size());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

class ContainerTest : public DataTest {
protected:
    void TearDown() override {
        container_testing::failWritesAfter(-1);
        DataTest::TearDown();
    }
};

}  // namespace

TEST_F(ContainerTest, HundredByteTextHasTheDocumentedLayoutAndReadsBack) {
    std::string text(100, 'a');
    for (int i = 0; i < 100; ++i) text[i] = char('A' + i % 26);
    ASSERT_TRUE(localDataFileSave(path("f.dt").c_str(), text.c_str()));

    auto bytes = readBytes(path("f.dt"));
    ASSERT_EQ(bytes.size(), 156u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data()), 16), std::string("20") + std::string(14, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data() + 36), 16), std::string("104") + std::string(13, '\0'));

    int size = -1, version = -1;
    auto plain = getFileData(path("f.dt").c_str(), "rb", &size, &version);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(std::string(plain.get(), 100), text);
    EXPECT_EQ(plain[100], '\0');
    // The version argument may be left out.
    EXPECT_NE(getFileData(path("f.dt").c_str(), "rb", &size, nullptr), nullptr);
}

TEST_F(ContainerTest, GoldenFilesFromAReferenceCipherDecode) {
    const std::string doc = "key,field1,field2\nrow,1,2\n";
    auto v1 = refContainer("1", doc, data_config::kPayloadKeyV1);
    auto v0 = refContainer("0", doc, data_config::kPayloadKeyV0);
    writeBytes(path("v1.dt"), v1.data(), v1.size());
    writeBytes(path("v0.dt"), v0.data(), v0.size());

    for (auto [name, expectVersion] : {std::pair{"v1.dt", 1}, std::pair{"v0.dt", 0}}) {
        std::string text;
        int version = -1;
        ASSERT_TRUE(getFileDataString(path(name), text, &version)) << name;
        EXPECT_EQ(text, doc);
        EXPECT_EQ(version, expectVersion);
    }
    // Our writer agrees with the reference byte for byte.
    EXPECT_EQ(container::encode(doc.data(), doc.size()), v1);

    // An unknown version is read with the all-zero key: a body under a real key fails.
    auto v7 = refContainer("7", doc, data_config::kPayloadKeyV1);
    std::string text;
    int version = -1;
    EXPECT_FALSE(container::decode(v7.data(), v7.size(), text, &version));
    EXPECT_EQ(version, 7);
    const char zero[16] = {};
    auto v7z = refContainer("7", doc, zero);
    EXPECT_TRUE(container::decode(v7z.data(), v7z.size(), text, &version));
    EXPECT_EQ(text, doc);
}

TEST_F(ContainerTest, CipherFramingEdges) {
    const uint8_t key[16] = {'k', 'e', 'y'};
    size_t n = 99;
    // Empty plaintext: one zero length word, which never deciphers.
    auto e = xxtea_encrypt("", 0, key, 16, &n);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(std::memcmp(e.get(), "\0\0\0\0", 4), 0);
    EXPECT_EQ(xxtea_decrypt(e.get(), 4, key, 16, &n), nullptr);
    EXPECT_EQ(n, 0u);

    // Lengths 1..9 give 4 * (ceil(len / 4) + 1) bytes and read back; a short key is zero-padded.
    for (size_t len = 1; len <= 9; ++len) {
        std::string p(len, 'x');
        auto c = xxtea_encrypt(p.data(), len, "key", 3, &n);
        ASSERT_EQ(n, 4 * ((len + 3) / 4 + 1));
        size_t m = 0;
        auto d = xxtea_decrypt(c.get(), n, key, 16, &m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(m, len);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d.get())), p);
    }
    // A wrong key fails the length check (or, rarely, gives other bytes: never the text).
    auto c = xxtea_encrypt("secret text", 11, key, 16, &n);
    const uint8_t other[16] = {'o'};
    size_t m = 0;
    auto d = xxtea_decrypt(c.get(), n, other, 16, &m);
    EXPECT_TRUE(d == nullptr || std::string(reinterpret_cast<char*>(d.get()), m) != "secret text");
}

TEST_F(ContainerTest, EmptyTextIsWrittenButReadsAsMissing) {
    ASSERT_TRUE(localDataFileSave(path("e.dt"), ""));
    EXPECT_EQ(readBytes(path("e.dt")).size(), 16u + 20u + 16u + 4u);
    int size = 7;
    EXPECT_EQ(getFileData(path("e.dt").c_str(), "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(getFileData(path("missing.dt").c_str(), "rb", &size), nullptr);
}

TEST_F(ContainerTest, DamagedContainersGiveNullAndNeverReadOutside) {
    std::string text = "hello, container";
    auto good = container::encode(text.data(), text.size());
    ASSERT_EQ(good.size(), 16u + 20u + 16u + 20u);
    auto setField = [](std::vector<uint8_t> v, size_t at, const char* s) {
        std::memset(v.data() + at, 0, 16);
        std::memcpy(v.data() + at, s, std::min<size_t>(16, std::strlen(s)));
        return v;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than two fields", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"L1 too large", setField(good, 0, "21")},
        {"L1 sixteen nines", setField(good, 0, "9999999999999999")},
        {"L1 zero", setField(good, 0, "0")},
        {"L1 not a number", setField(good, 0, "abc")},
        {"L1 negative", setField(good, 0, "-20")},
        {"L2 beyond the end", setField(good, 36, "28")},
        {"L2 sixteen nines", setField(good, 36, "9999999999999999")},
        {"L2 near 2^64", setField(good, 36, "18446744073709551")},
        {"truncated body", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    for (auto& c : cases) {
        std::string out;
        EXPECT_FALSE(container::decode(c.bytes.data(), c.bytes.size(), out)) << c.what;
        // The same through the file reader (heap copy sized exactly, so ASan sees any overread).
        writeBytes(path("bad.dt"), c.bytes.data(), c.bytes.size());
        int size = 5;
        EXPECT_EQ(getFileData(path("bad.dt").c_str(), "rb", &size), nullptr) << c.what;
        EXPECT_EQ(size, 0) << c.what;
    }
    // A field without a terminating zero (16 digits) is read within its 16 bytes.
    auto full = setField(good, 36, "0000000000000020");
    std::string out;
    EXPECT_TRUE(container::decode(full.data(), full.size(), out));
    EXPECT_EQ(out, text);
    // Trailing bytes after the body are ignored.
    auto longer = good;
    longer.push_back('x');
    EXPECT_TRUE(container::decode(longer.data(), longer.size(), out));

    // Every single-byte flip and every truncation of a small file is handled.
    for (size_t i = 0; i < good.size(); ++i) {
        auto v = good;
        v[i] ^= 0x5A;
        std::vector<uint8_t> exact(v.begin(), v.begin() + i);
        container::decode(v.data(), v.size(), out);
        container::decode(exact.data(), exact.size(), out);
    }
}

TEST_F(ContainerTest, FailedWriteKeepsThePreviousFileReadable) {
    ASSERT_TRUE(localDataFileSave(path("save.dt"), "{\"gem\": 10}"));
    container_testing::failWritesAfter(30);  // dies in the middle of the new file
    EXPECT_FALSE(localDataFileSave(path("save.dt"), "{\"gem\": 99999}"));
    container_testing::failWritesAfter(-1);

    std::string text;
    ASSERT_TRUE(getFileDataString(path("save.dt"), text));
    EXPECT_EQ(text, "{\"gem\": 10}");
    EXPECT_EQ(listDir().size(), 1u) << "no temporary file is left behind";

    // A folder that does not exist cannot be written, and nothing appears.
    EXPECT_FALSE(localDataFileSave(path("no/such/dir/x.dt"), "x"));
}

// A save interrupted between its temporary file and the rename leaves the temporary file; the
// next write of that save removes it, and only it.
TEST_F(ContainerTest, WritingASaveRemovesItsStaleTemporaryFiles) {
    ASSERT_TRUE(localDataFileSave(path("save.dt"), "{\"gem\": 10}"));
    const char* stale[] = {"save.dt.tmp4242_0", "save.dt.tmpAbC123"};
    const char* kept[] = {"save.dt.damaged", "other.dt.tmp4242_0", "save.dtx.tmp1", "save.dt.tm"};
    for (const char* n : stale) writeBytes(path(n), "x", 1);
    for (const char* n : kept) writeBytes(path(n), "y", 1);
    ASSERT_TRUE(localDataFileSave(path("save.dt"), "{\"gem\": 11}"));
    for (const char* n : stale) EXPECT_FALSE(std::filesystem::exists(path(n))) << n;
    for (const char* n : kept) EXPECT_TRUE(std::filesystem::exists(path(n))) << n;
    std::string text;
    ASSERT_TRUE(getFileDataString(path("save.dt"), text));
    EXPECT_EQ(text, "{\"gem\": 11}");
    EXPECT_EQ(listDir().size(), 1u + std::size(kept));
}

TEST_F(ContainerTest, FileCopyCopiesBytesAndIgnoresMissingSource) {
    std::string bytes("font\0data\xff", 10);
    writeBytes(path("src.ttf"), bytes.data(), bytes.size());
    EXPECT_TRUE(fileCopy(path("src.ttf").c_str(), path("dst.ttf").c_str()));
    EXPECT_EQ(readBytes(path("dst.ttf")), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_FALSE(fileCopy(path("none.ttf").c_str(), path("dst2.ttf").c_str()));
    EXPECT_FALSE(std::filesystem::exists(path("dst2.ttf")));
    EXPECT_FALSE(fileCopy(path("src.ttf").c_str(), path("no/dir/x.ttf").c_str()));
}
