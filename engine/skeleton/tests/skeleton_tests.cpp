// Skeleton runtime: loading, posing, animation playback, listeners, skins and bounding boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"

using namespace eng;
using namespace eng::skel;

namespace {

// root -> arm (x 10) -> hand (x 50 along the arm).
const char* kFixture = R"JSON({
 "skeleton": {"hash": "h1", "spine": "3.7.94", "width": 100, "height": 200},
 "bones": [
  {"name": "root"},
  {"name": "arm", "parent": "root", "length": 50, "x": 10},
  {"name": "hand", "parent": "arm", "x": 50}
 ],
 "slots": [
  {"name": "body", "bone": "root", "attachment": "body"},
  {"name": "hit_box", "bone": "arm", "attachment": "hit_box"},
  {"name": "weapon", "bone": "hand", "attachment": "sword", "blend": "additive", "color": "ff000080"}
 ],
 "skins": {
  "default": {
   "body": {"body": {"y": 50, "width": 40, "height": 100}},
   "hit_box": {"hit_box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}},
   "weapon": {"sword": {"width": 10, "height": 30}, "axe": {"width": 20, "height": 20}}
  },
  "red": {"body": {"body": {"name": "body_red", "width": 44, "height": 100}}}
 },
 "events": {"attack": {"int": 1, "float": 0.5, "string": "def"}, "sound": {}},
 "animations": {
  "move": {
   "bones": {"root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 100, "y": 0}]}},
   "events": [{"time": 0.5, "name": "attack", "string": "hit1"}]
  },
  "step": {
   "bones": {"root": {"translate": [{"time": 0, "curve": "stepped"}, {"time": 1, "x": 100, "y": 50}]}}
  },
  "swing": {
   "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
   "slots": {"weapon": {"attachment": [{"time": 0, "name": "sword"}, {"time": 0.5, "name": "axe"}]}}
  },
  "loopev": {
   "bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}},
   "events": [{"time": 0, "name": "sound", "string": "start"}, {"time": 0.25, "name": "attack"},
              {"time": 1, "name": "sound", "string": "end"}]
  }
 }
})JSON";

// Parses at scale 1 and reports a failure without stopping, so it can return null; tests that go
// on to use hand-written JSON assert the result first.
std::shared_ptr<SkeletonData> load(const char* json = kFixture, std::shared_ptr<const Atlas> atlas = nullptr) {
    std::string err;
    auto d = SkeletonData::fromJson(json, std::move(atlas), 1.0f, &err);
    EXPECT_TRUE(d) << err;
    return d;
}

// Advances the state, applies it and updates the world transform.
void step(AnimationState& st, Skeleton& sk, float dt) {
    // The order matters: advancing the time decides which pose is applied, applying writes the
    // local values, and the world transform is computed from those. Events and the other
    // notifications are already sent by the update, before the skeleton is posed.
    st.update(dt);
    st.apply(sk);
    sk.updateWorldTransform();
}

// Turns notifications into lines of text, so a test can compare a whole sequence at once, or count
// one line when the order is not the point.
struct Recorder {
    std::vector<std::string> log;
    // The listeners capture this object's address, so it must not be moved or destroyed while the
    // state can still notify. Attach before setting an animation, or its start line is missed.
    // Each call takes a listener slot of the state, so one set later replaces the recorder's.
    void attach(AnimationState& st) {
        st.setStartListener([this](TrackEntry& e) { log.push_back("start " + e.animationName()); });
        st.setEndListener([this](TrackEntry& e) { log.push_back("end " + e.animationName()); });
        st.setCompleteListener([this](TrackEntry& e, int n) {
            log.push_back("complete " + e.animationName() + " " + std::to_string(n));
        });
        // Name and string are joined by a space even when the string is empty, so such an event is
        // logged with a trailing space and has to be counted that way.
        st.setEventListener([this](TrackEntry&, const Event& ev) { log.push_back("event " + ev.name() + " " + ev.stringValue); });
    }
    int count(const std::string& s) const {
        int n = 0;
        // Matches whole lines, so the event string or the loop number has to be part of the text
        // asked for.
        for (auto& l : log) n += l == s;
        return n;
    }
};

}  // namespace

TEST(SkeletonData, LoadsBonesSlotsSkinsEventsAndAnimations) {
    auto d = load();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->hash, "h1");
    ASSERT_EQ(d->bones().size(), 3u);
    // Parents are stored as indices into the bone list: the hand's parent is the arm at index 1.
    EXPECT_EQ(d->bones()[2].parent, 1);
    EXPECT_FLOAT_EQ(d->bones()[1].length, 50);
    ASSERT_EQ(d->slots().size(), 3u);
    EXPECT_EQ(d->slots()[2].blend, SlotBlend::Additive);
    // The colour is written as eight hex digits with alpha last: 80 is 128, so alpha is 128 / 255.
    EXPECT_NEAR(d->slots()[2].color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(d->slots()[2].color.g, 0.0f);
    ASSERT_TRUE(d->defaultSkin());
    // One entry for the body, one for the hit box and two for the weapon; the red skin's body is
    // not counted here.
    EXPECT_EQ(d->defaultSkin()->entries().size(), 4u);
    ASSERT_TRUE(d->findSkin("red"));
    const EventData* attack = d->findEvent("attack");
    ASSERT_TRUE(attack);
    EXPECT_EQ(attack->intValue, 1);
    EXPECT_EQ(attack->stringValue, "def");
    ASSERT_EQ(d->animations().size(), 4u);
    EXPECT_FLOAT_EQ(d->findAnimation("move")->duration, 1.0f);
    const Event& keyed = d->findAnimation("move")->events[0];
    EXPECT_EQ(keyed.stringValue, "hit1");  // keyed string overrides the default
    EXPECT_EQ(keyed.intValue, 1);          // unkeyed values come from the event
    EXPECT_FLOAT_EQ(keyed.floatValue, 0.5f);
}

