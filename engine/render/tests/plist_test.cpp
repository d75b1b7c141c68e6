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
    EXPECT_FALSE(parsePlistRect("{{1,2},{3}}", &r));
    Vec2 p;
    EXPECT_FALSE(parsePlistPoint("", &p));
}

}  // namespace
}  // namespace eng
