/*
 * Shows the party, the band list and the attack gauges on a stage start layout and keeps them in
 * step with the party. The party list itself is the shared state: a tap on a slot or band row
 * changes it, saves the guild, redraws what depends on it and checks the stage's conditions again,
 * which switches the start button. loadScreenLayout must succeed first, because the panels are
 * looked up under base_. Starting the play settles the formation before the loading route is
 * taken.
 */
#include "stage/StagePartyPanels.h"

#include <algorithm>

#include "data/progress/EventFlags.h"
#include "data/progress/MainSave.h"
#include "data/progress/StagePlay.h"
#include "data/records/Guild.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"
#include "data/util/GameUtils.h"
#include "data/util/Language.h"
#include "data/util/NodeUtils.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Widget.h"
#include "stage/ScreenRoutes.h"
#include "stage/ScreenWidgets.h"

using stage_ui::need;

namespace {

constexpr int kTouchMarkerTag = 1000011;

// Signed on purpose: callers compare it with int limits and count down from partySize() - 1, which
// must be -1 for an empty party.
int partySize() { return int(getPartyListP()->size()); }

// Without a hero the old image stays, so callers that may have an empty slot hide the illustration
// themselves.
void showIllust(eng::Node* illust, const _ST_J_HERO_INFO* hero) {
    if (!illust || !hero) return;
    stage_ui::loadImage(illust, "Res/illust/" + hero->portrait);
}

}  // namespace

// The layout is attached before base is looked up, so it stays on the screen even when the result
// is false.
bool StagePartyPanels::loadScreenLayout(const std::string& file) {
    eng::Node* layout = eng::ui::LayoutLoader::createNode(file);
    if (!layout) return false;
    addChild(layout);
    base_ = need(layout, "base");
    return base_.get() != nullptr;
}

// showPartyList goes first because it may remove heroes from an oversized party, and the steps
// after it read that party. The band symbols are set once more from the party list after the rows
// exist.
void StagePartyPanels::showPartyPanels() {
    showPartyList(true);
    showBandList();
    checkBandPartySymbol();
    showPartyAttackInfo();
    checkBattleAttackCondition();
}

void StagePartyPanels::moveTitleBarToTop() {
    eng::Node* bg = base_.get() ? need(base_.get(), "bg") : nullptr;
    if (!bg) return;
    for (const char* name : {"box_text", "text_title", "button_back"})
        if (eng::Node* w = need(bg, name)) nodeMoveToTopPos(w, false);
}

void StagePartyPanels::showPanelTexts() {
    eng::Node* base = base_.get();
    if (!base) return;
    for (const char* panel : {"party_panel", "leader_only_panel"})
        if (eng::Node* p = need(base, panel)) stage_ui::setTextOf(p, "text_leader", getLocalString("Leader"));
    if (eng::Node* p = need(base, "party_panel")) stage_ui::setTextOf(p, "text_heroes", getLocalString("Heroes"));
    if (eng::Node* p = need(base, "band_panel")) stage_ui::setTextOf(p, "text_band", getLocalString("Band"));
}

