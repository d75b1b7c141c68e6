// The battle world as the stage event engine's world: positions on its maps, the party's
// teleport, the map objects, gates and key portals the script changes, the click-menu
// searches of the leader, the skill touches the script queues, medals and the stage's info
// popup; and the world's battle effects (Spine effects, particle bursts, the kill-combo text,
// the last-stand banner, the dash zoom and the pull test).
#include <algorithm>

#include "app/services/GameSound.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillDiskNode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/UnitScene.h"
#include "battle/world/TileMapCombineNode.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/Medals.h"
#include "data/progress/Progress.h"
#include "data/util/GameUtils.h"
#include "data/util/PhysicsUtils.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/nodes/Sprite.h"
#include "engine/skeleton/SkeletonNode.h"

using eng::Vec2;

namespace {

// The limit itself is outside: a unit at 109.9 can be clicked, one at 110 cannot.
constexpr float kClickReach = 110.f;
constexpr const char* kMapObjSkeletonFolder = "Res/map/mapobj_effect/json/";
constexpr const char* kMapObjAtlas = "Res/map/mapobj_effect/image/map_obj.txt";

// Compares by content, since the std::string on the left is matched against each literal.
bool inList(const std::string& id, std::initializer_list<const char*> ids) {
    return std::any_of(ids.begin(), ids.end(), [&](const char* g) { return id == g; });
}

}  // namespace

// ---- the pieces over this world

MapObjectList TileMapCombineNode::objectList() {
    // The wrapper is built anew for each call and dropped after it, so anything that must last
    // belongs in mapObjects_ or the world. The callbacks capture this world and must not outlive
    // it.
    MapObjectHost host;
    host.parent = this;
    host.physics = world_.get();
    host.topEdge = topEdge_;
    host.makeSprite = [](const std::string& image) -> eng::Node* {
        // Image names come in from outside this code, so a name that is not a plain relative path
        // is reported and gives null instead of a sprite.
        if (!eng::isPlainRelativePath(image)) {
            eng::reportMissingLookup(eng::LookupKind::File, image, "map object image");
            return nullptr;
        }
        return eng::Sprite::create(image);
    };
    host.makeSkeleton = [this](const std::string& skeleton, const std::string& animation) -> eng::SkeletonNode* {
        // Checked before the folder is put in front, because a path that climbs upwards could
        // otherwise leave the map object folder.
        if (!eng::isPlainRelativePath(skeleton)) {
            eng::reportMissingLookup(eng::LookupKind::File, skeleton, "map object skeleton");
            return nullptr;
        }
        auto data = spineSkeletonData(kMapObjSkeletonFolder + skeleton, kMapObjAtlas, nullptr);
        eng::SkeletonNode* node = data ? eng::SkeletonNode::createWithData(data) : nullptr;
        // A missing animation is reported but the node is still returned, so the object shows up
        // without moving. Null is returned just when the skeleton data or the node could not be
        // made.
        if (node && !node->setAnimation(0, animation, true))
            eng::reportMissingLookup(eng::LookupKind::Animation, animation, kMapObjSkeletonFolder + skeleton);
        return node;
    };
    host.takeOverBody = [this](MAP_OBJ_NODE& object) { checkMapObjectB2dBody(object); };
    return MapObjectList(mapObjects_, std::move(host));
}

// Built per call like objectList, with this world as both the place for the effects and the source
// of units. A skeleton that cannot be loaded gives null.
BattleEffects TileMapCombineNode::effects() {
    BattleEffectsHost host;
    host.world = this;
    host.topEdge = topEdge_;
    host.makeSkeleton = [this](const std::string& skeleton, const std::string& atlas) -> eng::SkeletonNode* {
        auto data = spineSkeletonData(skeleton, atlas, nullptr);
        return data ? eng::SkeletonNode::createWithData(data) : nullptr;
    };
    host.units = this;
    return BattleEffects(std::move(host));
}

// ---- scene and positions

EventScene* TileMapCombineNode::eventScene() { return sceneViews().event; }

// Returns false for an unknown map and leaves the output as it was, so the caller must test the
// result before using the point.
bool TileMapCombineNode::eventTilePosition(const std::string& map, int x, int y, Vec2* out) const {
    const TileMapNode* m = getOneTileMapNode(map);
    if (!m) return false;
    *out = m->getMapTilePosition(x, y);
    return true;
}

