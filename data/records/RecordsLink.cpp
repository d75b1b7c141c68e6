/*
 * Forwards two requests to whichever function is linked at that moment.
 */
#include "data/records/RecordsLink.h"

#include <atomic>

namespace records_link {
namespace {
std::atomic<MedalOwnedQuery> g_medalOwned{nullptr};
std::atomic<BoxObtainedSink> g_boxObtained{nullptr};
}  // namespace

void setMedalOwnedQuery(MedalOwnedQuery query) { g_medalOwned.store(query); }
void setBoxObtainedSink(BoxObtainedSink sink) { g_boxObtained.store(sink); }

bool medalOwned(const std::string& medalId) {
    // One load serves both the test and the call, so unlinking in between cannot lead to a null
    // call.
    MedalOwnedQuery q = g_medalOwned.load();
    return q && q(medalId);
}

void boxObtained(const std::string& boxId) {
    if (BoxObtainedSink s = g_boxObtained.load()) s(boxId);
}

}  // namespace records_link
