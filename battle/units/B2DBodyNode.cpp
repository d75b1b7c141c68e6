/*
 * Builds and runs a unit on the map: its skeletons and costume, physics body, hp bar, skill costs
 * and walking. Combat values and the unit id come first, because setDirectionAnimation picks rows
 * by the id and makes the skeletons that the costume, tint and hp bar code then work on. Up to
 * eight directions share a smaller set of skeletons, and changeMoveDirectionAnimation shows the
 * one that fits the facing. setB2DBody takes a body from the map or builds one, and adds the nodes
 * that hold effects. Walking works through a queue of points, where the end of each move action
 * starts the next.
 */
#include "battle/units/B2DBodyNode.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "battle/units/AnimationEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/GameSkillNode.h"
#include "battle/units/StageUtilNode.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitSkinRows.h"
#include "battle/units/UnitSkeletons.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "data/records/HeroStats.h"
#include "data/records/Items.h"
#include "data/records/RecordTables.h"
#include "data/util/SkeletonUtils.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/MissingLookup.h"
#include "engine/base/PathName.h"
#include "engine/core/Scene.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/skeleton/SkeletonNode.h"

using records::tableField;
using records::tableRow;
using records::toFloat;

namespace {

// Marks the one walking action, so that isMoving can find it and the stop calls end it without
// touching other actions of the unit.
constexpr int kMoveActionTag = 0x4d4f5645;  // "MOVE"
constexpr int kHpBlinkTag = 0x48504248;
const eng::Color3B kDarkTint{104, 70, 42};
const eng::Color3B kWhite{255, 255, 255};

}  // namespace

// A unit that is marked removed but still in memory counts as gone, so a caller needs just the
// null test.
B2DBodyNode* UnitHandle::get() const {
    B2DBodyNode* u = ref_.get();
    return (u && !u->removed) ? u : nullptr;
}

B2DBodyNode* B2DBodyNode::create() { return eng::createAutoreleased<B2DBodyNode>(); }

// The listener, AI and skill nodes become children, so they live and go with the unit. If any of
// them can't be made, the unit fails as a whole.
bool B2DBodyNode::init() {
    skeletons.clear();
    costumes.clear();
    moveQueue.clear();
    if (!Node::init()) return false;
    listener_ = AnimationEventNode::create();
    ai_ = GameAINode::create();
    skillNode_ = GameSkillNode::create();
    if (!listener_ || !ai_ || !skillNode_) return false;
    addChild(listener_);
    addChild(ai_);
    addChild(skillNode_);
    // Made fully transparent and hidden; setB2DBody gives it colour and labels when the debug
    // switch for info boxes is on.
    auto* box = eng::LayerColor::create(eng::Color4B{0, 0, 0, 0});
    box->setIgnoreAnchorPointForPosition(false);
    box->setAnchorPoint({0.5f, 1.0f});
    box->setOpacity(0);
    box->setVisible(false);
    addChild(box);
    infoBox = box;
    // Fills the list of costume slots whose images setDirectionAnimation and the equipment set
    // later.
    initBasicCostumeInfo(costumes);
    return true;
}

B2DBodyNode::~B2DBodyNode() {
    // The physics world outlives its units: a body left behind forgets its unit.
    if (body) body->GetUserData().pointer = 0;
}

// This holder lies on the map's layer and not below the unit, so removing the unit doesn't remove
// it.
void B2DBodyNode::removeMapEffectHolder() {
    if (eng::Node* under = effectsUnder.get()) under->removeFromParent();
    effectsUnder.reset();
}

// ---- combat values

void B2DBodyNode::setHeroCombatValues(_ST_J_HERO_INFO* hero) {
    if (!hero) return;
    CombatUnitFields f;
    getHeroCombatValue(&combat, hero, &f);
    slowWander = f.slowWander;
    knockbackAllowed = f.knockbackAllowed;
    pullAllowed = f.pullAllowed;
    // An id that is already set wins over the one in the hero record.
    if (unitId.empty()) unitId = hero->heroId;
}

void B2DBodyNode::setMonsterCombatValues(const std::string& monsterId, int level) {
    CombatUnitFields f;
    getMonsterCombatValue(&combat, monsterId, level, &f);
    slowWander = f.slowWander;
    knockbackAllowed = f.knockbackAllowed;
    pullAllowed = f.pullAllowed;
    if (unitId.empty()) unitId = monsterId;
    if (f.boss) boss = true;  // the values' boss flag is the scripted-boss check of the id
    // Comes after the boss flag is settled; the flag may also have been set earlier by
    // checkIsMonBoss.
    if (boss && ai_) ai_->setIdleStayTime();
}

