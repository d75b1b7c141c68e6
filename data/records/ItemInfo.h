// The display texts of an item id: one record that every screen showing an item fills from
// the "item_data" row and the row of its equipment type in "item_equip_type_data".
#pragma once

#include <string>

// The caller creates the record (strings empty) and owns it; a missing row leaves the fields
// it would have filled as the caller set them.
struct _MMSDI_ITEM_INFO {
    std::string nameKey;        // "item_data" field 1
    std::string icon;           // field 4: the file under "Res/icon/itemicon/"
    std::string descKey;        // field 2 (field 3, the item kind, is not kept)
    std::string equipTypeKey;   // field 6: the row key in "item_equip_type_data"
    std::string manufacturer;   // field 7
    std::string firstClass;     // "item_equip_type_data" field 3 ("-1" for none)
    std::string secondClass;    // field 4 ("-1" for none)
    std::string spare;          // never filled here
    int value = 0;              // field 5 as a decimal number
};

void getItemInfoFromFile(_MMSDI_ITEM_INFO* info, const std::string& itemId);
