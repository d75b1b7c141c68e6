// Fuzz entry: any text as the lucky-dragon save (save kind 14) through its reader.
#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/MainInGameMenuSceneDetailLuckyCat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    cJSON* doc = cJSON_Parse(text.c_str());
    std::vector<std::string> ids;
    (void)readLuckyDragonSave(doc, ids);
    if (ids.size() > size_t(kMaxCollectedIds)) __builtin_trap();
    cJSON_Delete(doc);
    return 0;
}
