// Table text: the line rules and the field lookup on any text.
#include "data/store/TableText.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view text = fuzz::asText(data, size);
    for (size_t maxLen : {table_text::kTableLineMax, table_text::kReaderLineMax, size_t(7)}) {
        table_text::forEachDataLine(text, maxLen, [](std::string&& row) {
            (void)table_text::rowKey(row);
            for (int n = -1; n < 12; ++n) (void)table_text::field(row, n);
        });
    }
    return 0;
}