// Covers a second way of writing the same things: skins as an array with their attachments nested,
// and a curve spread over the fields "curve", "c2", "c3" and "c4" instead of one array. The first
// key has no time and counts as 0.
TEST(SkeletonData, NewerSkinArrayAndCurveFields) {
    const char* json = R"({
     "bones": [{"name": "root"}, {"name": "b", "parent": "root", "transform": "noScale"}],
     "slots": [{"name": "s", "bone": "b", "attachment": "a"}],
     "skins": [{"name": "default", "attachments": {"s": {"a": {"type": "point", "x": 3}}}},
               {"name": "alt", "attachments": {"s": {"a": {"width": 8, "height": 8}}}}],
     "animations": {"ease": {"bones": {"b": {"translate": [
        {"x": 0, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1}, {"time": 2, "x": 10}]}}}}
    })";
    auto d = load(json);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bones()[1].transformMode, TransformMode::NoScale);
    ASSERT_EQ(d->skins().size(), 2u);
    EXPECT_EQ(d->findSkin("alt")->getAttachment(0, "a")->type(), AttachmentType::Region);
    const Curve& c = d->findAnimation("ease")->boneTimelines[0].curves[0];
    EXPECT_EQ(c.type, Curve::Type::Bezier);
    // A symmetric ease curve: slow start, exact middle, fast middle.
    EXPECT_LT(c.apply(0.1f), 0.1f);
    EXPECT_NEAR(c.apply(0.5f), 0.5f, 1e-4);
    EXPECT_GT(c.apply(0.6f), 0.6f);
    Skeleton sk(d);
    // Applies the animation directly, without a state. At 1 s of the 2 s track the curve gives one
    // half, so x is 5 out of 10. Just the local value is read, so no world update is needed.
    applyAnimation(*d->findAnimation("ease"), sk, 1.0f, false);
    EXPECT_NEAR(sk.findBone("b")->x, 5.0f, 1e-3);
}

TEST(SkeletonData, BadInputGivesNullWithMessage) {
    // The second field is matched as a part of the error, so a message may be reworded around it
    // but must keep these words.
    struct Case {
        const char* json;
        const char* expect;  // part of the message
    };
    // Each row breaks one thing. For vertices, an array longer than two numbers per vertex is read
    // as weighted: 5 numbers for 3 vertices are too few either way, while 7 for 2 are read as
    // weighted and run out inside the second vertex, after its bone count and index.
    const Case cases[] = {
        {"{\"bones\": [", "malformed JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{}", "bones"},
        {R"({"bones": [{"x": 1}]})", "name"},
        {R"({"bones": [{"name": "a", "parent": "zz"}]})", "parent bone 'zz'"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "nope"}]})", "bone 'nope'"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s"}]})", "\"bone\""},
        {R"({"bones": [{"name": "a"}], "skins": {"default": {"ghost": {}}}})", "slot 'ghost'"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"nope": {}}}}})", "bone not found"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"name": "undeclared"}]}}})", "not declared"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1],
            "triangles": [0, 1, 7]}}}}})", "out of range"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0,0, 1,0, 1,1],
            "vertices": [1, 5, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1], "triangles": [0, 1, 2]}}}}})", "bone 5"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"bb": {"type": "boundingbox", "vertexCount": 3, "vertices": [1, 0, 0, 0, 1]}}}}})",
         "too few vertices"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"bb": {"type": "boundingbox", "vertexCount": 2, "vertices": [1, 0, 0, 0, 1, 1, 0]}}}}})",
         "end early"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"bb": {"type": "boundingbox", "vertices": [0, 0]}}}}})", "vertexCount"},
    };
    for (const Case& c : cases) {
        std::string err;
        auto d = SkeletonData::fromJson(c.json, nullptr, 1.0f, &err);
        // Bad input has to give both a null result and a message. The JSON is printed on failure,
        // since the rows have no names.
        EXPECT_FALSE(d) << c.json;
        EXPECT_NE(err.find(c.expect), std::string::npos) << "message: " << err << "\nfor: " << c.json;
    }
}

