// The allow-list of missing lookups beside a play-through script: entries need a kind, a
// name and a reason; names match with '*' and an optional "@ place".
#include <gmock/gmock.h>

#include "app/LookupAllowList.h"

using eng::LookupKind;

namespace {

TEST(LookupAllowListTest, EntriesMatchByKindNamePatternAndPlace) {
    std::vector<std::string> errors;
    const auto list = parseLookupAllowList("# optional things\n"
                                           "widget | version | the version text is optional\n"
                                           "file | Res/sounds/*.mp3 | no sound files on this machine\n"
                                           "table row | stga9_* @ stage_data | rows left out   # trailing\n"
                                           "\n",
                                           &errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].where, "stage_data");
    EXPECT_EQ(list[2].line, 4);
    // An entry without a place matches anywhere. A pattern has to cover the whole name, so
    // "version2" and the ".bak" file fail, while '*' may span a space. A place only has to occur
    // within the reported one: "stage_data" is found in "the table stage_data" but not in
    // "act_data".
    struct Case {
        LookupKind kind;
        const char* name;
        const char* where;
        bool allowed;
    } cases[] = {
        {LookupKind::Widget, "version", "Res/ui_title_custom_7.csb", true},
        {LookupKind::Widget, "version2", "x", false},
        {LookupKind::Animation, "version", "x", false},
        {LookupKind::File, "Res/sounds/a b.mp3", "", true},
        {LookupKind::File, "Res/sounds/a.mp3.bak", "", false},
        {LookupKind::TableRow, "stga9_1", "the table stage_data", true},
        {LookupKind::TableRow, "stga9_1", "act_data", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookupAllowed(list, {c.kind, c.name, c.where}), c.allowed) << c.name << " in " << c.where;
}

TEST(LookupAllowListTest, BadLinesAreNamedAndSkipped) {
    std::vector<std::string> errors;
    const auto list = parseLookupAllowList("widget | version\n"
                                           "widget | version |\n"
                                           "gadget | x | why\n"
                                           "widget |  | why\n"
                                           "widget | ok | because\n",
                                           &errors);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "ok");
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("allow-list line 1"));
    EXPECT_THAT(errors[2], ::testing::HasSubstr("unknown kind 'gadget'"));
}

TEST(LookupAllowListTest, WildcardsBacktrack) {
    EXPECT_TRUE(wildcardMatch("*", ""));
    EXPECT_TRUE(wildcardMatch("a*b*c", "aXbYbZc"));
    // The first 'a' looks like the start of "ab" but the next letter is 'a' again, so the star has
    // to take one more character.
    EXPECT_TRUE(wildcardMatch("*ab", "aab"));
    EXPECT_FALSE(wildcardMatch("a*b", "ab_"));
    EXPECT_FALSE(wildcardMatch("", "a"));
    // Trying every split at each of the 200 stars would take far too long on 5000 letters, so this
    // case also guards the running time.
    EXPECT_TRUE(wildcardMatch(std::string(200, '*') + "x", std::string(5000, 'a') + "x"));
}

}  // namespace
