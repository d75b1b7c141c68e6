// A bullet's life on the map: its skeletons, the delayed drop, the per-frame update (flying
// with ray casts against walls, wandering, sword effects, release-button buffs), strikes on
// animation events, the hit test against the candidates' hit boxes and the debug outlines.
#include <algorithm>
#include <cmath>

#include "battle/units/AttackBullet.h"
#include "battle/units/AttackBulletAniEventNode.h"
#include "battle/units/GameAINode.h"
#include "battle/units/SkillKeywords.h"
#include "battle/units/UnitScene.h"
#include "battle/units/UnitSkeletons.h"
#include "battle/units/UnitWorld.h"
#include "data/util/GameUtils.h"
#include "data/util/SkeletonUtils.h"
#include "engine/nodes/DrawNode.h"
#include "engine/skeleton/SkeletonNode.h"

namespace {

// Limits one frame's move. After a long frame the bullet covers less ground instead of jumping
// over units between two hit tests.
constexpr float kMaxStepPx = 20.f;
// A wall nearer than this ends the flight; one farther away lets the bullet move up to kWallGapPx
// before it.
constexpr float kWallStopPx = 10.f;
constexpr float kWallGapPx = 2.f;
constexpr int kAttrAttackRange = 49;
constexpr size_t kMaxDebugPoints = 100;

float rad(float deg) { return deg * float(M_PI) / 180.f; }

// Turns counter-clockwise around the origin: (1, 0) by 90 degrees gives (0, 1).
eng::Vec2 rotated(eng::Vec2 p, float deg) {
    const float c = std::cos(rad(deg)), s = std::sin(rad(deg));
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Decides which side a bullet is tested against in checkBulletHitMonsterOrHero; debuffs are not in
// it, so they go to the opposing side like damage.
bool isBuffPatternOfHeroes(int p) {
    return p == pattern_buff || p == pattern_area_buff || p == pattern_movable_area_buff || p == pattern_party_buff;
}

// The closest fixture on the ray whose body carries no unit (units never stop a bullet).
class WallRayCallback : public b2RayCastCallback {
public:
    // Box2D reads -1 as "ignore this fixture and go on" and a fraction as "cut the ray here".
    // Since each accepted hit shortens the ray, the last one stored is the closest.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&, float fraction) override {
        // Units write themselves into their body's user data, also when they take over a body of
        // the map, so such a body stops no bullet while its unit holds it.
        if (fixture->IsSensor() || fixture->GetBody()->GetUserData().pointer != 0) return -1.f;
        hit = true;
        at = point;
        return fraction;
    }
    bool hit = false;
    b2Vec2 at{0.f, 0.f};
};

}  // namespace

// For these ids skillPatternBulletRun leaves out the ray cast; the match is on the whole id.
bool skillPassesWalls(const std::string& id) {
    static const char* const kIds[] = {"sk_ar_mg0",   "skmcny_lo_0", "skmcny_lo_1", "skmcny_fl_0",
                                       "skmcny_kf_0", "skmcny_dj_0", "skmcny_kf_4"};
    for (const char* k : kIds)
        if (id == k) return true;
    return false;
}

// Gives the middle of the bounding rectangle, not the centroid: (0,0), (10,0), (10,4) yields (5,
// 2) and top 4. For an empty box both outputs stay untouched.
bool polygonBoundsCentre(const std::vector<eng::Vec2>& box, eng::Vec2* centre, float* top) {
    if (box.empty()) return false;
    float minX = box[0].x, maxX = box[0].x, minY = box[0].y, maxY = box[0].y;
    for (const auto& p : box) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (centre) *centre = {(minX + maxX) * 0.5f, (minY + maxY) * 0.5f};
    if (top) *top = maxY;
    return true;
}

