// One reward line of a stage, a box or an unlocked skill, as the records and the bookings
// pass it on.
#pragma once

#include <string>

// An "rwt_" type or a message keyword, an item or skill id, a number.
struct _ST_REWARD_DATA_INFO {
    std::string type;
    std::string item;
    int num = 0;
};
