// Bitmap font (.fnt) text.
#include "engine/nodes/BMFont.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    // Made anew for each input, so nothing parsed from one carries into the next.
    eng::BMFontConfig config;
    eng::parseBMFont(std::string(fuzz::asText(data, size)), &config, "fuzz.fnt");
    return 0;
}
