// The game's scripted input (--input FILE) and the allow-list of missing lookups kept
// beside a script (--lookup-allow FILE).
#include "app/GameOptions.h"
#include "app/LookupAllowList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string text(fuzz::asText(data, size));
    std::vector<std::string> warnings;
    const auto events = parseInputScript(text, &warnings);
    if (!scriptWaitsForTheGame(events))
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].frame == 0 || (i && events[i].frame < events[i - 1].frame)) std::abort();  // sorted, from 1
    for (const ScriptedInput& e : events)
        if (e.seconds < 0 || e.seconds > kMaxStepSeconds || e.line < 1) std::abort();
    std::vector<std::string> errors;
    const auto allowed = parseLookupAllowList(text, &errors);
    for (const LookupAllowEntry& e : allowed) {
        if (e.name.empty() || e.reason.empty()) std::abort();
        lookupAllowed(allowed, eng::MissingLookup{e.kind, e.name, e.where});
    }
    return 0;
}
