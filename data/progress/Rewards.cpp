/*
 * Books the outcome of a battle: what a win or a defeat changes in progress, wallet, inventory,
 * band and saves, and what the result screen receives. winTempStagePlay drives a win and turns the
 * stage's reward blocks and "reward_data" keys into single typed rewards that end in
 * addOneStageReward. The random clear box has its own entry, winStageClearRndBoxReward. The
 * functions share the current stage play, whose amounts, level-up flag and feedback they fill, and
 * an optional screen record; with a null screen rewards are granted but not listed.
 */
#include "data/progress/Rewards.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/MainSave.h"
#include "data/progress/Progress.h"
#include "data/records/Guild.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/records/Items.h"
#include "data/store/GameFileDataInfo.h"
#include "data/store/TableText.h"
#include "data/util/GameUtils.h"
#include "engine/base/Log.h"
#include "host/GameGoogleApiClient.h"
#include "host/HostBridge.h"

namespace {

// Fetched anew at each use, since a soldier reward can change the band. It may be null.
_ST_J_HERO_INFO* leader() { return getBandHeroAt(0); }

// The played stage or act dungeon (play types 0 and 1), or null.
_ST_STAGE_OBJECT* playedStage(const _ST_STAGE_PLAY* play) {
    if (!play) return nullptr;
    if (play->playType == PLAY_ACT_DUNGEON) return getActDungeonObjectP(getGameProgressP()->actId, play->stageId);
    if (play->playType == PLAY_STAGE) return getStageObjectP(play->stageId);
    return nullptr;
}

// The statistics record of the played stage.
_STATISTIC_STAGE_PLAY_INFO* playStatistics(const _ST_STAGE_PLAY* play) {
    if (!play) return nullptr;
    const _ST_STAGE_OBJECT* s = playedStage(play);
    // The stage may have been found outside the current act, so its own act id goes first.
    std::string actId = s ? s->actId : getGameProgressP()->actId;
    return GameStatistic::getInstance()->getStagePlayInfo(actId, play->stageId);
}

// Play time of a statistics record (minutes) as whole seconds.
double playSeconds(const _STATISTIC_STAGE_PLAY_INFO* st) {
    return std::clamp(st->play_time * 60.0, 0.0, 2147483647.0);
}

// The members of a package row: id and count pairs after the key.
std::vector<std::pair<std::string, int>> packageMembers(const std::string& packageId) {
    std::vector<std::pair<std::string, int>> out;
    const std::string* row = GameFileDataInfo::getInstance()->getValueDataFromKeyValMap("package_item_data", packageId);
    if (!row) return out;
    for (int i = 1;; i += 2) {
        // A pair of two "-1" ends the list. A row holding a, 2, b, 0, -1, -1 after its key gives
        // just (a, 2), as b has no count.
        std::string id = table_text::field(*row, i);
        if (id == "-1" && table_text::field(*row, i + 1) == "-1") break;
        int count = boundedAmount(table_text::field(*row, i + 1), kRewardMaxRepeat);
        if (id != "-1" && count > 0) out.emplace_back(id, count);
        if (i > 200) break;
    }
    return out;
}

// A hero id that the hero files know (a reward naming any other id adds nobody).
bool isKnownHero(const std::string& heroId) {
    if (heroId.empty() || heroId == "-1") return false;
    _ST_J_HERO_INFO probe;
    return setHeroBasicData(&probe, heroId) == 1;
}

// The percentage is cut to whole multiples: 250 gives 2, 199 gives 1 and 50 gives 0. The gold
// event in winTempStagePlay keeps the fraction.
double expMultiplier(const _SEVER_PLAY_EVENT_INFO* e) { return e ? double(int(e->num / 100.0)) : 1.0; }

int multipliedExp(int value, const _SEVER_PLAY_EVENT_INFO* expEvent) {
    return int(std::clamp(double(value) * expMultiplier(expEvent), 0.0, double(kRewardMaxExp)));
}

// Grants a clear or score block (id list, reward lines).
void grantBlock(_ST_STAGE_PLAY* play, const std::vector<std::string>& ids, const std::vector<_ST_REWARD_DATA_INFO>& rwd,
                const _SEVER_PLAY_EVENT_INFO* expEvent, StageResultRecord* screen) {
    auto list = [&](int type, const std::string& id, int count) {
        if (screen) screen->rewards.push_back(makeRewardRecord(type, id, count));
    };
    // Keys take precedence: the reward lines are used when there are no keys, and the two are not
    // added together.
    if (ids.empty()) {
        for (const auto& r : rwd) {
            if (r.type == "rwt_item") {
                // A num of 3 becomes three single grants and three rows on the screen; the cap
                // bounds the loop for a damaged number.
                int n = std::clamp(r.num, 0, kRewardMaxRepeat);
                for (int i = 0; i < n; ++i) {
                    addOneStageReward(play, leader(), r.type, r.item, screen);
                    list(REWARD_ITEM, r.item, 1);
                }
            } else if (r.type == "rwt_exp" || r.type == "rwt_gold" || r.type == "rwt_stone" || r.type == "rwt_gem") {
                int n = std::max(0, r.num);
                int value = r.type == "rwt_exp" ? multipliedExp(n, expEvent) : std::min(n, kRewardMaxAmount);
                addOneStageReward(play, leader(), r.type, std::to_string(value), screen);
                list(getRewardType(r.type), r.item, n);
            } else if (r.type == "rwt_merc") {
                addOneStageReward(play, leader(), r.type, r.item, screen);
                list(REWARD_MERC, r.item, 1);
            }
        }
        return;
    }
    for (const auto& k : ids) {
        // Each key is tried as it is and with the leader's hero id appended: "k1" with leader "h1"
        // also tries "k1_h1". winStageReward does nothing for a key without a row, so the second
        // row is optional.
        winStageReward(play, leader(), k, screen);
        if (_ST_J_HERO_INFO* l = leader()) winStageReward(play, l, k + "_" + l->heroId, screen);
    }
}

void fillPickings(StageResultRecord& res, const BattleSceneRecord& b) {
    res.gold = b.gold;
    res.gems = b.gems;
    res.luckyCatsFound = b.luckyCatsFound;
    res.luckyCatsPlaced = b.luckyCatsPlaced;
    res.items = b.items;
}

// Called ahead of the rewards, so the screen gets the level and exp from before them.
void fillLeader(StageResultRecord& res) {
    if (const _ST_J_HERO_INFO* l = leader()) {
        res.leaderLevel = l->level;
        res.leaderExp = l->exp;
        res.leaderMaxExp = l->maxExp;
    }
}

void grantPickedItems(const std::vector<_PLAYING_REWARD_ITEM>& items) {
    for (const auto& it : items) {
        int n = std::clamp(it.count, 0, kRewardMaxRepeat);
        for (int i = 0; i < n; ++i) addItemToInven(0, it.itemId, 1, nullptr);
    }
}

// Has to come last in a booking, because the battle's resources are released here. res holds its
// own copies of the pickings, so the result screen does not need the battle record for them.
void leaveBattle(BattleSceneLink* scene, const StageResultRecord& res) {
    scene->releaseBattleResources(1);
    ScreenServices* services = getScreenServices();
    services->allCleanupMemory();
    androidGarbageGollection();
    services->showResultScreen(res);
}

}  // namespace

