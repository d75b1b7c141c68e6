// The plist reader: values and geometry strings.
#include <gtest/gtest.h>

#include "engine/render/Plist.h"

namespace eng {
namespace {

TEST(PlistTest, ScalarsNestingAndGeometryStrings) {
    PlistValue v = parsePlist(R"(<plist><dict>
        <key>i</key><integer>42</integer><key>r</key><real>2.5</real><key>s</key><string>7</string>
        <key>t</key><true/><key>a</key><array><integer>1</integer><dict><key>k</key><string>v</string></dict></array>
        <key>d</key><data>aGVsbG8=</data></dict></plist>)");
    ASSERT_TRUE(v.isDict());
    EXPECT_EQ(v.getInt("i"), 42);
    EXPECT_FLOAT_EQ(v.getFloat("r"), 2.5f);
    // The entry is a string element, so getInt has to convert the text "7".
    EXPECT_EQ(v.getInt("s"), 7);
    EXPECT_TRUE(v.getBool("t"));
    EXPECT_EQ(v.getInt("missing", -1), -1);
    EXPECT_EQ(v["a"].items().size(), 2u);
    EXPECT_EQ(v["a"].items()[1].getString("k"), "v");
    EXPECT_EQ(v.getString("d"), "hello");
    EXPECT_TRUE(v["i"]["nested"].isNone());  // lookups on non-dicts are harmless

    Rect r;
    EXPECT_TRUE(parsePlistRect("{{1.5,-2},{3,4}}", &r));
    EXPECT_EQ(r, Rect(1.5f, -2, 3, 4));
    // The second pair has one number where a size needs two, so the parse must fail instead of
    // filling in a zero.
    EXPECT_FALSE(parsePlistRect("{{1,2},{3}}", &r));
    Vec2 p;
    EXPECT_FALSE(parsePlistPoint("", &p));
}

// Numbers such as 1e300 do not fit a float, whose largest finite value is about 3.4e38. The test
// expects them limited to 1e30 with the sign kept, both in real elements and inside geometry
// strings.
TEST(PlistTest, HugeNumbersAndData) {
    PlistValue v = parsePlist(R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>speed</key><real>1e300</real>
        <key>slow</key><real>-1e300</real>
        <key>count</key><integer>1e300</integer>
        <key>rect</key><string>{{1e300,2},{3,-1e300}}</string>
        <key>blob</key><data>
          aGVs
          bG8=
        </data>
        <key>bad</key><data>aGVs*bG8=</data>
    </dict></plist>)");
    EXPECT_FLOAT_EQ(v.getFloat("speed"), 1e30f);
    EXPECT_FLOAT_EQ(v.getFloat("slow"), -1e30f);
    // An integer too large for 32 bits stops at the largest int.
    EXPECT_EQ(v["count"].asInt(), 2147483647);
    Rect r;
    ASSERT_TRUE(parsePlistRect(v.getString("rect"), &r));
    EXPECT_FLOAT_EQ(r.origin.x, 1e30f);
    EXPECT_FLOAT_EQ(r.size.height, -1e30f);
    // Line breaks and spaces inside the base64 text are skipped, so the two pieces decode as one
    // run.
    EXPECT_EQ(v.getString("blob"), "hello");
    // The '*' is no base64 character. The whole value reads back empty, not as the "hel" that the
    // first four characters would give.
    EXPECT_EQ(v.getString("bad"), "");
}

}  // namespace
}  // namespace eng
