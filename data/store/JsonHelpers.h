// Reading and writing the game's JSON documents. Every document is parsed with cJSON
// (member names matched without regard to case). Every JSON save is built with cJSON,
// printed, re-printed by RapidJSON's pretty writer with a four-space indent and written
// in the enciphered container.
#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <string>

struct CJsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using CJsonPtr = std::unique_ptr<cJSON, CJsonDeleter>;

// The deciphered text of a container file (search paths, then as given); empty when missing.
std::string getJsonDataString(const std::string& file);
// Parses a container file; null when missing or not JSON.
CJsonPtr loadJsonDocument(const std::string& file);

// Compact or any JSON text re-printed with a four-space indent; empty when it does not parse.
std::string prettyPrintJson(const std::string& json);
// The save pipeline: print, re-print pretty, write the container at the full path.
bool saveJsonDocument(const cJSON* doc, const std::string& fullPath);

// Typed read of member name: type 0 int*, 1 float*, 2 double*, 3 std::string*.
// Returns true when the member exists with a value of that kind (a number for 0 to 2, a
// string for 3); out is left unchanged otherwise.
enum JsonValueType { JSON_TYPE_INT = 0, JSON_TYPE_FLOAT = 1, JSON_TYPE_DOUBLE = 2, JSON_TYPE_STRING = 3 };
bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, void* out, int type);
bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, int* out);
bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, float* out);
bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, double* out);
bool cJSON_GetObjectItemValue(const cJSON* object, const char* name, std::string* out);

// A member read with a default: an integer or -1, an integer or 0, any number or 0.
int getJsonInt(const cJSON* object, const char* name);
int getJsonIntZero(const cJSON* object, const char* name);
double getJsonDouble(const cJSON* object, const char* name);
float getJsonFloat(const cJSON* object, const char* name);
// A string member, or def.
std::string getJsonString(const cJSON* object, const char* name, const std::string& def = "");