// Negative text gives 0, and with a cap of 1000 "1500" gives 1000. The inner max keeps the bounds
// in order, as std::clamp is undefined when the upper one is lower.
int boundedAmount(const std::string& text, int cap) {
    return std::clamp(table_text::toInt(text), 0, std::max(cap, 0));
}

_MMSDI_REWARD_NFO makeRewardRecord(int type, const std::string& id, int count) {
    _MMSDI_REWARD_NFO r;
    resetRewardInfo(&r);
    r.type = type;
    r.id = id;
    r.count = count;
    return r;
}

// The remainder is 0 to 3, so the countdown starts at 4 to 7: a draw of 13 gives 13 % 4 = 1, hence
// 5.
int setGameProgressExecuteCount() {
    _ST_GAME_PROGRESS* p = getGameProgressP();
    p->exeCount = 4 + uniformRand(0, 100000) % 4;
    return p->exeCount;
}

void sendLeaderboardScore(const std::string& boardId, int value) {
    if (boardId == g_stagePointsBoardId) submitLeaderboardScore(boardId, value);
    else if (boardId == g_weeklyBoardId) submitWeeklyLeaderboardScore(value);
}

// The type chooses the branch, and value is an amount for some types and an id for others; unknown
// types do nothing. Gold, stone and gem overwrite the play record while the wallet adds up: after
// grants of 50 and 30, play->gold is 30 and addGold has received both.
void addOneStageReward(_ST_STAGE_PLAY* play, _ST_J_HERO_INFO* hero, const std::string& type, const std::string& value,
                       StageResultRecord* screen) {
    if (type == "rwt_exp") {
        int n = boundedAmount(value, kRewardMaxExp);
        if (play && (play->playType == PLAY_STAGE || play->playType == PLAY_ACT_DUNGEON)) {
            const _STATISTIC_STAGE_PLAY_INFO* st = playStatistics(play);
            // win_num already includes the current win, as winTempStagePlay takes 1 for the first.
            // From the second win on exp is halved in whole numbers, 101 becoming 50.
            if (st && st->win_num > 1) n /= 2;
        }
        bool levelled = false;
        addHeroUnitExpValue(hero, float(n), &levelled, screen ? &screen->messages : nullptr);
        if (levelled && play) play->levelled = true;
    } else if (type == "rwt_gold") {
        int n = boundedAmount(value, kRewardMaxAmount);
        if (play) play->gold = n;
        if (n > 0) addGold(n);
    } else if (type == "rwt_stone") {
        int n = boundedAmount(value, kRewardMaxAmount);
        if (play) play->stone = n;
        if (n > 0) addStone(n);
    } else if (type == "rwt_gem") {
        int n = boundedAmount(value, kRewardMaxAmount);
        if (play) play->gem = n;
        if (n > 0) addGem(n);
    } else if (type == "rwt_item") {
        // rfind with position 0 tests the start of the id. This kind of package gives one of each
        // member whatever its count and notes the members as bought, while "mapkg" below honours
        // the counts and leaves the bought lists alone.
        if (value.rfind("itpkg", 0) == 0) {
            _GEM_SHOP_ITEM_INFO offer;
            initOneGemShopItemInfo(&offer);
            offer.id = value;
            IdList bought, packages;
            loadShopBuyItemDataFromFileData(bought);
            for (const auto& [id, count] : packageMembers(value)) {
                (void)count;
                offer.packageMembers.push_back(id);
                addItemToInven(0, id, 1, nullptr);
                addShopBuyItemId(bought, id);
            }
            loadBuyPackageItemDataFromFileData(packages);
            if (addBuyPackageItem(packages, value)) saveBuyPackageItemData(packages);
            saveShopBuyItemData(bought);
        } else if (value.rfind("mapkg", 0) == 0) {
            for (const auto& [id, count] : packageMembers(value)) addItemToInven(0, id, count, nullptr);
        } else {
            int pk = -1;
            // pk receives the key of the new item, which is needed to look up its type; equipment
            // is the one type noted as bought.
            if (addItemToInven(0, value, 1, &pk) == kInvenOk) {
                const _ST_ITEM* item = searchItemWithPK(0, pk);
                if (item && item->type == ITEM_TYPE_EQUIP) {
                    IdList bought;
                    loadShopBuyItemDataFromFileData(bought);
                    addShopBuyItemId(bought, value);
                    saveShopBuyItemData(bought);
                }
            }
        }
    } else if (type == "rwt_upgrade") {
        if (hero && setHeroUpgradeValue(hero, value, 1) > 0) {
            nextUpgradeLockOpen(hero, value);
            changeHeroStateInfoByUpgrade(hero, value);
        }
    } else if (type == "rwt_unlock_upgrade") {
        if (hero) setHeroUpgradeValue(hero, value, 0);
    } else if (type == "rwt_uppoint") {
        if (hero) addHeroUpgradePoint(hero, boundedAmount(value, kRewardMaxAmount));
    } else if (type == "rwt_merc") {
        // Checked before the open soldier list is touched, so an unknown id is not written to it.
        if (!isKnownHero(value)) {
            ENG_WARN("reward: no hero file for \"%s\"; the soldier reward is skipped", value.c_str());
            return;
        }
        IdList soldiers;
        loadOpenSoldierDataFromFileData(soldiers);
        if (addOpenSoldierId(soldiers, value)) saveOpenSoldierData(soldiers);
        if (addHeroToBand(value, 1) == 1) getScreenServices()->googleAnalyticsHeroBuyLogEvent(value, 2);
    } else if (type == "rwt_recipe") {
        IdList recipes;
        loadOpenRecipeDataFromFileData(recipes);
        if (addOpenRecipeId(recipes, value)) saveOpenRecipeData(recipes);
    }
}

