/*
 * Builds a scrolling list of rewards from a table and lets each one be collected once the found
 * count reaches its need. init reads the counts first, because the row states depend on them, then
 * the rows, then the layout. A collect button on a row opens a popup that describes the reward,
 * and the popup's own button grants it, marks the row collected and writes the states to the save.
 * The button handlers capture a row's index in rows_, and markers_ runs parallel to it, so the
 * order and size of rows_ must not change once the list is built.
 */
#include "frontend/MainInGameMenuSceneDetailLuckyCat.h"

#include <algorithm>
#include <filesystem>

#include "data/progress/EventFlags.h"
#include "data/progress/MainSave.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/records/ItemInfo.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/store/SaveFiles.h"
#include "data/store/TableText.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/base/SafeFormat.h"
#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "frontend/HelpMessagePopup.h"
#include "frontend/InGameMenuScene.h"
#include "frontend/LobbyScene.h"
#include "frontend/MainInGameMenuScene.h"
#include "frontend/TemplateRowList.h"
#include "stage/GoldGemInfo.h"

using eng::ui::requireByName;
using eng::ui::requireByPath;
using eng::ui::seekByName;
using eng::ui::setTextOf;
using eng::ui::setTouchEndedHandler;

namespace {
// Help lies above the collect popup, which matches the Back key closing help first.
constexpr int kHelpZOrder = 3;
constexpr int kPopupZOrder = 2;
const eng::Color3B kDimmed{128, 128, 128};

void setShown(eng::Node* node, bool shown) {
    if (node) node->setVisible(shown);
}

// A null node fails the cast and is ignored, so callers can pass a failed lookup straight in.
// White removes the dim tint again, so one button can switch either way.
void setUsable(eng::Node* node, bool usable) {
    auto* w = dynamic_cast<eng::ui::Widget*>(node);
    if (!w) return;
    w->setEnabled(usable);
    w->setBright(usable);
    w->setColor(usable ? eng::Color3B::white() : kDimmed);
}

// An icon name from a table: a plain file name in its folder, or nothing.
void loadIcon(eng::Node* node, const std::string& folder, const std::string& name, const std::string& where) {
    auto* icon = dynamic_cast<eng::ui::ImageView*>(node);
    if (!icon) return;
    // "-1" counts as no icon, and a slash is refused so the name stays directly inside the folder:
    // "a.png" passes, "sub/a.png" does not. After a refusal the node keeps the picture it already
    // had.
    if (name.empty() || name == "-1" || !eng::isPlainRelativePath(name) || name.find('/') != std::string::npos) {
        eng::reportMissingLookup(eng::LookupKind::File, name, where);
        return;
    }
    icon->loadTexture(folder + name);
}

// The leader is the first entry of the party list. The result is null for a missing or empty
// party, so rewards that go to a hero must check it.
_ST_J_HERO_INFO* partyLeader() {
    auto* party = getPartyListP();
    return party && !party->empty() ? party->front() : nullptr;
}

// The screen that holds the tab's holder: the trophy room or the main menu hub.
template <class T>
T* ownerOf(eng::Node* node) {
    // The walk starts at the parent and returns the nearest match, so it finds nothing until the
    // layer has been added to the tree. During init it would always give null.
    for (eng::Node* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (auto* t = dynamic_cast<T*>(n)) return t;
    return nullptr;
}

// Points into the table's own storage instead of copying the row. A missing table and a missing
// key both give null.
const std::string* tableRow(const char* table, const std::string& key) {
    const auto* rows = GameFileDataInfo::getInstance()->getTable(table);
    if (!rows) return nullptr;
    auto it = rows->find(key);
    return it == rows->end() ? nullptr : &it->second;
}
}  // namespace

// The output is cleared before any check, so a failed read can't leave old ids behind. An empty
// array is a valid save and returns true.
bool readLuckyDragonSave(const cJSON* doc, std::vector<std::string>& collected) {
    collected.clear();
    const cJSON* list = doc ? cJSON_GetObjectItemCaseSensitive(doc, "nekoinfo") : nullptr;
    if (!cJSON_IsArray(list)) return false;
    const cJSON* id = nullptr;
    cJSON_ArrayForEach(id, list) {
        // The cap counts the ids kept, so skipped entries don't use it up.
        if (collected.size() >= size_t(kMaxCollectedIds)) break;
        if (cJSON_IsString(id) && id->valuestring) collected.push_back(id->valuestring);
    }
    return true;
}

bool loadLuckyDragonData(std::vector<_MIGMDL_LUCKY_CAT_INFO>& rows, int found) {
    rows.clear();
    std::vector<std::string> collected;
    const std::string path = getSaveDataFullPath(SAVE_LUCKY_CAT);
    std::error_code ec;
    // A missing file means nothing has been collected yet. A file that can't be read stops the
    // load instead, because treating it as empty would offer collected rewards a second time.
    if (!path.empty() && std::filesystem::exists(path, ec)) {
        CJsonPtr doc = loadJsonDocument(path);
        if (!readLuckyDragonSave(doc.get(), collected)) {
            ENG_WARN("lucky dragons: save kind 14 is unreadable; no rows");
            return false;
        }
    }
    const auto* lines = GameFileDataInfo::getInstance()->getLineList(MainInGameMenuSceneDetailLuckyCat::kTable);
    // Without the table there are no rows, but the save was fine, so this still counts as success.
    if (!lines) return true;
    for (const std::string& line : *lines) {
        if (rows.size() >= size_t(MainInGameMenuSceneDetailLuckyCat::kMaxRows)) break;
        _MIGMDL_LUCKY_CAT_INFO r;
        r.id = table_text::field(line, 0);
        // Lines without a real id are dropped before they count towards kMaxRows.
        if (r.id.empty() || r.id == "-1") continue;
        // A negative need becomes 0, which makes the row collectable even with nothing found.
        r.needed = std::max(0, table_text::toInt(table_text::field(line, 1)));
        r.titleKey = table_text::field(line, 2);
        r.rewardKind = table_text::field(line, 3);
        r.rewardValue = table_text::field(line, 4);
        const bool done = std::find(collected.begin(), collected.end(), r.id) != collected.end();
        // A saved id wins over the count. With a need of 10, 7 found gives 0 and 10 found gives 1,
        // but a row whose id is saved gives 2 whatever the count.
        r.state = done ? 2 : found >= r.needed ? 1 : 0;
        rows.push_back(std::move(r));
    }
    return true;
}

// A missing layout still returns true and leaves an empty layer with base_ unset, which the list
// code checks before use.
bool MainInGameMenuSceneDetailLuckyCat::init() {
    if (!Layer::init()) return false;
    getObatinNekoInfo(&total_, &found_);
    loadLuckyDragonData(rows_, found_);
    eng::Node* root = eng::ui::LayoutLoader::createNode(kLayout);
    eng::Node* base = root ? requireByName(root, "base") : nullptr;
    // Made before the layout check so that Back still works when the layout could not be loaded.
    // It is only registered in onEnter.
    keys_ = eng::EventListenerKeyboard::create();
    keys_->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) onBackKeyReleased();
    };
    if (!base) return true;
    addChild(root);
    base_ = base;
    setTouchEndedHandler(requireByPath(base, "box/btn_close"), [this](eng::ui::Widget*) { pressCloseButton(); });
    setTouchEndedHandler(requireByName(base, "btn_help"), [this](eng::ui::Widget*) { pressHelpButton(); });
    show_detail_lucky_dragon_layout();
    return true;
}