// Two pages, split by a blank line, with differing settings, so a value carried over from the
// first page to the second would show. The same atlas is then used to load a skeleton.
TEST(Atlas, ParsesPagesAndRegions) {
    const char* text =
        "\nhero.png\nsize: 256,128\nformat: RGBA8888\nfilter: Linear,MipMapLinearLinear\nrepeat: x\n"
        "body\n  rotate: false\n  xy: 0, 0\n  size: 64, 32\n  orig: 70, 40\n  offset: 2, 3\n  index: -1\n"
        "sword\n  rotate: true\n  xy: 64, 0\n  size: 10, 30\n  orig: 10, 30\n  offset: 0, 0\n  index: 2\n"
        "\nfx.png\nsize: 32,32\nformat: RGBA4444\nfilter: Nearest,Nearest\nrepeat: none\n"
        "spark\n  xy: 0, 0\n  size: 32, 32\n";
    std::string err;
    auto atlas = Atlas::fromText(text, "Res/fx/", &err);
    ASSERT_TRUE(atlas) << err;
    ASSERT_EQ(atlas->pages().size(), 2u);
    const AtlasPage& p = atlas->pages()[0];
    EXPECT_EQ(p.path, "Res/fx/hero.png");
    EXPECT_EQ(p.width, 256);
    // The filter line gives the minifying filter first and the magnifying one second. Likewise
    // "repeat: x" turns on repeating for u and leaves v clamped.
    EXPECT_EQ(p.magFilter, AtlasFilter::MipMapLinearLinear);
    EXPECT_EQ(p.wrapU, AtlasWrap::Repeat);
    EXPECT_EQ(p.wrapV, AtlasWrap::ClampToEdge);
    EXPECT_EQ(atlas->pages()[1].format, "RGBA4444");

    const AtlasRegion* body = atlas->findRegion("body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->originalWidth, 70);
    EXPECT_EQ(body->offsetY, 3);
    // Texture coordinates are pixels divided by the page size: the body starts at 0, so its far
    // edges are 64 / 256 and 32 / 128, both 0.25. The packed size counts here, not the original 70
    // by 40.
    EXPECT_FLOAT_EQ(body->u2, 64 / 256.0f);
    EXPECT_FLOAT_EQ(body->v2, 32 / 128.0f);
    const AtlasRegion* sword = atlas->findRegion("sword");
    ASSERT_TRUE(sword && sword->rotate);
    EXPECT_EQ(sword->index, 2);
    // A turned region covers height x width pixels of the page.
    EXPECT_FLOAT_EQ(sword->u2, (64 + 30) / 256.0f);
    EXPECT_FLOAT_EQ(sword->v2, 10 / 128.0f);
    const AtlasRegion* spark = atlas->findRegion("spark");
    ASSERT_TRUE(spark);
    // Regions refer to their page by index, and this one follows the second page's header.
    EXPECT_EQ(spark->page, 1);
    EXPECT_EQ(spark->originalWidth, 32);  // orig defaults to size

    // Attachments take their image from the atlas.
    const char* json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "body"}],
        "skins": {"default": {"s": {"body": {"width": 70, "height": 40}, "gone": {}}}}})";
    // Two attachments are loaded against the atlas, one with a region of the same name and one
    // without.
    auto d = load(json, atlas);
    ASSERT_TRUE(d);
    auto* region = static_cast<const RegionAttachment*>(d->defaultSkin()->getAttachment(0, "body"));
    EXPECT_EQ(region->region.texturePath, "Res/fx/hero.png");
    // Whitespace trimmed when packing moves the corners in: left edge at -35 + 2.
    EXPECT_FLOAT_EQ(region->offsets()[0], -35 + 2);
    // The attachment is 70 wide and centred, so its untrimmed left edge is at -35. Two pixels were
    // trimmed there and 64 remain, which puts the right corner at 31 instead of 35.
    EXPECT_FLOAT_EQ(region->offsets()[4], -35 + 2 + 64);
    EXPECT_FLOAT_EQ(region->uvs()[0], 0.0f);        // bottom-left u
    EXPECT_FLOAT_EQ(region->uvs()[1], 32 / 128.0f);  // bottom-left v (v runs down)
    // A region missing from the atlas still loads, without an image.
    EXPECT_TRUE(static_cast<const RegionAttachment*>(d->defaultSkin()->getAttachment(0, "gone"))->region.texturePath.empty());
}

// A page name that leaves the atlas folder loads its regions without an image.
TEST(Atlas, PageNamesMustBePlainRelative) {
    // The names go up a folder, start at the root, use a backslash, or enter a folder and then
    // climb out twice. The last shows that checking just the start of a name is not enough. Each
    // must leave the path empty while the region stays findable.
    for (const char* page : {"../secret.png", "/etc/x.png", "a\\b.png", "sub/../../x.png"}) {
        std::string text = std::string(page) + "\nsize: 8,8\nr\n  xy: 0, 0\n  size: 8, 8\n";
        auto atlas = Atlas::fromText(text, "Res/fx/", nullptr);
        ASSERT_TRUE(atlas) << page;
        EXPECT_TRUE(atlas->pages()[0].path.empty()) << page;
        EXPECT_TRUE(atlas->findRegion("r")) << page;
    }
    // A subfolder below the atlas is allowed, and the given folder is put in front of the name.
    auto ok = Atlas::fromText("sub/hero.png\nsize: 8,8\n", "Res/fx/", nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->pages()[0].path, "Res/fx/sub/hero.png");
}

// A repeated attachment key replaces the first one; a linked mesh read under the key first
// must not be reached after it was freed.
TEST(SkeletonData, RepeatedKeyReplacingALinkedMeshIsSafe) {
    const char* json = R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
        "skins": {"default": {"s": {
            "m": {"type": "mesh", "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1], "triangles": [0, 1, 2]},
            "l": {"type": "linkedmesh", "parent": "m"},
            "l": {"width": 5, "height": 6}}}}})";
    std::string err;
    // The first "l" borrows from the mesh "m" through its parent key, and the second "l" is a
    // plain region under the same key. Both are read in one pass over the slot, so the replacement
    // happens while the link may still be waiting to be resolved.
    auto d = SkeletonData::fromJson(json, nullptr, 1.0f, &err);
    ASSERT_TRUE(d) << err;
    const Attachment* l = d->defaultSkin()->getAttachment(0, "l");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->type(), AttachmentType::Region);
}

TEST(Atlas, MalformedTextGivesNull) {
    // In turn: no text at all, a page size that is not a number, a position with one coordinate,
    // and a size line with no page before it. All must give null and a message.
    const char* cases[] = {"", "page.png\nsize: big\n", "page.png\nr\n  xy: 1\n", "size: 1,1\n"};
    for (const char* c : cases) {
        std::string err;
        EXPECT_FALSE(Atlas::fromText(c, "", &err)) << c;
        EXPECT_FALSE(err.empty());
    }
}

TEST(SkeletonPose, LinearAndSteppedTranslate) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    st.setAnimation(0, "move", false);
    // hand = root (x) + arm 10 + hand 50
    const struct { float dt, handX; } linear[] = {{0.0f, 60}, {0.25f, 85}, {0.25f, 110}, {0.25f, 135}, {0.25f, 160}, {0.5f, 160}};
    // The running time is the sum of the steps so far: 0, 0.25, 0.5, 0.75, 1 and 1.5 s. The root
    // moves 100 per second, so the hand goes from 60 to 160 and the last row checks that it holds
    // there past the end.
    for (auto& c : linear) {
        step(st, sk, c.dt);
        EXPECT_NEAR(sk.findBone("hand")->worldX(), c.handX, 1e-3);
        EXPECT_NEAR(sk.findBone("hand")->worldY(), 0, 1e-3);
    }
    st.setAnimation(0, "step", false);
    // The second key lies at 1 s. The first three steps sum to 0.99 and must still show the first
    // key, which has no x or y and so counts as (0, 0); the last 0.01 reaches the second.
    const struct { float dt, x, y; } stepped[] = {{0.0f, 0, 0}, {0.5f, 0, 0}, {0.49f, 0, 0}, {0.01f, 100, 50}};
    for (auto& c : stepped) {
        step(st, sk, c.dt);
        EXPECT_NEAR(sk.rootBone()->worldX(), c.x, 1e-3);
        EXPECT_NEAR(sk.rootBone()->worldY(), c.y, 1e-3);
    }
}

