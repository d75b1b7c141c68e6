// Table text: the line rules, the field lookup and the whole-row split on any text.
#include "data/store/TableText.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view text = fuzz::asText(data, size);
    for (size_t maxLen : {table_text::kTableLineMax, table_text::kReaderLineMax, size_t(7)}) {
        table_text::forEachDataLine(text, maxLen, [](std::string&& row) {
            (void)table_text::rowKey(row);
            // The row split at once gives the fields one lookup at a time gives.
            const std::vector<std::string_view> fields = table_text::fieldViews(row);
            for (int n = -1; n < 12; ++n)
                if (table_text::field(row, n) != table_text::fieldAt(fields, n)) __builtin_trap();
        });
    }
    return 0;
}