// Hands out the map's position and that of the layer holding it separately. Without a layer the
// second one is the zero vector, and the call still succeeds.
bool TileMapCombineNode::eventMapOrigin(const std::string& map, Vec2* mapPosition, Vec2* holderPosition) const {
    const TileMapNode* m = getOneTileMapNode(map);
    if (!m) return false;
    *mapPosition = m->getPosition();
    *holderPosition = mapLayer_ ? mapLayer_->getPosition() : Vec2();
    return true;
}

// A dummy must match by name and by map, as the same name may occur on several maps. The first
// match wins; the output is written just on success.
bool TileMapCombineNode::getDummyObjectPosition(const std::string& map, const std::string& dummy, Vec2* out) const {
    const TileMapNode* m = getOneTileMapNode(map);
    if (!m) return false;
    for (const MAP_DUMMY_POINT_INFO& d : dummyPoints_) {
        if (d.map == m->getMapName() && d.name == dummy) {
            *out = Vec2(d.x, d.y);
            return true;
        }
    }
    return false;
}

// ---- the party's teleport

void TileMapCombineNode::changeAllHeroLocation(const std::string& mapName, Vec2 point, bool fx) {
    // An unknown map or a missing physics world cancels the whole move before any unit has been
    // touched.
    TileMapNode* map = getOneTileMapNode(mapName);
    if (!world_ || !map) return;
    B2DBodyNode* leaderUnit = getHeroLeaderB2DBodyNode();
    bool soundPlayed = false;
    // A copy: nothing here adds or removes units, but the lists are the world's.
    std::vector<B2DBodyNode*> units = heroes_;
    // The three lists are joined and then filtered by kind, so a hero-kind unit is moved whichever
    // list it stands in, and other kinds stay where they are.
    units.insert(units.end(), giant_.begin(), giant_.end());
    units.insert(units.end(), monsters_.begin(), monsters_.end());
    for (B2DBodyNode* unit : units) {
        if (!unit || unit->removed || unit->kind != UNIT_KIND_HERO) continue;
        // Waypoints belong to the old place; kept, they would lead the unit back towards it after
        // the jump.
        unit->removeMovePointInfoList();
        unit->map = map;
        unit->setPosition(point);
        if (unit->body) {
            // Node and body are moved together, otherwise the physics would still hold the unit at
            // its old spot.
            b2BodySetTransform(unit->body, point, nullptr);
            // Replaces whatever speed the body had. The tiny value is not zero on purpose of
            // effect: Box2D wakes a sleeping body when it is given a non-zero velocity, and a zero
            // one would leave it asleep.
            unit->body->SetLinearVelocity(b2Vec2(0.f, 0.0001f));
        }
        // Draw order depends on height on the map, so it has to follow the new y.
        unit->setLocalZOrder(zOrderForY(point.y));
        if (unit == leaderUnit) {
            // The aim markers are built after the first MAP_START actions may run: a marker
            // that does not exist yet is left alone.
            if (UnitAimMarkers* markers = aimMarkers(); markers && markers->ball) markers->ball->setPosition(point);
        }
        if (GameAINode* ai = unit->ai()) {
            // The unit stops what it was doing first, then loses its target, so no fight from the
            // old place goes on.
            ai->changeAiStat(this, unit, AI_STAT_IDLE);
            ai->target.reset();
        }
        // Fallen heroes are moved as well but get no effect. The flag makes the sound play once
        // for the party instead of once per hero.
        if (fx && unit->combat.hp > 0.f) {
            unit->addVasharnRevieAni();
            if (!soundPlayed) GameSound::getInstance()->gamePlayEffect("sdfx_recovery", false);
            soundPlayed = true;
        }
    }
    if (!leaderUnit) return;
    UnitScene* scene = getStagePlayScenePoint();
    if (!scene) return;
    // If the leader's map is not a TileMapNode the cast gives null, and the camera falls back to
    // moving freely.
    const auto* leaderMap = dynamic_cast<const TileMapNode*>(leaderUnit->map);
    const Vec2 fixed = leaderMap ? getDummyObjectPosition(leaderMap->getMapName(), "BCP") : Vec2();
    // The zero vector serves as "no such point", so a BCP dummy placed exactly at 0,0 also leaves
    // the camera free.
    if (fixed != Vec2())
        scene->setCamFixedPoint(fixed);
    else
        scene->freeCamFixedPoint();
    // The leader has left whatever the open click menu belonged to, so the button is hidden.
    scene->setNpcCharClickMenuBtnShow(false, "", 0, true);
}

