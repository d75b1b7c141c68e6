/*
 * Lists server events as inbox rows, either plain notices or gifts, and lets the player collect
 * each gift once. init prepares only the frame; show_detail_inbox_layout then loads the event
 * document and the store of acted events and builds the rows. A notice is done with one tap, while
 * a gift goes through pressCollectButton, a leader check, a popup and pressPopupCollectButton,
 * which grants first and stamps afterwards. The acted key decides whether a gift is still open,
 * and gift rows that share a key are finished together. Message and collect popups share popup_,
 * so one replaces the other.
 */
#include "frontend/MainInGameMenuSceneDetailInBox.h"

#include <algorithm>
#include <cstdlib>

#include "app/services/AdServices.h"
#include "data/records/Boxes.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/PlayHeroSlot.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widget.h"
#include "frontend/HelpMessagePopup.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/ServerEventDocument.h"
#include "frontend/ServerGifts.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::seekByName;
using eng::ui::setTextOf;
using eng::ui::setTouchEndedHandler;

namespace {
constexpr const char* kInboxBanner = "inboxbottmbanner";
// The leader each leader-only item belongs to, by leader slot.
constexpr const char* kSlotLeaders[3] = {"chhero_3", "chhero_10", "chhero_17"};
constexpr size_t kLeaderNameMax = 255;

void setShown(eng::Node* node, bool shown) {
    if (node) node->setVisible(shown);
}

bool isGiftType(const std::string& type) { return type == "GIFT_ITEM" || type == "GIFT_GEM" || type == "GIFT_GOLD"; }

// Does nothing for a node that isn't an image or for an empty path, so the picture already in the
// layout stays.
void loadImage(eng::Node* node, const std::string& path) {
    if (auto* image = dynamic_cast<eng::ui::ImageView*>(node); image && !path.empty()) image->loadTexture(path);
}

// The icon of an item gift: the item's "item_data" icon, a plain file name only.
std::string itemIconPath(const std::string& itemId) {
    const std::string icon = GameFileDataInfo::getInstance()->getOneValueDataFromKeyValMap("item_data", itemId, 4);
    // A slash is refused on top of the path check, which keeps the icon directly inside the item
    // icon folder: "a/b.png" falls back to item_none.png, while "sword.png" is used.
    if (icon == "-1" || icon.empty() || !eng::isPlainRelativePath(icon) || icon.find('/') != std::string::npos) {
        eng::reportMissingLookup(eng::LookupKind::File, icon, "item_data icon of " + itemId);
        return "Res/icon/itemicon/item_none.png";
    }
    return "Res/icon/itemicon/" + icon;
}

}  // namespace

bool MainInGameMenuSceneDetailInBox::init() {
    if (!Layer::init()) return false;
    rows_.clear();
    eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout);
    eng::Node* base = root ? requireByName(root, "base") : nullptr;
    if (!base) return true;  // an empty inbox; the hub can still close it
    addChild(root);
    base_ = base;
    setTouchEndedHandler(requireByPath(base, "box/btn_close"), [this](eng::ui::Widget*) { pressCloseButton(); });
    setTextOf(requireByPath(base, "box/text_title"), getLocalString("Event"));
    return true;
}

// Expects the layer to sit in a holder whose parent is the hub. Under any other parent it returns
// null, which callers treat as having no hub to update.
InGameMenuScene* MainInGameMenuSceneDetailInBox::hub() const {
    eng::Node* holder = getParent();
    return holder ? dynamic_cast<InGameMenuScene*>(holder->getParent()) : nullptr;
}

void MainInGameMenuSceneDetailInBox::pressCloseButton() {
    if (InGameMenuScene* h = hub()) h->removePopupNode();
}

