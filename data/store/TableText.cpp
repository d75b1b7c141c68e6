/*
 * Cuts table text into lines and lines into fields. forEachDataLine gives its callback an owned
 * string per line, while the field functions work on views, so the row must outlive what
 * fieldView, fieldViews and rowKey return. One walker, eachField, serves both field lookups, which
 * keeps their numbering the same.
 */
#include "data/store/TableText.h"

#include <algorithm>

namespace table_text {

int toInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Stops before v can overflow, yet lets 2147483648 through so that "-2147483648" keeps its
        // value. "99999999999" stops at 9999999999 and is then clamped to 2147483647.
        if (v > 2147483648LL) break;
    }
    if (neg) v = -v;
    if (v > 2147483647LL) v = 2147483647LL;
    if (v < -2147483648LL) v = -2147483648LL;
    return int(v);
}

void forEachDataLine(std::string_view text, size_t maxLen, const std::function<void(std::string&&)>& fn) {
    size_t pos = 0;
    bool header = true;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos, std::min(end - pos, maxLen));
        // Advances from the line feed, not from the cut, so the tail of an overlong line is
        // dropped and never read as a line of its own.
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (header) {
            header = false;
            continue;
        }
        // Done before the empty test, so a line holding only '\r' is skipped too.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::string s(line);
        for (char& c : s)
            if (c == '\\') c = '\n';
        fn(std::move(s));
    }
}

namespace {
// Calls fn with each field of the row's first 1023 characters (runs of commas are one
// separator) until fn returns false.
template <class Fn>
void eachField(std::string_view row, Fn&& fn) {
    // A field that crosses the limit is shortened, and those after it do not exist for lookups.
    // "a,,b," yields just "a" and "b".
    row = row.substr(0, std::min(row.size(), kReaderLineMax));
    size_t i = 0;
    while (i < row.size()) {
        while (i < row.size() && row[i] == ',') ++i;
        if (i >= row.size()) break;
        size_t j = row.find(',', i);
        if (j == std::string_view::npos) j = row.size();
        if (!fn(row.substr(i, j - i))) return;
        i = j;
    }
}
}  // namespace

std::optional<std::string_view> fieldView(std::string_view row, int n) {
    if (n < 0) return std::nullopt;
    std::optional<std::string_view> found;
    int index = 0;
    eachField(row, [&](std::string_view f) {
        if (index++ != n) return true;
        found = f;
        return false;
    });
    return found;
}

std::vector<std::string_view> fieldViews(std::string_view row) {
    std::vector<std::string_view> fields;
    // A field and its comma take two characters at least: room for that many fields, up to
    // what the longest tables have, so a row is split with one allocation.
    fields.reserve(std::min(std::min(row.size(), kReaderLineMax) / 2 + 1, size_t(64)));
    eachField(row, [&](std::string_view f) {
        fields.push_back(f);
        return true;
    });
    return fields;
}

std::string field(std::string_view row, int n) {
    const std::optional<std::string_view> f = fieldView(row, n);
    return f ? std::string(*f) : std::string(kNone);
}

// Differs from field 0 when a row starts with a comma: for ",a,b" this gives the whole row, while
// field 0 is "a".
std::string_view rowKey(std::string_view row) {
    size_t comma = row.find(',');
    if (comma == std::string_view::npos || comma == 0) return row;
    return row.substr(0, comma);
}

}  // namespace table_text