// Needs the combat values and the id in place. The bonuses are added to maxHp on each call, so it
// belongs to a spawn and must not be repeated: 500 with both upgrades becomes 900, and hp starts
// full.
void B2DBodyNode::applySpawnHpUpgrades() {
    const UnitNameKeys& keys = keptUnitNameKeys(unitId);
    nameKey = keys.name;
    speciesKey = keys.species;
    if (combat.upgradeRatio[13] > 0.f) combat.maxHp += 100.f;
    if (combat.upgradeRatio[14] > 0.f) combat.maxHp += 300.f;
    combat.hp = combat.maxHp;
}

// Raises the flag only; an id that is no boss doesn't clear one set before.
void B2DBodyNode::checkIsMonBoss(const std::string& id) {
    if (isMonBossId(id)) boss = true;
}

// Each 10 px down from the top edge is a band two steps deeper, so lower units are drawn in front.
// Top edge 640 and y 205 give 43 bands and depth 86. The odd values between are used by bullets at
// plus 1 and the under-unit effects at minus 1.
int B2DBodyNode::zOrderForY(float topEdge, float y) { return 2 * int((topEdge - y) / 10.f); }

// ---- skeletons

void B2DBodyNode::getAnimationDataInfo() {
    StageUtilNode* cache = world_ ? world_->getStageUtilNode() : nullptr;
    // Stored per unit id, so units of the same id after the first find their animation data ready.
    if (cache && !cache->checkExistUnitAniInfo(unitId)) cache->addUnitAniInfo(unitId);
}

// Looks a skeleton up by its file name, which is how two directions that name the same file come
// to share one.
eng::SkeletonNode* B2DBodyNode::getDirectionSkAnimation(const std::string& jsonName) const {
    for (const auto& s : skeletons)
        if (s.jsonName == jsonName) return s.skeleton;
    return nullptr;
}

eng::SkeletonNode* B2DBodyNode::shownSkeleton() const {
    return (direction >= 0 && direction < 8) ? directions[size_t(direction)].skeleton : nullptr;
}