TEST(SkeletonPose, ParentRotationMovesChild) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    st.setAnimation(0, "swing", false);
    step(st, sk, 0.5f);  // arm at 45 degrees
    const Bone* hand = sk.findBone("hand");
    // The arm's origin is at x 10 and the hand lies 50 along it, so at 45 degrees it is at about
    // (45.36, 35.36). The hand has no rotation of its own and takes the arm's.
    EXPECT_NEAR(hand->worldX(), 10 + 50 * std::cos(kPi / 4), 1e-3);
    EXPECT_NEAR(hand->worldY(), 50 * std::sin(kPi / 4), 1e-3);
    EXPECT_NEAR(hand->worldRotationX(), 45, 1e-3);
    EXPECT_NEAR(hand->worldScaleX(), 1, 1e-5);
    step(st, sk, 0.5f);
    EXPECT_NEAR(hand->worldX(), 10, 1e-3);
    EXPECT_NEAR(hand->worldY(), 50, 1e-3);
    // The attachment key at 0.5 switched the weapon.
    EXPECT_EQ(sk.findSlot("weapon")->attachmentName(), "axe");
    // Mirroring the skeleton mirrors world positions.
    sk.flipX = true;
    sk.updateWorldTransform();
    // The mirrored root negates world x: the hand, at 10 with the arm upright, goes to -10.
    EXPECT_NEAR(hand->worldX(), -10, 1e-3);
    Vec2 local = hand->worldToLocal(hand->localToWorld({3, 4}));
    EXPECT_NEAR(local.x, 3, 1e-4);
    EXPECT_NEAR(local.y, 4, 1e-4);
}

TEST(AnimationStateEvents, FireOncePerLoopWhateverTheStep) {
    auto d = load();
    // Loop of 1 s with events at 0 ("start"), 0.25 ("attack") and 1 ("end"); 3.1 s of play.
    const std::vector<std::vector<float>> plans = {
        std::vector<float>(310, 0.01f),
        {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.1f},
        {0.7f, 0.7f, 0.7f, 1.0f},  // steps over loop boundaries
        {2.6f, 0.5f},              // one step across two whole loops
    };
    // Each plan adds up to 3.1 s, so all must give the same counts. Float rounding in the 310
    // small steps does not matter, as 3.1 is well clear of the events at 3 and 3.25.
    for (const auto& plan : plans) {
        Skeleton sk(d);
        AnimationState st(d);
        Recorder r;
        // Attached before the animation is set, and with a new recorder per plan, so counts do not
        // carry over.
        r.attach(st);
        st.setAnimation(0, "loopev", true);
        for (float dt : plan) step(st, sk, dt);
        SCOPED_TRACE(testing::Message() << "plan of " << plan.size() << " steps");
        EXPECT_EQ(r.count("event attack def"), 3);   // 0.25, 1.25, 2.25
        EXPECT_EQ(r.count("event sound end"), 3);    // 1, 2, 3
        // One more than the end event: the start event fires at time 0 and again at each wrap,
        // including the one at 3 s. The fourth loop is begun but not finished, hence no fourth
        // completion.
        EXPECT_EQ(r.count("event sound start"), 4);  // 0, 1, 2, 3
        EXPECT_EQ(r.count("complete loopev 1"), 1);
        EXPECT_EQ(r.count("complete loopev 2"), 1);
        EXPECT_EQ(r.count("complete loopev 3"), 1);
        // A completion at 4 s would mean that a loop is reported before it is over.
        EXPECT_EQ(r.count("complete loopev 4"), 0);
    }
}

TEST(AnimationStateEvents, EventCarriesItsData) {
    auto d = load();
    AnimationState st(d);
    std::vector<Event> seen;
    // The event is copied because the test looks at it after the listener has returned. The
    // listener captures locals by reference, so they must exist as long as the state can call it.
    st.setEventListener([&](TrackEntry& e, const Event& ev) {
        EXPECT_EQ(e.animationName(), "move");
        seen.push_back(ev);
    });
    st.setAnimation(0, "move", true);
    // Updates alone are enough for events; no skeleton is involved. The steps stop at 0.49 and
    // 0.51, just either side of the key at 0.5, so the event must come in the second and not
    // early.
    st.update(0.49f);
    EXPECT_TRUE(seen.empty());
    st.update(0.02f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name(), "attack");
    EXPECT_EQ(seen[0].stringValue, "hit1");
    EXPECT_EQ(seen[0].intValue, 1);
    EXPECT_FLOAT_EQ(seen[0].floatValue, 0.5f);
    EXPECT_FLOAT_EQ(seen[0].time, 0.5f);
}