// With first true the removable slots also get their click listeners. Redraws pass false, so that
// a slot doesn't have its listener added again after each change.
void StagePartyPanels::showPartyList(bool first) {
    eng::Node* base = base_.get();
    if (!base) return;
    eng::Node* leaderOnly = need(base, "leader_only_panel");
    eng::Node* party = need(base, "party_panel");
    stage_ui::setVisible(leaderOnly, false);
    stage_ui::setVisible(party, false);

    // Below 1 means the stage sets no size, and all four slots are open. A required size of 3
    // opens positions 0 to 2 and locks position 3.
    const int required = requiredPartySize();
    const int limit = required < 1 ? 4 : required;
    if (required >= 1 && partySize() > limit) {
        auto* list = getPartyListP();
        // Removal runs from the back, so the indexes still to be visited stay valid and the leader
        // at 0 is kept. A party of 4 with a limit of 2 loses index 3, then index 2.
        for (int i = partySize() - 1; i >= limit; --i) removeHeroFromParty((*list)[size_t(i)]);
        saveGuild();
    }

    // A leader-only stage uses its own panel and returns early, so the four-slot panel stays
    // hidden and no slot listener is added.
    if (required == 1) {
        stage_ui::setVisible(leaderOnly, true);
        if (leaderOnly) {
            if (eng::Node* button = need(leaderOnly, "button_leader")) {
                stage_ui::setVisible(need(button, "lock"), false);
                showIllust(need(button, "illust_hero_small"), getPartyHeroAt(0));
            }
            if (auto* custom = dynamic_cast<eng::ui::Widget*>(need(leaderOnly, "button_customize"))) {
                stage_ui::setText(custom, getLocalString("Customize"));
                stage_ui::onClick(custom, [this] { pressHeroMenuButton(); });
            }
        }
        return;
    }

    stage_ui::setVisible(party, true);
    if (!party) return;
    const char* slots[] = {"button_leader", "button_party0", "button_party1", "button_party2"};
    for (int pos = 0; pos < 4; ++pos) {
        auto* slot = dynamic_cast<eng::ui::Widget*>(need(party, slots[pos]));
        if (!slot) continue;
        stage_ui::setVisible(need(slot, "lock"), pos >= limit);
        eng::Node* illust = need(slot, "illust_hero_small");
        if (pos < partySize()) {
            showIllust(illust, getPartyHeroAt(pos));
            stage_ui::setVisible(illust, true);
        } else {
            stage_ui::setVisible(illust, false);
        }
        // Position 0, the leader, gets no listener, so a tap here can't remove the leader. Locked
        // positions get none either.
        if (first && pos >= 1 && pos < limit) {
            slot->setTag(pos);
            slot->setTouchEnabled(true);
            slot->addClickEventListener([this, pos](eng::Ref*) { pressPartySlotButton(pos); });
        }
    }
    if (auto* custom = dynamic_cast<eng::ui::Widget*>(need(party, "button_customize"))) {
        stage_ui::setText(custom, getLocalString("Customize"));
        stage_ui::onClick(custom, [this] { pressHeroMenuButton(); });
    }
}

// Builds one row for each band hero from index 1 on, using the layout's two sample boxes only for
// position, spacing and width. bandRows_ then links each row to its hero for the later symbol
// updates and taps.
void StagePartyPanels::showBandList() {
    eng::Node* base = base_.get();
    eng::Node* bandPanel = base ? need(base, "band_panel") : nullptr;
    auto* scroll = bandPanel ? dynamic_cast<eng::ui::ScrollView*>(need(bandPanel, "bandScroll")) : nullptr;
    if (!scroll) return;
    eng::Node* box1 = need(scroll, "button_band_box1");
    eng::Node* box2 = need(scroll, "button_band_box2");
    if (!box1 || !box2) return;
    box1->setVisible(false);
    box2->setVisible(false);
    // With the boxes at x 60 and 160, left is 60 and step is 100, so the third row stands at 260.
    const float left = box1->getPositionX();
    const float step = box2->getPositionX() - box1->getPositionX();

    bandRows_.clear();
    eng::Node* container = eng::Node::create();
    container->setAnchorPoint({0, 0});
    scroll->addChild(container);
    // In a leader-only stage the rows are for looking at only.
    const bool tappable = requiredPartySize() != 1;
    const int bandSize = getBandSize();
    for (int index = 1; index < bandSize; ++index) {
        _ST_J_HERO_INFO* hero = getBandHeroAt(index);
        eng::Node* row = eng::ui::LayoutLoader::createNode("Res/part_party_icon_info.csb");
        if (!hero || !row) continue;
        auto* button = dynamic_cast<eng::ui::Widget*>(eng::ui::requireByPath(row, "base/button"));
        if (!button) continue;
        // n counts the rows kept so far, not the band index, so a skipped hero leaves no gap. If
        // index 2 is skipped, index 3 is placed as the second row (n 1) but keeps tag 3.
        const int n = int(bandRows_.size());
        row->setPosition(left + float(n) * step, box1->getPositionY());
        container->addChild(row);
        // The tag carries the band index; pressBandSoldierButton finds its row again by this
        // value.
        button->setTag(index);
        if (tappable) {
            // The marker node of a list row; the rows let touches pass on to the scroll area.
            eng::Node* marker = eng::Node::create();
            button->addChild(marker, 0, kTouchMarkerTag);
            button->setTouchEnabled(true);
            button->setSwallowTouches(false);
            button->addTouchEventListener([this, index](eng::Ref*, eng::ui::TouchEventType type) {
                pressBandSoldierButton(index, type);
            });
        } else {
            button->setTouchEnabled(false);
        }
        stage_ui::setVisible(need(button, "icon_lock"), false);
        eng::Node* illust = need(button, "illust_hero_small");
        showIllust(illust, hero);
        if (illust) {
            if (eng::Node* onParty = need(illust, "on_party")) {
                stage_ui::loadImage(onParty, getLocalImgFname("party_banner.png"));
                onParty->setVisible(hero->party != 0);
            }
            stage_ui::setVisible(need(illust, "select_box"), false);
        }
        BandRow entry;
        entry.illust = illust;
        entry.heroPK = hero->heroPK;
        entry.button = button;
        bandRows_.push_back(std::move(entry));
        // The scroll area must reach the row's right edge plus the left margin again. With left
        // 60, step 100 and a box width of 90, the tenth row ends at 1050 and needs a width of
        // 1110. The width only grows, so a short band keeps the layout's own size.
        const float right = left + float(n) * step + box1->getContentSize().width;
        eng::Size inner = scroll->getInnerContainer()->getContentSize();
        if (right + left > inner.width) {
            inner.width = right + left;
            scroll->setInnerContainerSize(inner);
        }
    }
}