// The order of steps matters: the row's costume images are set before the equipment, which fills
// only empty slots, and the skeletons must exist before costume and colour are applied to them.
// World, kind and combat values have to be set before the call.
void B2DBodyNode::setDirectionAnimation(_ST_J_HERO_INFO* hero) {
    // 1.
    getAnimationDataInfo();
    const eng::Vec2 c = centre();
    // 2.
    shadow = eng::Sprite::create("Res/effects/char_effect/shadow_s.png");
    if (shadow) {
        shadow->setPosition(c.x - 2.f, c.y + 4.f);
        shadow->setOpacity(190);
        addChild(shadow);
    }
    // 3.
    const UnitSkinRow* skin = keptUnitSkinRow(unitId);
    // "-1" stands for no direction row, used when the id has no skin row.
    std::string skinKey = skin ? skin->directionKey : std::string("-1");
    const float skelScale = skin ? skin->skeletonScale : 1.f;
    if (skin && shadow && skin->shadowScale > 0.f) shadow->setScale(skin->shadowScale);
    // Image i of the row dresses costume slot i (the slot names are distinct, so slot i is
    // the one of its name); a slot that has an image keeps it.
    if (skin)
        for (size_t i = 0; i < costumes.size() && i < skin->costumeImages.size(); ++i) {
            const std::string& img = skin->costumeImages[i];
            if (img != "-1" && !img.empty() && costumes[i].imageName.empty()) costumes[i].imageName = img;
        }
    // 4. a body skin in equipment slot 5
    if (hero && hero->equipSlot[5] >= 0) {
        // A worn item whose column 12 says "bodyskin" replaces the unit's whole direction row with
        // the one named in column 13.
        if (const _ST_ITEM* item = searchItemWithPK(0, hero->equipSlot[5])) {
            if (tableField("item_equip_option_data", item->id, 12) == "bodyskin")
                skinKey = tableField("item_equip_option_data", item->id, 13);
        }
    }
    // 5. costume keys
    std::vector<std::string> keys;
    // Monsters, soldiers and units without a hero record have one costume key from their combat
    // values; heroes bring one key per worn item, in slot order.
    if (kind == UNIT_KIND_MONSTER || soldier || !hero) {
        if (combat.equipOptionKey != "-1") keys.push_back(combat.equipOptionKey);
    } else {
        for (int slot : hero->equipSlot) {
            if (slot < 0) continue;
            if (const _ST_ITEM* item = searchItemWithPK(0, slot)) keys.push_back(item->id);
        }
    }
    // 6. direction skeletons
    if (const UnitDirectionRow* dir = keptUnitDirectionRow(skinKey)) {
        const std::string& spineSkin = dir->skin;
        const std::string standAnimation =
            unitAnimationName(world_ ? world_->getStageUtilNode() : nullptr, unitId, "stand");
        for (int d = 0; d < 8; ++d) {
            const std::string& json = dir->directions[size_t(d)].json;
            const std::string& atlas = dir->directions[size_t(d)].atlas;
            const bool flip = dir->directions[size_t(d)].flip;
            UnitDirectionSlot& slot = directions[size_t(d)];
            slot.flip = flip;
            // A file already loaded for an earlier direction is used again. Such directions then
            // differ only in their flip flag.
            eng::SkeletonNode* sk = getDirectionSkAnimation(json);
            if (!sk && json != "-1") {
                // Made wearing its skin at the setup pose: no pass over the default skin first.
                sk = createWorldSkeleton(world_, kCharEffectFolder, json, atlas, spineSkin);
                if (sk) {
                    // The skin was asked for but the skeleton has none on, so the missing name is
                    // reported and the skeleton is still used.
                    if (!spineSkin.empty() && !sk->getSkeleton().skin())
                        eng::reportMissingLookup(eng::LookupKind::Skin, spineSkin, json);
                    playSkeletonAnimation(sk, standAnimation, true);
                    sk->setPosition(c);
                    sk->setVisible(false);
                    sk->setScale(skelScale);
                    // Advances each new skeleton by 0.0 to 0.9 s, so units made together don't
                    // move in step.
                    sk->update(float(uniformRand(0, 99999) % 10) / 10.f);
                    addChild(sk);
                    // Done once per skeleton, not per direction, so a shared skeleton isn't
                    // listened to twice.
                    listener_->listenTo(sk);
                    skeletons.push_back({json, sk});
                }
            }
            slot.skeleton = sk;
            // Both values start from the skeleton's own speed; changeAnimationSpeed later changes
            // the skeleton without touching them.
            if (sk) slot.timeScale = slot.baseTimeScale = sk->getTimeScale();
        }
        if (kind == UNIT_KIND_MONSTER && directions[0].skeleton) directions[0].skeleton->setVisible(true);
    }
    // 7.
    changeMoveDirectionAnimation(GameAINode::getHeroMoveDirection(facing));
    setBasicCostumeInfo(keys);
    changeAnimationColor();
    // 8. the elemental stay effect of monsters
    if (kind == UNIT_KIND_MONSTER && world_) {
        static const char* const kResists[] = {"resist_normal", "resist_water", "resist_fire", "resist_earth", "resist_wind"};
        // The name lookups are done on the first call and kept for all later monsters.
        static const std::array<int, std::size(kResists)> kResistIndex = [] {
            std::array<int, std::size(kResists)> out{};
            for (size_t r = 0; r < out.size(); ++r) out[r] = getAttrNameKeyDbIndex(kResists[r]);
            return out;
        }();
        for (size_t n = 0; n < std::size(kResists); ++n) {
            const char* r = kResists[n];
            const int i = kResistIndex[n];
            // The first positive resist in list order decides, not the highest: water 10 and fire
            // 60 show water. The loop ends there even if the check below suppresses the effect.
            if (i < 0 || combat.attr[size_t(i)] <= 0.f) continue;
            if (!checkShowStayElementalMonster(unitId))
                showStayElementalFeedbackType(world_->stayElementalFeedbackName(getSkillElementalFeedBackType(r)));
            break;
        }
    }
    // 9.
    if (unitId == "chmon_sk26") {
        // This one unit wears an aura effect instead of its shadow.
        if (shadow) shadow->setVisible(false);
        if (eng::SkeletonNode* aura = createSkillEffectSkeleton(world_, "aura_kingshadow")) {
            aura->setPosition(c);
            playSkeletonAnimation(aura, "stand", false);
            addChild(aura);
        }
    }
}

// Shows the skeleton for direction d and hides the rest; a number outside 0 to 7 becomes 0. With
// no skeleton for d, everything is hidden and the direction is still stored.
void B2DBodyNode::changeMoveDirectionAnimation(int d) {
    if (d < 0 || d > 7) d = 0;
    eng::SkeletonNode* next = directions[size_t(d)].skeleton;
    eng::SkeletonNode* shown = shownSkeleton();
    // When both directions share the visible skeleton, it isn't hidden and shown again; only the
    // mirroring below may change.
    if (next && next == shown && next->isVisible()) {
        direction = d;
    } else {
        for (auto& s : skeletons)
            if (s.skeleton) s.skeleton->setVisible(false);
        direction = d;
        if (next) next->setVisible(true);
    }
    if (!next) return;
    const bool flip = directions[size_t(d)].flip;
    float sx = next->getScaleX();
    // The sign is turned only if it disagrees with the flag, so repeated calls don't flip the unit
    // back: 0.8 with flip becomes -0.8 and stays so.
    if ((sx < 0.f) != flip) next->setScaleX(-sx);
}