void MainInGameMenuSceneDetailInBox::show_detail_inbox_layout() {
    auto* list = base_ ? eng::ui::requireByName<eng::ui::ScrollView>(base_.get(), "list_panel") : nullptr;
    if (!list) return;
    eng::Node* first = requireByName(list, "list_0");
    eng::Node* second = requireByName(list, "list_1");
    if (!first || !second) return;
    // The two layout items serve only as templates: the first gives the origin and the gap between
    // them the row pitch. At y 500 and 380 the step is -120, so the row with index 3 lands at 140.
    setShown(first, false);
    setShown(second, false);
    const eng::Vec2 origin = first->getPosition();
    const float step = second->getPosition().y - origin.y;
    eng::ui::Layout* inner = list->getInnerContainer();
    // The holder starts at the list's own origin, so rows can use the templates' coordinates as
    // they are. It also lets all rows be shifted in one move once the list grows.
    eng::Node* holder = eng::Node::create();
    holder->setAnchorPoint({0, 0});
    holder->setContentSize({inner ? inner->getContentSize().width : 0.f, 1.f});
    list->addChild(holder);

    const ServerEventDocument doc = loadServerEventDocument();
    // Loaded once for the whole layout; the collect handlers load the store again, because it may
    // have changed by then.
    const CJsonPtr store = loadActedEventStore();
    float lowestBottom = origin.y;
    for (const ServerEvent& e : doc.events) {
        if (e.type != "INBOX" && !isGiftType(e.type)) continue;
        if (e.array == "ADDATA") continue;
        if (int(rows_.size()) >= kMaxRows) {
            ENG_LOG("inbox: more than %d rows; the rest are not shown", kMaxRows);
            break;
        }
        eng::Node* part = eng::ui::LayoutLoader::createNode(kRowLayout);
        eng::Node* item = part ? requireByPath(part, "base/list_item") : nullptr;
        // Ends the loop instead of skipping one event, since each row is made from the same
        // layout.
        if (!item) break;
        // Counts rows built, not events read, so filtered events leave no gap in the list. The
        // handlers capture this index and not a reference, because rows_ may reallocate while it
        // grows.
        const int index = int(rows_.size());
        part->setPosition({origin.x, origin.y + float(index) * step});
        holder->addChild(part);
        Row row;
        row.msg.id = e.id;
        row.msg.type = e.type;
        // Title and description come from the server, so both are bounded before they are stored
        // and shown.
        row.msg.title = boundedServerText(e.title);
        row.msg.desc = boundedServerText(e.desc);
        // Only gifts carry a code, value and number; for a notice these fields keep their
        // defaults.
        if (isGiftType(e.type)) {
            row.msg.code = e.code;
            row.msg.value = e.value;
            row.msg.num = e.num;
        }
        row.item = item;
        setTextOf(requireByName(item, "title"), row.msg.title);
        setTextOf(requireByName(item, "text"), row.msg.desc);
        setShown(requireByName(item, "select"), false);
        if (eng::Node* collect = requireByName(item, "btn_collect_select")) {
            setTextOf(collect, getLocalString("Collect"));
            collect->setTag(index);
            setTouchEndedHandler(collect, [this, index](eng::ui::Widget*) { pressCollectButton(index); });
        }
        if (auto* w = dynamic_cast<eng::ui::Widget*>(item)) {
            w->setTag(index);
            w->setTouchEnabled(true);
            // The row doesn't keep touches to itself, so a drag that starts on it can still scroll
            // the list. pressListItemSelectButton then has to tell a tap from a drag.
            w->setSwallowTouches(false);
            w->setPropagateTouchEvents(true);
            w->addTouchEventListener([this, index](eng::Ref*, eng::ui::TouchEventType t) { pressListItemSelectButton(index, t); });
        }
        eng::Node* reward = requireByName(item, "panel_reward_item");
        // Worked out here because row is moved into rows_ below and its message can't be relied on
        // after that.
        const bool acted = isEventActed(store.get(), inboxActedKey(row.msg));
        if (e.type == "INBOX") {
            setShown(reward, false);
            setShown(seekByName(item, "btn_collect_select"), false);
        } else {
            setShown(reward, true);
            if (reward) {
                const std::string icon = e.type == "GIFT_ITEM" ? itemIconPath(e.value)
                                         : e.type == "GIFT_GEM" ? "Res/icon/icon_crystal.png"
                                                                : "Res/icon/icon_gold.png";
                loadImage(requireByName(reward, "icon"), icon);
                setTextOf(requireByName(reward, "num"), eng::formatText("%d", e.num));
            }
        }
        rows_.push_back(std::move(row));
        // Uses the stored row, since the local one has been moved from. It runs after the reward
        // panel was shown, so a collected gift ends with the panel hidden again.
        if (acted) showActedLook(rows_.back());
        lowestBottom = part->getPosition().y;
    }
    // Grow the list to hold every row.
    if (inner && !rows_.empty()) {
        const float innerHeight = inner->getContentSize().height;
        // The part of a row that lies below its position point: a height of 100 with anchor 1
        // gives 100, with anchor 0.5 gives 50.
        const float rowHeight = first->getContentSize().height * first->getScaleY() * first->getAnchorPoint().y;
        // Space above the first row, plus the span of the rows, plus the last row's lower part.
        // With an inner height of 600, the origin at 540, the lowest row at -60 and a row height
        // of 100, this is 60 + 600 + 100 = 760. The holder then moves up by 160, so the first row
        // sits at 700, still 60 below the top.
        const float needed = (innerHeight - origin.y) + (origin.y - lowestBottom) + rowHeight;
        if (innerHeight < needed) {
            holder->setPositionY(needed - innerHeight);
            list->setInnerContainerSize({inner->getContentSize().width, needed});
        }
    }
    if (adMobIsAvailable(kInboxBanner)) showAdMobScreen(kInboxBanner, this);
}