// ---- map objects

int TileMapCombineNode::isMapSameObjectExist(const std::string& name, Vec2 point, bool checkPoint) const {
    // The cast is needed because objectList is not const; the bool answer is turned into the 1 or
    // 0 of the interface.
    return const_cast<TileMapCombineNode*>(this)->objectList().isMapSameObjectExist(name, point, checkPoint) ? 1 : 0;
}

void TileMapCombineNode::delMapObject(const std::string& name, bool all) { objectList().delMapObject(name, all); }

void TileMapCombineNode::addEvtOneObject(const EventObjectSpawn& spawn) { objectList().addEvtOneObject(spawn); }

void TileMapCombineNode::addLightAni(Vec2 point) { effects().addLightAni(point); }

// Units come first: when a monster's check id and a map object share a name, the monster's
// position is given. Monsters already marked as removed are passed over.
bool TileMapCombineNode::isGetObjectPoint(const std::string& name, Vec2* out) const {
    for (B2DBodyNode* m : monsters_) {
        if (m && !m->removed && m->checkId == name) {
            *out = m->getPosition();
            return true;
        }
    }
    return const_cast<TileMapCombineNode*>(this)->objectList().isGetObjectPoint(name, out);
}

MAP_OBJ_NODE* TileMapCombineNode::getMapObjectInfo(const std::string& name) {
    return objectList().getMapObjectInfo(name);
}

void TileMapCombineNode::changeObjectAlpha(const std::string& name, float alpha) {
    objectList().changeObjectAlpha(name, alpha);
}

void TileMapCombineNode::changeObjectRotation(const std::string& name, float degrees) {
    objectList().changeObjectRotation(name, degrees);
}

void TileMapCombineNode::changeObjectFlipXY(const std::string& name, int x, int y) {
    objectList().changeObjectFlipXY(name, x, y);
}

void TileMapCombineNode::changeObjectAnimation(const std::string& name, const std::string& ani) {
    objectList().changeObjectAnimation(name, ani);
}

void TileMapCombineNode::deleteObjectEvent(const std::string& eventId) { objectList().deleteObjectEvent(eventId); }

// ---- gates and portals

bool TileMapCombineNode::isElementGateId(const std::string& unitId) {
    // Decides which units "ALL" reaches in setElementGateAtkAvailable. A new gate unit has to be
    // added here or that switch will not affect it.
    return inList(unitId, {"chmon_cm4", "chmon_cm5", "chmon_cm6", "chmon_cm7", "chmon_cm8", "chmon_cm9", "chmon_cm10",
                           "chmon_cm11"});
}

bool TileMapCombineNode::isKeyGateId(const std::string& unitId) {
    // The same role for setKeyGateEnable; the two id lists do not overlap, so one "ALL" never
    // switches the other's gates.
    return inList(unitId, {"chmon_cm12", "chmon_cm13", "chmon_cm14", "chmon_cm15", "chmon_cm16"});
}

void TileMapCombineNode::setElementGateAtkAvailable(const std::string& sw, const std::string& target) {
    // Just the exact text "OFF" switches off; any other text, an empty one included, switches on.
    const int activity = sw == "OFF" ? 0 : 1;
    for (B2DBodyNode* m : std::vector<B2DBodyNode*>(monsters_)) {
        if (!m || m->removed) continue;
        // With "ALL" the unit's kind decides. With a name the check id alone decides, so a script
        // can also switch a unit that is not in the gate list.
        if (target == "ALL" ? !isElementGateId(m->unitId) : m->checkId != target) continue;
        // Set before the two refreshes below, which bring the colour and HP bar in line with it.
        m->activity = activity;
        m->changeAnimationColor();
        m->checkShowHpBarByAtkAvailable();
        // A named switch ends at the first match; further units with the same check id stay
        // unchanged.
        if (target != "ALL") return;
    }
}

