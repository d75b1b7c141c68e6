// The game's scripted input (--input FILE).
#include "app/GameOptions.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    std::vector<std::string> warnings;
    const auto events = parseInputScript(std::string(fuzz::asText(data, size)), &warnings);
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].frame < events[i - 1].frame || events[i].frame == 0) std::abort();  // sorted, from frame 1
    return 0;
}