// Looks first for a corner of one polygon inside the other, which also finds a polygon lying
// wholly inside. The edge test then catches shapes that cross like a plus sign, where no corner is
// inside.
bool checkContactSkillAtkBoxHitBox(const std::vector<eng::Vec2>& a, const std::vector<eng::Vec2>& b) {
    if (a.empty() || b.empty()) return false;
    for (const auto& p : a)
        if (posInPoly(p, b)) return true;
    for (const auto& p : b)
        if (posInPoly(p, a)) return true;
    for (size_t i = 0; i < a.size(); ++i) {
        // The modulo joins the last corner to the first, so the outline is closed without
        // repeating a point.
        const eng::Vec2 p = a[i], r = a[(i + 1) % a.size()] - p;
        for (size_t j = 0; j < b.size(); ++j) {
            const eng::Vec2 q = b[j], s = b[(j + 1) % b.size()] - q;
            const float d = r.x * s.y - r.y * s.x;
            if (d == 0.f) continue;  // parallel edges never cross
            const eng::Vec2 qp = q - p;
            // Solves p + t*r = q + u*s; both edges cross when t and u lie strictly between 0 and
            // 1, so edges that merely touch at an end don't count in this test.
            const float t = (qp.x * s.y - qp.y * s.x) / d;
            const float u = (qp.x * r.y - qp.y * r.x) / d;
            if (t > 0.f && t < 1.f && u > 0.f && u < 1.f) return true;
        }
    }
    return false;
}

// ---- skeletons

void AttackBullet::makeBulletAnimation(int order) {
    // An effect named "-1" or with no name stands for none.
    for (const auto& e : skill.effects)
        if (e.name != "-1" && !e.name.empty()) settingBulletAnimation(e, order);
}

// value2 decides whether the animation loops and value1 which layer rule addEntry follows. The
// delay is read here, so it has to be set before the skeletons are made.
void AttackBullet::settingBulletAnimation(const _COMBAT_SKILL_EFFECT_INFO& effect, int order) {
    eng::SkeletonNode* sk = createSkillEffectSkeleton(world_, effect.name);
    if (!sk) return;  // missing files: no node, the bullet ends by time
    const bool loop = effect.value2 != 0;
    // A delayed bullet keeps its skeletons invisible until showBulletAnimation starts "stand" with
    // the same loop setting.
    if (showDelay > 0.f) {
        playSkeletonAnimation(sk, "hide", loop);
        sk->setVisible(false);
    } else {
        playSkeletonAnimation(sk, "stand", loop);
    }
    addEntry(sk, loop, effect.value1, order);
}

void AttackBullet::makeSwordCBulletAnimation(const std::string& name, B2DBodyNode* o) {
    eng::SkeletonNode* sk = createWorldSkeleton(world_, kSkillEffectFolder, name + ".json", name + ".atlas");
    if (!sk) return;
    playSkeletonAnimation(sk, "stand", false);
    // Copies the scale of the owner's shown skeleton with its sign, so the effect is mirrored when
    // the owner faces the flipped way.
    if (o)
        if (eng::SkeletonNode* d = o->shownSkeleton()) sk->setScale(d->getScaleX(), d->getScaleY());
    addEntry(sk, false, 1, o && o->unitId == "chmon_dem21" ? 0 : kDefaultOrder);
}

// The skeleton goes onto the object layer beside the bullet, not below it in the node tree. That
// is why attackPolygons moves it along and removeAttackBulletInfo has to take it off separately;
// the listener is a child of the bullet.
void AttackBullet::addEntry(eng::SkeletonNode* sk, bool loop, int layerKind, int order) {
    int z = 0;
    // Units get even depths, so the odd value lies just above units of the same band: top edge
    // 1000 and y 755 give 48 for a unit and 49 here. An order passed by the caller replaces it.
    if (layerKind == 1 && world_) z = B2DBodyNode::zOrderForY(world_->topEdge(), getPosition().y) + 1;
    if (order != kDefaultOrder) z = order;
    sk->setPosition(getPosition());
    // Facing grows counter-clockwise in the flight's cos and sin, and the skeleton takes it with
    // the opposite sign. Only these patterns turn the picture.
    if (skill.pattern == pattern_bullet || skill.pattern == pattern_bullet_double || skill.pattern == pattern_laser)
        sk->setRotation(-facing);
    if (world_) world_->addToObjectLayer(getParent(), sk, z);
    auto* l = AttackBulletAniEventNode::create();
    l->world = world_;
    B2DBodyNode* o = owner.get();
    l->owner = o;
    // Set once, when the skeleton is added, and only if the owner is a leader that is neither dead
    // nor vanished at that moment.
    l->screenEffect = o && o->leader && o->ai() && o->ai()->state != AI_STAT_DEAD && o->ai()->state != AI_STAT_VANISH;
    addChild(l);
    l->listenTo(sk);
    BulletAnimation e;
    e.loop = loop;
    e.layerKind = layerKind;
    e.listener = l;
    e.skeleton = sk;
    animations.push_back(e);
}