void TileMapCombineNode::setKeyGateEnable(const std::string& sw, const std::string& target) {
    const int colour = sw == "OFF" ? 0 : 1;
    for (B2DBodyNode* m : std::vector<B2DBodyNode*>(monsters_)) {
        if (!m || m->removed) continue;
        if (target == "ALL" ? !isKeyGateId(m->unitId) : m->checkId != target) continue;
        // The value 1 is also what clickCharSearch asks for, so a unit switched off here no longer
        // answers clicks.
        m->colourType = colour;
        m->changeAnimationColor2();
        if (target != "ALL") return;
    }
}

void TileMapCombineNode::setKeyPortalEnable(const std::string& sw, const std::string& target) {
    objectList().setKeyPortalEnable(sw, target);
}

// ---- click menus

bool TileMapCombineNode::checkNpcClickMenuBtnShow(std::string* eventId) {
    // The search is made from the leader's position, so without a leader there is no menu and the
    // output is not touched.
    B2DBodyNode* leaderUnit = getHeroLeaderB2DBodyNode();
    return leaderUnit &&
           objectList().checkNpcClickMenuBtnShow(*GameMsgEvent::getInstance(), *this, leaderUnit->getPosition(), eventId);
}

bool TileMapCombineNode::checkDirectNpcClickMenuBtnShow(std::string* eventId) {
    B2DBodyNode* leaderUnit = getHeroLeaderB2DBodyNode();
    return leaderUnit && objectList().checkDirectNpcClickMenuBtnShow(*GameMsgEvent::getInstance(), *this,
                                                                      leaderUnit->getPosition(), eventId);
}

// Shared by the normal and the direct click; the flag picks which pair of event queries is used.
// The first unit in list order that passes wins, which need not be the nearest.
bool TileMapCombineNode::clickCharSearch(bool direct, std::string* eventId) {
    B2DBodyNode* leaderUnit = getHeroLeaderB2DBodyNode();
    if (!leaderUnit) return false;
    GameMsgEvent& events = *GameMsgEvent::getInstance();
    const Vec2 at = leaderUnit->getPosition();
    // Works on a copy, because the condition check below is handed the world and the loop must not
    // depend on the list staying the same.
    for (B2DBodyNode* m : std::vector<B2DBodyNode*>(monsters_)) {
        if (!m || m->removed || m->combat.aiType != 12 || m->clickEventId.empty() || m->colourType != 1) continue;
        if (!(direct ? events.isDirectCharClickEvent(m->clickEventId) : events.isCharClickEvent(m->clickEventId))) continue;
        const float d = distanceP1toP2(m->getPosition(), at);
        // Written as a negated range so that a distance that is not a number fails too and the
        // unit is skipped.
        if (!(d >= 0.f && d < kClickReach)) continue;
        // The id is copied out of the unit before the check, so the result does not depend on the
        // unit afterwards.
        const std::string id = m->clickEventId;
        // A unit whose condition fails does not end the search; one further down the list may
        // still offer its event.
        if (direct ? events.checkDirectCharClickEventCondition(*this, id) : events.checkCharClickEventCondition(*this, id)) {
            *eventId = id;
            return true;
        }
    }
    return false;
}

bool TileMapCombineNode::checkCharClickMenuBtnShow(std::string* eventId) { return clickCharSearch(false, eventId); }

bool TileMapCombineNode::checkDirectCharClickMenuBtnShow(std::string* eventId) { return clickCharSearch(true, eventId); }

// ---- skill touches the script queued (the unit may have gone since)

void TileMapCombineNode::eventSkillDiskTouch(int serial, Vec2 point) {
    // The queue carries a serial and the unit is looked up afresh, so a unit that has left gives
    // null here instead of a stale pointer.
    B2DBodyNode* unit = findUnitBySerial(serial);
    if (!unit || unit->removed || !unit->skillNode() || !unit->skillNode()->currentSkill) return;
    // Shown with a disk visible; it fires only while armed.
    GameSkillDiskNode* disk = skillDisk_.get();
    if (!disk || !disk->isShowSkillDisk() || !disk->shown) return;
    // The disk's animation is stopped before the skill is fired from it.
    disk->stopSkillDiskAnimation();
    disk->skillDiskUseSkillRun(serial, point);
}

