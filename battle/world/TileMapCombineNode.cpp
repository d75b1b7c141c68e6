/*
 * Builds a battle world from the current stage's record and answers lookups on it. Loading makes a
 * fresh physics world, places the maps side by side, fills them with points, objects and units,
 * and only then lets the event engine run on the result. Maps, objects and pending bodies refer to
 * that one physics world, so rebuilding and teardown let go of them before it is freed. Around
 * this sit a cache of skeleton data, the party's formation grid and a route planner that covers
 * one map or two maps joined by boundary points.
 */
#include "battle/world/TileMapCombineNode.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>

#include "battle/units/UnitScene.h"
#include "battle/world/BattleWorldScene.h"
#include "battle/world/PhysicsDebugLayer.h"
#include "battle/world/event/GameMsgEvent.h"
#include "data/store/GameFileDataInfo.h"
#include "data/progress/GamePlayCommonInfo.h"
#include "data/progress/GameStatistic.h"
#include "data/util/GameUtils.h"
#include "data/util/KeptValues.h"
#include "data/records/HeroInfo.h"
#include "data/store/JsonHelpers.h"
#include "data/progress/Progress.h"
#include "data/progress/StagePlay.h"
#include "data/store/TableText.h"
#include "data/progress/WeeklyDungeon.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/platform/FileUtils.h"
#include "engine/skeleton/Atlas.h"

using eng::Vec2;
using SkeletonDataPtr = std::shared_ptr<const eng::skel::SkeletonData>;

TileMapCombineNode* TileMapCombineNode::create() { return eng::createAutoreleased<TileMapCombineNode>(); }

TileMapCombineNode::TileMapCombineNode() = default;

// Puts the world back to its state before any stage is built and reads what does not depend on the
// stage's maps: the formation, the medals and the feedback files. The maps and the physics world
// come later, from loadIsolTileMap.
bool TileMapCombineNode::init() {
    world_.reset();
    maps_.clear();
    mapObjects_.clear();
    skeletonCache_.clear();
    bodyHandOver_ = MapBodyHandOver();
    mapNickNames_.clear();
    dummyPoints_.clear();
    unitSerial_ = 0;
    mapLayer_.reset();
    playResult_ = 0;
    sameTargetTaps_ = 0;
    keyHoldTime_ = 0.f;
    manualMove_ = false;
    topEdge_ = bottomEdge_ = rightEdge_ = leftEdge_ = 0.f;
    formationLeader_ = -1;
    surpriseState_ = 0;
    surpriseCountdown_ = surpriseLife_ = 0.f;
    killCombo_ = UnitKillCombo();
    medal5Deaths_ = 0;
    giantMode_ = false;
    debugOutlineNode_.reset();
    physicsDebugLayer_.reset();
    bossId_.clear();
    stage_ = nullptr;
    scriptSpawnsParty_ = false;
    releaseAllUnits();
    if (!Node::init()) return false;
    // A repeated init takes the earlier helper node off first, so two never hang under this world.
    if (stageUtil_) stageUtil_->removeFromParent();
    stageUtil_ = StageUtilNode::create();
    if (stageUtil_) addChild(stageUtil_.get());
    initVasharnDataInfo(&vasharn_);
    getHeroFormationInfo();
    medalEmblem2_ = GamePlayCommonInfo::getInstance()->getOneMedalInfoByMedalId("emblem_id_2");
    medalEmblem3_ = GamePlayCommonInfo::getInstance()->getOneMedalInfoByMedalId("emblem_id_3");
    // The remainder by 3 is 0 to 2, so the threshold is 4, 5 or 6; a draw of 100 gives 1 + 4 = 5.
    medal5Threshold_ = uniformRand(0, 100000) % 3 + 4;
    // Filled before the table is read: the load below overwrites only the types a row gives, and
    // the others keep "-1".
    elementalFeedback_.fill({"-1", "-1"});
    loadSkillElementalFeedbackData();
    return true;
}

TileMapCombineNode::~TileMapCombineNode() { teardown(); }