void MainInGameMenuSceneDetailLuckyCat::onEnter() {
    Layer::onEnter();
    // Registered on each entry and removed in onExit, so the handler, which holds a raw this,
    // isn't called while the layer is off the screen.
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys_.get(), this);
}

void MainInGameMenuSceneDetailLuckyCat::onExit() {
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(keys_.get());
    Layer::onExit();
}

// A collected row loses both buttons. Otherwise only the collect button changes, usable in state 1
// and dimmed in state 0, while the other keeps what the layout gave it. Call this after every
// change of state.
void MainInGameMenuSceneDetailLuckyCat::paintRowButtons(const _MIGMDL_LUCKY_CAT_INFO& r) {
    eng::Node* item = r.row.get();
    if (!item) return;
    eng::Node* collect = requireByName(item, "btn_collect_select");
    eng::Node* disabled = requireByName(item, "btn_collect_dis");
    if (r.state == 2) {
        setShown(collect, false);
        setShown(disabled, false);
    } else {
        setUsable(collect, r.state == 1);
    }
}

void MainInGameMenuSceneDetailLuckyCat::show_detail_lucky_dragon_layout() {
    eng::Node* base = base_.get();
    auto* list = base ? eng::ui::requireByName<eng::ui::ScrollView>(base, "list_panel") : nullptr;
    if (!list) return;
    // Fresh markers, one per row, must exist before the row handlers that index them can run.
    markers_.assign(rows_.size(), {});
    stackTemplateRows(list, rows_.size(), kRowLayout, [this](size_t i, eng::Node* item) {
        _MIGMDL_LUCKY_CAT_INFO& r = rows_[i];
        const int index = int(i);
        r.row = item;
        setTextOf(requireByName(item, "title"), getLocalString(r.titleKey));
        setTextOf(requireByName(item, "bmfont_number"), std::to_string(r.needed));
        setShown(requireByName(item, "select"), false);
        item->setTag(index);
        passRowTouches(item, [this, index](eng::ui::TouchEventType type) { pressListItemSelectButton(index, type); });
        // Both buttons share one handler, and pressCollectButton refuses only collected rows, so a
        // locked row can still open the popup to show its reward and progress.
        for (const char* name : {"btn_collect_select", "btn_collect_dis"}) {
            eng::Node* button = requireByName(item, name);
            if (!button) continue;
            button->setTag(index);
            setTouchEndedHandler(button, [this, index](eng::ui::Widget*) { pressCollectButton(index); });
        }
        // Must follow the assignment of r.row, since the painting finds the buttons through it.
        paintRowButtons(r);
    });
}