void AttackBullet::adoptAnimation(eng::SkeletonNode* sk) {
    if (!sk) return;
    // The skeleton becomes a child of the bullet, so its map position is turned into one relative
    // to the bullet.
    sk->setPosition(sk->getPosition() - getPosition());
    addChild(sk);
    auto* l = AttackBulletAniEventNode::create();
    l->world = world_;
    l->owner = owner.get();
    addChild(l);
    l->listenTo(sk);
    BulletAnimation e;
    e.listener = l;
    e.skeleton = sk;
    animations.push_back(e);
}

void AttackBullet::showBulletAnimation() {
    for (auto& e : animations)
        if (eng::SkeletonNode* sk = e.skeleton.get()) {
            playSkeletonAnimation(sk, "stand", e.loop);
            sk->setVisible(true);
        }
}

void AttackBullet::removeAttackBulletInfo() {
    for (auto& e : animations) {
        // Both are held by handles that may have gone empty, so each is checked before it is
        // removed.
        if (eng::SkeletonNode* sk = e.skeleton.get()) sk->removeFromParent();
        if (AttackBulletAniEventNode* l = e.listener.get()) l->removeFromParent();
    }
    animations.clear();
}

// An empty list counts as true as well, so a bullet without skeletons is cleared at once when it
// is spent.
bool AttackBullet::check_all_bullet_ani_loop_true() const {
    return std::all_of(animations.begin(), animations.end(), [](const BulletAnimation& e) { return e.loop; });
}

// Picks a random delay up to a seconds and a scattered place near the point. It has to run before
// the skeletons are made, because they take over both the delay and the position.
void AttackBullet::setHideTimePos(float a, float b, eng::Vec2 point, int k) {
    if (a <= 0.02f) {
        // Not 0, so that the bullet still passes through the hidden branch once and gets its
        // "stand" animation started there.
        showDelay = 0.001f;
    } else {
        // Counts in hundredths: a of 0.5 draws from 1 to 49 and gives 0.01 to 0.49 s. Values up to
        // 0.02 are handled above, as they would leave no proper range to draw from.
        float d = float(uniformRand(1, int(a * 100.f) - 1)) / 100.f;
        if (d <= 0.f) d = 0.001f;
        if (d > a) d = a;
        showDelay = d;
    }
    const int s = int(b);
    float rx = float(getRandom(s)), ry = float(getRandom(s));
    eng::Vec2 offset;
    if (k < 0) {
        if (getRandom(100) < 50) rx = -rx;
        if (getRandom(100) < 50) ry = -ry;
        offset = {rx, ry};
    } else {
        const float base = b * float(k / 8);
        const float angle = float((k % 8) * 45 + getRandom(45));
        offset = {base + rx * std::cos(rad(angle)), base + ry * std::sin(rad(angle))};
    }
    setPosition(point + offset);
}

// ---- the frame

