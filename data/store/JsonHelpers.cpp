/*
 * Carries JSON between enciphered container files and cJSON trees. Loading deciphers a file and
 * parses it; saving prints the tree compactly, passes that text through RapidJSON for indentation
 * and hands it to localDataFileSave. The typed readers find their member through one shared lookup
 * and write the output only on a match. The getJson functions depend on that: they preset a
 * default and ignore the result.
 */
#include "data/store/JsonHelpers.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>
#include <limits>

#include "data/store/AtomicFile.h"
#include "data/store/FileContainer.h"
#include "engine/base/Log.h"

std::string getJsonDataString(const std::string& file) {
    std::string text;
    if (!getFileDataString(file, text)) return {};
    return text;
}

CJsonPtr loadJsonDocument(const std::string& file) {
    std::string text;
    // A file that cannot be read returns here and is not noted; only text that was read but did
    // not parse is.
    if (!getFileDataString(file, text)) return nullptr;
    CJsonPtr doc(cJSON_ParseWithLength(text.data(), text.size()));
    if (!doc) noteUnreadableFile(file);  // a save rewritten over it keeps this text aside
    return doc;
}

namespace {
// RapidJSON 1.1's pretty writer puts raw numbers in quotes: this one writes them as they are.
struct NumberKeepingWriter : rapidjson::PrettyWriter<rapidjson::StringBuffer> {
    using PrettyWriter::PrettyWriter;
    // The reader is a template that calls the handler by its own type, so this overload hides the
    // base one without being virtual. A number written 1.50 comes out as 1.50, unquoted.
    bool RawNumber(const Ch* text, rapidjson::SizeType length, bool) {
        return RawValue(text, length, rapidjson::kNumberType);
    }
};
}  // namespace

std::string prettyPrintJson(const std::string& json) {
    // One pass from the reader into the writer, numbers copied as they are written: read
    // as doubles they would only be rounded again, and the reader's full-precision path
    // reads a zero with a large exponent ("0e111") as a huge number.
    rapidjson::StringBuffer buf;
    NumberKeepingWriter w(buf);
    w.SetIndent(' ', 4);
    rapidjson::MemoryStream bytes(json.data(), json.size());
    // Reads by length, not up to a terminator, and steps over a leading UTF-8 byte order mark.
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
    rapidjson::Reader reader;
    // The flag makes the reader deliver numbers as text through RawNumber. Text after the root
    // value is also a parse error and gives an empty result.
    if (reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(in, w).IsError()) return {};
    return std::string(buf.GetString(), buf.GetSize());
}

bool saveJsonDocument(const cJSON* doc, const std::string& fullPath) {
    if (!doc) return false;
    char* printed = cJSON_PrintUnformatted(doc);
    if (!printed) return false;
    std::string pretty = prettyPrintJson(printed);
    // The printed buffer belongs to the caller and is released before the check below, so no
    // return path leaks it.
    cJSON_free(printed);
    // Stopping here leaves the previous save in place instead of replacing it with an empty one.
    if (pretty.empty()) {
        ENG_WARN("save: %s: the document did not re-print; not written", fullPath.c_str());
        return false;
    }
    return localDataFileSave(fullPath, pretty);
}

namespace {
const cJSON* member(const cJSON* object, const char* name) {
    if (!object || !name || !cJSON_IsObject(object)) return nullptr;
    return cJSON_GetObjectItem(object, name);
}
// Converting an out-of-range double to int is undefined, so the limits are tested first, and NaN
// separately because it fails both comparisons. 3e9 gives 2147483647; 2.9 gives 2 and -2.9 gives
// -2.
int clampToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(v);
}
}  // namespace

// The cast cannot check the pointer: out must really point to the kind that type names.
bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, void* out, int type) {
    if (!out) return false;
    switch (type) {
        case JSON_TYPE_INT: return cJSON_GetObjectItemValue(object, name, static_cast<int*>(out));
        case JSON_TYPE_FLOAT: return cJSON_GetObjectItemValue(object, name, static_cast<float*>(out));
        case JSON_TYPE_DOUBLE: return cJSON_GetObjectItemValue(object, name, static_cast<double*>(out));
        case JSON_TYPE_STRING: return cJSON_GetObjectItemValue(object, name, static_cast<std::string*>(out));
        default: return false;
    }
}

// No conversion between kinds: a member holding the string "5" returns false and leaves out alone.
bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, int* out) {
    const cJSON* m = member(object, name);
    if (!m || !cJSON_IsNumber(m) || !out) return false;
    *out = clampToInt(m->valuedouble);
    return true;
}

bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, float* out) {
    const cJSON* m = member(object, name);
    if (!m || !cJSON_IsNumber(m) || !out) return false;
    *out = float(m->valuedouble);
    return true;
}

bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, double* out) {
    const cJSON* m = member(object, name);
    if (!m || !cJSON_IsNumber(m) || !out) return false;
    *out = m->valuedouble;
    return true;
}

bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, std::string* out) {
    const cJSON* m = member(object, name);
    if (!m || !cJSON_IsString(m) || !m->valuestring || !out) return false;
    *out = m->valuestring;
    return true;
}

// A stored -1 and an absent member give the same result; call cJSON_GetObjectItemValue to tell
// them apart.
int getJsonInt(const cJSON* object, const char* name) {
    int v = -1;
    cJSON_GetObjectItemValue(object, name, &v);
    return v;
}

int getJsonIntZero(const cJSON* object, const char* name) {
    int v = 0;
    cJSON_GetObjectItemValue(object, name, &v);
    return v;
}

double getJsonDouble(const cJSON* object, const char* name) {
    double v = 0;
    cJSON_GetObjectItemValue(object, name, &v);
    return v;
}

float getJsonFloat(const cJSON* object, const char* name) {
    float v = 0;
    cJSON_GetObjectItemValue(object, name, &v);
    return v;
}

// def replaces only a missing or non-string member; an empty string that is present is returned as
// it is.
std::string getJsonString(const cJSON* object, const char* name, const std::string& def) {
    std::string v = def;
    cJSON_GetObjectItemValue(object, name, &v);
    return v;
}