// Starts the animation on all skeletons, hidden ones too, so that a turn in the middle of it shows
// the same animation. An empty name hides the unit's skeletons.
void B2DBodyNode::changeUnitAnimation(const std::string& name, bool loop) {
    if (name.empty()) {
        for (auto& s : skeletons)
            if (s.skeleton) s.skeleton->setVisible(false);
        return;
    }
    for (auto& s : skeletons) {
        if (!s.skeleton) continue;
        // Clears what the last animation left behind in bones and slots; the costume images are
        // put on again at the end for this reason.
        s.skeleton->setToSetupPose();
        playSkeletonAnimation(s.skeleton, name, loop);
        // Applies the first pose at once, instead of showing the setup pose until the next frame.
        s.skeleton->update(0.f);
        // Also undoes the 0.8 that setMoveAction gives to slowed units.
        s.skeleton->setTimeScale(1.f);
    }
    for (const auto& c : costumes)
        if (!c.imageName.empty()) changeSlotImage(c.slotName, c.imageName);
}

void B2DBodyNode::changeAnimationSpeed(float scale) {
    for (auto& d : directions)
        if (d.skeleton) d.skeleton->setTimeScale(scale);
}

void B2DBodyNode::changeAnimationColor() {
    auto tint = [this](const eng::Color3B& col) {
        for (auto& s : skeletons)
            if (s.skeleton) s.skeleton->setColor(col);
    };
    switch (activity) {
    case 0:
        // In activity 0 the unit is either dark, for AI type 11, or gets the unbeat node; activity
        // 1 takes both away again.
        if (combat.aiType == 11) tint(kDarkTint);
        else changeUnbeatAniNode(true);
        break;
    case 1:
        tint(kWhite);
        changeUnbeatAniNode(false);
        break;
    case 2:
    case 3:
        tint(kDarkTint);
        break;
    case 4:
        tint(kWhite);
        break;
    default:
        break;
    }
}

// Follows colourType alone and ignores activity, so a later changeAnimationColor can overwrite it.
void B2DBodyNode::changeAnimationColor2() {
    for (auto& s : skeletons)
        if (s.skeleton) s.skeleton->setColor(colourType == 0 ? kDarkTint : kWhite);
}

void B2DBodyNode::chagneColorLeaderTarget(const eng::Color3B& colour) {
    for (auto& s : skeletons)
        if (s.skeleton) s.skeleton->setColor(colour);
    // Passing white is the way to take the mark off.
    leaderTargetTint = !(colour == kWhite);
}

// ---- body

const char* partyArrowImage(int arrowType, float* scale) {
    static const char* const kImages[] = {"Res/control/party_arrow_green.png", "Res/control/party_arrow_yellow.png",
                                          "Res/control/party_arrow.png", "Res/control/party_arrow_purple.png",
                                          "Res/control/party_arrow_red.png"};
    // An arrow type out of range gives an empty name and leaves *scale as it was; setB2DBody then
    // makes no arrow.
    if (arrowType < 0 || arrowType > 4) return "";
    if (scale) *scale = arrowType == 0 ? 1.0f : 0.8f;
    return kImages[arrowType];
}

// Takes over a body the map already has for checkId instead of building one. Writing the unit into
// its user data is what ties physics results to the unit and makes bullet rays pass it.
bool B2DBodyNode::checkMapB2dBody() {
    if (!world_ || checkId.empty() || checkId == "-1") return false;
    b2Body* b = world_->checkMapB2dBody(checkId);
    if (!b) return false;
    body = b;
    body->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    return true;
}

// Unlike the map lookup above, this one refuses when the unit has a body.
bool B2DBodyNode::checkNoAstarB2dBody() {
    if (!world_ || body || checkId.empty() || checkId == "-1") return false;
    b2Body* b = world_->checkNoAstarB2dBody(checkId);
    if (!b) return false;
    body = b;
    body->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    return true;
}

