// A small battle world for unit tests over a real physics world (zero gravity): one map
// node in a running scene, the hero and monster lists, the serial counter, a skeleton
// cache, dummy points and pre-built map bodies that a test names, and a spawner that
// follows the units' spawn contract. Every world call the units make is recorded.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/units/AttackBullet.h"
#include "battle/units/B2DBodyNode.h"
#include "battle/units/StageUtilNode.h"
#include "battle/units/UnitWorld.h"
#include "battle/units/testing/RecordingUnitScene.h"
#include "engine/base/Ref.h"

namespace eng {
class Scene;
}

class UnitTestWorld : public UnitWorld {
public:
    // The map node is added to `scene` (null: a map that is not on stage).
    explicit UnitTestWorld(eng::Scene* scene);
    ~UnitTestWorld() override;

    // ---- spawning (the world's spawn contract)
    B2DBodyNode* spawnHero(_ST_J_HERO_INFO* hero, int partySlot, eng::Vec2 position, bool leader = false);
    B2DBodyNode* spawnMonster(const std::string& unitId, int level, eng::Vec2 position, int activity = 1,
                              const std::string& checkId = "-1");
    // Takes a unit out of its list and the map (an event action's removal).
    void removeUnit(B2DBodyNode* unit);
    // One physics step of dt (8 and 3 iterations), then every unit takes its body's position.
    void stepPhysics(float dt);

    // ---- UnitWorld
    b2World* getPhysicsWorld() override { return physics_.get(); }
    const std::vector<B2DBodyNode*>& heroList() const override { return heroes_; }
    const std::vector<B2DBodyNode*>& monsterList() const override { return monsters_; }
    B2DBodyNode* getHeroLeaderB2DBodyNode() const override;
    B2DBodyNode* findUnitBySerial(int serial) const override;
    int nextUnitSerial() override { return ++serial_; }
    float topEdge() const override { return top; }
    UnitScene* getStagePlayScenePoint() override { return &scene; }
    StageUtilNode* getStageUtilNode() override { return util_.get(); }
    std::shared_ptr<const eng::skel::SkeletonData> getSpineSkeletonRenderer(const std::string& json,
                                                                           const std::string& atlas) override;
    std::shared_ptr<const eng::skel::SkeletonData> addSpineSkeletonRenderer(const std::string& json,
                                                                           const std::string& atlas) override;
    eng::Vec2 getDummyObjectPosition(const std::string& name) const override;
    b2Body* checkMapB2dBody(const std::string& checkId) override;
    b2Body* checkNoAstarB2dBody(const std::string& checkId) override;
    void addToObjectLayer(eng::Node* map, eng::Node* node, int z) override;
    B2DBodyNode* addEvtOneMonster(const UnitSpawnRequest& request) override;
    VASHARN_DATA_INFO& vasharnData() override { return vasharn; }
    bool isMedalActive(const std::string& id) const override;
    B2DBodyNode* surpriseMonster() const override { return surprise.get(); }
    int surpriseState() const override { return surpriseState_; }
    void setSurpriseState(int s) override { surpriseState_ = s; }
    bool isTargetMarkerVisible() const override { return targetMarkerVisible; }
    std::string stayElementalFeedbackName(int type) const override;
    void addBottomSampleEffect(B2DBodyNode* u) override { note("bottom-effect", u); }
    void addGoldParticle(B2DBodyNode* u) override { note("gold-particle", u); }
    void addAppearEffect(eng::Vec2) override { calls.push_back("appear-effect"); }
    void showVasharnSkillRunText(B2DBodyNode* u) override { note("vasharn-text", u); }
    void checkDeadHeroAtkTarget(B2DBodyNode* u) override { note("dead-hero", u); }
    void checkDeadMonsterAtkTarget(B2DBodyNode* u) override { note("dead-monster", u); }
    void hideAniDistBase() override { calls.push_back("hide-aim"); }
    void showAniDistBase() override { calls.push_back("show-aim"); }
    void showAniDistWay(eng::Vec2) override { calls.push_back("aim-way"); }
    void showAniDistInit() override { calls.push_back("aim-init"); }
    UnitAimMarkers* aimMarkers() override { return aim.ball ? &aim : nullptr; }
    bool hasBattleResult() const override { return battleResult; }
    UnitKillCombo* killComboRecord() override { return &killCombo; }
    void showKillComboCount(B2DBodyNode* u, int n) override { note(("kill-combo-" + std::to_string(n)).c_str(), u); }
    std::string getSkillElementalFeedbackFileName(int e) const override { return "feedback_" + std::to_string(e); }
    B2DBodyNode* stageBossUnit() const override { return stageBoss.get(); }
    void showNoticeText(const std::string& t, const std::string& c, float) override { calls.push_back("notice:" + t + "," + c); }
    void addAttackBullet(AttackBullet* b) override;
    std::vector<eng::RefPtr<AttackBullet>> bullets;
    bool forcedTargetOn() const override { return forcedTarget; }
    B2DBodyNode* firstForcedTarget() const override { return forced.get(); }
    void showSkillDiskAnimation(int pattern, float, B2DBodyNode*) override {
        calls.push_back("disk-show:" + std::to_string(pattern));
        diskShown = true;
    }
    eng::Vec2 skillDiskPoint() const override { return diskPoint; }
    bool skillDiskShown() const override { return diskShown; }
    void hideSkillDisk() override { diskShown = false; calls.push_back("disk-hide"); }
    void showAreaMarker(eng::Vec2) override { calls.push_back("area-marker"); }
    void setDashTargetMarker(eng::Vec2) override { calls.push_back("dash-marker"); }
    void dashMapScaleActionRun() override { calls.push_back("dash-zoom"); }
    bool forcedTarget = false;
    eng::WeakRef<B2DBodyNode> forced;
    eng::Vec2 diskPoint;
    bool diskShown = false;
    bool battleResult = false;
    UnitKillCombo killCombo;
    eng::WeakRef<B2DBodyNode> stageBoss;
    // Markers a test sets up (nodes it owns), none by default.
    UnitAimMarkers aim;

