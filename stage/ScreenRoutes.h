// One table of named routes from a screen to a screen of a higher folder (or to one not built
// yet): the results opening the act stage map, a popup opening the hero menu, the logo going
// to the title. The folder that owns the target screen fills its routes at start-up; a lower
// screen only knows the name. Tests install recording routes and check which were taken.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace routes {
// Names in use. A screen that adds a route adds its name here.
inline constexpr const char* kLogo = "logo";
inline constexpr const char* kTitle = "title";
inline constexpr const char* kHeroSlotSelect = "hero_slot_select";
inline constexpr const char* kActWorld = "act_world";
inline constexpr const char* kLobby = "lobby";            // the act stage map; number: gotoLobby's argument; flag: restart the music
inline constexpr const char* kMainMenu = "main_menu";     // the in-game menu hub; flag: restart the music
inline constexpr const char* kStageStart = "stage_start";
inline constexpr const char* kStageLoading = "stage_loading";  // number: the loading mode (1 a battle); fades 0.3 s (flag: switch at once)
inline constexpr const char* kWeeklyDungeon = "weekly_dungeon";
inline constexpr const char* kWeeklyDungeonStart = "weekly_dungeon_start";
inline constexpr const char* kHeroMenu = "hero_menu";  // number: the back target (1 stage start, 2 weekly start); text: the feedback's menu target; fades 1 s
inline constexpr const char* kFormation = "formation";
inline constexpr const char* kGemShop = "gem_shop";          // number: the tab (2 gold)
inline constexpr const char* kPremiumShop = "premium_shop";  // number: the tab
inline constexpr const char* kOption = "option";
inline constexpr const char* kStoryReplay = "story_replay";
inline constexpr const char* kMedalPopup = "medal_popup";
inline constexpr const char* kQuitAsk = "quit_ask";       // the yes/no quit question (number: mode)
inline constexpr const char* kDollarShop = "dollar_shop";  // the real-money shop; number: tier
inline constexpr const char* kCutscene = "cutscene";       // text: the cut-scene file; host: the screen it plays over (else the running one); done once at its end
inline constexpr const char* kAchievementsPopup = "achievements_popup";  // the hub's achievements, into its popup holder
inline constexpr const char* kInventoryPopup = "inventory_popup";        // the inventory, into the hub's popup holder
inline constexpr const char* kMasteryPopup = "mastery_popup";            // the mastery list, into the hub's popup holder
inline constexpr const char* kSideShop = "side_shop";                    // number: the offer's index; onto the hub
}  // namespace routes

// What a caller hands the target; each route documents which fields it reads.
struct RouteArgs {
    int number = 0;
    int number2 = 0;
    bool flag = false;
    std::string text;
    // Called by the target when what it started has ended (a cut-scene); may be empty.
    std::function<void()> done;
    // The asking screen, for a target that builds on it (a cut-scene asked for while that
    // screen is being built, before it runs). Targets read it during the call only; the
    // record of taken routes keeps it as a value to compare, never to follow.
    eng::Node* host = nullptr;
};

class ScreenRoutes {
public:
    using Route = std::function<void(const RouteArgs&)>;

    static ScreenRoutes& get();

    // Fills (or replaces) a route; an empty function removes it.
    void set(const std::string& name, Route route);
    bool has(const std::string& name) const;
    // Takes the route: false, with a log line, when nobody filled it.
    bool go(const std::string& name, const RouteArgs& args = {});

    // Every route taken (also the unfilled ones), in order, for tests.
    struct Taken {
        std::string name;
        RouteArgs args;
    };
    const std::vector<Taken>& taken() const { return taken_; }
    void clearTaken() { taken_.clear(); }
    // Removes every route and the record (tests start from nothing).
    void reset();

private:
    std::map<std::string, Route> routes_;
    std::vector<Taken> taken_;
};