void TileMapCombineNode::teardown() {
    // The event engine must not reach a world that is going.
    if (GameMsgEvent::getInstance()->eventWorld() == this) GameMsgEvent::getInstance()->setEventWorld(nullptr);
    // Everything that holds a body of the physics world goes before the world does, so no
    // record or node can reach a freed body; the world itself is destroyed last.
    releaseBullets();
    releaseMarkers();
    releaseAllUnits();
    skeletonCache_.clear();  // animations still alive keep their shared data
    // A map may outlive this list if something else still holds it, so it is told to forget the
    // physics world first.
    for (const eng::RefPtr<TileMapNode>& map : maps_) map->setPhysicsWorld(nullptr);
    bodyHandOver_.noPathBodies.clear();
    dummyPoints_.clear();
    mapNickNames_.clear();
    bodyHandOver_.objectBodies.clear();
    for (FORMATION_HERO_NODE& f : formation_) f = FORMATION_HERO_NODE();
    for (MAP_OBJ_NODE& object : mapObjects_) object.body = nullptr;  // freed with the world
    mapObjects_.clear();
    maps_.clear();
    // The overlay was made with a pointer to the physics world, so it is let go before that world.
    physicsDebugLayer_.reset();
    world_.reset();
}

// ---- build

const _ST_STAGE_OBJECT* TileMapCombineNode::findStageRecord() const {
    // The play type chooses the table the stage id is looked up in. For an act dungeon the current
    // act's id is used, or the stored act id when no act is set. Any other type gives null, which
    // makes loadIsolTileMap stop.
    const _ST_STAGE_PLAY* play = getStagePlayP();
    switch (play->playType) {
        case PLAY_STAGE: return getStageObjectP(play->stageId);
        case PLAY_ACT_DUNGEON: {
            const _ST_GAME_PROGRESS* progress = getGameProgressP();
            const std::string actId = progress->currentAct ? progress->currentAct->id : progress->actId;
            return getActDungeonObjectP(actId, play->stageId);
        }
        case PLAY_WEEKLY:
        case PLAY_WEEKLY_WAVE: return getWeeklyDungeonObjectP(play->stageId);
        default: return nullptr;
    }
}