void AttackBullet::checkBulletStateRun(float dt) {
    // 1. hidden
    if (showDelay > 0.f) {
        // While hidden, the bullet uses up neither travel nor remaining time, and the frame that
        // shows it ends here as well; flying starts with the next one.
        showDelay -= dt;
        if (showDelay <= 0.f) {
            showDelay = 0.f;
            showBulletAnimation();
        }
        return;
    }
    // 2.
    if (active) {
        switch (skill.pattern) {
        case pattern_sword_effect:
            // Tested anew on each frame, with the box stored in the bullet instead of one read
            // from a skeleton.
            if (!attackBox.empty()) checkBulletHitMonsterOrHero({attackBox});
            break;
        case pattern_bullet:
        case pattern_bullet_double:
            skillPatternBulletRun(dt);
            break;
        case pattern_move_bomb:
            skillPatternMoveBombRun(dt);
            break;
        case pattern_buff:
            if (skill.control == release_button_type) {
                skillPatternBuffOrDeBuffRun();
                // With the time at 0, step 5 ends the bullet in this same frame if it has no
                // travel left, so the buff isn't applied again on the next one.
                remainingTime = 0.f;
            }
            break;
        default:
            break;
        }
    }
    // 3. ended one-shot skeletons
    for (auto it = animations.begin(); it != animations.end();) {
        AttackBulletAniEventNode* l = it->listener.get();
        // A listener that is gone counts as ended; otherwise its skeleton would stay on the map
        // for good.
        if (!it->loop && (!l || l->ended)) {
            if (eng::SkeletonNode* sk = it->skeleton.get()) sk->removeFromParent();
            if (l) l->removeFromParent();
            it = animations.erase(it);
        } else {
            ++it;
        }
    }
    // 4.
    remainingTime = std::max(0.f, remainingTime - dt);
    // 5. spent
    if (travel <= 0.f && remainingTime <= 0.f) {
        // The looping skeleton is switched to one run of "dead". With loop off, the check below
        // holds back the removal until step 3 sees that run end, and since active is cleared right
        // after, the switch happens once.
        if (skill.id == "skcrawler_p" && active && !animations.empty() && animations.front().loop) {
            animations.front().loop = false;
            if (eng::SkeletonNode* sk = animations.front().skeleton.get()) playSkeletonAnimation(sk, "dead", false);
        }
        travel = remainingTime = 0.f;
        active = false;
        // Comes round on every frame once the bullet is spent. One-shot skeletons still playing
        // hold it off; when step 3 has erased them, the loops that remain are removed.
        if (check_all_bullet_ani_loop_true()) removeAttackBulletInfo();
    }
}

// Moves one step along facing, shortens it at a wall and then tests for hits. Flight ends by
// setting travel to 0; the clean-up is left to checkBulletStateRun.
void AttackBullet::skillPatternBulletRun(float dt) {
    if (skill.speed <= 0.f) {
        travel = 0.f;  // a bullet that cannot move spends its travel at once
        return;
    }
    const float step = std::min(kMaxStepPx, dt * skill.speed * kPixelsPerMetre);
    // The full step is charged even if a wall shortens the move below.
    travel -= step;
    const eng::Vec2 dir{std::cos(rad(facing)), std::sin(rad(facing))};
    const eng::Vec2 pos = getPosition();
    eng::Vec2 next = pos + dir * step;
    b2World* physics = world_ ? world_->getPhysicsWorld() : nullptr;
    // Box2D can't cast a ray of no length, and a frame with dt 0 would make one.
    if (physics && !(next == pos) && !skillPassesWalls(skill.id)) {
        WallRayCallback cb;
        physics->RayCast(&cb, b2Vec2(pos.x / kPixelsPerMetre, pos.y / kPixelsPerMetre),
                         b2Vec2(next.x / kPixelsPerMetre, next.y / kPixelsPerMetre));
        if (cb.hit) {
            const eng::Vec2 at{cb.at.x * kPixelsPerMetre, cb.at.y * kPixelsPerMetre};
            // With a wall 15 px ahead and a step of 20, the bullet moves 13 px and can still hit
            // something there. On the next frame the wall is 2 px away, and the flight ends
            // without another hit test.
            if (distanceP1toP2(pos, at) > kWallStopPx) {
                next = at - dir * kWallGapPx;
            } else {
                travel = 0.f;
                return;
            }
        }
    }
    // Has to come before the test, since attackPolygons builds the boxes around the current
    // position.
    setPosition(next);
    checkBulletHitMonsterOrHero(attackPolygons("attack_box", false, true));
}

