// The game's JSON documents: a container file read as JSON, the pretty printer of the save
// pipeline, and the typed member reads every loader uses.
#include <cjson/cJSON.h>

#include "data/store/Container.h"
#include "data/store/JsonHelpers.h"
#include "fuzz/FuzzSupport.h"

namespace {
// Recurses through the tree and reads each named member as every type, whatever its real one, so
// mismatched reads are exercised too. A null node, such as a document that failed to load, returns
// at once. The root is depth 0, so the members of nodes at depths 0 to 16 are read and deeper
// nesting is cut off.
void readMembers(const cJSON* node, int depth) {
    if (!node || depth > 16) return;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, node) {
        // Array elements carry no name, so they are only descended into.
        if (item->string) {
            int i = 0;
            float f = 0;
            double d = 0;
            std::string s;
            cJSON_GetObjectItemValue(node, item->string, &i);
            cJSON_GetObjectItemValue(node, item->string, &f);
            cJSON_GetObjectItemValue(node, item->string, &d);
            cJSON_GetObjectItemValue(node, item->string, &s);
            (void)getJsonInt(node, item->string);
            (void)getJsonIntZero(node, item->string);
            (void)getJsonDouble(node, item->string);
            (void)getJsonFloat(node, item->string);
            (void)getJsonString(node, item->string, "-");
        }
        readMembers(item, depth + 1);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string text(fuzz::asText(data, size));
    (void)prettyPrintJson(text);
    // Encoded first, so the fuzzed text reaches the JSON parser instead of stopping at the
    // container layer.
    const std::vector<uint8_t> file = container::encode(text.data(), text.size());
    const std::string path = fuzz::scratchFile("document.json",
                                               std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    CJsonPtr doc = loadJsonDocument(path);
    readMembers(doc.get(), 0);
    return 0;
}