void MainInGameMenuSceneDetailLuckyCat::pressListItemSelectButton(int index, eng::ui::TouchEventType type) {
    selectTappedRow(rows_, markers_, index, type);
}

void MainInGameMenuSceneDetailLuckyCat::pressCollectButton(int index) {
    // The negative test comes before the cast to size_t, which would turn -1 into a huge index.
    // State 0 passes on purpose: the popup disables its own button for it.
    if (index < 0 || size_t(index) >= rows_.size() || rows_[size_t(index)].state == 2) return;
    showCollectPopup(index);
}

// The old popup goes first, so at most one is open, and a bad index simply leaves none.
void MainInGameMenuSceneDetailLuckyCat::showCollectPopup(int index) {
    removeCollectPopup();
    if (index < 0 || size_t(index) >= rows_.size()) return;
    const _MIGMDL_LUCKY_CAT_INFO& r = rows_[size_t(index)];
    eng::Node* popup = eng::ui::LayoutLoader::createNode(kCollectLayout);
    if (!popup) return;
    addChild(popup, kPopupZOrder);
    // Remembered before the box is looked up, so a popup whose layout lacks the box can still be
    // closed with Back.
    collectPopup_ = popup;
    eng::Node* box = requireByPath(popup, "base/box");
    if (!box) return;
    setTouchEndedHandler(requireByName(box, "btn_close"), [this](eng::ui::Widget*) { pressPopupCloseButton(); });
    eng::Node* collect = requireByName(box, "btn_collect_select");
    eng::Node* disabled = requireByName(box, "btn_collect_dis");
    if (collect) collect->setTag(index);
    setTouchEndedHandler(collect, [this, index](eng::ui::Widget*) { pressPopupCollectButton(index); });
    if (r.state == 2) {
        setShown(collect, false);
        setShown(disabled, false);
    } else if (r.state == 0) {
        setUsable(collect, false);
    }
    // The found count is not capped: 7 found of 10 shows "7/10", and 12 found shows "12/10".
    setTextOf(requireByPath(box, "luckycat_panel/text"), eng::formatText("%d/%d", found_, r.needed));

    eng::Node* rewards = requireByName(box, "reward_panel");
    if (!rewards) return;
    // All panels are hidden first and the matching branch shows one, so an unknown reward kind
    // shows none.
    for (const char* name : kRewardPanels) setShown(requireByName(rewards, name), false);
    const std::string where = "lucky dragon " + r.id;
    // May return null when the panel is missing, so each branch tests the result before filling
    // it.
    auto show = [&](const char* name) {
        eng::Node* panel = requireByName(rewards, name);
        setShown(panel, true);
        return panel;
    };
    if (r.rewardKind == "rwt_gold") {
        if (eng::Node* p = show("re_gold_panel")) setTextOf(requireByName(p, "gold_num"), r.rewardValue);
    } else if (r.rewardKind == "rwt_uppoint") {
        if (eng::Node* p = show("re_upgrade_point_panel")) setTextOf(requireByName(p, "point_num"), r.rewardValue);
    } else if (r.rewardKind == "rwt_recipe") {
        // A recipe shows the item it makes under the recipe's own name.
        eng::Node* p = show("re_item_panel");
        // In a recipe row, field 1 is the name key and field 2 the id of the item whose icon is
        // shown. The lookup doesn't depend on the panel, so a bad id is reported even when the
        // panel is missing.
        const std::string* recipe = tableRow("item_craft_recipe_data", r.rewardValue);
        if (!recipe) eng::reportMissingLookup(eng::LookupKind::TableRow, r.rewardValue, "item_craft_recipe_data");
        if (p && recipe) {
            _MMSDI_ITEM_INFO item;
            getItemInfoFromFile(&item, table_text::field(*recipe, 2));
            loadIcon(requireByName(p, "icon"), "Res/icon/itemicon/", item.icon, where);
            setTextOf(requireByName(p, "text_name"), getLocalString(table_text::field(*recipe, 1)));
            setShown(requireByName(p, "count_num"), false);
        }
    } else if (r.rewardKind == "rwt_upgrade") {
        eng::Node* p = show("re_upgrade_panel");
        const std::string* upgrade = tableRow("upgrade_data", r.rewardValue);
        if (!upgrade) eng::reportMissingLookup(eng::LookupKind::TableRow, r.rewardValue, "upgrade_data");
        if (p && upgrade) {
            // Upgrades take their icon from field 3 of the row and their name key from field 1.
            loadIcon(requireByName(p, "icon"), "Res/icon/rndicon/", table_text::field(*upgrade, 3), where);
            setTextOf(requireByName(p, "text_name"), getLocalString(table_text::field(*upgrade, 1)));
        }
    } else if (r.rewardKind == "rwt_item") {
        if (eng::Node* p = show("re_item_panel")) {
            _MMSDI_ITEM_INFO item;
            getItemInfoFromFile(&item, r.rewardValue);
            loadIcon(requireByName(p, "icon"), "Res/icon/itemicon/", item.icon, where);
            setTextOf(requireByName(p, "text_name"), getLocalString(item.nameKey));
            eng::Node* count = requireByName(p, "count_num");
            setShown(count, true);
            // Matches grantReward, which adds exactly one item.
            setTextOf(count, "1");
        }
    } else {
        ENG_WARN("lucky dragon %s: unknown reward kind %s", r.id.c_str(), r.rewardKind.c_str());
    }
}