    // ---- routes of the AI: a straight one-point route on the unit's map to a point inside the
    // routable area that no wall line crosses
    bool checkMonTapWithPoint(const eng::Vec2& point, B2DBodyNode* unit) override;
    bool routePartyUnitToPoint(B2DBodyNode* unit, const eng::Vec2& point) override {
        return checkMonTapWithPoint(point, unit);
    }
    eng::Vec2 formationOffset(int partySlot) const override {
        auto it = formation.find(partySlot);
        return it == formation.end() ? eng::Vec2{} : it->second;
    }
    int sameTargetTapCount() const override { return sameTargetTaps; }
    void addTeleportMoveParticle(eng::Vec2) override { note("teleport-particle", nullptr); }
    void addDeadParticle(B2DBodyNode* u) override { note("dead-particle", u); }
    // A static wall box (no unit on it) centred at a point.
    b2Body* addWall(eng::Vec2 centre, eng::Vec2 halfSize);
    eng::Vec2 routableMin{0.f, 0.f}, routableMax{4000.f, 4000.f};
    std::map<int, eng::Vec2> formation;  // formation places by party slot
    int sameTargetTaps = 0;
    int routeRequests = 0;

    eng::Node* mapNode() const { return map_.get(); }
    // A pre-built map body named by a check id (a static box of the size at the position).
    b2Body* addMapBody(const std::string& name, eng::Vec2 position, float halfSize);

    RecordingUnitScene scene;
    VASHARN_DATA_INFO vasharn;
    std::map<std::string, eng::Vec2> dummyPoints;
    std::vector<std::string> activeMedals;
    eng::WeakRef<B2DBodyNode> surprise;
    bool targetMarkerVisible = false;
    float top = 2000.f;
    std::vector<std::string> calls;
    bool called(const std::string& c) const {
        for (const auto& x : calls)
            if (x == c) return true;
        return false;
    }
    std::vector<UnitSpawnRequest> spawnRequests;
    int skeletonLoads = 0;  // skeleton files loaded (cache misses)

private:
    void note(const char* what, B2DBodyNode* u) { calls.push_back(std::string(what) + ":" + (u ? u->unitId : "")); }
    B2DBodyNode* place(B2DBodyNode* unit, eng::Vec2 position);

    std::unique_ptr<b2World> physics_;
    eng::RefPtr<eng::Node> map_;
    eng::RefPtr<StageUtilNode> util_;
    std::vector<B2DBodyNode*> heroes_, monsters_;
    std::map<std::string, b2Body*> mapBodies_;
    std::map<std::string, std::shared_ptr<const eng::skel::SkeletonData>> skeletonCache_;
    int serial_ = 0;
    int surpriseState_ = 0;
};