// Builds the stage in steps that rely on each other: bodies need the physics world, z orders need
// the final top edge, and start events need the placed objects and units. Returns false when there
// is no stage record or no map loads; the event engine is then not pointed at this world by this
// call.
bool TileMapCombineNode::loadIsolTileMap() {
    // 1. map layer and debug outline node (a second build starts from nothing: what the
    // first one made goes before its physics world does)
    for (MAP_OBJ_NODE& object : mapObjects_) {
        // Object nodes are children of the battle world, not of the map layer, so taking that
        // layer off below would not remove them.
        for (eng::Node* n : {object.sprite.get(), object.secondNode.get(), static_cast<eng::Node*>(object.effectSkeleton.get())})
            if (n) n->removeFromParent();
    }
    mapObjects_.clear();
    releaseBullets();
    releaseAllUnits();
    bodyHandOver_ = MapBodyHandOver();
    dummyPoints_.clear();
    for (const eng::RefPtr<TileMapNode>& map : maps_) map->setPhysicsWorld(nullptr);
    maps_.clear();
    if (mapLayer_) mapLayer_->removeFromParent();
    mapLayer_ = eng::Node::create();
    addChild(mapLayer_.get());
    debugOutlineNode_ = eng::Node::create();
    mapLayer_->addChild(debugOutlineNode_.get(), kDebugOutlineZ);
    BattleWorldScene* scene = getBattleWorldScene();
    if (scene) scene->delCombineMapBg();

    // 2. physics world and its debug layer
    createPhysicsWorld();

    // 3. the stage record
    stage_ = findStageRecord();
    if (!stage_) {
        ENG_WARN("battle world: no stage record for \"%s\" (play type %d); nothing is built",
                 getStagePlayP()->stageId.c_str(), getStagePlayP()->playType);
        return false;
    }

    // 4. lucky cats and statistics
    const int playType = getStagePlayP()->playType;
    if (scene) scene->setStageLuckyCatsPlaced(int(stage_->luckyCatFlags.size()));
    if (playType == PLAY_STAGE || playType == PLAY_ACT_DUNGEON)
        GameStatistic::getInstance()->addStagePlayNumPlayList(stage_->actId, stage_->id, playType == PLAY_ACT_DUNGEON);
    if (scene) scene->setStageStatisticInfo(GameStatistic::getInstance()->getStagePlayInfo(stage_->actId, stage_->id));

    // 5. the stage event script, and whether it spawns the party itself
    int heroSpawnChanged = 0;
    // Cleared here because the script is loaded only when the stage names one; without a script
    // the party is spawned the usual way.
    scriptSpawnsParty_ = false;
    if (!stage_->map.event.empty() && stage_->map.event != "-1")
        GameMsgEvent::getInstance()->loadEventFileData(stage_->map.event, &heroSpawnChanged);
    scriptSpawnsParty_ = heroSpawnChanged != 0;

    // 6. background
    if (scene) {
        if (!stage_->map.bgimg.empty() && stage_->map.bgimg != "-1") {
            scene->setCombineMapBgImgNode(stage_->map.bgimg);
        } else if (!stage_->map.bgcolor.empty() && stage_->map.bgcolor != "-1") {
            const eng::Color3B c = getCommonColor3B(stage_->map.bgcolor);
            // Black, with all three parts 0, adds no colour layer.
            if (c.r != 0 || c.g != 0 || c.b != 0) scene->setCombineMapBgColorLayer(c);
        }
    }

    // 7. the maps
    for (const _ST_STAGE_MAP_INFO& entry : stage_->map.maps) {
        // The name is appended to "Res/map/" below, so it must not lead out of that folder.
        if (!eng::isPlainRelativePath(entry.id)) {
            ENG_WARN("battle world: map name \"%s\" is not a plain relative name; map skipped", entry.id.c_str());
            continue;
        }
        TileMapNode* map = TileMapNode::create();
        map->setPosition(Vec2(float(entry.x), float(entry.y)));
        mapLayer_->addChild(map, entry.zorder);
        map->setMapName(entry.id);
        // The map already has its place and parent while it loads. On failure it is taken off
        // again, so the map list holds loaded maps only.
        if (!map->loadIsolTileMap(this, "Res/map/" + entry.id, world_.get())) {
            ENG_WARN("battle world: map \"%s\" skipped", entry.id.c_str());
            map->removeFromParent();
            continue;
        }
        const float x = float(entry.x), y = float(entry.y);
        const float top = y + map->getMapSize().height, right = x + map->getMapSize().width;
        // The first loaded map sets the edges outright; comparing with the starting zeros would
        // pull the left edge of a map at x 500 to 0. With maps at x 0, 640 wide, and at x 640, 320
        // wide, the edges end at 0 and 960.
        if (maps_.empty()) {
            topEdge_ = top;
            bottomEdge_ = y;
            rightEdge_ = right;
            leftEdge_ = x;
        } else {
            topEdge_ = std::max(topEdge_, top);
            rightEdge_ = std::max(rightEdge_, right);
            bottomEdge_ = std::min(bottomEdge_, y);
            leftEdge_ = std::min(leftEdge_, x);
        }
        maps_.emplace_back(map);
    }
    if (maps_.empty()) {
        ENG_WARN("battle world: no map of stage \"%s\" loads; nothing more is built", stage_->id.c_str());
        return false;
    }

    // 8. placement on each map, in map order: points, decorations, the party, monsters
    for (const eng::RefPtr<TileMapNode>& map : maps_) {
        // Runs as a second pass because the top edge is final only after every map has loaded.
        map->addAllDummyPoint(this, topEdge_);
        map->addAllDecoObjdect(this, topEdge_);
        map->addAllDecoObjdectFromCollisionLayer(this, topEdge_);
    }
    // Comes after all maps have their points and objects, so the units are placed into a complete
    // layout.
    spawnStageUnits();

    // 9. the followers walk to their formation places (the script's party spawn does this
    // itself when it runs)
    if (!scriptSpawnsParty_) sendPartyToFormation();
    // and the aim markers and the skill disk on the leader (or where it will stand)
    setTouchPointAnimation();
    setSkillDiskAnimation();

    // 10. bodies deferred until every walk grid exists
    checkNoAstarMapObjB2dBody();

    // 11. debug layers hidden
    setShowB2DebugDrawLayer(false);

    // 12. the event engine runs on this world: the MAP_START events that hold fire now (the
    // immediate actions at once, the rest queued for the first frames)
    GameMsgEvent::getInstance()->setEventWorld(this);
    // The world has to be registered and complete by now, since actions may run within this call.
    GameMsgEvent::getInstance()->checkMapStartEvent(*this);
    return true;
}

