// The sample maps hold the party in: each stage map's collision group walls its edges just
// outside its tiles (the first stage's two maps are joined by a walled bridge at their facing
// corners), so a leader steered by held arrows into any edge or corner for seconds on end
// stays on the maps; so does one steered by the pulled pad.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/world/tests/BattleTickTestSupport.h"
#include "data/progress/Progress.h"
#include "data/util/GameSeams.h"

using eng::Vec2;

namespace {

constexpr float kFrame = 1.f / 60.f;

class MapEdgeWallsTest : public world_test::BattleTickTest {
protected:
    void SetUp() override {
        BattleTickTest::SetUp();
        // Sturdy heroes, so that no monster ends the walk early.
        for (_ST_J_HERO_INFO& h : heroes_) {
            h.finalAttr[ATTR_HITPOINT] = 1e6f;
            h.finalAttr[ATTR_MOVE_SPEED] = 10.f;
            h.attrTable.erase("hitpoint");
            h.attrTable.emplace("hitpoint", 1e6f);
        }
    }
    void TearDown() override {
        game_seams::seedRandom(std::nullopt);
        BattleTickTest::TearDown();
    }
    // Whether a world point lies on one of the stage's maps or on its border: within
    // kBorder pixels of object space (one tile is 32) outside its tiles, where the walls stand
    // (a unit pressed to a wall still covers the tiles with its body).
    static constexpr float kBorder = 24.f;
    bool onAMap(Vec2 p) const {
        for (const eng::RefPtr<TileMapNode>& m : world_->maps()) {
            const eng::TmxMapInfo& info = m->getTmxMap()->getMapInfo();
            const float tw = float(info.tileWidth), th = float(info.tileHeight);
            const Vec2 local = p - m->getPosition() - m->getTmxMap()->getPosition();
            // The object point of a node point (the inverse of the map's isometric layout).
            const float down = float(info.width + info.height) * th / 2 - local.y;
            const float across = (local.x - float(info.height) * tw / 2) / (tw / 2);
            const float along = down / (th / 2);
            const float ox = th * (along + across) / 2, oy = th * (along - across) / 2;
            if (ox >= -kBorder && oy >= -kBorder && ox <= float(info.width) * th + kBorder &&
                oy <= float(info.height) * th + kBorder)
                return true;
        }
        return false;
    }
};

// Whether p lies inside the convex quadrilateral (corners in order).
bool insideQuad(Vec2 p, const Vec2 (&q)[4]) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec2 a = q[i], b = q[(i + 1) % 4];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign) return false;
        if (s != 0) sign = s;
    }
    return true;
}

TEST_F(MapEdgeWallsTest, ALeaderHeldIntoEveryEdgeStaysOnTheMaps) {
    struct Case {
        const char* stage;
        int playType;
    } stages[] = {
        {"stga0_0", PLAY_STAGE},         {"stga0_1", PLAY_STAGE},        {"stga0_2", PLAY_STAGE},
        {"stga0_3", PLAY_STAGE},         {"stga1_1", PLAY_STAGE},        {"stg_test_0", PLAY_STAGE},
        {"stg_battle_0", PLAY_STAGE},    {"stg_puzzle_0", PLAY_STAGE},   {"stg_test_boss", PLAY_STAGE},
        {"dun_bug_hunt_0", PLAY_ACT_DUNGEON}, {"dun_mastery_0", PLAY_ACT_DUNGEON},
        {"wd_forest_0", PLAY_WEEKLY},    {"wd_wave_0", PLAY_WEEKLY_WAVE},
    };
    // The bridge between the first stage's maps (world points): map a's open right corner to
    // map b's open left corner.
    const Vec2 bridge[4] = {{904.f, 292.f}, {1016.f, 244.f}, {1016.f, 140.f}, {904.f, 188.f}};
    // Held arrows (the battle's codes): left, right, up, down and the four diagonals; then
    // the pad pulled straight at each of the four edges.
    struct Hold {
        std::vector<int> keys;
        Vec2 pad;
    };
    const std::vector<Hold> holds = {{{26}, {}},     {{27}, {}},     {{28}, {}},      {{29}, {}},
                                     {{26, 28}, {}}, {{28, 27}, {}}, {{27, 29}, {}},  {{29, 26}, {}},
                                     {{}, {1, 2}},   {{}, {-1, 2}},  {{}, {-1, -2}},  {{}, {1, -2}}};
    setCurrentAct("act_id_0");  // the act of the dungeons
    for (const Case& c : stages) {
        game_seams::seedRandom(7);
        ASSERT_NE(build(c.stage, c.playType), nullptr) << c.stage;
        driver_->runScene(scene_.get());
        B2DBodyNode* l = leader();
        ASSERT_NE(l, nullptr) << c.stage;
        const Vec2 from = l->getPosition();
        for (const Hold& h : holds) {
            l->setPosition(from);  // each walk from the start (the tick carries the body)
            const std::string what = h.keys.empty() ? "the pad towards (" + std::to_string(h.pad.x) + ", " +
                                                          std::to_string(h.pad.y) + ")"
                                                    : "key " + std::to_string(h.keys[0]);
            float farthest = 0.f;
            input_->padHold = 0.f;
            // Four seconds into the edge, then a moment let go.
            for (int i = 0; i < 300; ++i) {
                const bool held = i < 240;
                // The battle scene steers the leader while arrows are held as while its pad is
                // pulled.
                input_->pad = true;
                input_->steering = held;
                input_->virtualPad = true;
                input_->padDrag = held && h.keys.empty();
                input_->padBase = Vec2();
                input_->padBall = h.pad * 20.f;
                world_->IsometricTileMapTick(input_, kFrame, held ? h.keys : std::vector<int>{});
                driver_->step(1);
                const Vec2 p = l->getPosition();
                farthest = std::max(farthest, std::hypot(p.x - from.x, p.y - from.y));
                const bool inside = onAMap(p) || (std::string(c.stage) == "stga0_0" && insideQuad(p, bridge));
                ASSERT_TRUE(inside) << c.stage << ": the leader left the map at (" << p.x << ", " << p.y
                                    << ") steered by " << what << " for " << i << " frames";
            }
            EXPECT_GT(farthest, 10.f) << c.stage << ": " << what << " walked the leader";
        }
        scene_.reset();
        eng::AutoreleasePool::instance().drain();
        GameMsgEvent::destroyInstance();
    }
}

}  // namespace