// A row holds its key and then up to five pairs of type and value, in fields 1 to 10. An empty or
// "-1" type skips its own pair, not the rest. A row whose first field differs from the key grants
// nothing.
void winStageReward(_ST_STAGE_PLAY* play, _ST_J_HERO_INFO* hero, const std::string& key, StageResultRecord* screen) {
    auto* t = GameFileDataInfo::getInstance();
    const std::string* row = t->getValueDataFromKeyValMap("reward_data", key);
    if (!row || table_text::field(*row, 0) != key) return;
    const std::string* fb = t->getValueDataFromKeyValMap("reward_feedback_data", key);
    for (int i = 1; i <= 9; i += 2) {
        std::string type = table_text::field(*row, i);
        if (type.empty() || type == "-1") continue;
        std::string value = table_text::field(*row, i + 1);
        int rt = getRewardType(type);
        if (screen) {
            // Relies on the order of the reward constants: types from REWARD_GOLD to REWARD_STONE
            // show an amount, the others an id with count 1. Exp and soldiers get no row here.
            if (rt >= REWARD_GOLD && rt <= REWARD_STONE)
                screen->rewards.push_back(makeRewardRecord(rt, "", boundedAmount(value, kRewardMaxAmount)));
            else if (rt != REWARD_EXP && rt != REWARD_MERC)
                screen->rewards.push_back(makeRewardRecord(rt, value, 1));
        }
        addOneStageReward(play, hero, type, value, screen);
        // The new soldier can change the band, so the leader is fetched again before the next pair
        // uses it.
        if (type == "rwt_merc") hero = leader();
        // Reached only after a pair was granted, so a row without pairs sets no feedback; with
        // several keys the last one stays.
        if (fb && table_text::field(*fb, 1) != "-1" && play) play->feedback = *fb;
    }
}

