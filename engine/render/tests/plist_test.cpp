// Plist values: numbers beyond the float range and <data> read through the shared decoder.
#include <gtest/gtest.h>

#include "engine/render/Plist.h"

namespace eng {
namespace {

TEST(Plist, HugeNumbersAndData) {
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
    EXPECT_EQ(v["count"].asInt(), 2147483647);
    Rect r;
    ASSERT_TRUE(parsePlistRect(v.getString("rect"), &r));
    EXPECT_FLOAT_EQ(r.origin.x, 1e30f);
    EXPECT_FLOAT_EQ(r.size.height, -1e30f);
    EXPECT_EQ(v.getString("blob"), "hello");
    EXPECT_EQ(v.getString("bad"), "");
}

}  // namespace
}  // namespace eng