// Replaces the physics world and its overlay. The overlay and the maps let go of the old world
// first, because assigning the new one frees it.
void TileMapCombineNode::createPhysicsWorld() {
    if (physicsDebugLayer_) physicsDebugLayer_->removeFromParent();
    for (const eng::RefPtr<TileMapNode>& map : maps_) map->setPhysicsWorld(nullptr);
    // No gravity: bodies move only by the velocities, forces or positions given to them.
    world_ = std::make_unique<b2World>(b2Vec2(0, 0));
    world_->SetAllowSleeping(true);
    world_->SetContinuousPhysics(true);
    // Contact callbacks arrive at this node, so it has to outlive the physics world; teardown
    // destroys that world while this node still exists.
    world_->SetContactListener(this);
    physicsDebugLayer_ = createPhysicsDebugLayer(world_.get(), kPixelsPerMetre);
    addChild(physicsDebugLayer_.get(), kPhysicsDebugZ);
}

// ---- lookups

eng::Node* TileMapCombineNode::getStagePlaySceneNode() const {
    // The scene is this node's grandparent. Without a parent or a grandparent the result is null,
    // and callers have to expect that.
    eng::Node* holder = getParent();
    return holder ? holder->getParent() : nullptr;
}

// Remembers what the scene can be cast to, so the dynamic casts run only when the scene node
// changes. Detached from a scene, the views are emptied. Each view may be null on its own, since
// the scene need not be of all three types.
const TileMapCombineNode::SceneViews& TileMapCombineNode::sceneViews() const {
    eng::Node* node = getStagePlaySceneNode();
    if (!node) {
        sceneViews_ = SceneViews();
    } else if (node != sceneViews_.node.get()) {
        sceneViews_.node.reset(node);
        sceneViews_.unit = dynamic_cast<UnitScene*>(node);
        sceneViews_.event = dynamic_cast<EventScene*>(node);
        sceneViews_.battle = dynamic_cast<BattleWorldScene*>(node);
    }
    return sceneViews_;
}

BattleWorldScene* TileMapCombineNode::getBattleWorldScene() const { return sceneViews().battle; }

TileMapNode* TileMapCombineNode::getOneTileMapNode(const std::string& name) const {
    // Starts as the given name and is replaced only if that is a known nickname, so both kinds of
    // name work.
    std::string real = name;
    getMapNameByMapNick(name, real);
    for (const eng::RefPtr<TileMapNode>& map : maps_)
        if (map->getMapName() == real) return map.get();
    return nullptr;
}

void TileMapCombineNode::addMapNameSetting(const std::string& mapName, const std::string& nick) {
    mapNickNames_.push_back({mapName, nick});
}

// The first setting with that nickname wins. When none matches, "mapName" keeps its value; callers
// fill it with the plain name beforehand and may ignore the result.
bool TileMapCombineNode::getMapNameByMapNick(const std::string& nick, std::string& mapName) const {
    for (const MAP_NICK_NAME_SETTING_INFO& n : mapNickNames_) {
        if (n.nick == nick) {
            mapName = n.map;
            return true;
        }
    }
    return false;
}

// The map name is compared as given, without resolving nicknames. An unknown point yields a
// default Vec2, which looks the same as a real point there.
Vec2 TileMapCombineNode::getDummyObjectPosition(const std::string& mapName, const std::string& pointName) const {
    for (const MAP_DUMMY_POINT_INFO& d : dummyPoints_)
        if (d.map == mapName && d.name == pointName) return Vec2(d.x, d.y);
    return Vec2();
}

// A lower y gives a higher order, in bands of 10 pixels: with a top edge of 640, y 400 gives 48
// and y 395 still 48. The results are even, which leaves the odd numbers between them for nodes
// such as spawned objects.
int TileMapCombineNode::zOrderForY(float y) const { return 2 * int((topEdge_ - y) / 10.f); }

// ---- skeleton cache

SkeletonDataPtr TileMapCombineNode::getSpineSkeletonRenderer(const std::string& skeleton, const std::string& atlas,
                                                             const char* skin) const {
    const bool withSkin = skin && *skin;
    for (const SPINE_ANI_DATA& e : skeletonCache_)
        if (e.skeleton == skeleton && e.atlas == atlas && (!withSkin || e.skin == skin)) return e.data;
    return nullptr;
}