// Compares heroPK with the current party list, so the banners follow a removal without building
// the rows again.
void StagePartyPanels::checkBandPartySymbol() {
    for (auto& row : bandRows_) {
        eng::Node* illust = row.illust.get();
        eng::Node* onParty = illust ? illust->getChildByName("on_party") : nullptr;
        if (!onParty) continue;
        bool inParty = false;
        for (const _ST_J_HERO_INFO* member : *getPartyListP()) inParty = inParty || member->heroPK == row.heroPK;
        onParty->setVisible(inParty);
    }
}

// Adds up each member's attack times the weight of its class: 30 with weight 2 and 50 with weight
// 1 give 110. An unknown attribute gives 0. A hero whose class has no table row is reported and
// left out, so the sum is then lower but still usable.
float StagePartyPanels::partyAttackSum(const std::string& attribute) {
    const int index = getAttrNameKeyDbIndex(attribute);
    if (index < 0) return 0.f;
    float sum = 0.f;
    for (const _ST_J_HERO_INFO* hero : *getPartyListP()) {
        const std::string* row = GameFileDataInfo::getInstance()->getValueDataFromKeyValMap("hero_class_data", hero->CharClass);
        if (!row) {
            eng::reportMissingLookup(eng::LookupKind::TableRow, hero->CharClass, "hero_class_data");
            continue;
        }
        // The sixth field (field 5, counted from the key): the class weight of the gauges.
        sum += float(table_text::toInt(table_text::field(*row, 5))) * hero->finalAttr[size_t(index)];
    }
    return sum;
}