TEST(AnimationStateListeners, CompleteEachLoopEndWhenReplacedOrCleared) {
    auto d = load();
    AnimationState st(d);
    Recorder r;
    r.attach(st);
    st.setAnimation(0, "move", true);
    for (int i = 0; i < 8; ++i) st.update(0.4f);  // 3.2 s
    // In 3.2 s the event at 0.5 into each loop is passed at 0.5, 1.5 and 2.5, and loops end at 1,
    // 2 and 3. The next event at 3.5 is not reached. Start is logged once, not per loop.
    EXPECT_EQ(r.log, (std::vector<std::string>{"start move", "event attack hit1", "complete move 1",
                                               "event attack hit1", "complete move 2", "event attack hit1",
                                               "complete move 3"}));
    r.log.clear();
    st.setAnimation(0, "swing", true);
    // Replacing ends the old entry before the new one starts, and a loop cut short is not reported
    // as complete. Clearing the track sends the end alone and leaves no current entry.
    EXPECT_EQ(r.log, (std::vector<std::string>{"end move", "start swing"}));
    r.log.clear();
    st.clearTrack(0);
    EXPECT_EQ(r.log, (std::vector<std::string>{"end swing"}));
    EXPECT_EQ(st.getCurrent(0), nullptr);

    // A one-shot completes at its end and ends on the next update, leaving the last pose.
    Skeleton sk(d);
    r.log.clear();
    st.setAnimation(0, "move", false);
    step(st, sk, 0.6f);
    // Reaches 1.2 s, past the 1 s length. The entry completes in this update but remains current,
    // so code reacting to the completion can still find it on the track.
    step(st, sk, 0.6f);
    EXPECT_EQ(r.count("complete move 1"), 1);
    EXPECT_EQ(r.count("end move"), 0);
    ASSERT_TRUE(st.getCurrent(0));
    step(st, sk, 0.1f);
    EXPECT_EQ(r.count("end move"), 1);
    EXPECT_EQ(st.getCurrent(0), nullptr);
    // The track is empty now, yet the root stays at the last key: applying a state with nothing on
    // the track does not reset the skeleton.
    EXPECT_NEAR(sk.rootBone()->worldX(), 100, 1e-3);
    step(st, sk, 1.0f);
    EXPECT_EQ(r.count("complete move 1"), 1);
    EXPECT_EQ(r.count("end move"), 1);
}

TEST(AnimationStateListeners, QueuedEntryTakesOverAndEntryListenersRun) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    Recorder r;
    r.attach(st);
    TrackEntry* first = st.setAnimation(0, "move", false);
    ASSERT_TRUE(first);
    int ownEnds = 0;
    // A listener on the entry runs in addition to the state's own, and is set after the entry has
    // already started.
    first->onEnd = [&](TrackEntry&) { ++ownEnds; };
    // A delay of 0 does not mean at once: the entry waits for the current one to reach its end,
    // here at 1 s.
    TrackEntry* queued = st.addAnimation(0, "step", false, 0);
    ASSERT_TRUE(queued);
    step(st, sk, 0.8f);
    EXPECT_EQ(st.getCurrent(0)->animationName(), "move");
    step(st, sk, 0.4f);  // crosses 1.0: "step" starts with 0.2 s already played
    ASSERT_EQ(st.getCurrent(0), queued);
    // 0.8 + 0.4 = 1.2, so 0.2 s was left when the first entry finished. That time is passed on to
    // the next entry; dropping it would make queued animations drift with the frame rate.
    EXPECT_NEAR(queued->trackTime(), 0.2f, 1e-5);
    EXPECT_EQ(ownEnds, 1);
    EXPECT_EQ(r.log, (std::vector<std::string>{"start move", "event attack hit1", "complete move 1", "end move", "start step"}));
    // Delayed entry on an empty track waits before it poses.
    st.clearTracks();
    // With nothing before it the entry becomes current at once, but its clock stays at 0 for the
    // delay of 0.5. After 0.3 it has not begun, and after 0.7 it has played 0.2.
    st.addAnimation(1, "move", false, 0.5f);
    step(st, sk, 0.3f);
    EXPECT_FLOAT_EQ(st.getCurrent(1)->trackTime(), 0.0f);
    step(st, sk, 0.4f);
    EXPECT_NEAR(st.getCurrent(1)->trackTime(), 0.2f, 1e-5);
    // Unknown names and tracks are refused.
    EXPECT_EQ(st.setAnimation(0, "nope", true), nullptr);
    EXPECT_EQ(st.setAnimation(-1, "move", true), nullptr);
    // The track limit is one past the last valid index, so the limit itself is refused.
    EXPECT_EQ(st.addAnimation(AnimationState::kMaxTracks, "move", true, 0), nullptr);
}

TEST(AnimationStateListeners, ListenersMayChangeTracksOrDestroyTheState) {
    auto d = load();
    Skeleton sk(d);
    {
        AnimationState st(d);
        Recorder r;
        r.attach(st);
        // Replace the animation from within its own complete notification.
        st.setCompleteListener([&](TrackEntry& e, int) {
            r.log.push_back("complete " + e.animationName());
            if (e.animationName() == "move") st.setAnimation(0, "swing", false);
        });
        st.setAnimation(0, "move", false);
        step(st, sk, 1.5f);
        // The end of the old entry and the start of the new one come from inside the listener, so
        // they follow the completion line directly.
        EXPECT_EQ(r.log, (std::vector<std::string>{"start move", "event attack hit1", "complete move", "end move",
                                                   "start swing"}));
        ASSERT_TRUE(st.getCurrent(0));
        EXPECT_EQ(st.getCurrent(0)->animationName(), "swing");
    }
    // Made with new because the listener deletes it. The counter is raised before the delete, and
    // neither the listener nor the test touches the state afterwards.
    auto* st = new AnimationState(d);
    int events = 0;
    st->setEventListener([&](TrackEntry&, const Event&) {
        ++events;
        delete st;  // the owner goes away while notifications are pending
    });
    st->setAnimation(0, "loopev", true);
    st->update(2.5f);  // many events queued in this step
    // The 2.5 s step passes eight event keys over three loops. After the first is delivered the
    // state is gone, so the rest must be dropped without the update reading freed memory.
    EXPECT_EQ(events, 1);
}