b2Body* B2DBodyNode::buildBody(b2World* world) {
    if (!world) return nullptr;
    b2BodyDef def;
    // Units that must not be pushed get a static body: those marked so in their values, bosses and
    // activities 2 to 4.
    bool isStatic = combat.aiTypeStatic == 1 || boss || activity == 2 || activity == 3 || activity == 4;
    def.type = isStatic ? b2_staticBody : b2_dynamicBody;
    // Box2D works in metres and the map in pixels, so positions and sizes are divided by
    // kPixelsPerMetre.
    def.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    def.awake = true;
    def.fixedRotation = false;
    def.bullet = false;
    def.enabled = true;
    def.gravityScale = 1.f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // Box2D allows no body to be created while it steps, for example from a contact callback, so
    // the caller gets null here.
    if (world->IsLocked()) {
        ENG_WARN("unit body not built during a physics step: %s", unitId.c_str());
        return nullptr;
    }
    b2Body* b = world->CreateBody(&def);
    b2CircleShape circle;
    // bodyScale is a diameter in pixels: 40 gives a radius of 20 px before the change to metres.
    circle.m_radius = bodyScale * 0.5f / kPixelsPerMetre;
    circle.m_p.Set(0.f, 0.f);
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.friction = 0.2f;
    fd.restitution = 0.f;
    fd.density = 0.f;
    fd.isSensor = false;
    if (kind == UNIT_KIND_HERO) {
        fd.filter.categoryBits = 2;
        fd.filter.maskBits = 0xFFFD;
    } else {
        fd.filter.categoryBits = 1;
        fd.filter.maskBits = 3;
    }
    // In Box2D's default filter an equal positive group goes before the category and mask bits.
    // Two bodies built here therefore collide whatever their bits say, and the bits count only
    // against fixtures of other groups.
    fd.filter.groupIndex = 1;
    b->CreateFixture(&fd);
    if (!isStatic) {
        // Density 0 leaves a dynamic body without mass in Box2D 2.4 (2.3 gave it a mass of 1),
        // and a massless body is pushed by nothing: give it the mass of 1 the units rely on.
        b2MassData mass;
        mass.mass = 1.f;
        mass.center.SetZero();
        // Without inertia, contacts push the body but don't turn it.
        mass.I = 0.f;
        b->SetMassData(&mass);
    }
    return b;
}

void B2DBodyNode::setB2DBody(b2World* world, int arrowType) {
    // 1.-3.
    if (!checkMapB2dBody() && !checkNoAstarB2dBody() && !body) body = buildBody(world);
    const eng::Vec2 c = centre();
    // 4.
    float scale = 1.f;
    // Only heroes get an arrow; for other kinds the name stays empty.
    std::string arrow = kind == UNIT_KIND_HERO ? partyArrowImage(arrowType, &scale) : "";
    if (!arrow.empty()) {
        partyArrow = eng::Node::create();
        partyArrow->setPosition(c);
        partyArrow->setSkewX(25.f);
        partyArrow->setRotation(40.f);
        if (eng::Sprite* s = eng::Sprite::create(arrow)) {
            s->setScale(scale);
            partyArrow->addChild(s);
        }
        addChild(partyArrow, -2);
    }
    // 5.
    if (map) {
        // This holder stays on the map's layer for effects drawn below the unit. It doesn't follow
        // the unit's position by itself and is removed through removeMapEffectHolder.
        eng::Node* under = eng::Node::create();
        under->setPosition(getPosition());
        // On the layer the unit stands on (the unit's position is in its coordinates), just
        // below the unit's depth band.
        if (world_)
            world_->addToObjectLayer(map, under, zOrderForY(world_->topEdge(), getPositionY()) - 1);
        else
            map->addChild(under);
        effectsUnder = under;
    }
    // The counterpart for effects above the unit is a child and moves along with it.
    effectsOn = eng::Node::create();
    addChild(effectsOn, 2);
    UnitScene* scene = world_ ? world_->getStagePlayScenePoint() : nullptr;
    if (scene && scene->debugSwitches().infoBoxes && infoBox) {
        infoLabel = eng::Label::createWithSystemFont("Stat", "Arial", 10);
        hpLabel = eng::Label::createWithSystemFont("", "Arial", 10);
        infoBox->setColor({0, 0, 0});
        infoBox->setOpacity(150);
        infoBox->setPosition(c);
        if (infoLabel && hpLabel) {
            eng::Size a = infoLabel->getContentSize(), b = hpLabel->getContentSize();
            // The box is at least 60 wide and as high as both labels, with the hp line at the
            // bottom and the info line above it.
            infoBox->setContentSize({std::max({a.width, b.width, 60.f}), a.height + b.height});
            infoLabel->setPosition(infoBox->getContentSize().width * 0.5f, b.height + a.height * 0.5f);
            hpLabel->setPosition(infoBox->getContentSize().width * 0.5f, b.height * 0.5f);
            infoBox->addChild(infoLabel);
            infoBox->addChild(hpLabel);
        }
    }
}

