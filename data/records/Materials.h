// The material stash (material number to its record, with the shipped definitions of
// "MATERIAL_DATA.json") and the mine record. Both are kept with their readers and writers;
// no screen builds, loads or saves them yet.
#pragma once

#include <cjson/cJSON.h>

#include <map>
#include <string>

struct _ST_MATERIAL {
    int id = -1;  // the material number
    std::string icon;
    std::string name;
    std::string desc;
    int value = 0;  // the amount held, never below 0
};

using MaterialStash = std::map<int, _ST_MATERIAL>;

// The shipped definitions, read through the enciphered container.
constexpr const char* kMaterialDataFile = "Res/dataJson/MATERIAL_DATA.json";
constexpr int kMineStorageDefault = 5000;

MaterialStash* getMaterialStashP();
void initMaterialStash();
// Fills the stash from the "materialdata" array of the document: each entry {"id" (the
// number, an integer or a text holding one), "icon", "name", "desc", "value"}. Entries
// without a usable number, and repeats of a number, are skipped with a message. The stash is
// replaced only when the document parses and has the array; false otherwise (stash kept).
bool readMaterialData(const std::string& jsonText, MaterialStash& stash);
bool loadMaterialDataFile(const std::string& file = kMaterialDataFile);

// The record of a number, or null.
_ST_MATERIAL* getMaterialInfo(int number);
// The amount of a number; 0 when the stash has no such material.
int getMaterialValue(int number);
// Sets or adds to the amount (kept within 0 and the int range); false for an unknown number.
bool setMaterialValue(int number, int value);
bool addMaterialValue(int number, int n);

// The stash as [{"id": number, "value": amount}, ...] in number order (caller owns it).
cJSON* saveMaterialJson(const MaterialStash& stash);
// Takes the amounts of such an array for the numbers the stash knows; other entries are
// skipped. Nothing changes for anything but an array.
void loadMaterialJson(const cJSON* array, MaterialStash& stash);

struct _ST_MINE_INFO {
    int storage = kMineStorageDefault;
};
_ST_MINE_INFO* getMineInfoP();
void initMineInfo(_ST_MINE_INFO* mine);
// {"storage": n} (caller owns it).
cJSON* saveMineJson(const _ST_MINE_INFO* mine);
// Reads "storage" when it is a number of 0 or more; otherwise the record keeps its value.
// False when the document is not an object.
bool loadMineJson(const cJSON* doc, _ST_MINE_INFO* mine);