// Raises each mastery upgrade of the leader whose number of lucky cats is reached. With 12 found,
// a need of 10 and a value of 0 it is set to 1; one already above 0 is skipped, so it is not
// announced at every win.
void checkUpgradeByMasteryPoint(StageResultRecord* screen) {
    int found = 0;
    getObatinNekoInfo(nullptr, &found);
    _ST_J_HERO_INFO* l = leader();
    const auto* lines = GameFileDataInfo::getInstance()->getLineList("mastery_unlock_data");
    if (!l || !lines) return;
    for (const auto& line : *lines) {
        if (line.size() <= 2) continue;
        std::string key = table_text::field(line, 0);
        int need = table_text::toInt(table_text::field(line, 1));
        const _ST_HERO_UPGRADE* up = getStHeroUpgrade(l, key);
        if (found < need || !up || up->value > 0) continue;
        if (setHeroUpgradeValue(l, key, 1) == 2) {
            changeHeroStateInfoByUpgrade(l, key);
            if (screen) screen->messages.push_back({"msg_mastery_add", key, 1});
        }
    }
}

// Overwrites the box with one randomly chosen row of the dungeon. Without a matching row the box
// keeps what it had.
void checkSetDungeon(const std::string& dungeonId, _CLEAR_RN_BOX_OPEN_INFO* box) {
    if (!box) return;
    const auto* lines = GameFileDataInfo::getInstance()->getLineList("x_set_dungeon_reward_data");
    if (!lines) return;
    std::vector<const std::string*> rows;
    for (const auto& line : *lines)
        if (table_text::field(line, 0) == dungeonId) rows.push_back(&line);
    if (rows.empty()) return;  // no fixed reward (and no modulo by zero)
    const std::string& row = *rows[size_t(getRandom(int(rows.size())))];
    box->type = table_text::field(row, 1);
    box->item = table_text::field(row, 2);
    box->value = table_text::field(row, 3);
}

