/*
 * Fills the display record in two chained table lookups: the item's row gives the texts and the
 * equipment type key, and that key then selects the row with the class texts.
 */
#include "data/records/ItemInfo.h"

#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"

void getItemInfoFromFile(_MMSDI_ITEM_INFO* info, const std::string& itemId) {
    if (!info) return;
    auto* tables = GameFileDataInfo::getInstance();
    // table_text::field splits the row's first 1023 characters with empty fields collapsed.
    if (const std::string* row = tables->getValueDataFromKeyValMap("item_data", itemId)) {
        info->nameKey = table_text::field(*row, 1);
        info->descKey = table_text::field(*row, 2);
        info->icon = table_text::field(*row, 4);
        info->value = table_text::toInt(table_text::field(*row, 5));
        info->equipTypeKey = table_text::field(*row, 6);
        info->manufacturer = table_text::field(*row, 7);
    }
    // Has to follow the item lookup, which sets equipTypeKey; without an item row the caller's own
    // key is used.
    if (const std::string* row = tables->getValueDataFromKeyValMap("item_equip_type_data", info->equipTypeKey)) {
        info->firstClass = table_text::field(*row, 3);
        info->secondClass = table_text::field(*row, 4);
    }
}