// A notice only changes its box picture; a gift also loses its collect button and reward panel.
void MainInGameMenuSceneDetailInBox::showActedLook(Row& row) {
    eng::Node* item = row.item.get();
    if (!item) return;
    loadImage(requireByName(item, "box_collect"), kActedImage);
    if (row.msg.type != "INBOX") {
        setShown(seekByName(item, "btn_collect_select"), false);
        setShown(seekByName(item, "panel_reward_item"), false);
    }
}

void MainInGameMenuSceneDetailInBox::pressListItemSelectButton(int index, eng::ui::TouchEventType type) {
    if (index < 0 || index >= int(rows_.size())) return;
    Row& row = rows_[size_t(index)];
    auto* item = dynamic_cast<eng::ui::Widget*>(row.item.get());
    if (!item) return;
    // The start of the touch is recorded per row and compared when the touch ends.
    if (type == eng::ui::TouchEventType::Began) {
        row.marker.mark(item);
        return;
    }
    if (type != eng::ui::TouchEventType::Ended) return;
    auto* list = base_ ? dynamic_cast<eng::ui::Widget*>(seekByName(base_.get(), "list_panel")) : nullptr;
    // The touch must end inside the visible list and count as a tap for this row's marker, so
    // scrolling neither selects a row nor marks a notice as read.
    if (!list || !list->hitTest(item->getTouchEndPosition()) || !row.marker.isTap(item)) return;
    for (Row& r : rows_)
        if (eng::Node* it = r.item.get()) setShown(seekByName(it, "select"), &r == &row);
    // For gifts a tap ends with the selection; their stamp is set only after a successful grant.
    if (row.msg.type != "INBOX") return;
    loadImage(requireByName(item, "box_collect"), kActedImage);
    checkInBoxAlertNumber();
    stampActedEvent(row.msg.id);
}

// Lowers the number on the hub's inbox button by one, reading the current value from its label:
// "3" becomes 2. A label without a number reads as 0 and stays 0, and a hidden badge is left
// alone.
void MainInGameMenuSceneDetailInBox::checkInBoxAlertNumber() {
    InGameMenuScene* h = hub();
    eng::Node* alert = h && h->base() ? eng::ui::findByPath(h->base(), "btn_inbox/alert") : nullptr;
    if (!alert || !alert->isVisible()) return;
    const int n = std::atoi(eng::ui::textOf(seekByName(alert, "number")).c_str());
    showAlertNumber(alert, n > 0 ? n - 1 : 0);
}

void MainInGameMenuSceneDetailInBox::pressCollectButton(int index) {
    if (index < 0 || index >= int(rows_.size())) return;
    const INBOX_MSG_INFO& msg = rows_[size_t(index)].msg;
    if (msg.type == "INBOX") return;
    // A gift already collected (also through another row with its code) is not offered again.
    if (isEventActed(loadActedEventStore().get(), inboxActedKey(msg))) return;
    if (checkLeaderEquipItem(index) == 1) showCollectPopup(index);
}

