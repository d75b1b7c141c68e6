/*
 * Decides which server events are new to the player and pays out gifts. Events come from the
 * stored server document and are matched by key against the acted-events store, where the presence
 * of a key means the event is done. grantServerGift changes the inventory or the currencies but
 * writes no stamp, so its caller has to call stampActedEvent with the key from inboxActedKey, or
 * the event still counts as unacted.
 */
#include "frontend/ServerGifts.h"

#include <filesystem>

#include "data/progress/MainSave.h"
#include "data/records/Guild.h"
#include "data/records/Items.h"
#include "data/store/SaveFiles.h"
#include "data/util/GameSeams.h"
#include "engine/base/Log.h"
#include "frontend/ServerEventDocument.h"

CJsonPtr loadActedEventStore() {
    const std::string path = getSaveDataFullPath(SAVE_SERVER_EVENT_DONE);
    CJsonPtr doc;
    if (!path.empty() && std::filesystem::exists(path)) doc = loadJsonDocument(path);
    // A missing file, an unreadable one and a wrong top-level type all end here, so callers can
    // look up keys without a special case.
    if (!cJSON_IsObject(doc.get())) {
        if (doc) ENG_LOG("acted events: the store is damaged; read as empty");
        doc.reset(cJSON_CreateObject());
    }
    return doc;
}

bool isEventActed(const cJSON* store, const std::string& key) {
    // The lookup respects case, which cJSON's plain one does not, so codes such as "Ab1" and "AB1"
    // stay apart. The stored time plays no part here.
    return store && !key.empty() && cJSON_GetObjectItemCaseSensitive(store, key.c_str()) != nullptr;
}

bool stampActedEvent(const std::string& key) {
    if (key.empty()) return false;
    return setInteger64ForKey(key, game_seams::nowSeconds(), SAVE_SERVER_EVENT_DONE);
}

std::string inboxActedKey(const INBOX_MSG_INFO& msg) {
    // An "INBOX" message goes by its id even when it has a code. Gifts with the same code share
    // one key: acting on one marks the others as acted on.
    if (msg.type == "INBOX") return msg.id;
    return msg.code == "N" || msg.code.empty() ? msg.id : msg.code;
}

void isSeverNewEvent(int* newInbox, int* shopEvents) {
    int inbox = 0, shop = 0;
    const ServerEventDocument doc = loadServerEventDocument();
    const CJsonPtr store = loadActedEventStore();
    for (const ServerEvent& e : doc.events) {
        // Shop events are counted whether or not they were acted on.
        if (e.type == "SHOP") {
            ++shop;
            continue;
        }
        if (e.type != "INBOX" && e.type != "GIFT_ITEM" && e.type != "GIFT_GEM" && e.type != "GIFT_GOLD") continue;
        INBOX_MSG_INFO m;
        m.id = e.id;
        m.type = e.type;
        m.code = e.code;
        m.value = e.value;
        m.num = e.num;
        const bool acted = isEventActed(store.get(), inboxActedKey(m));
        // Unacted ad gifts go to the queue and are left out of the inbox count.
        if (e.array != "ADDATA") {
            if (!acted) ++inbox;
        } else if (!acted) {
            GamePlayCommonInfo::getInstance()->addAdGiftInfo(m);
        }
    }
    if (newInbox) *newInbox = inbox;
    if (shopEvents) *shopEvents = shop;
}

GiftGrant grantServerGift(const INBOX_MSG_INFO& gift) {
    if (gift.type == "GIFT_GEM" || gift.type == "GIFT_GOLD") {
        const bool gem = gift.type == "GIFT_GEM";
        // Checked before anything is added, so a gem gift of 10001 is refused outright, not cut to
        // 10000.
        if (gift.num <= 0 || gift.num > (gem ? kGiftGemMax : kGiftGoldMax)) {
            ENG_LOG("gift %s: count %d out of bounds", gift.id.c_str(), gift.num);
            return GiftGrant::Invalid;
        }
        if (gem) addGem(gift.num);
        else addGold(gift.num);
        saveGuild();
        return GiftGrant::Granted;
    }
    if (gift.type != "GIFT_ITEM") return GiftGrant::Invalid;
    if (gift.num < 1 || gift.num > kGiftItemMax) {
        ENG_LOG("gift %s: count %d out of bounds", gift.id.c_str(), gift.num);
        return GiftGrant::Invalid;
    }
    // A trial on a throwaway record finds an unknown item id before the inventory is touched.
    _ST_ITEM probe;
    initItem(&probe);
    if (setNewItem(&probe, gift.value, 1, 0, 0, false) != 1) {
        ENG_LOG("gift %s: unknown item %s", gift.id.c_str(), gift.value.c_str());
        return GiftGrant::Invalid;
    }
    // One piece at a time, as a pickup would; when any piece does not fit, the inventory
    // goes back to what it was, so a gift is had whole or not at all.
    _ST_ITEM_INVEN* inven = getItemInvenP(0);
    if (!inven) return GiftGrant::Invalid;
    // A full copy, not a pointer: if the third of 5 pieces does not fit, writing it back also
    // takes away the first two.
    const _ST_ITEM_INVEN before = *inven;
    for (int i = 0; i < gift.num; ++i) {
        int pk = -1, accepted = 0;
        if (addItemToInven(0, gift.value, 1, &pk, &accepted) != 0 || accepted != 1) {
            *inven = before;
            return GiftGrant::Refused;
        }
    }
    saveGuild();
    return GiftGrant::Granted;
}

std::string boundedServerText(const std::string& text) {
    if (text.size() <= kServerTextMax) return text;
    // text[n] is the first byte cut off. While it is a UTF-8 continuation byte (10xxxxxx) the cut
    // moves back: for a three-byte character at 511 to 513, n goes from 512 to 511 and the whole
    // character is dropped.
    size_t n = kServerTextMax;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

_MMSDI_REWARD_NFO giftRewardRecord(const INBOX_MSG_INFO& gift) {
    _MMSDI_REWARD_NFO reward;
    resetRewardInfo(&reward);
    if (gift.type == "GIFT_ITEM") {
        reward.type = REWARD_ITEM;
        reward.id = gift.value;
    } else {
        // Types other than "GIFT_ITEM" and "GIFT_GEM" come out as gold, so the type has to be
        // checked beforehand.
        reward.type = gift.type == "GIFT_GEM" ? REWARD_GEM : REWARD_GOLD;
    }
    reward.count = gift.num;
    return reward;
}
