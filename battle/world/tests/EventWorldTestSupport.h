// A recording battle for the event engine's tests: a world that answers the conditions'
// queries from plain fields and records what the actions ask of it, and a scene that
// records its calls. The event records themselves are the real ones, loaded from scripts.
#pragma once

#include <bitset>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "battle/world/event/EventWorld.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/EventFlags.h"
#include "data/progress/StagePlay.h"
#include "data/tests/RecordsTestSupport.h"
#include "data/util/GameSeams.h"

namespace event_test {

// Each override except setIsRunCheck turns its call into one text, a tag and a colon followed by
// arguments, and appends it to calls. Tests can therefore compare the order of different kinds of
// call in one list. Most durations are dropped, so a changed time alone does not show up.
class RecordingEventScene : public EventScene {
public:
    std::vector<std::string> calls;
    // Holds bits 0 to 3; bitset::set throws std::out_of_range for any other index, and a negative
    // bit becomes a huge size_t and throws too.
    std::bitset<4> runCheck;

    void setIsRunCheck(int bit, bool on) override { runCheck.set(size_t(bit), on); }
    void runDialog(const std::string& id) override { calls.push_back("dialog:" + id); }
    void runCutsceneAniLayerWithScene(const std::string& name) override { calls.push_back("cutscene:" + name); }
    void showShortMessage(const std::string& text, const std::string& colour, float, const std::string& icon) override {
        // The icon part appears only when there is one: text "Hi" in "red" gives "toast:Hi|red",
        // and with icon "gem" "toast:Hi|red|gem". The integer colour variant shares the "toast:"
        // tag, so a count of that prefix covers both.
        calls.push_back("toast:" + text + "|" + colour + (icon.empty() ? "" : "|" + icon));
    }
    void showShortMessageColor(const std::string& text, int colour, float) override {
        calls.push_back("toast:" + text + "|" + std::to_string(colour));
    }
    void setFullScreenFadeInOutAni(int mode, float, const std::string& colour, int) override {
        calls.push_back("fade:" + std::to_string(mode) + "|" + colour);
    }
    void setMapScaleAni(const std::vector<float>& values, float) override {
        // Only the number of values is kept, not the values themselves.
        calls.push_back("scale:" + std::to_string(values.size()));
    }
    void setCamMoveAni(int mode, eng::Vec2 p, float, float) override {
        // The casts cut toward zero, so mode 1 at (12.9, -3.5) is recorded as "camera:1|12,-3".
        calls.push_back("camera:" + std::to_string(mode) + "|" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    void addNextEventDataNode(const std::string& id, float) override { calls.push_back("next:" + id); }
    void showSpineAnimation(int which) override { calls.push_back("spine:" + std::to_string(which)); }
    void setGamePlayEndAni() override { calls.push_back("end"); }
    void addPlayingRewardItem(const std::string& id, int count, const std::string&) override {
        calls.push_back("reward:" + id + "x" + std::to_string(count));
    }
    int count(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 matches only at the start of the text, and the comparison adds 0
        // or 1. The match is a prefix, so "next:1" also counts "next:12".
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

// Spawns, deletions and item changes write to the same fields that the queries read, so a
// condition checked after an action sees that action's effect.
class FakeEventWorld : public EventWorld {
public:
    RecordingEventScene scene;
    // When false, eventScene returns null, which stands for a battle without a scene.
    bool sceneShown = true;
    // Empty means there is no leader: eventLeader then returns false and leaves its outputs
    // untouched.
    std::optional<std::string> leaderId;
    eng::Vec2 leaderPos;
    std::set<std::string> party;
    std::map<std::string, int> remaining;  // monsters on the map by unit or check id
    std::map<std::string, int> items;
    int room = 800;
    _ST_STAGE_PLAY play;
    eng::Vec2 holder{1000, 0};
    std::vector<EventUnitSpawn> spawns;
    std::vector<EventObjectSpawn> objects;
    std::vector<std::string> calls;
    int result = 0;
    int serial = 0;

    EventScene* eventScene() override { return sceneShown ? &scene : nullptr; }
    bool eventLeader(std::string* id, eng::Vec2* pos) const override {
        if (!leaderId) return false;
        // Either output may be null when the caller needs only the other.
        if (id) *id = *leaderId;
        if (pos) *pos = leaderPos;
        return true;
    }
    bool eventHasPartyHero(const std::string& id) const override { return party.count(id) != 0; }
    int isGetMonsterRemainNumberOneData(const std::string& id) const override {
        auto it = remaining.find(id);
        return it == remaining.end() ? 0 : it->second;
    }
    int eventItemTotalCount(const std::string& id) const override {
        auto it = items.find(id);
        return it == items.end() ? 0 : it->second;
    }
    int eventInventoryRoom() const override { return room; }
    // The const query hands out a mutable record, so changes made through it land in play and can
    // be checked there.
    _ST_STAGE_PLAY* eventStagePlay() const override { return const_cast<_ST_STAGE_PLAY*>(&play); }

    // Every map exists at (100, 0); tile (x, y) lies at (10x, 10y); a dummy named "none"
    // is missing, one listed in dummies lies there, any other at (50, 50).
    std::map<std::string, eng::Vec2> dummies;
    bool eventTilePosition(const std::string&, int x, int y, eng::Vec2* out) const override {
        *out = {float(10 * x), float(10 * y)};
        return true;
    }
    bool eventMapOrigin(const std::string& map, eng::Vec2* mapPos, eng::Vec2* holderPos) const override {
        if (map == "none") return false;
        *mapPos = {100, 0};
        *holderPos = holder;
        return true;
    }
    bool getDummyObjectPosition(const std::string& map, const std::string& dummy, eng::Vec2* out) const override {
        if (map == "none" || dummy == "none") return false;
        auto it = dummies.find(dummy);
        *out = it == dummies.end() ? eng::Vec2{50, 50} : it->second;
        return true;
    }
    int eventSpawnUnit(const EventUnitSpawn& s) override {
        spawns.push_back(s);
        // A spawn counts under its unit id and, unless the check id is "-1", under that as well:
        // unit "a" with check id "c" adds one to each entry.
        ++remaining[s.unitId];
        if (s.checkId != "-1") ++remaining[s.checkId];
        // Serials start at 1, so 0 is never returned for a spawned unit.
        return ++serial;
    }
    int isMapSameMonsterExist(const std::string& id) const override { return isGetMonsterRemainNumberOneData(id); }
    void delMapMonster(const std::string& id, bool) override {
        calls.push_back("delMonster:" + id);
        // Only the entry under this id goes; a count held under the unit's other id stays, and
        // spawns keeps its full history.
        remaining.erase(id);
    }
    void changeAllHeroLocation(const std::string& map, eng::Vec2 p, bool fx) override {
        calls.push_back("move:" + map + "|" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + (fx ? "|fx" : ""));
    }
    void changeHeroPartyHp() override { calls.push_back("partyHp"); }
    int battleResult() const override { return result; }
    void setBattleResult(int r) override { result = r; }
    int isMapSameObjectExist(const std::string& name, eng::Vec2 p, bool checkPoint) const override {
        // With checkPoint set, an object of another name at exactly the same point also counts as
        // existing.
        for (const auto& o : objects)
            if (o.name == name || (checkPoint && o.point == p)) return 1;
        return 0;
    }
    void addEvtOneObject(const EventObjectSpawn& o) override { objects.push_back(o); }
    void delMapObject(const std::string& name, bool) override {
        calls.push_back("delObject:" + name);
        // Removes every object of that name; the call is recorded even when none matches.
        std::erase_if(objects, [&](const EventObjectSpawn& o) { return o.name == name; });
    }
    void setKeyGateEnable(const std::string& sw, const std::string& target) override {
        calls.push_back("keyGate:" + sw + "|" + target);
    }
    void setKeyPortalEnable(const std::string& sw, const std::string& target) override {
        calls.push_back("keyPortal:" + sw + "|" + target);
    }
    // A missing item starts at 0 and nothing is clamped, so deleting 2 of an absent item leaves
    // -2.
    void eventDeleteItem(const std::string& id, int count) override { items[id] -= count; }
    void eventAddItemToMainInven(const std::string& id, int count) override { items[id] += count; }
};

// The content's records loaded, a fresh event engine bound to a recording world, no event
// flags and a seeded random source.
class EventEngineTest : public records_test::RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // Destroying first guarantees an engine with no events, queues or kill counts from an
        // earlier test; the world must be bound after that, since the binding lives in the
        // instance.
        GameMsgEvent::destroyInstance();
        ev = GameMsgEvent::getInstance();
        ev->setEventWorld(&world);
        flags = getEventFlageGlobalArrayData();
        flags->clear();
        game_seams::seedRandom(11u);
    }
    void TearDown() override {
        // The engine keeps a bare pointer to the world member, so it goes here, before the
        // fixture's members are destroyed.
        GameMsgEvent::destroyInstance();
        // The flags are a global array that outlives the fixture, so they are emptied for the next
        // test.
        flags->clear();
        game_seams::seedRandom(std::nullopt);
        RecordsTest::TearDown();
    }
    // Owned by the singleton, not by the fixture; it dangles once destroyInstance has run.
    GameMsgEvent* ev = nullptr;
    FakeEventWorld world;
    std::vector<EVENT_FLAGE_DATA>* flags = nullptr;
};

}  // namespace event_test
