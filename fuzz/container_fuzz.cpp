// The enciphered container: any bytes decode or are refused without reading outside them,
// and every text survives a round trip through the writer's form.
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/store/Container.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    std::string text;
    int version = -1;
    container::decode(data, size, text, &version);

    // A text (no zero byte: the body's padding is zeros) survives the writer's form; an empty
    // one is written but reads as missing, on purpose (data/tests: EmptyTextIsWrittenButReadsAsMissing).
    if (size == 0 || std::memchr(data, 0, size)) return 0;
    const std::vector<uint8_t> encoded = container::encode(data, size);
    std::string back;
    if (!container::decode(encoded.data(), encoded.size(), back) || back != std::string(fuzz::asText(data, size)))
        std::abort();  // the writer's own output must read back as written
    return 0;
}