// Hands out the reward but leaves the row's state alone. The caller marks the row collected only
// on true, so false must mean that the player can try again later.
bool MainInGameMenuSceneDetailLuckyCat::grantReward(const _MIGMDL_LUCKY_CAT_INFO& r) {
    _ST_J_HERO_INFO* leader = partyLeader();
    if (r.rewardKind == "rwt_gold") {
        const int n = table_text::toInt(r.rewardValue);
        if (n > 0) addGold(n);
        // The tab can sit in either screen, so the gold display to refresh is found by looking up
        // the tree. Gold needs no leader.
        if (auto* room = ownerOf<MainInGameMenuScene>(this)) {
            if (eng::Node* vc = room->base() ? seekByName(room->base(), "panel_vc") : nullptr) showGoldGemInfo(vc);
        } else if (auto* hub = ownerOf<InGameMenuScene>(this)) {
            hub->showGoldGemInfo();
        }
        return true;
    }
    if (r.rewardKind == "rwt_uppoint") {
        const int n = table_text::toInt(r.rewardValue);
        if (!leader || n <= 0) return false;
        addHeroUpgradePoint(leader, n);
        saveGuild();
        return true;
    }
    if (r.rewardKind == "rwt_recipe") {
        if (!tableRow("item_craft_recipe_data", r.rewardValue)) return false;
        IdList recipes;
        loadOpenRecipeDataFromFileData(recipes);
        // The list is written only when the id was really added. The grant counts as done either
        // way, so a recipe that is already open doesn't keep the row collectable.
        if (addOpenRecipeId(recipes, r.rewardValue)) saveOpenRecipeData(recipes);
        return true;
    }
    if (r.rewardKind == "rwt_upgrade") {
        // Nothing else happens when the upgrade value can't be set. The follow-up unlock and the
        // hero's changed state come before saveGuild so that the save includes them.
        if (!leader || setHeroUpgradeValue(leader, r.rewardValue, 1) == 0) return false;
        nextUpgradeLockOpen(leader, r.rewardValue);
        changeHeroStateInfoByUpgrade(leader, r.rewardValue);
        saveGuild();
        return true;
    }
    if (r.rewardKind == "rwt_item") {
        int pk = -1, accepted = 0;
        // Both the result code and the accepted count must confirm the item. If the inventory
        // doesn't take it, the function leaves before saving and the row stays collectable.
        if (addItemToInven(0, r.rewardValue, 1, &pk, &accepted) != kInvenOk || accepted != 1) return false;
        saveGuild();
        return true;
    }
    return false;
}