namespace {
// The skeleton text with the companion file's skin merged into its "skins"; "" when the
// skeleton, the companion or the skin is missing or damaged.
std::string skinnedSkeletonText(const std::string& skeleton, const std::string& skin) {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    // The companion's name is the skeleton's full name plus "_sk", so "a.json" goes with
    // "a.json_sk".
    const std::string companion = skeleton + "_sk";
    if (!files->isFileExist(skeleton) || !files->isFileExist(companion)) {
        eng::reportMissingLookup(eng::LookupKind::File, files->isFileExist(skeleton) ? companion : skeleton, "skeleton cache");
        return "";
    }
    CJsonPtr doc(cJSON_Parse(files->getStringFromFile(skeleton).c_str()));
    CJsonPtr extra(cJSON_Parse(files->getStringFromFile(companion).c_str()));
    cJSON* skins = doc ? cJSON_GetObjectItemCaseSensitive(doc.get(), "skins") : nullptr;
    const cJSON* extraSkins = extra ? cJSON_GetObjectItemCaseSensitive(extra.get(), "skins") : nullptr;
    const cJSON* entry = cJSON_IsObject(extraSkins) ? cJSON_GetObjectItemCaseSensitive(extraSkins, skin.c_str()) : nullptr;
    // cJSON_IsObject is false for null, so this one test covers unreadable text, missing "skins"
    // and an unknown skin name.
    if (!cJSON_IsObject(skins) || !cJSON_IsObject(entry)) {
        eng::reportMissingLookup(eng::LookupKind::Skin, skin, companion);
        return "";
    }
    // cJSON adds an item without looking for an equal key, so the old skin is deleted first to
    // avoid two entries of one name.
    cJSON_DeleteItemFromObjectCaseSensitive(skins, skin.c_str());
    // A deep copy is needed because the entry belongs to the companion document, which frees it by
    // itself.
    cJSON_AddItemToObject(skins, skin.c_str(), cJSON_Duplicate(entry, true));
    char* printed = cJSON_PrintUnformatted(doc.get());
    std::string text = printed ? printed : "";
    // The text came from cJSON's allocator, so it goes back through cJSON_free, which accepts
    // null.
    cJSON_free(printed);
    return text;
}
}  // namespace

// Loads the data and appends it to the cache without looking for an existing entry;
// spineSkeletonData does that look-up first. A failure returns null and caches nothing, so a later
// request tries again.
SkeletonDataPtr TileMapCombineNode::addSpineSkeletonRenderer(const std::string& skeleton, const std::string& atlas,
                                                             const char* skin) {
    const bool withSkin = skin && *skin;
    SkeletonDataPtr data;
    if (!withSkin) {
        data = eng::skel::SkeletonData::loadShared(skeleton, atlas, 1.0f);  // parsed once for every battle
    } else {
        // Merged text differs for each skin, so it is parsed here and does not go through the
        // shared loader.
        const std::string text = skinnedSkeletonText(skeleton, skin);
        if (text.empty()) return nullptr;
        std::shared_ptr<const eng::skel::Atlas> pages = eng::skel::Atlas::fromFile(atlas);
        if (!pages) return nullptr;
        data = eng::skel::SkeletonData::fromJson(text, pages, 1.0f);
    }
    if (!data) {
        eng::reportMissingLookup(eng::LookupKind::File, skeleton, atlas);
        return nullptr;
    }
    // No skin is stored as "", which a look-up for a named skin cannot match.
    skeletonCache_.push_back({skeleton, atlas, withSkin ? std::string(skin) : std::string(), data});
    return data;
}

SkeletonDataPtr TileMapCombineNode::spineSkeletonData(const std::string& skeleton, const std::string& atlas,
                                                      const char* skin) {
    if (SkeletonDataPtr cached = getSpineSkeletonRenderer(skeleton, atlas, skin)) return cached;
    return addSpineSkeletonRenderer(skeleton, atlas, skin);
}

// ---- elemental feedback

std::string TileMapCombineNode::getSkillElementalFeedbackFileName(int type) const {
    // A type outside the table gives "", while a type in range that no row filled gives "-1".
    if (type < 0 || type >= int(elementalFeedback_.size())) return "";
    return elementalFeedback_[size_t(type)].first;
}

