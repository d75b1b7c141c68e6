// The JSON getters: missing or mistyped members give the default; numbers beyond the float or
// int range never reach a conversion that has no value for them.
#include <gtest/gtest.h>

#include "engine/base/JsonRead.h"

namespace eng {
namespace {

TEST(JsonRead, DefaultsAndRanges) {
    rapidjson::Document d;
    d.Parse(R"({"huge": 1e300, "tiny": -1e300, "big": 3e9, "f": 2.75, "s": "text", "b": true, "n": 0,
               "v": [3, 4], "o": {"x": 5}, "one": 7, "size": {"width": 8}, "c": [300, -5, 12.4, 128]})");
    ASSERT_FALSE(d.HasParseError());
    EXPECT_FLOAT_EQ(json::getFloat(d, "huge"), 1e30f);
    EXPECT_FLOAT_EQ(json::getFloat(d, "tiny"), -1e30f);
    EXPECT_FLOAT_EQ(json::getFloat(d, "f"), 2.75f);
    EXPECT_FLOAT_EQ(json::getFloat(d, "s", 9), 9);
    EXPECT_FLOAT_EQ(json::getFloat(d, "missing", 9), 9);
    EXPECT_EQ(json::getInt(d, "big", -1), -1);
    EXPECT_EQ(json::getInt(d, "huge", -1), -1);
    EXPECT_EQ(json::getInt(d, "f"), 2);
    EXPECT_EQ(json::getString(d, "s"), "text");
    EXPECT_EQ(json::getString(d, "f", "def"), "def");
    EXPECT_TRUE(json::getBool(d, "b"));
    EXPECT_FALSE(json::getBool(d, "n", true));
    EXPECT_EQ(json::getVec2(d, "v", {}), Vec2(3, 4));
    EXPECT_EQ(json::getVec2(d, "o", {1, 2}), Vec2(5, 2));
    EXPECT_EQ(json::getVec2(d, "one", {}), Vec2(7, 7));
    EXPECT_EQ(json::getSize(d, "size", {1, 2}), Size(8, 2));
    Color4B c = json::getColor4(d, "c", {});
    EXPECT_EQ(c, Color4B(255, 0, 12, 128));
    // Not an object at all.
    rapidjson::Value number(5);
    EXPECT_EQ(json::getInt(number, "x", 3), 3);
    EXPECT_EQ(json::member(number, "x"), nullptr);
}

}  // namespace
}  // namespace eng
