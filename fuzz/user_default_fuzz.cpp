// The key-value store file: any file content loads (or reads as empty) and answers lookups.
#include "engine/platform/UserDefault.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string path = fuzz::scratchFile("UserDefault.xml", fuzz::asText(data, size));
    auto* store = eng::UserDefault::getInstance();
    store->setFilePath(path);  // forgets what the last input loaded
    for (const char* key : {"a", "key", "", "SaveNameMigration", "x y"}) {
        (void)store->hasKey(key);
        (void)store->getBoolForKey(key);
        (void)store->getIntegerForKey(key);
        (void)store->getFloatForKey(key);
        (void)store->getDoubleForKey(key);
        (void)store->getStringForKey(key);
    }
    return 0;
}