void StagePartyPanels::showPartyAttackInfo() {
    eng::Node* base = base_.get();
    eng::Node* panel = base ? need(base, "party_attack_panel") : nullptr;
    auto* scroll = panel ? dynamic_cast<eng::ui::ScrollView*>(need(panel, "party_attack_scroll")) : nullptr;
    // The old gauges go before the new ones are loaded, so repeated calls don't stack them, and
    // the reference is null if loading fails.
    if (eng::Node* old = attackInfo_.get()) old->removeFromParent();
    attackInfo_ = nullptr;
    if (!scroll) return;
    eng::Node* info = eng::ui::LayoutLoader::createNode("Res/part_party_attack_info.csb");
    if (!info) return;
    scroll->addChild(info);
    attackInfo_ = info;
    eng::Node* infoBase = need(info, "base");
    if (infoBase) scroll->setInnerContainerSize(infoBase->getContentSize());
    eng::Node* stats = infoBase ? need(infoBase, "stat_panel") : nullptr;
    if (!stats) return;
    static const std::pair<const char*, const char*> kRows[] = {
        {"gauge_normal_back", "attack_normal"}, {"gauge_water_back", "attack_water"},
        {"gauge_fire_back", "attack_fire"},     {"gauge_earth_back", "attack_earth"},
        {"gauge_wind_back", "attack_wind"}};
    for (const auto& [rowName, attribute] : kRows) {
        eng::Node* row = need(stats, rowName);
        if (!row) continue;
        const float sum = partyAttackSum(attribute);
        const std::string icon = getAttributeicon(attribute);
        if (!icon.empty()) stage_ui::loadImage(need(row, "icon"), icon);
        // The normal attack is measured against its own maximum, the four elements against a
        // shared one. A sum of half the maximum fills 50 percent, and the clamp holds larger sums
        // at 100.
        const float max = std::string(attribute) == "attack_normal" ? kNormalAttackGaugeMax : kElementAttackGaugeMax;
        if (auto* gauge = dynamic_cast<eng::ui::LoadingBar*>(need(row, "gauge")))
            gauge->setPercent(std::clamp(sum / max * 100.f, 0.f, 100.f));
    }
}

// Decides whether the stage may be started and switches the start button to match. Without a stage
// the answer is false. Each condition left empty or below 1 counts as met.
bool StagePartyPanels::checkBattleAttackCondition() {
    bool ok = false;
    if (_ST_STAGE_OBJECT* s = stage_) {
        int total = 0, found = 0;
        getObatinNekoInfo(&total, &found);
        const _ST_J_HERO_INFO* leader = getPartyHeroAt(0);
        const bool leaderOk = s->condition.leader.empty() || (leader && leader->heroId == s->condition.leader);
        // The size must match exactly: a condition of 3 fails with 2 heroes and also with 4. The
        // cat condition below is a minimum instead.
        const bool sizeOk = s->condition.number < 1 || s->condition.number == partySize();
        const bool catsOk = s->condition.mastery < 1 || s->condition.mastery <= found;
        ok = leaderOk && sizeOk && catsOk;
    }
    auto* start = base_.get() ? dynamic_cast<eng::ui::Widget*>(need(base_.get(), "button_start")) : nullptr;
    if (ok) {
        if (start) start->setEnabled(true);
    } else {
        // An unmet condition also closes an open message popup.
        removePopuCmdMsg();
        if (start) start->setEnabled(false);
    }
    return ok;
}

// An empty slot changes nothing but still has the conditions checked. For a filled one the hero is
// removed and saved first, because the three redraws read the changed party.
void StagePartyPanels::pressPartySlotButton(int slot) {
    if (slot < partySize()) {
        removeHeroFromParty(getPartyHeroAt(slot));
        saveGuild();
        showPartyList(false);
        checkBandPartySymbol();
        showPartyAttackInfo();
    }
    checkBattleAttackCondition();
}

// One tap takes two calls: Began notes where the row is, and the end of the touch decides whether
// it was a tap. A bandIndex without a row is ignored.
void StagePartyPanels::pressBandSoldierButton(int bandIndex, eng::ui::TouchEventType type) {
    BandRow* row = nullptr;
    for (auto& r : bandRows_)
        if (eng::Node* b = r.button.get(); b && b->getTag() == bandIndex) row = &r;
    if (!row) return;
    if (type == eng::ui::TouchEventType::Began) {
        row->marker.mark(row->button.get());
        return;
    }
    // Canceled is treated like Ended, and the distance tests below decide in both cases.
    if (type != eng::ui::TouchEventType::Ended && type != eng::ui::TouchEventType::Canceled) return;
    // A tap: neither the row (the list scrolled) nor the finger moved more than 10 points.
    auto* button = dynamic_cast<eng::ui::Widget*>(row->button.get());
    if (row->marker.isTap(button) && eng::ui::isTapWithin(button)) {
        const int required = requiredPartySize();
        // The party is full at the guild's limit or at the stage's required size, whichever is
        // lower. With a limit of 4 and a required size of 2, a third hero is refused, and the
        // screen stays as it was.
        if (partySize() >= getGuildInfo()->maxCombatHero || (required > 0 && partySize() >= required)) return;
        // The selection box moves to the tapped row alone. Its party banner is switched on right
        // here, which is why checkBandPartySymbol isn't called after the hero is added.
        for (auto& r : bandRows_) {
            eng::Node* illust = r.illust.get();
            if (!illust) continue;
            const bool tapped = &r == row;
            stage_ui::setVisible(illust->getChildByName("select_box"), tapped);
            if (tapped) stage_ui::setVisible(illust->getChildByName("on_party"), true);
        }
        // The index was stored when the rows were built, so it is checked against the band's
        // present size.
        if (bandIndex >= 0 && bandIndex < getBandSize()) {
            addHeroToParty(getBandHeroAt(bandIndex));
            saveGuild();
            showPartyList(false);
            showPartyAttackInfo();
        }
    }
    checkBattleAttackCondition();
}