void TileMapCombineNode::eventHoldSkillTouch(int serial) {
    B2DBodyNode* unit = findUnitBySerial(serial);
    // Needs the same live unit with a current skill as the disk touch, but no disk is involved.
    if (!unit || unit->removed || !unit->skillNode() || !unit->skillNode()->currentSkill) return;
    unit->skillNode()->hodTouchTypeSkillRun(unit);
}

// ---- medals and the stage's info

bool TileMapCombineNode::eventSetMedal(const std::string& medalId) {
    _MEDAL_INFO* medal = GamePlayCommonInfo::getInstance()->getOneMedalInfoByMedalId(medalId);
    // An unknown medal and one already owned both give false, so the caller can tell a new award,
    // and nothing is saved twice.
    if (!medal || medal->owned) return false;
    medal->owned = true;
    // Must follow the ownership change, otherwise the save would miss the new medal.
    GamePlayCommonInfo::getInstance()->checkSaveGetMedalInfo();
    return true;
}

bool TileMapCombineNode::eventStageInfoKeys(std::string* title, std::string* text) const {
    // Outside a stage both outputs keep their old values and the caller gets false.
    if (!stage_) return false;
    *title = stage_->name;
    *text = stage_->desc;
    return true;
}

// ---- effects

void TileMapCombineNode::addAppearEffect(Vec2 position) {
    // No unit is attached, so the depth is worked out from the height of the point.
    effects().addSkeletonEffect(BattleEffects::kAppear, position, zOrderForY(position.y), nullptr);
}

void TileMapCombineNode::addBottomSampleEffect(B2DBodyNode* unit) {
    if (!unit) return;
    // The depth is the unit's own, and the unit is passed along with its position.
    effects().addSkeletonEffect(BattleEffects::kBottomSample, unit->getPosition(), unit->getLocalZOrder(), unit);
}

void TileMapCombineNode::addDefenceEffect(Vec2 position, int z) {
    effects().addSkeletonEffect(BattleEffects::kDefence, position, z, nullptr);
}

void TileMapCombineNode::addDeadParticle(B2DBodyNode* unit) {
    if (!unit) return;
    // One step below the unit's depth, whereas the gold burst goes one step above it.
    effects().addParticleBurst(BattleEffects::kDeadParticle, unit->getPosition(), unit->getLocalZOrder() - 1);
}

void TileMapCombineNode::addGoldParticle(B2DBodyNode* unit) {
    if (!unit) return;
    // Without a combo record the count is taken as 0. The count picks the particle file, so the
    // burst can change with the running combo.
    const UnitKillCombo* combo = killComboRecord();
    const int count = combo ? combo->count : 0;
    effects().addParticleBurst({BattleEffects::kGoldTexture, BattleEffects::goldParticleFile(count)},
                               unit->getPosition(), unit->getLocalZOrder() + 1);
}

void TileMapCombineNode::addTeleportMoveParticle(Vec2 position) {
    // Raised by 30 first, and the depth is then taken from the raised point, not from the one
    // passed in.
    const Vec2 at = position + Vec2(0.f, 30.f);
    effects().addParticleBurst(BattleEffects::kTeleportParticle, at, zOrderForY(at.y) + 1);
}

void TileMapCombineNode::showKillComboCount(B2DBodyNode* at, int count) {
    // Takes the position at the time of the call; a null unit shows nothing.
    if (at) effects().showKillComboCount(at->getPosition(), count);
}

void TileMapCombineNode::showVasharnSkillRunText(B2DBodyNode* leaderUnit) {
    if (leaderUnit) effects().showVasharnSkillRunText(leaderUnit->getPosition(), leaderUnit->getLocalZOrder());
}

void TileMapCombineNode::dashMapScaleActionRun(float scale, float duration) {
    effects().dashMapScaleActionRun(scale, duration);
}

void TileMapCombineNode::checkRunPullAction(eng::Node* skeleton, B2DBodyNode* owner, bool pullMonsters) {
    // The flag chooses the side that can be pulled: the monster list or the hero list. A node that
    // is not a skeleton arrives as null.
    BattleEffects::checkRunPullAction(dynamic_cast<const eng::SkeletonNode*>(skeleton), owner,
                                      pullMonsters ? monsters_ : heroes_);
}

void TileMapCombineNode::atk_value_node_delete(eng::Node* node) {
    // A null node is ignored, so callers need no check of their own.
    if (node) node->removeFromParentAndCleanup(true);
}
