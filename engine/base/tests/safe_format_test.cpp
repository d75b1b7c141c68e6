/*
 * Checks formatted results against expected strings written by hand, first through a table of
 * placeholder forms and then for byte precision on UTF-8 text. The calls sit inside the table rows
 * because the number and types of arguments differ from row to row. The loop after the table only
 * compares the stored results.
 */
#include "engine/base/SafeFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeFormat, TableOfCases) {
    struct Case {
        const char* format;
        std::string expected;
        std::string got;
    };
    // The first column only labels a failure; the format under test is the literal inside the
    // call, so change both together. The calls all run while the array is built, before the first
    // comparison.
    const Case cases[] = {
        {"%d gold", "120 gold", eng::formatText("%d gold", 120)},
        {"%s has %d", "Ann has 3", eng::formatText("%s has %d", "Ann", 3)},
        {"%.1f%%", "12.5%", eng::formatText("%.1f%%", 12.5)},
        {"%05d", "00042", eng::formatText("%05d", 42)},
        {"%-4d|", "7   |", eng::formatText("%-4d|", 7)},
        {"%ld and %lld", "5 and 6", eng::formatText("%ld and %lld", 5, 6)},
        {"50% off", "50% off", eng::formatText("50% off", 1)},
        {"stray at end %", "stray at end %", eng::formatText("stray at end %")},
        {"%y unknown", "%y unknown", eng::formatText("%y unknown", 1)},
        {"%n never writes", "%n never writes", eng::formatText("%n never writes", 1)},
        {"%*d star width", "%*d star width", eng::formatText("%*d star width", 3, 4)},
        {"missing %d and %s.", "missing 1 and .", eng::formatText("missing %d and %s.", 1)},
        {"none %s %s %s", "none   ", eng::formatText("none %s %s %s")},
        {"text to %d", "text to abc", eng::formatText("text to %d", "abc")},
        {"number to %s", "number to 9", eng::formatText("number to %s", 9)},
        {"float to %d", "float to 2", eng::formatText("float to %d", 2.7)},
        {"int to %.2f", "int to 3.00", eng::formatText("int to %.2f", 3)},
        {"%999999999d huge width", "%999999999d huge width", eng::formatText("%999999999d huge width", 1)},
        {"%x", "ff", eng::formatText("%x", 255)},
        {"extra args %d", "extra args 1", eng::formatText("extra args %d", 1, 2, 3)},
        {"% d and %#x", "% d and %#x", eng::formatText("% d and %#x", 1, 2)},
        {"%+d", "+3", eng::formatText("%+d", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << "format: " << c.format;
}

// The precision counts bytes: 4 covers the first character and one byte of the second, so the
// result drops back to 3 bytes.
TEST(SafeFormat, PrecisionNeverCutsAUtf8Character) {
    // "가나" is two three-byte characters; four bytes would cut the second one.
    EXPECT_EQ(eng::formatText("%.4s", "\xEA\xB0\x80\xEB\x82\x98"), "\xEA\xB0\x80");
    // Six bytes end exactly on a character boundary, so nothing is dropped.
    EXPECT_EQ(eng::formatText("%.6s", "\xEA\xB0\x80\xEB\x82\x98"), "\xEA\xB0\x80\xEB\x82\x98");
    EXPECT_EQ(eng::formatText("%.0s|", "abc"), "|");
}

}  // namespace