TEST(AnimationStateMix, CrossFadeBlendsAndReturnsToSetup) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    // The default applies to pairs without a mix time of their own. A pair has a direction:
    // setting "move" to "swing" leaves the way back at the default, and an unknown name is
    // refused.
    st.setDefaultMix(0.2f);
    EXPECT_TRUE(st.setMix("move", "swing", 0.4f));
    EXPECT_FALSE(st.setMix("move", "ghost", 0.4f));
    EXPECT_FLOAT_EQ(st.getMix(d->findAnimation("move"), d->findAnimation("swing")), 0.4f);
    EXPECT_FLOAT_EQ(st.getMix(d->findAnimation("swing"), d->findAnimation("move")), 0.2f);

    st.setAnimation(0, "move", true);
    step(st, sk, 0.5f);  // root at x 50
    st.setAnimation(0, "swing", true);
    step(st, sk, 0.2f);  // half-way through the mix; "move" played on to 0.7 (x 70)
    // The mix lasts 0.4 s, so 0.2 s in it is half done. "swing" has no key for the root, so the
    // root fades from the 70 of "move" towards its setup 0 and stands at 35. The arm has come
    // half-way to the new clip's 18 degrees.
    EXPECT_NEAR(sk.rootBone()->x, 70 * 0.5f, 1e-3);
    EXPECT_NEAR(sk.findBone("arm")->rotation, 18 * 0.5f, 1e-3);  // swing at 0.2 s = 18 deg
    step(st, sk, 0.3f);  // mix over: only swing
    // The new entry is at 0.5 s, beyond the 0.4 s mix, so the old clip no longer counts: the root
    // is back at its setup place and the arm is at 90 * 0.5 = 45.
    EXPECT_NEAR(sk.rootBone()->x, 0, 1e-3);
    EXPECT_NEAR(sk.findBone("arm")->rotation, 45, 1e-3);
    // A zero step is enough to let go of the old entry; before it, the link may still be there
    // although the mix is over.
    st.update(0);  // the finished mix is dropped
    EXPECT_EQ(st.getCurrent(0)->mixingFrom(), nullptr);

    // Time scales: global times per entry.
    st.timeScale = 2.0f;
    TrackEntry* e = st.setAnimation(0, "move", true);
    e->timeScale = 0.5f;
    st.update(0.3f);
    // Both scales multiply: 0.3 * 2 * 0.5 = 0.3. A track time of 0.6 or 0.15 would mean that one
    // of them was ignored.
    EXPECT_NEAR(e->trackTime(), 0.3f, 1e-5);
}

TEST(SkeletonInstance, BoundingBoxFollowsItsBone) {
    auto d = load();
    Skeleton sk(d);
    AnimationState st(d);
    std::vector<Vec2> box;
    ASSERT_TRUE(sk.getBoundingBox("hit_box", &box));
    ASSERT_EQ(box.size(), 4u);
    EXPECT_TRUE(box[0].fuzzyEquals({5, -5}, 1e-4));  // arm at x 10
    st.setAnimation(0, "move", false);
    step(st, sk, 0.5f);
    ASSERT_TRUE(sk.getBoundingBox("hit_box", &box));
    // Half of "move" puts the root at x 50, and the arm adds 10, so the box is centred on 60 and
    // reaches from 55 to 65.
    EXPECT_TRUE(box[0].fuzzyEquals({55, -5}, 1e-4));
    EXPECT_TRUE(box[2].fuzzyEquals({65, 5}, 1e-4));
    st.setAnimation(0, "swing", false);
    step(st, sk, 1.0f);  // arm turned 90 degrees: local (-5,-5) -> (5,-5) around (10, 0)
    ASSERT_TRUE(sk.getBoundingBox("hit_box", &box));
    // The root is expected back at 0, although "swing" has no key for it: the corner is at 10 + 5,
    // not 60 + 5.
    EXPECT_TRUE(box[0].fuzzyEquals({15, -5}, 1e-3));
    auto all = sk.getBoundingBoxes();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].slot->name(), "hit_box");
    EXPECT_EQ(all[0].points.size(), 4u);
    // Finding the slot is not enough, it has to show a bounding box. An unknown slot is a plain
    // false as well.
    EXPECT_FALSE(sk.getBoundingBox("body", &box));  // a region, not a box
    EXPECT_FALSE(sk.getBoundingBox("nope", &box));
    auto* bb = static_cast<const BoundingBoxAttachment*>(sk.getAttachment("hit_box", "hit_box"));
    ASSERT_TRUE(bb);
    EXPECT_EQ(bb->localVertices()[1], Vec2(5, -5));
}