// Unlike addOneStageReward, exp is not halved for repeated wins, and an item's whole count goes
// into one inventory call that also fills box->itemPK.
void addOneClearRandomBoxReward(_ST_STAGE_PLAY* play, _CLEAR_RN_BOX_OPEN_INFO* box, StageResultRecord* screen) {
    if (!box) return;
    if (box->type == "rwt_gold" || box->type == "rwt_stone" || box->type == "rwt_gem") {
        int n = boundedAmount(box->value, kRewardMaxAmount);
        if (box->type == "rwt_gold") {
            if (play) play->gold = n;
            if (n > 0) addGold(n);
        } else if (box->type == "rwt_stone") {
            if (play) play->stone = n;
            if (n > 0) addStone(n);
        } else {
            if (play) play->gem = n;
            if (n > 0) addGem(n);
        }
    } else if (box->type == "rwt_item") {
        int n = boundedAmount(box->value, kRewardMaxRepeat);
        if (n > 0) addItemToInven(0, box->item, n, &box->itemPK);
    } else if (box->type == "rwt_exp") {
        bool levelled = false;
        addHeroUnitExpValue(leader(), float(boundedAmount(box->value, kRewardMaxExp)), &levelled,
                            screen ? &screen->messages : nullptr);
        if (levelled && play) play->levelled = true;
    }
}

// A box that already names an item is granted as it is; an empty one is drawn from the act's box
// data. checkSetDungeon may fill the box, so it has to run before that test.
void winStageClearRndBoxReward(_ST_STAGE_PLAY* play, const _ST_STAGE_OBJECT* stage, _CLEAR_RN_BOX_OPEN_INFO* box,
                               StageResultRecord* screen) {
    if (!play || !stage || !box) return;
    if (play->playType == PLAY_ACT_DUNGEON) checkSetDungeon(stage->id, box);
    if (!box->item.empty()) {
        if (box->type == "rwt_item") {
            int n = boundedAmount(box->value, kRewardMaxRepeat);
            if (n > 0) addItemToInven(0, box->item, n, &box->itemPK);
        } else if (box->type == "rwt_recipe") {
            IdList recipes;
            loadOpenRecipeDataFromFileData(recipes);
            if (addOpenRecipeId(recipes, box->item)) saveOpenRecipeData(recipes);
        } else if (box->type == "rwt_exp") {
            bool levelled = false;
            addHeroUnitExpValue(leader(), float(boundedAmount(box->value, kRewardMaxExp)), &levelled,
                                screen ? &screen->messages : nullptr);
            if (levelled) play->levelled = true;
        }
    } else {
        auto* t = GameFileDataInfo::getInstance();
        std::string key;
        if (play->playType == PLAY_ACT_DUNGEON) {
            // Dungeons take the box key from field 4 of the act's row, stages from field 3. The
            // ids listed here add "f", so "k" becomes "kf". Other play types leave the key empty
            // and draw nothing.
            key = t->getOneValueDataFromKeyValMap("act_data", stage->actId, 4);
            if (stage->id == "dun_bug_hunt_0") key += "f";
        } else if (play->playType == PLAY_STAGE) {
            key = t->getOneValueDataFromKeyValMap("act_data", stage->actId, 3);
            if (stage->id == "stga0_0" || stage->id == "stga0_1" || stage->id == "stga0_2") key += "f";
        }
        if (!key.empty()) {
            getClearRandomBoxData(key, box);
            addOneClearRandomBoxReward(play, box, screen);
        }
    }
    saveGuild();
}

