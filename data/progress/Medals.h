// The medals (emblems): the "emblem_data" list with the act each belongs to and its star
// goal, owned once the stars of the act's stages reach the goal. The list lives in the common
// play info; its members that build and check it are in data/progress/Medals.cpp.
#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace eng {
class Node;
}

// One medal.
struct _MEDAL_INFO {
    std::string id;
    std::string image, nameKey, descKey;
    int value = 0;
    std::string actId;
    int starSum = 0;
    int starGoal = 0;
    int starMax = 0;
    bool owned = false;
    int extra = 0;
    // Its panel in an open medals popup; the record outlives the popup, so the link clears
    // itself when the panel goes.
    eng::WeakRef<eng::Node> panel;
};
void initOneMedalInfo(_MEDAL_INFO* medal);

// Whether the medal is owned (the medal list of the common play info).
bool isMedalOwned(const std::string& medalId);
