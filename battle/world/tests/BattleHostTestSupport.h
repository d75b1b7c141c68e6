// Fixture of the battle world tests: the sample tables (enciphered into a fresh writable
// folder and loaded), the act documents, the built content pack for the plain files (maps,
// images, skeletons), a headless director, and a recording battle host: a scene whose
// layer under tag 1000000 records what the world asks of it and holds the world in a holder
// node, so that the scene layer is the world's grandparent.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/world/BattleWorldScene.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/GameStatistic.h"
#include "data/progress/StagePlay.h"
#include "data/records/HeroInfo.h"
#include "data/records/HeroStats.h"
#include "data/records/IdLists.h"
#include "data/tests/RecordsTestSupport.h"
#include "engine/core/Scene.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/testing/HeadlessDriver.h"

namespace world_test {

class RecordingBattleHost : public eng::Layer, public BattleWorldScene {
public:
    static RecordingBattleHost* create() { return eng::createAutoreleased<RecordingBattleHost>(); }
    void delCombineMapBg() override { calls.push_back("delCombineMapBg"); }
    void setCombineMapBgImgNode(const std::string& image) override { calls.push_back("bgimg:" + image); }
    void setCombineMapBgColorLayer(const eng::Color3B& c) override {
        calls.push_back("bgcolor:" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    }
    void setStageLuckyCatsPlaced(int count) override { luckyCatsPlaced = count; }
    void setStageStatisticInfo(_STATISTIC_STAGE_PLAY_INFO* info) override { statistic = info; }

    std::vector<std::string> calls;
    int luckyCatsPlaced = -1;
    _STATISTIC_STAGE_PLAY_INFO* statistic = nullptr;
    eng::Node* holder = nullptr;
    TileMapCombineNode* world = nullptr;
};

// Saves a formation of {party index, column, row} entries and its leader.
inline void saveFormation(const std::vector<std::array<int, 3>>& entries, int leader) {
    std::vector<FORMATION_HERO_NODE> nodes;
    for (auto [p, x, y] : entries) {
        FORMATION_HERO_NODE n;
        n.partyIndex = p;
        n.x = x;
        n.y = y;
        nodes.push_back(n);
    }
    saveHeroFormationInfo(nodes, leader);
}

// A party hero record as the party holds it after the stat calculation.
inline _ST_J_HERO_INFO makePartyHero(const std::string& heroId) {
    _ST_J_HERO_INFO h;
    resetJHeroInfo(&h);
    h.heroId = heroId;
    h.party = 1;
    h.level = 10;
    h.finalAttr.fill(0.f);
    h.finalAttr[ATTR_HITPOINT] = 250.f;
    h.finalAttr[ATTR_MANAPOINT] = 80.f;
    h.finalAttr[ATTR_MOVE_SPEED] = 5.f;
    h.attrTable.clear();
    h.attrTable.emplace("hitpoint", 250.f);
    h.attrTable.emplace("manapoint", 80.f);
    return h;
}

// Whether the last headless frame drew a texture whose path contains the file name.
inline bool drewTexture(eng::HeadlessDriver& driver, const std::string& file) {
    auto* renderer = dynamic_cast<eng::HeadlessRenderer*>(driver.renderer());
    if (!renderer) return false;
    const auto& frame = renderer->lastFrame();
    return std::any_of(frame.begin(), frame.end(),
                       [&](const eng::DrawRecord& d) { return d.texturePath.find(file) != std::string::npos; });
}

class BattleWorldTest : public records_test::RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        namespace fs = std::filesystem;
        const char* src = std::getenv("GAME_TEST_SRC");
        for (const auto& e : fs::directory_iterator(fs::path(src) / "content" / "dataJson"))
            put("Res/dataJson/" + e.path().filename().string(), readText(e.path().string()));
        eng::FileUtils::getInstance()->setSearchPaths({dir_, std::string(GAME_TEST_BUILD_DIR) + "/"});
        GameStatistic::destroyInstance();
        GamePlayCommonInfo::destroyInstance();
        GameMsgEvent::destroyInstance();  // the battle scene empties it for each battle
        GameStatistic::getInstance()->loadStatisticInfo();
        GameStatistic::getInstance()->setPlaySlotInfo(getPlayHeroSlotInfo()->slot);
        initGameProgress();
        loadAllActGameData();
        initStagePlay();
        driver_ = std::make_unique<eng::HeadlessDriver>();
    }
    void TearDown() override {
        scene_.reset();
        host_ = nullptr;
        driver_.reset();
        eng::AutoreleasePool::instance().drain();
        GameStatistic::destroyInstance();
        GamePlayCommonInfo::destroyInstance();
        GameMsgEvent::destroyInstance();
        getPartyListP()->clear();
        RecordsTest::TearDown();
    }
    // A scene with the recording host and a fresh (initialised, not built) world.
    TileMapCombineNode* makeWorld() {
        scene_ = eng::Scene::create();
        host_ = RecordingBattleHost::create();
        scene_->addChild(host_, 0, kScreenTag);
        host_->holder = eng::Node::create();
        host_->addChild(host_->holder);
        host_->world = TileMapCombineNode::create();
        host_->holder->addChild(host_->world);
        return host_->world;
    }
    // Sets the stage play record and builds the stage.
    bool buildStage(const std::string& stageId, int playType = PLAY_STAGE) {
        setStagePlay(stageId, playType);
        getStagePlayP()->stageId = stageId;
        getStagePlayP()->playType = playType;
        return makeWorld()->loadIsolTileMap();
    }
    TileMapNode* map(const std::string& name) const { return host_->world->getOneTileMapNode(name); }

    static constexpr int kScreenTag = 1000000;
    std::unique_ptr<eng::HeadlessDriver> driver_;
    eng::RefPtr<eng::Scene> scene_;
    RecordingBattleHost* host_ = nullptr;
};

}  // namespace world_test