void B2DBodyNode::setReviveB2DBody(b2World* world) {
    // The old body must go first, because checkNoAstarB2dBody turns down a unit that still has
    // one.
    destroyBody();
    if (!checkMapB2dBody() && !checkNoAstarB2dBody()) body = buildBody(world);
}

void B2DBodyNode::destroyBody() {
    if (!body) return;
    b2World* w = body->GetWorld();
    // Destroying is also barred during a step. The pointer is kept then, so that a later call can
    // still destroy the body.
    if (w->IsLocked()) {
        ENG_WARN("unit body not destroyed during a physics step: %s", unitId.c_str());
        return;
    }
    // Applies to bodies taken over from the map as well; the pointer is cleared because the body's
    // memory is given back.
    w->DestroyBody(body);
    body = nullptr;
}

// ---- HP bar

float B2DBodyNode::hpRatio() const { return combat.maxHp > 0.f ? combat.hp / combat.maxHp : 0.f; }
// A unit without mp gives 0 instead of a division by zero.
float B2DBodyNode::mpRatio() const { return combat.maxMp > 0.f ? combat.mp / combat.maxMp : 0.f; }

// Needs the skeletons from setDirectionAnimation: the bar sits hpBarHeight above the top of the
// shown hit box. Without a shown skeleton that top is 0, and the height counts from the centre.
void B2DBodyNode::makeHpProgressBar() {
    float top = 0.f;
    // The shown skeleton was posed when it was made (setDirectionAnimation): only the hit box's
    // bones are brought up to date.
    if (eng::SkeletonNode* sk = shownSkeleton()) top = posePointHitBoxMaxY(sk->getSkeleton()) * std::abs(sk->getScaleY());
    const eng::Vec2 c = centre();
    const bool elite = combat.elite == 1;
    hpFrame = eng::Sprite::create(elite ? "Res/gauge/gauge_bar_elite.png" : "Res/gauge/gauge_bar_party.png");
    if (hpFrame) {
        hpFrame->setAnchorPoint({0.5f, 0.5f});
        hpFrame->setPosition(c.x, c.y + top + combat.hpBarHeight);
        addChild(hpFrame, 2);
    }
    // Elite goes before kind, so an elite hero gets the elite gauge too.
    const char* gaugeFile = elite ? "Res/gauge/gauge_hp_elite.png"
                            : kind == UNIT_KIND_HERO ? "Res/gauge/gauge_hp_party.png"
                                                     : "Res/gauge/gauge_hp_monster.png";
    if (eng::Sprite* g = eng::Sprite::create(gaugeFile)) {
        hpGauge = eng::ProgressTimer::create(g);
        hpGauge->setType(eng::ProgressTimer::Type::Bar);
        hpGauge->setAnchorPoint({0.f, 0.f});
        if (hpFrame) {
            eng::Size fs = hpFrame->getContentSize();
            hpGauge->setPosition(hpFrame->getPositionX() - fs.width * 0.5f + 2.f,
                                 hpFrame->getPositionY() - fs.height * 0.5f + 2.f);
        }
        // Only the width changes and the left end stays fixed, so the bar empties from right to
        // left.
        hpGauge->setBarChangeRate({1.f, 0.f});
        hpGauge->setMidpoint({0.f, 0.f});
        addChild(hpGauge, 2);
    }
    checkShowHpBarByAtkAvailable();
    changeHpBarGauge();
    // The range circles are a developer view: made when the AI first shows them.
}

void B2DBodyNode::changeHpBarGauge() {
    // Code that heals may add to hp freely and call this afterwards to cut it to maxHp. Values
    // below 0 are not raised here.
    if (combat.hp > combat.maxHp) combat.hp = combat.maxHp;
    if (hpGauge) hpGauge->setPercentage(hpRatio() * 100.f);
    if (hpLabel) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f / %.2f", double(combat.hp), double(combat.maxHp));
        hpLabel->setString(text);
    }
}

void B2DBodyNode::hpBarBlankAni() {
    if (!hpGauge) return;
    // A new hit restarts the blinking instead of running two blinks over each other.
    hpGauge->stopAllActions();
    // The unit may be gone before the second is over, so the callback holds a weak reference.
    eng::WeakRef<B2DBodyNode> self(this);
    auto* seq = eng::Sequence::create({eng::Blink::create(1.f, 10), eng::CallFunc::create([self] {
                                           if (auto* u = self.get()) u->hpBarBlankAniEnd();
                                       })});
    seq->setTag(kHpBlinkTag);
    hpGauge->runAction(seq);
}

// Blinking can end on either state, so visibility is worked out again from the rules.
void B2DBodyNode::hpBarBlankAniEnd() { checkShowHpBarByAtkAvailable(); }