TEST(SkeletonInstance, SkinsAndAttachments) {
    auto d = load();
    Skeleton sk(d);
    Slot* body = sk.findSlot("body");
    ASSERT_TRUE(body->attachment());
    EXPECT_EQ(body->attachment()->name(), "body");
    EXPECT_TRUE(sk.setSkin("red"));
    EXPECT_EQ(body->attachment()->name(), "body_red");
    // The red skin has just a body, so the weapon must fall back to the default skin and not go
    // empty.
    EXPECT_EQ(sk.findSlot("weapon")->attachment()->name(), "sword");  // from the default skin
    EXPECT_FALSE(sk.setSkin("blue"));
    EXPECT_EQ(sk.skin()->name(), "red");
    EXPECT_TRUE(sk.setSkin(""));
    EXPECT_EQ(body->attachment()->name(), "body");

    EXPECT_TRUE(sk.setAttachment("weapon", "axe"));
    EXPECT_EQ(sk.findSlot("weapon")->attachment()->name(), "axe");
    // A refused name and an empty name are different: the first returns false, while the second
    // succeeds and clears the slot.
    EXPECT_FALSE(sk.setAttachment("weapon", "bow"));
    EXPECT_FALSE(sk.setAttachment("nope", "axe"));
    EXPECT_TRUE(sk.setAttachment("weapon", ""));
    EXPECT_EQ(sk.findSlot("weapon")->attachment(), nullptr);
    EXPECT_EQ(sk.getAttachment("weapon", "bow"), nullptr);
    sk.setSlotsToSetupPose();
    EXPECT_EQ(sk.findSlot("weapon")->attachment()->name(), "sword");

    // A texture put in at run time keeps the old region's place, at scale 1.
    ASSERT_TRUE(sk.setSlotTexture("body", "Res/costume/cape.png", {16, 8}));
    // The cast holds because a texture put in at run time becomes a region. It takes y 50 from the
    // body it replaces, so the 16 by 8 image spans x from -8 to 8 and y from 46 to 54.
    auto* cape = static_cast<const RegionAttachment*>(body->attachment());
    EXPECT_EQ(cape->region.texturePath, "Res/costume/cape.png");
    EXPECT_FLOAT_EQ(cape->y, 50);
    EXPECT_FLOAT_EQ(cape->offsets()[0], -8);
    EXPECT_FLOAT_EQ(cape->offsets()[1], 46);
    EXPECT_FLOAT_EQ(cape->uvs()[1], 1.0f);
    EXPECT_TRUE(sk.setSlotTexture("body", "Res/costume/cape2.png", {16, 8}));  // replaces the first
    EXPECT_FALSE(sk.setSlotTexture("nope", "x.png", {1, 1}));
    Rect bounds = sk.getBounds();
    // The hit box and the weapon lie elsewhere, so the bounds may be wider than the cape; the test
    // asks only that the cape is inside.
    EXPECT_LE(bounds.getMinX(), -8);
    EXPECT_GE(bounds.getMaxY(), 54);
}

TEST(SkeletonInstance, InstancesOfOneDataAnimateIndependently) {
    auto d = load();
    Skeleton a(d), b(d);
    AnimationState sa(d), sb(d);
    sa.setAnimation(0, "move", true);
    sb.setAnimation(0, "swing", true);
    step(sa, a, 0.25f);
    step(sb, b, 0.5f);
    // After a quarter of "move" the first root is at 25 and its arm is still level; after half of
    // "swing" the second arm is at 45 and its root has not moved.
    EXPECT_NEAR(a.rootBone()->worldX(), 25, 1e-3);
    EXPECT_NEAR(a.findBone("arm")->rotation, 0, 1e-3);
    EXPECT_NEAR(b.rootBone()->worldX(), 0, 1e-3);
    EXPECT_NEAR(b.findBone("arm")->rotation, 45, 1e-3);
    b.setSkin("red");
    // The skin is put on the second skeleton and the first is checked: what a slot shows belongs
    // to the instance, not to the shared data.
    EXPECT_EQ(a.findSlot("body")->attachment()->name(), "body");
    // A state refuses skeletons of other data.
    auto other = load();
    Skeleton c(other);
    EXPECT_FALSE(sa.apply(c));
}

// A mesh's hull counts some of its own vertices: a damaged count (negative, or one that
// overflowed when doubled) is kept within them.
TEST(SkeletonData, MeshHullIsKeptWithinItsVertices) {
    for (const char* hull : {"2147483647", "-5", "7", "2"}) {
        const std::string json = std::string(R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1],
            "triangles": [0, 1, 2], "hull": )") + hull + "}}}}}";
        std::string err;
        auto d = SkeletonData::fromJson(json, nullptr, 1.0f, &err);
        ASSERT_TRUE(d) << hull << ": " << err;
        const auto* m = static_cast<const MeshAttachment*>(d->defaultSkin()->getAttachment(0, "m"));
        ASSERT_TRUE(m);
        // The stored hull counts floats and the mesh has 3 vertices, so the ceiling is 6. A hull
        // of 2 gives 4, 7 would give 14 and is cut to 6, the largest int must not wrap when
        // doubled and also gives 6, and a negative one gives 0.
        const int want = std::string(hull) == "-5" ? 0 : std::string(hull) == "2" ? 4 : 6;
        EXPECT_EQ(m->hullLength, want) << hull;
    }
}

TEST(SkeletonInstance, WeightedMeshAndDrawOrder) {
    const char* json = R"({
     "bones": [{"name": "root"}, {"name": "a", "parent": "root", "x": 10}, {"name": "b", "parent": "root", "y": 20}],
     "slots": [{"name": "s0", "bone": "root", "attachment": "m"}, {"name": "s1", "bone": "root"}, {"name": "s2", "bone": "root"}],
     "skins": {"default": {"s0": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
        "vertices": [1, 1, 0, 0, 1,   2, 1, 0, 0, 0.5, 2, 0, 0, 0.5,   1, 0, 3, 4, 1], "hull": 3}}}},
     "animations": {"order": {"drawOrder": [{"time": 0.5, "offsets": [{"slot": "s0", "offset": 2}]}]}}
    })";
    auto d = load(json);
    ASSERT_TRUE(d);
    Skeleton sk(d);
    // The cast comes before the check, so the type is taken from the JSON above, which declares a
    // mesh. It counts as weighted because its vertex array is longer than two numbers per vertex.
    const auto* mesh = static_cast<const MeshAttachment*>(sk.findSlot("s0")->attachment());
    ASSERT_TRUE(mesh && mesh->isWeighted());
    std::vector<float> w;
    mesh->computeWorldVertices(*sk.findSlot("s0"), w);
    // Two floats per vertex, whatever the number of bones behind it. The second vertex sits at the
    // origin of both its bones, so half of (10, 0) plus half of (0, 20) gives (5, 10).
    ASSERT_EQ(w.size(), 6u);
    EXPECT_NEAR(w[0], 10, 1e-4);  // on bone a
    EXPECT_NEAR(w[1], 0, 1e-4);
    EXPECT_NEAR(w[2], 5, 1e-4);   // half a, half b
    EXPECT_NEAR(w[3], 10, 1e-4);
    EXPECT_NEAR(w[4], 3, 1e-4);   // root
    EXPECT_NEAR(w[5], 4, 1e-4);
    EXPECT_EQ(mesh->hullLength, 6);

    AnimationState st(d);
    st.setAnimation(0, "order", false);
    step(st, sk, 0.25f);
    EXPECT_EQ(sk.drawOrder()[0]->name(), "s0");
    // Past the key at 0.5 s, which moves slot "s0" two places towards the end. The setup order
    // seen just before shows that the change comes from the key.
    step(st, sk, 0.5f);
    ASSERT_EQ(sk.drawOrder().size(), 3u);
    EXPECT_EQ(sk.drawOrder()[0]->name(), "s1");
    EXPECT_EQ(sk.drawOrder()[1]->name(), "s2");
    EXPECT_EQ(sk.drawOrder()[2]->name(), "s0");
}

