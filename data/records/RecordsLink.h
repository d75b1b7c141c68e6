// What the player's records ask of the play state kept above them: whether a medal is owned
// (the medals of the common play info) and the count of boxes obtained (the play
// statistics). GamePlayCommonInfo and GameStatistic link themselves while they exist; with
// nothing linked no medal is owned and nothing is counted, just as a fresh common play info
// and fresh statistics would answer.
#pragma once

#include <string>

namespace records_link {

using MedalOwnedQuery = bool (*)(const std::string& medalId);
using BoxObtainedSink = void (*)(const std::string& boxId);

// Null unlinks.
void setMedalOwnedQuery(MedalOwnedQuery query);
void setBoxObtainedSink(BoxObtainedSink sink);

bool medalOwned(const std::string& medalId);
void boxObtained(const std::string& boxId);

}  // namespace records_link