namespace {
// The file pairs the "skill_elemental_feedback_data" rows give, per type, read once for each
// version of the tables (they depend on that table alone).
struct KeptElementalFeedback {
    bool read = false;
    std::array<std::pair<std::string, std::string>, 9> files;
    std::array<bool, 9> given{};  // the types a row gives
    void clear() { *this = KeptElementalFeedback(); }
};
KeptElementalFeedback& keptElementalFeedback() {
    static KeptUnder<KeptElementalFeedback> kept(tableValuesVersion);
    return kept.get();
}
}  // namespace

// Drops the kept rows, so the next load reads the table again. Worlds that already copied the file
// names keep them.
void TileMapCombineNode::clearKeptElementalFeedback() { keptElementalFeedback().clear(); }

void TileMapCombineNode::loadSkillElementalFeedbackData() {
    KeptElementalFeedback& kept = keptElementalFeedback();
    // The copy loop below uses one index for both arrays, so their sizes have to agree.
    static_assert(std::tuple_size_v<decltype(kept.files)> == std::tuple_size_v<decltype(elementalFeedback_)>);
    if (!kept.read) {
        const auto* table = GameFileDataInfo::getInstance()->getTable("skill_elemental_feedback_data");
        if (!table) return;  // read again once it is there
        kept.read = true;
        for (const auto& [key, row] : *table) {
            const int type = getSkillElementalFeedBackType(key);
            // Keys whose type falls outside the array are skipped rather than written past its
            // end.
            if (type < 0 || type >= int(kept.files.size())) continue;
            kept.files[size_t(type)] = {table_text::field(row, 1), table_text::field(row, 2)};
            kept.given[size_t(type)] = true;
        }
    }
    // Only types with a row are copied, so the others keep the "-1" pairs set in init.
    for (size_t t = 0; t < kept.files.size(); ++t)
        if (kept.given[t]) elementalFeedback_[t] = kept.files[t];
}

// ---- debug layers

void TileMapCombineNode::setShowB2DebugDrawLayer(bool show) {
    if (physicsDebugLayer_) physicsDebugLayer_->setVisible(show);
    if (debugOutlineNode_) debugOutlineNode_->setVisible(show);
}

void TileMapCombineNode::debugNodeAddDrawNode(eng::Node* drawing) {
    if (debugOutlineNode_ && drawing) debugOutlineNode_->addChild(drawing);
}

// ---- map objects and bodies

MAP_OBJ_NODE& TileMapCombineNode::addMapObject(MAP_OBJ_NODE object) {
    // A std::list never moves its elements, so the returned reference stays valid until that
    // object is removed.
    mapObjects_.push_back(std::move(object));
    return mapObjects_.back();
}

// Takes the first pending body of the object's name and drops its entry, so one body cannot go to
// two objects. With two bodies waiting under one name, two objects of that name get one each, in
// order.
void TileMapCombineNode::checkMapObjectB2dBody(MAP_OBJ_NODE& object) {
    auto& pending = bodyHandOver_.objectBodies;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->name == object.name) {
            object.body = it->body;
            pending.erase(it);
            return;
        }
    }
}

bool TileMapCombineNode::addMapEventAreaCondition(const std::string& eventId, int kind,
                                                  const std::vector<Vec2>& polygon) {
    return GameMsgEvent::getInstance()->addMapAreaCondition(eventId, kind, polygon);
}

void TileMapCombineNode::checkNoAstarMapObjB2dBody() {
    if (!world_) return;
    auto& pending = bodyHandOver_.noPathBodies;
    for (auto it = pending.begin(); it != pending.end();) {
        auto owner = std::find_if(mapObjects_.begin(), mapObjects_.end(),
                                  [&](const MAP_OBJ_NODE& o) { return o.name == it->name; });
        // An entry stays pending when no object has its name or the first one that does already
        // has a body.
        if (owner == mapObjects_.end() || owner->body) {
            ++it;
            continue;
        }
        b2BodyDef def;
        def.type = b2_staticBody;
        // The position goes to the body itself, already in metres, so no pixel conversion is
        // needed here.
        def.position.Set(it->x, it->y);
        b2Body* body = world_->CreateBody(&def);
        it->fixture.createFixtures(body);
        owner->body = body;
        // The erase returns the next entry, which is why the loop header has no step.
        it = pending.erase(it);
    }
}

// ---- formation