TEST(SkeletonFiles, FixtureThroughFileUtils) {
    // Without the variable the fixtures are looked for under the current directory, so the test
    // then has to be run from the source root.
    const char* src = std::getenv("GAME_TEST_SRC");
    std::string dir = std::string(src ? src : ".") + "/engine/skeleton/tests/fixtures/";
    std::string err;
    auto d = SkeletonData::fromFiles(dir + "hero.json", dir + "hero.atlas", 1.0f, &err);
    ASSERT_TRUE(d) << err;
    ASSERT_TRUE(d->atlas());
    auto* sword = static_cast<const RegionAttachment*>(d->defaultSkin()->getAttachment(d->findSlotIndex("weapon"), "sword"));
    ASSERT_TRUE(sword);
    // The page name in the atlas is relative, and the atlas file's own folder is put in front of
    // it.
    EXPECT_EQ(sword->region.texturePath, dir + "hero.png");
    EXPECT_TRUE(sword->region.rotate);

    Skeleton sk(d);
    AnimationState st(d);
    Recorder r;
    r.attach(st);
    st.setAnimation(0, "attack", false);
    std::vector<Vec2> box;
    // The times add up over the test: 0.1, 0.25, 0.35 and 0.45 s. They fall on either side of the
    // box's keys at 0.2 and 0.4 and the events at 0.3.
    step(st, sk, 0.1f);
    EXPECT_FALSE(sk.getBoundingBox("attack_box", &box));  // keyed in from 0.2
    step(st, sk, 0.15f);
    ASSERT_TRUE(sk.getBoundingBox("attack_box", &box));
    // The arm holds 60 degrees more (stepped key) than its setup -20: the tip of the box at
    // local (40, 0) lies 40 along 40 degrees from the arm's origin (12, 60).
    EXPECT_TRUE(box[1].fuzzyEquals({12 + 40 * std::cos(degToRad(40)), 60 + 40 * std::sin(degToRad(40))}, 1e-3));
    step(st, sk, 0.1f);  // 0.35: both events keyed at 0.3 fired once
    EXPECT_EQ(r.count("event attack slash"), 1);
    // The trailing space is intended: this event has no string, and the recorder still writes the
    // separator.
    EXPECT_EQ(r.count("event shake_b "), 1);
    EXPECT_EQ(r.count("event sound swing.wav"), 1);
    step(st, sk, 0.1f);
    EXPECT_FALSE(sk.getBoundingBox("attack_box", &box));  // hidden again at 0.4
    EXPECT_TRUE(sk.setSkin("gold"));
    // The path names the image to look for, which the gold skin sets apart from the slot's key.
    EXPECT_EQ(static_cast<const RegionAttachment*>(sk.findSlot("body")->attachment())->path, "body_gold");

    EXPECT_FALSE(SkeletonData::fromFiles(dir + "missing.json", dir + "hero.atlas", 1.0f, &err));
    // The message has to name the file that could not be read, since two are passed in.
    EXPECT_NE(err.find("missing.json"), std::string::npos);
    EXPECT_FALSE(Atlas::fromFile(dir + "missing.atlas", &err));
}

TEST(SkeletonFiles, DamagedTextNeverCrashes) {
    // Every cut of a valid skeleton and atlas, and a few bytes flipped, either loads or gives a
    // message; posing whatever loads stays within bounds.
    const std::string json = kFixture;
    const std::string atlasText =
        "hero.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "body\n  rotate: true\n  xy: 2, 2\n  size: 40, 20\n  orig: 40, 20\n  offset: 0, 0\n  index: -1\n";
    // Silences the log, as most of the damaged texts are expected to be reported. The old sink is
    // put back below, and nothing in between may leave the test early, or later tests would run
    // without logging.
    eng::LogSink old = eng::setLogSink([](eng::LogLevel, const std::string&) {});
    int loaded = 0;
    for (size_t cut = 0; cut < json.size(); cut += 3) {
        std::string damaged = json.substr(0, cut);
        // Even cuts above 10 drop a single byte and keep the rest; the others end the text at the
        // cut. The cut is below the size, so cut + 1 is at most the size, which substr accepts.
        // Texts that end early lack their closing brace, so it is the dropped bytes that give
        // something to load.
        if (cut % 2 == 0 && cut > 10) damaged = json.substr(0, cut) + json.substr(cut + 1);  // a byte dropped
        if (auto d = SkeletonData::fromJson(damaged)) {
            ++loaded;
            Skeleton sk(d);
            AnimationState st(d);
            // Each call replaces the one before it on track 0, so this also runs the replacement
            // path on damaged data, and the last animation is the current one when the step is
            // made.
            for (const auto& a : d->animations()) st.setAnimation(0, a.get(), true);
            step(st, sk, 0.3f);
            sk.getBoundingBoxes();
        }
    }
    // Runs up to and including the full length, so the undamaged text is tried too. The results
    // are ignored: the point is that parsing returns for each cut.
    for (size_t cut = 0; cut <= atlasText.size(); ++cut) Atlas::fromText(atlasText.substr(0, cut));
    eng::setLogSink(old);
    // Without this the test could pass with every text rejected, and the posing above would not
    // have run at all.
    EXPECT_GT(loaded, 0);
}