// The bar shows only in activity 1, and not for AI type 12 or bosses.
void B2DBodyNode::checkShowHpBarByAtkAvailable() {
    bool show = activity == 1 && combat.aiType != 12 && !boss;
    if (hpFrame) hpFrame->setVisible(show);
    if (hpGauge) hpGauge->setVisible(show);
}

// ---- skills

_COMBAT_SKILL_INFO* B2DBodyNode::getSelectedSkillInfo(const std::string& id) { return findSkill(combat.skills, id); }
_COMBAT_SKILL_INFO* B2DBodyNode::getComboBombSkillInfo(const std::string& id) { return findSkill(combat.bombSkills, id); }
_COMBAT_SKILL_INFO* B2DBodyNode::getDashSkillInfo() { return ::getDashSkillInfo(&combat); }

bool B2DBodyNode::isSkillRunEnoughValue(const std::string& id) { return isSkillRunEnoughValue(getSelectedSkillInfo(id)); }

bool B2DBodyNode::isSkillRunEnoughValue(const _COMBAT_SKILL_INFO* skill) {
    if (!skill) return false;
    UnitScene* scene = world_ ? world_->getStagePlayScenePoint() : nullptr;
    // A debug switch can lift the cost; without a scene the normal cost applies.
    bool noCost = scene && scene->debugSwitches().noSkillCost;
    return ::isSkillRunEnoughValue(*skill, combat, leader, noCost);
}

void B2DBodyNode::applySkillRunValue(const std::string& id) {
    const _COMBAT_SKILL_INFO* s = getSelectedSkillInfo(id);
    // When the cost could not be applied, the bars are left alone.
    if (!s || !::applySkillRunValue(*s, &combat, leader)) return;
    UnitScene* scene = world_ ? world_->getStagePlayScenePoint() : nullptr;
    if (kind != UNIT_KIND_HERO || !scene) return;
    // Consume type 1 is paid from mp and type 2 from hp, so just the bar concerned is refreshed.
    // Monsters have no bar in the scene.
    if (s->consumeType == 1) scene->changeHeroMpBarRatio(unitId, mpRatio() * 100.f);
    if (s->consumeType == 2) scene->changeHeroHpBarRatio(unitId, hpRatio() * 100.f);
}

// ---- costumes

void getDirNameByFileName(std::string& name) {
    // Cuts the digits off the end and keeps at least one character: "helm012" gives "helm", "123"
    // gives "1". Digits in the middle stay.
    size_t n = name.size();
    while (n > 1 && std::isdigit(static_cast<unsigned char>(name[n - 1]))) --n;
    name.resize(n);
}

// Changes the first slot of that name. Without overwrite an image already there stays, which is
// what gives earlier sources priority.
void setBasicCostumeSlotImageName(const std::string& slot, const std::string& image,
                                  std::vector<BASIC_COSTUME_INFO>& slots, bool overwrite) {
    if (image.empty()) return;
    for (auto& s : slots) {
        if (s.slotName != slot) continue;
        if (overwrite || s.imageName.empty()) s.imageName = image;
        return;
    }
}

void setEquipItemCostumeSlotInfo(const std::string& optionKey, std::vector<BASIC_COSTUME_INFO>& slots) {
    if (const EquipCostumeRow* row = keptEquipCostumeRow(optionKey))
        for (const auto& [slot, image] : row->pieces) setBasicCostumeSlotImageName(slot, image, slots, false);
}

// With several keys for one slot the first key wins, since later ones find it filled. The images
// are put on the skeletons once, after all keys are read.
void B2DBodyNode::setBasicCostumeInfo(const std::vector<std::string>& optionKeys) {
    for (const auto& k : optionKeys)
        if (k != "-1") setEquipItemCostumeSlotInfo(k, costumes);
    for (const auto& c : costumes)
        if (!c.imageName.empty()) changeSlotImage(c.slotName, c.imageName);
}