void TileMapCombineNode::getHeroFormationInfo() {
    // Every place starts as unset, with -1 throughout, so whatever the saved text leaves out is
    // recognised and filled in further down.
    for (FORMATION_HERO_NODE& f : formation_) {
        f = FORMATION_HERO_NODE();
        f.partyIndex = -1;
        f.x = -1;
        f.y = -1;
    }
    formationLeader_ = -1;
    const int count = getFormationHeroCount();
    const std::string text = loadHeroFormationInfo();
    CJsonPtr doc(text.empty() ? nullptr : cJSON_Parse(text.c_str()));
    const cJSON* info = doc ? cJSON_GetObjectItem(doc.get(), "formationinfo") : nullptr;
    if (cJSON_IsObject(info)) {
        const cJSON* leader = cJSON_GetObjectItem(info, "leader");
        if (cJSON_IsNumber(leader)) formationLeader_ = leader->valueint;
        const cJSON* heroes = cJSON_GetObjectItem(info, "heroes");
        // Reads no more entries than the formation has heroes, even when the saved array is
        // longer.
        const int n = cJSON_IsArray(heroes) ? std::min(count, cJSON_GetArraySize(heroes)) : 0;
        for (int i = 0; i < n; ++i) {
            const cJSON* item = cJSON_GetArrayItem(heroes, i);
            int party = -1, x = -1, y = -1;
            if (!cJSON_GetObjectItemValue(item, "partyindex", &party)) continue;
            cJSON_GetObjectItemValue(item, "xindex", &x);
            cJSON_GetObjectItemValue(item, "yindex", &y);
            // Entries are stored under their party index, not their order in the array, so an
            // index outside the range is dropped.
            if (party < 0 || party >= count) continue;
            formation_[size_t(party)].partyIndex = party;
            formation_[size_t(party)].x = x;
            formation_[size_t(party)].y = y;
        }
    }
    // A save without a usable leader or without a place for a party slot falls back to the
    // first party hero as leader and free places of the 4 x 4 grid, so the build always finds
    // a leader and a place for everyone.
    const int party = int(getPartyListP()->size());
    // At least one slot is filled even for an empty party, so the leader at index 0 has a place.
    const int slots = std::clamp(party, 1, 4);
    // A saved leader of 3 in a party of two is past the last slot, so slot 0 leads instead.
    if (formationLeader_ < 0 || formationLeader_ > 3 || formationLeader_ >= slots) formationLeader_ = 0;
    auto taken = [&](int x, int y) {
        return std::any_of(formation_.begin(), formation_.end(),
                           [&](const FORMATION_HERO_NODE& f) { return f.partyIndex >= 0 && f.x == x && f.y == y; });
    };
    for (int slot = 0; slot < slots; ++slot) {
        FORMATION_HERO_NODE& f = formation_[size_t(slot)];
        // A saved place inside the grid is kept; only slots without one are given a new cell.
        if (f.partyIndex == slot && f.x >= 0 && f.x < 4 && f.y >= 0 && f.y < 4) continue;
        // Unset first, so the slot's own unusable place is not counted as taken.
        f.partyIndex = -1;
        // Goes through the grid row by row: cell 6 is x 2, y 1. The loop ends once the slot has a
        // cell, because its party index is then no longer negative.
        for (int cell = 0; cell < 16 && f.partyIndex < 0; ++cell) {
            if (taken(cell % 4, cell / 4)) continue;
            f.partyIndex = slot;
            f.x = cell % 4;
            f.y = cell / 4;
        }
    }
}

// Offset from the leader in formation steps: with the leader at (1, 1) and the unit at (3, 0) it
// is +2 steps in x and -1 in y. The leader gets zero, and so does any slot without a place.
Vec2 TileMapCombineNode::formationOffset(int partySlot) const {
    if (partySlot < 0 || partySlot > 3 || formationLeader_ < 0 || formationLeader_ > 3) return Vec2();
    const FORMATION_HERO_NODE& leader = formation_[size_t(formationLeader_)];
    const FORMATION_HERO_NODE& unit = formation_[size_t(partySlot)];
    if (leader.partyIndex < 0 || unit.partyIndex < 0) return Vec2();
    return Vec2(float(unit.x - leader.x) * kFormationStep, float(unit.y - leader.y) * kFormationStep);
}