// ---- the bookings ----

void winTempStagePlay() {
    // The order matters: pickings and leader are captured first, progress is raised, medals and
    // upgrades are judged on the new state, then rewards and the battle's own pickings are
    // granted, and the saves follow. Without a running battle nothing is booked.
    BattleSceneLink* scene = getScreenServices()->runningBattleScene();
    if (!scene) return;
    BattleSceneRecord& battle = scene->record();
    _ST_STAGE_PLAY* play = getStagePlayP();
    _ST_GAME_PROGRESS* progress = getGameProgressP();
    auto* common = GamePlayCommonInfo::getInstance();

    StageResultRecord res;
    res.kind = StageResultRecord::STAGE_WIN;
    res.play = play;
    fillPickings(res, battle);
    fillLeader(res);

    const _SEVER_PLAY_EVENT_INFO* goldEvent = common->getOneSeverGoldEventInfo(play->stageId);
    const _SEVER_PLAY_EVENT_INFO* expEvent = common->getOneSeverExpEventInfo(play->stageId);

    _ST_STAGE_OBJECT* stage = playedStage(play);
    int oldBest = 0, newBest = 0;
    if (stage) {
        int grade = stage->condition.grade;
        sendLeaderboardScore(g_stagePointsBoardId, grade);
        auto* mirror = GameGoogleApiClient::getInstance();
        // Added in long long and cut at the largest int, so the sum cannot overflow.
        mirror->mainBoardScore = int(std::clamp<long long>((long long)mirror->mainBoardScore + grade, 0, 2147483647));

        _ST_STAGE_OBJECT* next = nullptr;
        // Two ids have fixed follow-ups: stga0_2 opens no next stage, and dun_bug_hunt_0 leads to
        // stga0_3. Otherwise a dungeon's next id is searched among dungeons and a stage's among
        // stages.
        if (stage->id == "stga0_2") {
            next = nullptr;
        } else if (stage->id == "dun_bug_hunt_0") {
            next = getStageObjectP("stga0_3");
        } else if (!stage->nextStage.empty() && stage->nextStage != "-1") {
            next = play->playType == PLAY_ACT_DUNGEON ? getActDungeonObjectP(progress->actId, stage->nextStage)
                                                      : getStageObjectP(stage->nextStage);
        }
        if (next) {
            if (!isActUnlocked(next->actId)) unlockAct(next->actId);
            next->open = true;
            progress->stageId = next->id;
        }

        oldBest = stage->bestScore;
        // At least 1 is stored, so a win without gold still counts as won. oldBest is kept for the
        // score reward below.
        stage->bestScore = std::max(std::max(oldBest, battle.gold), 1);
        newBest = stage->bestScore;
        stage->highestGold = std::max(stage->highestGold, battle.gold);

        if (int stars = stageStarsForGold(stage, battle.gold)) res.stars = float(stars);
    }

    // Has to follow the new best score, since medals depend on the stars of the act's stages.
    common->calcMedalInfoPlayGetStarNum(&battle.newMedals);
    for (const auto& id : battle.newMedals) res.messages.push_back({"msg_medal_add", id, 1});

    if (stage) {
        // Found through stage->actId because the stage may lie outside the current act. A null act
        // is accepted by getDungeonObjectP, and unknown dungeon ids are passed over.
        _ST_ACT_DATA* act = nullptr;
        for (auto& a : progress->acts)
            if (a.id == stage->actId) act = &a;
        for (const auto& d : stage->opendungeon)
            if (_ST_STAGE_OBJECT* dun = getDungeonObjectP(act, d)) dun->open = true;
    }

    checkUpgradeByMasteryPoint(&res);
    // Cleared here because the grants below set these two fields without resetting them.
    play->levelled = false;
    play->feedback.clear();

    if (stage) {
        if (!stage->reward.exprwd.id.empty() && stage->reward.exprwd.id != "-1") {
            winStageReward(play, leader(), stage->reward.exprwd.id, &res);
        } else {
            int value = multipliedExp(std::max(0, stage->reward.exprwd.exp), expEvent);
            addOneStageReward(play, leader(), "rwt_exp", std::to_string(value), &res);
        }
        if (const _STATISTIC_STAGE_PLAY_INFO* st = playStatistics(play)) {
            common->checkAchievementPlayTime(playSeconds(st));
            if (st->win_num == 1) grantBlock(play, stage->reward.clear.idrwd, stage->reward.clear.rwd, expEvent, &res);
        }
        float scr = stage->reward.score.scr;
        // True when this win takes the best haul to scr or past it: with scr 100, going from 80 to
        // 120 grants the block, and a later 150 does not, as the old best is then 120. A scr of 0
        // grants nothing.
        if (float(oldBest) < scr && scr <= float(newBest))
            grantBlock(play, stage->reward.score.idscr, stage->reward.score.rwd, expEvent, &res);
    }

    allSolderLevelSameHeroLeaderLevel();

    if (battle.surpriseCountdown <= 0.f && battle.surpriseLife <= 0.f &&
        (play->playType == PLAY_STAGE || play->playType == PLAY_ACT_DUNGEON)) {
        // The same as a decrement followed by a re-arm below 0, without stepping under
        // the lowest int a damaged save may hold.
        if (progress->exeCount <= 0) setGameProgressExecuteCount();
        else progress->exeCount -= 1;
    }

    if (battle.gold > 0) {
        if (goldEvent) {
            // Scaled after stars and best score were taken, so an event does not help to reach a
            // threshold. 50 gold with a num of 150 give 75.
            battle.gold = int(std::clamp(double(battle.gold) * (goldEvent->num / 100.0), 0.0, double(kRewardMaxAmount)));
            res.gold = battle.gold;
        }
        addGold(battle.gold);
    }
    if (battle.gems > 0) addGem(std::min(battle.gems, kRewardMaxAmount));
    grantPickedItems(battle.items);

    // The saves come after the last grant so that they include it, and before the battle is left.
    saveGuild();
    common->checkSaveGetMedalInfo();
    GameStatistic::getInstance()->updateCommonPlaySlotInfo();
    common->checkAchievementClearStageDungeon();
    saveGameAchievementInfoData();

    leaveBattle(scene, res);
}

void failTempStagePlay() {
    // A defeat counts play time and updates the statistics but grants nothing: the pickings go
    // into res for the screen and are not added to wallet or inventory.
    BattleSceneLink* scene = getScreenServices()->runningBattleScene();
    if (!scene) return;
    _ST_STAGE_PLAY* play = getStagePlayP();
    if (const _STATISTIC_STAGE_PLAY_INFO* st = playStatistics(play))
        GamePlayCommonInfo::getInstance()->checkAchievementPlayTime(playSeconds(st));
    GameStatistic::getInstance()->updateCommonPlaySlotInfo();
    saveGameAchievementInfoData();
    StageResultRecord res;
    res.kind = StageResultRecord::STAGE_FAIL;
    res.play = play;
    fillPickings(res, scene->record());
    leaveBattle(scene, res);
}