// Wanders in straight legs and ignores walls, as no ray is cast. While time remains, a finished
// leg is followed by a new one; once the time is up, the bullet still flies the current leg to its
// end.
void AttackBullet::skillPatternMoveBombRun(float dt) {
    const float step = std::min(kMaxStepPx, std::max(0.f, dt * skill.speed * kPixelsPerMetre));
    travel -= step;
    if (travel <= 0.f) {
        if (remainingTime > 0.f) {
            // The new length is added together from the skill, a random part and the bullet's
            // attack range, and facing turns a little to either side.
            travel = skill.travelExtra + float(getRandom(100)) + attr[kAttrAttackRange];
            float turn = float(getRandom(30));
            if (getRandom(100) < 50) turn = -turn;
            facing += turn;
        } else {
            travel = 0.f;
        }
    }
    setPosition(getPosition() + eng::Vec2{std::cos(rad(facing)), std::sin(rad(facing))} * step);
    checkBulletHitMonsterOrHero(attackPolygons("attack_box", true, false));
}

// Goes straight to the stored target without a hit test, so the hit point passed on is empty. Dead
// and vanished targets and AI types 11 and 12 get nothing.
void AttackBullet::skillPatternBuffOrDeBuffRun() {
    B2DBodyNode* t = target.get();
    if (!t || !t->ai()) return;
    const int st = t->ai()->state;
    if (st == AI_STAT_DEAD || st == AI_STAT_VANISH || t->combat.aiType == 11 || t->combat.aiType == 12) return;
    applyAttackDamage(t, {});
}

// One strike with the named box; the picture is turned by facing only for lasers. Emptying hitList
// afterwards lets the next strike start with no unit recorded.
void AttackBullet::applySkillAttackRun(const std::string& attachment) {
    checkBulletHitMonsterOrHero(attackPolygons(attachment, true, skill.pattern == pattern_laser));
    hitList.clear();
}

// Builds one polygon per skeleton in map coordinates: add the bone, scale, turn, then move. Point
// (10, 0), bone (5, 0), scale 2, facing 90 and a bullet at (100, 100) give (30, 0), then (0, 30),
// then (100, 130).
std::vector<std::vector<eng::Vec2>> AttackBullet::attackPolygons(const std::string& attachment, bool rootScale,
                                                                 bool rotate) {
    std::vector<std::vector<eng::Vec2>> out;
    const eng::Vec2 pos = getPosition();
    for (auto& e : animations) {
        eng::SkeletonNode* sk = e.skeleton.get();
        if (!sk) continue;
        // Skeletons on the object layer don't follow the bullet by themselves; this brings them to
        // its place.
        sk->setPosition(pos);
        const eng::skel::Skeleton& skel = sk->getSkeleton();
        // The slot name is fixed, the attachment inside it varies; a skeleton that lacks either
        // adds no polygon.
        const eng::skel::Slot* slot = skel.findSlot("attack_box");
        if (!slot) continue;
        std::vector<eng::Vec2> pts;
        getDefaultSkinBoundingboxPoint(skel, "attack_box", attachment.c_str(), pts);
        if (pts.empty()) continue;
        float sx = sk->getScaleX(), sy = sk->getScaleY();
        // Some callers let the animation's root bone grow or shrink the box too; flying bullets
        // pass false and use the node's scale alone.
        if (rootScale)
            if (const eng::skel::Bone* root = skel.findBone("root")) {
                sx *= root->scaleX;
                sy *= root->scaleY;
            }
        const eng::Vec2 bone = slot->bone().worldPosition();
        std::vector<eng::Vec2> poly;
        for (const auto& p : pts) {
            eng::Vec2 q{(p.x + bone.x) * sx, (p.y + bone.y) * sy};
            if (rotate) q = rotated(q, facing);
            poly.push_back(q + pos);
        }
        out.push_back(std::move(poly));
    }
    return out;
}

// ---- the hit test

