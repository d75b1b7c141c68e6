// The line and field rules of the game's comma-separated tables.
//
// Lines end with '\n'; a line is cut to maxLen characters (reading resumes after its line
// feed), a final '\r' is dropped, empty lines are skipped, and every backslash becomes a line
// break before anything else. The first line of a file is its header and is never returned.
// Fields have no quoting; in a field lookup a run of commas is one separator, so an empty
// field does not count, and field 0 is the key.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace table_text {

constexpr size_t kTableLineMax = 2047;   // tables kept in memory and string tables
constexpr size_t kReaderLineMax = 1023;  // stand-alone readers, and the copy a field lookup splits
constexpr const char* kNone = "-1";

// Calls fn for each data line of text (header skipped), after the rules above.
void forEachDataLine(std::string_view text, size_t maxLen, const std::function<void(std::string&&)>& fn);
// Field n of a row (0 the key) from its first 1023 characters; "-1" when there is none.
std::string field(std::string_view row, int n);
// The same field as a view into the row, or nullopt when the row has no field n (so a
// field that reads "-1" can be told from a missing one in a single pass).
std::optional<std::string_view> fieldView(std::string_view row, int n);
// Every field of a row at once (the same fields as fieldView 0, 1, ... gives), as views into
// the row: for readers that take many fields of one row.
std::vector<std::string_view> fieldViews(std::string_view row);
// Field n of a split row, or "-1" when there is none.
inline std::string fieldAt(const std::vector<std::string_view>& fields, int n) {
    return n >= 0 && size_t(n) < fields.size() ? std::string(fields[size_t(n)]) : std::string(kNone);
}
// The integer a field holds: leading blanks, a sign and digits (anything after them is
// ignored); 0 when there is no number, kept within int. The one integer reader of fields.
int toInt(std::string_view text);
// The key of a row: the text before its first comma; the whole line when it has no comma
// or starts with one.
std::string_view rowKey(std::string_view row);

}  // namespace table_text