// Grants first and records afterwards, so a failed grant never uses up the row.
void MainInGameMenuSceneDetailLuckyCat::pressPopupCollectButton(int index) {
    if (index < 0 || size_t(index) >= rows_.size()) return;
    // The state is checked again here because the popup's button only carries an index. After a
    // success it is 2, so a second press does nothing.
    _MIGMDL_LUCKY_CAT_INFO& r = rows_[size_t(index)];
    // Locked rows cannot be collected either (their button is disabled).
    if (r.state != 1) return;
    if (!grantReward(r)) {
        ENG_WARN("lucky dragon %s: the reward %s could not be granted; it stays collectable", r.id.c_str(),
                 r.rewardValue.c_str());
        removeCollectPopup();
        return;
    }
    // Set before the repaint and the save, since both read it.
    r.state = 2;
    // Only the trophy room's badge is lowered; in the main menu hub this step is skipped.
    if (auto* room = ownerOf<MainInGameMenuScene>(this)) room->changeAlertNum(0, -1);
    paintRowButtons(r);
    // Moves the highlight to the collected row and clears it on the others.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (eng::Node* row = rows_[i].row.get()) setShown(seekByName(row, "select"), int(i) == index);
    std::vector<LUCKY_DRAGON_STATE> states;
    // The save call gets the state of every row, not just the one that changed.
    for (const auto& row : rows_) states.push_back({row.id, row.state});
    saveLuckyCataInfo(states);
    // Comes last because the press came from a button inside this popup.
    removeCollectPopup();
}

// The screen that owns the holder removes it together with this layer; with no such screen above
// it, the layer removes itself. The layer may be destroyed by this, so nothing should follow.
void MainInGameMenuSceneDetailLuckyCat::pressCloseButton() {
    if (auto* room = ownerOf<MainInGameMenuScene>(this)) room->removeTabHolder();
    else if (auto* hub = ownerOf<InGameMenuScene>(this)) hub->removePopupNode();
    else removeFromParent();
}

void MainInGameMenuSceneDetailLuckyCat::pressHelpButton() {
    removeHelpPopup();
    helpPopup_ = showHelpMessagePopup(this, kHelpRow, kHelpZOrder, [this] { removeHelpPopup(); });
}

// The weak reference is empty if the popup is already gone, so calling this twice or with no popup
// open is harmless.
void MainInGameMenuSceneDetailLuckyCat::removeCollectPopup() {
    if (eng::Node* p = collectPopup_.get()) p->removeFromParent();
    collectPopup_.reset();
}

void MainInGameMenuSceneDetailLuckyCat::removeHelpPopup() {
    if (eng::Node* p = helpPopup_.get()) p->removeFromParent();
    helpPopup_.reset();
}

// Each press closes one thing, topmost first. With help open over the collect popup, the first
// press closes help, the second the popup, and the third goes to the lobby.
void MainInGameMenuSceneDetailLuckyCat::onBackKeyReleased() {
    if (helpPopup_) {
        removeHelpPopup();
        return;
    }
    if (collectPopup_) {
        removeCollectPopup();
        return;
    }
    gotoLobby(false);
}