// Returns 1 when the gift may be collected. Only an item whose option row names one of the three
// leaders is restricted: one for chhero_10 needs slot 1, so with slot 0 a message appears and the
// result is 0. Gems, gold, items naming no listed leader and a current slot outside 0 to 2 all
// pass.
int MainInGameMenuSceneDetailInBox::checkLeaderEquipItem(int index) {
    if (index < 0 || index >= int(rows_.size())) return 0;
    const INBOX_MSG_INFO& msg = rows_[size_t(index)].msg;
    if (msg.type != "GIFT_ITEM") return 1;
    const std::string hero = GameFileDataInfo::getInstance()->getOneValueDataFromKeyValMap("item_equip_option_data", msg.value, 4);
    const int slot = getPlayHeroSlotInfo()->slot;
    for (int s = 0; s < 3; ++s) {
        if (hero != kSlotLeaders[s]) continue;
        if (slot == 0 || slot == 1 || slot == 2) {
            if (slot != s) {
                showLeaderNotEquipCommonMsgPopup(hero);
                return 0;
            }
        }
        return 1;
    }
    return 1;
}

// Clears popup_ first, so a message raised from the collect popup takes its place and doesn't
// stack on it.
void MainInGameMenuSceneDetailInBox::showMessage(const std::string& text) {
    removeCollectPopup();
    popup_ = showCommonMessagePopup(this, text, 1, [this] { pressPopuCmdMsgCloseButton(); });
}

void MainInGameMenuSceneDetailInBox::showLeaderNotEquipCommonMsgPopup(const std::string& heroId) {
    std::string name = getLocalString(heroId);
    if (name.size() > kLeaderNameMax) name = boundedServerText(name).substr(0, kLeaderNameMax);
    showMessage(eng::formatText(getLocalString("gift_leader_false"), name, name));
}

void MainInGameMenuSceneDetailInBox::showCollectPopup(int index) {
    if (index < 0 || index >= int(rows_.size())) return;
    removeCollectPopup();
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/popup_common_reward_0.csb");
    if (!popup) return;
    // Z-order 1 puts the popup above the list layout, which was added at the default order.
    addChild(popup, 1);
    popup_ = popup;
    eng::Node* info = requireByPath(popup, "base/info_panel");
    if (!info) return;
    setTextOf(requireByName(info, "text_open"), getLocalString("Bonus"));
    if (eng::Node* close = requireByName(info, "btn_close")) {
        close->setTag(index);
        setTextOf(close, getLocalString("COLLECT"));
        setTouchEndedHandler(close, [this, index](eng::ui::Widget*) { pressPopupCollectButton(index); });
    }
    setShown(requireByName(info, "vc_panel"), false);
    setShown(requireByName(info, "item_panel"), false);
    const _MMSDI_REWARD_NFO reward = giftRewardRecord(rows_[size_t(index)].msg);
    showPopupReward(&reward, info);
}

void MainInGameMenuSceneDetailInBox::pressPopupCollectButton(int index) {
    if (index < 0 || index >= int(rows_.size())) return;
    const INBOX_MSG_INFO msg = rows_[size_t(index)].msg;
    const std::string key = inboxActedKey(msg);
    // The acted key first: a second row with the same code was granted already.
    if (isEventActed(loadActedEventStore().get(), key)) {
        removeCollectPopup();
        return;
    }
    // The grant comes before the stamp, so a refused gift is never recorded as collected. Refused
    // shows the inventory-full text, and any other failure the invalid-gift text.
    const GiftGrant granted = grantServerGift(msg);
    if (granted != GiftGrant::Granted) {
        // Nothing granted, nothing stamped: the row stays collectable.
        showMessage(getLocalString(granted == GiftGrant::Refused ? "msg_inven_full" : "msg_gift_invalid"));
        return;
    }
    if (InGameMenuScene* h = hub()) h->showGoldGemInfo();
    stampActedEvent(key);
    // Gift rows with the same key were settled by this one grant, so each gets the acted look and
    // lowers the badge by one: two rows sharing a code turn "3" into 1.
    for (Row& r : rows_)
        if (r.msg.type != "INBOX" && inboxActedKey(r.msg) == key) {
            showActedLook(r);
            checkInBoxAlertNumber();
        }
    removeCollectPopup();
}

// Closes whichever popup is open, collect or message, and does nothing when there is none.
void MainInGameMenuSceneDetailInBox::removeCollectPopup() {
    if (eng::Node* p = popup_.get()) p->removeFromParent();
    popup_.reset();
}