void B2DBodyNode::changeSlotImage(const std::string& slot, const std::string& image) {
    // The name becomes part of a file path, so one that contains a folder is reported and the slot
    // keeps its look.
    if (!eng::isPlainRelativePath(image) || image.find('/') != std::string::npos) {
        eng::reportMissingLookup(eng::LookupKind::File, image, "costume image (not a plain name)");
        return;
    }
    auto startsWith = [&slot](const char* p) { return slot.rfind(p, 0) == 0; };
    // Slots with these prefixes have separate pictures for the two views: direction 4 reads
    // costume_ne and direction 0 costume_se. The other skeletons get no image for them.
    if (startsWith("flag") || startsWith("helmet") || startsWith("lflag") || startsWith("hskirt")) {
        if (eng::SkeletonNode* ne = directions[4].skeleton)
            ne->setSlotTexture(slot, std::string(kCharEffectFolder) + "costume_ne/" + image + ".png");
        if (eng::SkeletonNode* se = directions[0].skeleton)
            se->setSlotTexture(slot, std::string(kCharEffectFolder) + "costume_se/" + image + ".png");
        return;
    }
    // The folder is the image name without its closing digits, so "body12" is read from
    // body/body12.png.
    std::string folder = image;
    getDirNameByFileName(folder);
    const std::string path = std::string(kCharEffectFolder) + folder + "/" + image + ".png";
    for (auto& s : skeletons)
        if (s.skeleton) s.skeleton->setSlotTexture(slot, path);
}

// ---- moves

void B2DBodyNode::addMovePoints(int id, const std::vector<eng::Vec2>& points) {
    // Only appends to the queue; walking starts when setMoveAction is called.
    MOVE_POINT_INFO m;
    m.id = id;
    m.points.assign(points.begin(), points.end());
    moveQueue.push_back(std::move(m));
}

bool B2DBodyNode::isMoving() const { return getActionByTag(kMoveActionTag) != nullptr; }

// Starts the walk to the next single point and takes it off the queue. The action's end calls
// checkNextMoveAction, which comes back here until the queue is empty.
void B2DBodyNode::setMoveAction() {
    // 1.
    stopActionByTag(kMoveActionTag);
    currentMoveId = 0;
    // 2.
    if (ai_ && (ai_->state == AI_STAT_DEAD || ai_->state == AI_STAT_VANISH)) {
        // A dead or vanished unit drops its remaining path.
        moveQueue.clear();
        return;
    }
    // 3.
    if (moveQueue.empty() || moveQueue.front().points.empty()) return;
    MOVE_POINT_INFO& entry = moveQueue.front();
    currentMoveId = entry.id;
    // Copied, because the point is removed from the queue below while the move still needs it.
    const eng::Vec2 point = entry.points.front();
    // 4.
    const float buff = skillNode_ ? skillNode_->buffValue(ATTR_MOVE_SPEED) : 0.f;
    const float speed = combat.attr[ATTR_MOVE_SPEED] + buff;
    if (speed > 0.f) {
        float angle = facing;
        // When no angle comes back, the old facing is kept.
        if (getAngleTwoPoint(point, getPosition(), &angle)) facing = angle;
        // Speed is in metres per second: a way of 3 metres at speed 2 takes 1.5 s.
        float duration = distanceP1toP2(getPosition(), point) / (speed * kPixelsPerMetre);
        if (ai_ && ai_->state == AI_STAT_MOVE && slowWander == 1) {
            // Slow wanderers halve their own speed but feel the buff in full: speed 4 with a buff
            // of -1 gives 1 instead of 3. If nothing is left of the speed, the move is stretched
            // to 10 s.
            float slow = (combat.attr[ATTR_MOVE_SPEED] * 0.5f + buff) * kPixelsPerMetre;
            duration = slow > 0.f ? distanceP1toP2(getPosition(), point) / slow : 0.f;
            if (duration <= 0.f) duration = 10.f;
        }
        eng::WeakRef<B2DBodyNode> self(this);
        auto* seq = eng::Sequence::create({eng::MoveTo::create(duration, point), eng::CallFunc::create([self] {
                                               if (auto* u = self.get()) u->checkNextMoveAction();
                                           })});
        seq->setTag(kMoveActionTag);
        runAction(seq);
        // Only a negative speed buff slows the leg animation, and only while walking;
        // changeUnitAnimation sets it back to 1.
        if (buff < 0.f && ai_ && (ai_->state == AI_STAT_MOVE || ai_->state == AI_STAT_MOVE_TARGET))
            for (auto& s : skeletons)
                if (s.skeleton) s.skeleton->setTimeScale(0.8f);
    }
    // 5.
    entry.points.pop_front();
    // entry refers into the queue, so it must not be used after this.
    if (entry.points.empty()) moveQueue.pop_front();
}

// Called when a move has reached its point. With nothing left it clears the action and the id, so
// that isMoving turns false.
void B2DBodyNode::checkNextMoveAction() {
    if (!moveQueue.empty()) {
        setMoveAction();
        return;
    }
    stopActionByTag(kMoveActionTag);
    currentMoveId = 0;
}

// Drops the path and stops the unit where it stands, without calling checkNextMoveAction.
void B2DBodyNode::removeMovePointInfoList() {
    moveQueue.clear();
    stopActionByTag(kMoveActionTag);
    currentMoveId = 0;
}