// ---- routing

TileMapNode* TileMapCombineNode::getTileMapNodeOfPoint(const Vec2& point) const {
    // Both tests must pass, and where maps overlap the one loaded first wins.
    for (const eng::RefPtr<TileMapNode>& map : maps_)
        if (map->pathAreaContains(point) && map->isTileMapPoint(point)) return map.get();
    return nullptr;
}

// Finds a point on this map's border that leads to the target map. Mode 1 picks any of them at
// random; mode 2 picks the one nearest to the position passed in "point", so the caller must set
// it beforehand. On false, including for any other mode, "point" is unchanged.
bool TileMapCombineNode::getTileMapBounderPoint(const TileMapNode* map, Vec2& point, const std::string& targetMap,
                                                int mode) const {
    if (!map) return false;
    std::vector<const BOUNDARY_POINT_INFO*> matches;
    for (const BOUNDARY_POINT_INFO& b : map->getBoundaryPoints()) {
        std::string name = b.map;
        // A boundary may name its neighbour by nickname, so the name is resolved before the
        // comparison.
        getMapNameByMapNick(b.map, name);
        if (name == targetMap) matches.push_back(&b);
    }
    if (matches.empty()) return false;
    if (mode == 1) {
        const BOUNDARY_POINT_INFO* pick = matches[size_t(uniformRand(0, 100000)) % matches.size()];
        point = Vec2(pick->x, pick->y);
        return true;
    }
    if (mode == 2) {
        const BOUNDARY_POINT_INFO* best = nullptr;
        float bestDistance = 0.f;
        for (const BOUNDARY_POINT_INFO* b : matches) {
            const float d = distanceP1toP2(point, Vec2(b->x, b->y));
            if (!best || d < bestDistance) {
                best = b;
                bestDistance = d;
            }
        }
        point = Vec2(best->x, best->y);
        return true;
    }
    return false;
}

bool TileMapCombineNode::planRouteOnMap(TileMapNode* map, const Vec2& from, const Vec2& to, MAP_MOVE_LEG& leg) {
    leg.map = map;
    leg.points.clear();
    if (!map) return false;
    // Counts as a route only when the search reports 1 and also gave at least one point, so a
    // caller never gets an empty leg as success.
    return map->tapWithPoint(leg.points, 1, from, to) == 1 && !leg.points.empty();
}

// Returns the map the target point lies on, with one leg when that is the starting map and two
// when it is another. Null means no route, and "legs" is then empty.
TileMapNode* TileMapCombineNode::planRoute(TileMapNode* fromMap, const Vec2& from, const Vec2& to,
                                           std::vector<MAP_MOVE_LEG>& legs) {
    legs.clear();
    TileMapNode* target = getTileMapNodeOfPoint(to);
    if (!target || !fromMap) return nullptr;
    if (target == fromMap) {
        MAP_MOVE_LEG leg;
        if (!planRouteOnMap(fromMap, from, to, leg)) return nullptr;
        legs.push_back(std::move(leg));
        return target;
    }
    return planRouteAcross(fromMap, target, from, to, legs) ? target : nullptr;
}

// Joins two maps directly: walk to a boundary point of the first that leads to the second, then go
// on from the matching side of the second. Nothing is planned through a third map, so maps without
// boundary points for each other give false.
bool TileMapCombineNode::planRouteAcross(TileMapNode* fromMap, TileMapNode* target, const Vec2& from, const Vec2& to,
                                         std::vector<MAP_MOVE_LEG>& legs) {
    legs.clear();
    if (!fromMap || !target || fromMap == target) return false;
    Vec2 exit = from;
    if (!getTileMapBounderPoint(fromMap, exit, target->getMapName(), 1)) return false;
    // Starts as the chosen exit because mode 2 measures from it, which picks the entry nearest to
    // where the unit leaves the first map.
    Vec2 entry = exit;
    if (!getTileMapBounderPoint(target, entry, fromMap->getMapName(), 2)) return false;
    MAP_MOVE_LEG first, second;
    // Both legs are planned before either is stored, so a failed second leg does not leave half a
    // route behind.
    if (!planRouteOnMap(fromMap, from, exit, first) || !planRouteOnMap(target, entry, to, second)) return false;
    legs.push_back(std::move(first));
    legs.push_back(std::move(second));
    return true;
}