void AttackBullet::checkBulletHitMonsterOrHero(const std::vector<std::vector<eng::Vec2>>& polygons) {
    debugShowBulletAtkBoxNode(polygons);
    if (!world_ || polygons.empty()) return;
    const bool buffPattern = isBuffPatternOfHeroes(skill.pattern);
    const bool heroOwned = ownerKind == UNIT_KIND_HERO;
    // Equal flags mean heroes: a hero's buff or a monster's damage. A hero's damage and a
    // monster's buff go to the monster list.
    const bool testHeroes = heroOwned == buffPattern;
    const std::vector<B2DBodyNode*>* list = testHeroes ? &world_->heroList() : &world_->monsterList();
    if (testHeroes)
        if (const auto* giants = world_->giantHeroList()) list = giants;
    // Damage may change the lists (deaths, spawns): test a copy by serial.
    std::vector<int> serials;
    for (B2DBodyNode* u : *list)
        if (u) serials.push_back(u->index);
    bool struckAlive = false;
    const bool flying = skill.pattern == pattern_bullet || skill.pattern == pattern_bullet_double;
    for (int serial : serials) {
        // Looked up again for each serial, because damage to an earlier unit may have removed this
        // one.
        B2DBodyNode* u = world_->findUnitBySerial(serial);
        if (!u || !u->ai() || u->removed) continue;
        const int st = u->ai()->state;
        if (st == AI_STAT_DEAD || st == AI_STAT_VANISH || checkAttackedB2dBodyId(u->index)) continue;
        // Monsters can be hit in activity 1 and 2 only, and not at all with AI type 12; heroes
        // skip this test.
        if (u->kind != UNIT_KIND_HERO && ((u->activity != 1 && u->activity != 2) || u->combat.aiType == 12)) continue;
        const std::vector<eng::Vec2> box = u->slotBoxOnMap("hit_box", "hit_box");
        if (box.empty()) continue;
        AttackHitPoint hit;
        polygonBoundsCentre(box, &hit.point, &hit.hitBoxTop);
        bool stop = false;
        for (const auto& poly : polygons) {
            if (!checkContactSkillAtkBoxHitBox(poly, box)) continue;
            applyAttackDamage(u, hit, &struckAlive);
            hitList.push_back(serial);
            // A plain flying bullet stops at its first unit. Either passThrough or pierce other
            // than 0 lets it go on to the rest of the list.
            if (flying && skill.passThrough == 0.f && pierce == 0) {
                travel = 0.f;
                stop = true;
            }
            // One polygon is enough; a unit touched by several boxes of the same bullet is struck
            // once.
            break;
        }
        if (stop) break;
    }
    B2DBodyNode* o = owner.get();
    // Counted once per test, however many units were struck, and the falldown counter stops at
    // 100.
    if (struckAlive && o && o->ai()) {
        if (o->combat.attr[50] > 0.f) o->ai()->accHits += 1;
        o->ai()->falldownHits = std::min(100, o->ai()->falldownHits + 1);
    }
}

void AttackBullet::debugShowBulletAtkBoxNode(const std::vector<std::vector<eng::Vec2>>& polygons) {
    UnitScene* s = world_ ? world_->getStagePlayScenePoint() : nullptr;
    if (!s || !s->debugSwitches().drawBoxes) return;
    // The last frame's outline goes first, so only the current boxes are drawn.
    if (debugNode) debugNode->removeFromParent();
    debugNode = eng::DrawNode::create();
    addChild(debugNode, 100);
    // The outline is a child of the bullet, so the map points are made relative to its position.
    const eng::Vec2 pos = getPosition();
    for (const auto& poly : polygons) {
        std::vector<eng::Vec2> local;
        for (size_t i = 0; i < poly.size() && i < kMaxDebugPoints; ++i) local.push_back(poly[i] - pos);
        for (size_t i = 0; i < local.size(); ++i)
            debugNode->drawLine(local[i], local[(i + 1) % local.size()], {0.f, 0.f, 1.f, 1.f});
    }
}
