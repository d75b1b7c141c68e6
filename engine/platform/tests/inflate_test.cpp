// Inflating zlib and gzip streams: both formats and either, the size cap, damaged streams.
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/platform/Inflate.h"

namespace eng {
namespace {

// windowBits 15: zlib stream, 31: gzip stream.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& in, int windowBits) {
    // Zeroed fields make zlib use its own allocator.
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // One deflate() call with Z_FINISH has to write the whole stream, so the buffer must hold the
    // worst case from the start; it is cut to the real length afterwards.
    std::vector<uint8_t> out(deflateBound(&zs, in.size()) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::vector<uint8_t> sample() {
    std::vector<uint8_t> v(100000);  // several turns of the inflate loop
    // Repeatable bytes whose pattern shifts every 32: at i = 100, 700 ^ 3 = 703, kept as 191.
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t((i * 7) ^ (i >> 5));
    return v;
}

TEST(Inflate, ZlibGzipAndEither) {
    const auto plain = sample();
    const auto zlib = deflated(plain, 15), gzip = deflated(plain, 31);
    std::vector<uint8_t> out;
    // The cap equals the plain size, so a result that just fits is accepted.
    EXPECT_TRUE(inflateBytes(zlib, InflateFormat::Zlib, plain.size(), &out).ok());
    EXPECT_EQ(out, plain);
    EXPECT_TRUE(inflateBytes(gzip, InflateFormat::Gzip, plain.size(), &out).ok());
    EXPECT_EQ(out, plain);
    // SIZE_MAX amounts to no cap.
    EXPECT_TRUE(inflateBytes(zlib, InflateFormat::Either, SIZE_MAX, &out).ok());
    EXPECT_TRUE(inflateBytes(gzip, InflateFormat::Either, SIZE_MAX, &out).ok());
    EXPECT_EQ(out, plain);
    EXPECT_EQ(inflateBytes(zlib, InflateFormat::Gzip, SIZE_MAX, &out).status, InflateStatus::Corrupt);
}

TEST(Inflate, CapTruncationAndDamage) {
    const auto plain = sample();
    const auto zlib = deflated(plain, 15);
    std::vector<uint8_t> out;
    // One byte less than needed is already too long, and no partial output is handed over.
    EXPECT_EQ(inflateBytes(zlib, InflateFormat::Zlib, plain.size() - 1, &out).status, InflateStatus::TooLong);
    EXPECT_TRUE(out.empty());
    std::vector<uint8_t> cut(zlib.begin(), zlib.begin() + long(zlib.size() / 2));
    // Input that merely runs out is told apart from damaged input.
    EXPECT_EQ(inflateBytes(cut, InflateFormat::Zlib, SIZE_MAX, &out).status, InflateStatus::Truncated);
    std::vector<uint8_t> bad = zlib;
    // The first byte, 0x78, turns into 0x87, whose low four bits no longer name the deflate
    // method.
    bad[0] ^= 0xFF;
    InflateResult r = inflateBytes(bad, InflateFormat::Zlib, SIZE_MAX, &out);
    EXPECT_EQ(r.status, InflateStatus::Corrupt);
    EXPECT_FALSE(r.message.empty());
    // A null pointer with length 0 counts as an empty stream, which ends too early.
    EXPECT_EQ(inflateBytes(nullptr, 0, InflateFormat::Either, SIZE_MAX, &out).status, InflateStatus::Truncated);
}

}  // namespace
}  // namespace eng
