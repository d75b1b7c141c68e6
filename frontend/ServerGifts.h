// The acted-events store (save kind 11) as the inbox and the hub use it: whether an event was
// acted on, the stamp written when it is, the hub's counts of new inbox and shop events (with
// the queueing of unacted ad gifts), and the grant of one gift, which happens whole or not at
// all.
#pragma once

#include <string>

#include "data/progress/GamePlayCommonInfo.h"
#include "data/records/Boxes.h"
#include "data/store/JsonHelpers.h"

// Bounds of a gift's count: item gifts 1 to kGiftItemMax pieces; gem and gold gifts above 0
// and at most these.
constexpr int kGiftItemMax = 999;
constexpr int kGiftGemMax = 10000;
constexpr int kGiftGoldMax = 1000000;
// Server titles and texts are cut to this many bytes (on a character boundary).
constexpr size_t kServerTextMax = 512;

// The store, parsed; an empty object when it is missing or damaged.
CJsonPtr loadActedEventStore();
bool isEventActed(const cJSON* store, const std::string& key);
// Stamps key with the current time (64-bit seconds); false when the store was not written.
bool stampActedEvent(const std::string& key);

// The acted key of a message: its id for "INBOX", else its code, or the id when the code is
// "N" (or empty).
std::string inboxActedKey(const INBOX_MSG_INFO& msg);

// Counts new inbox events and "SHOP" events of the stored document and queues unacted ad
// gifts into the common play info.
void isSeverNewEvent(int* newInbox, int* shopEvents);

enum class GiftGrant {
    Granted,
    Refused,  // well formed but it does not fit (full inventory, stack cap, equipment held)
    Invalid,  // unknown type or item, or a count out of bounds
};
// Grants a "GIFT_ITEM", "GIFT_GEM" or "GIFT_GOLD" whole (and saves), or changes nothing.
GiftGrant grantServerGift(const INBOX_MSG_INFO& gift);
// A text from the server document cut to kServerTextMax bytes.
std::string boundedServerText(const std::string& text);
// The reward record a gift's popup shows: an item (with its id), gems or gold, with the count.
_MMSDI_REWARD_NFO giftRewardRecord(const INBOX_MSG_INFO& gift);
