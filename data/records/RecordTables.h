// Small table-reading helpers shared by the player's records: a field of a table row and
// lenient number conversions (leading number, anything else 0; never out of range).
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <algorithm>

#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"

namespace records {

inline std::string tableField(const std::string& table, const std::string& key, int n) {
    return GameFileDataInfo::getInstance()->getOneValueDataFromKeyValMap(table, key, n);
}

inline const std::string* tableRow(const std::string& table, const std::string& key) {
    return GameFileDataInfo::getInstance()->getValueDataFromKeyValMap(table, key);
}

// The number of fields of a row as the field lookup counts them (the key included).
inline int fieldCount(const std::string& row) {
    int n = 0;
    size_t len = std::min(row.size(), table_text::kReaderLineMax);
    for (size_t i = 0; i < len;) {
        while (i < len && row[i] == ',') ++i;
        if (i >= len) break;
        ++n;
        while (i < len && row[i] != ',') ++i;
    }
    return n;
}

// The one integer reader of table fields.
using table_text::toInt;

inline double toDouble(const std::string& s) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v)) return 0.0;
    return v;
}

inline float toFloat(const std::string& s) {
    double v = toDouble(s);
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
    return float(v);
}

// Float to int, truncated toward zero and kept in range (NaN gives 0).
inline int truncInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return int(v);
}

}  // namespace records