void StagePartyPanels::pressHeroMenuButton() {
    RouteArgs args;
    args.number = heroMenuBackTarget();
    ScreenRoutes::get().go(routes::kHeroMenu, args);
}

void StagePartyPanels::pressMoreButton() {
    // msgPopup_ can hold only one popup, so an earlier one must go before it is overwritten, or it
    // would stay on screen with no reference to remove it by.
    removePopuCmdMsg();
    eng::Node* popup = eng::ui::LayoutLoader::createNode("Res/popup_common_message.csb");
    if (!popup) return;
    addChild(popup, 1);
    msgPopup_ = popup;
    eng::Node* box = eng::ui::requireByPath(popup, "base/box_popup_message");
    if (!box) return;
    eng::Node* title = need(box, "text_title");
    stage_ui::setVisible(title, true);
    if (title) stage_ui::setText(title, getLocalString(stage_ ? stage_->name : ""));
    stage_ui::setTextOf(box, "text_contents", getLocalString(stage_ ? stage_->desc : ""));
    for (const char* name : {"button_ok", "button_close"}) {
        stage_ui::onClick(need(box, name), [this] { pressPopuCmdMsgCloseButton(); });
    }
}

void StagePartyPanels::pressPopuCmdMsgCloseButton() { removePopuCmdMsg(); }

// May be called with no popup open, as checkBattleAttackCondition does on each failed check.
void StagePartyPanels::removePopuCmdMsg() {
    if (eng::Node* popup = msgPopup_.get()) popup->removeFromParent();
    msgPopup_ = nullptr;
}

// Keeps the saved formation while its hero count equals the party size. Otherwise the party is
// placed on default cells in party order: three heroes get (2,2), (2,1) and (1,2). Only the count
// is compared, so swapping one hero for another doesn't move anyone.
void StagePartyPanels::resetFormationForParty() {
    const int size = partySize();
    if (getFormationHeroCount() == size) return;
    static const int kCells[4][2] = {{2, 2}, {2, 1}, {1, 2}, {1, 1}};
    std::vector<FORMATION_HERO_NODE> entries;
    // kCells has four entries, so the loop stops there even if the party is larger.
    for (int i = 0; i < size && i < 4; ++i) {
        FORMATION_HERO_NODE e;
        e.partyIndex = i;
        e.x = kCells[i][0];
        e.y = kCells[i][1];
        entries.push_back(e);
    }
    saveHeroFormationInfo(entries, 0);
}

// The play is started and the formation brought in line with the party before the loading route is
// taken, since that route begins the battle.
void StagePartyPanels::startPlayAndLoad() {
    startStagePlay();
    resetFormationForParty();
    RouteArgs args;
    args.number = 1;  // the loading scene's mode: start the battle
    ScreenRoutes::get().go(routes::kStageLoading, args);
}

// Reacts when the back key is released and ignores other keys. onBack is called unchecked, so it
// must not be empty.
void StagePartyPanels::listenToBackKey(std::function<void()> onBack) {
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [onBack = std::move(onBack)](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) onBack();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}
