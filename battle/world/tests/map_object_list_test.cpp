// The script's map objects: placed by spawn actions, found, recoloured, clicked through the
// click-menu search and removed (by name and at the end of their life time).
#include <gtest/gtest.h>

#include "battle/world/MapObjectList.h"
#include "battle/world/event/GameMsgEvent.h"
#include "battle/world/tests/EventWorldTestSupport.h"
#include "engine/core/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/testing/HeadlessDriver.h"

namespace {

// Each test drives a MapObjectList over an object list that the fixture owns, so list entries,
// scene nodes and physics bodies can be checked apart from each other. SetUp hands the list a host
// made of the parent node, the physics world and small callbacks that answer with fixed sprites
// and rows. Tests then spawn through addEvtOneObject, look at the entries, and move time on
// through the driver, which already runs the scene. The event singleton is destroyed before and
// after each test so that no script or queued action carries over.
class MapObjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = eng::Scene::create();
        driver.runScene(scene);
        parent = eng::Node::create();
        scene->addChild(parent);
        MapObjectHost host;
        host.parent = parent;
        host.physics = &physics;
        host.topEdge = 1000.f;
        // Counts every request, also the one answered with null, so a test can tell that an image
        // was never asked for.
        host.makeSprite = [this](const std::string& image) -> eng::Node* {
            ++spritesMade;
            return image == "missing.png" ? nullptr : eng::Sprite::create();
        };
        // No skeleton ever loads here, so an object that names one ends up without a picture.
        host.makeSkeleton = [](const std::string&, const std::string&) -> eng::SkeletonNode* { return nullptr; };
        // The rows are static because the caller gets pointers to them. Every id but "obj_flip"
        // gets the plain row, the portal ids included; apart from the id the two rows differ only
        // in their last field.
        host.objectRow = [](const std::string& id) -> const std::string* {
            static const std::string flipped = "obj_flip,img.png,0,0,1,0,-1,-1,1", plain = "obj_plain,img.png,0,0,1,0,-1,-1,0";
            return id == "obj_flip" ? &flipped : &plain;
        };
        list = std::make_unique<MapObjectList>(objects, host);
        GameMsgEvent::destroyInstance();
    }
    void TearDown() override { GameMsgEvent::destroyInstance(); }
    // The skeleton "-1" selects the image, and the event id is "evt_" plus the name, which is what
    // lets a script event be matched to its object.
    EventObjectSpawn spawn(const std::string& name, eng::Vec2 p, const std::string& row = "obj_plain") {
        EventObjectSpawn s;
        s.name = name;
        s.eventId = "evt_" + name;
        s.image = "img.png";
        s.skeleton = "-1";
        s.rowId = row;
        s.point = p;
        return s;
    }
    // Members are destroyed in reverse order: the list object first, then the entries, then the
    // physics world their bodies belong to, and the driver last.
    eng::HeadlessDriver driver;
    eng::Scene* scene = nullptr;
    eng::Node* parent = nullptr;
    b2World physics{b2Vec2(0, 0)};
    std::list<MAP_OBJ_NODE> objects;
    std::unique_ptr<MapObjectList> list;
    int spritesMade = 0;
};

TEST_F(MapObjectListTest, PlacedFoundAndRemovedByName) {
    auto a = spawn("box", {10, 20});
    a.collision = true;
    list->addEvtOneObject(a);
    list->addEvtOneObject(spawn("box", {30, 40}));
    list->addEvtOneObject(spawn("-1", {50, 60}));
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects.front().sprite->getParent(), parent);
    // Lower objects are drawn in front: at y 20 under a top edge of 1000 this is 2 * 98 + 1 = 197.
    EXPECT_EQ(objects.front().sprite->getLocalZOrder(), 2 * int((1000 - 20) / 10) + 1);
    ASSERT_NE(objects.front().body, nullptr);
    EXPECT_EQ(objects.back().name, "");  // "-1" keeps no name

    // With false the point is ignored: no box stands at (0, 0). With true both name and point must
    // match.
    EXPECT_TRUE(list->isMapSameObjectExist("box", {}, false));
    EXPECT_TRUE(list->isMapSameObjectExist("box", {30, 40}, true));
    EXPECT_FALSE(list->isMapSameObjectExist("box", {50, 60}, true));
    EXPECT_TRUE(list->isMapSameObjectExist("", {50, 60}, true));
    EXPECT_FALSE(list->isMapSameObjectExist("-1", {50, 60}, true));
    eng::Vec2 p;
    ASSERT_TRUE(list->isGetObjectPoint("box", &p));
    EXPECT_EQ(p, eng::Vec2(10, 20));

    // Only the first of the two boxes changes; 0.5 * 255 = 127.5 is cut to 127.
    list->changeObjectAlpha("box", 0.5f);
    EXPECT_EQ(objects.front().sprite->getOpacity(), 127);
    EXPECT_EQ((++objects.begin())->sprite->getOpacity(), 255);

    EXPECT_EQ(physics.GetBodyCount(), 1);
    // The body must go with its object, so the count falls from 1 to 0; the second box never had
    // one.
    list->delMapObject("box", false);  // the first only
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_EQ(physics.GetBodyCount(), 0);
    ASSERT_TRUE(list->isGetObjectPoint("box", &p));
    EXPECT_EQ(p, eng::Vec2(30, 40));
    list->delMapObject("box", true);
    EXPECT_FALSE(list->isMapSameObjectExist("box", {}, false));
    list->delMapObject("nothing", true);
    EXPECT_EQ(objects.size(), 1u);
}

TEST_F(MapObjectListTest, ASkeletonNameWinsOverTheImageAndNoPictureKeepsNothing) {
    auto s = spawn("fx", {0, 0});
    // The skeleton fails to load and there is no fall back to the image, so the object is dropped.
    s.skeleton = "obj_fx.json";
    list->addEvtOneObject(s);
    list->addEvtOneObject(spawn("gone", {0, 0}));
    EXPECT_EQ(spritesMade, 1);  // the skeleton object never asked for its image
    EXPECT_EQ(objects.size(), 1u);
    auto m = spawn("missing", {0, 0});
    m.image = "missing.png";
    list->addEvtOneObject(m);
    EXPECT_EQ(objects.size(), 1u);
}

TEST_F(MapObjectListTest, FlipFromTheRowAndKeyPortalSwitch) {
    list->addEvtOneObject(spawn("flip", {0, 0}, "obj_flip"));
    EXPECT_TRUE(static_cast<eng::Sprite*>(objects.front().sprite.get())->isFlippedX());
    list->addEvtOneObject(spawn("portal", {0, 10}, "obj_puzzle_portal_a_key"));
    list->addEvtOneObject(spawn("portal", {0, 20}, "obj_puzzle_portal_a"));
    list->setKeyPortalEnable("OFF", "ALL");
    for (const auto& o : objects) EXPECT_EQ(o.enabled, MapObjectList::isPortalObjectId(o.objectDataId) ? 0 : 1);
    EXPECT_EQ((++objects.begin())->sprite->getColor(), eng::Color3B(104, 70, 42));
    // Two entries share this name, yet only the first is switched back on.
    list->setKeyPortalEnable("ON", "portal");
    EXPECT_EQ((++objects.begin())->enabled, 1);
    EXPECT_EQ(objects.back().enabled, 0);
}

TEST_F(MapObjectListTest, ClickMenuReachesUnder110PixelsAndRunsTheClick) {
    auto* ev = GameMsgEvent::getInstance();
    ASSERT_GT(ev->loadEventScriptText(
                  R"({"events":[{"id":"evt_shrine","trigger":"DIRECT_NPC_CLICK","condition":"N","Mcondition":"N",
                     "result":"EVENT_DISAPPEAR_OBJECT,shrine","Mresult":"N"}]})",
                  nullptr),
              0);
    list->addEvtOneObject(spawn("shrine", {0, 0}));
    event_test::FakeEventWorld world;
    std::string id;
    // 50 pixels is within reach, so it is the trigger kind that refuses here.
    EXPECT_FALSE(list->checkNpcClickMenuBtnShow(*ev, world, {0, 50}, &id));  // not an NPC click event
    // The limit is exclusive: 110 is refused and 109.9 accepted.
    EXPECT_FALSE(list->checkDirectNpcClickMenuBtnShow(*ev, world, {110, 0}, &id));
    ASSERT_TRUE(list->checkDirectNpcClickMenuBtnShow(*ev, world, {109.9f, 0}, &id));
    EXPECT_EQ(id, "evt_shrine");
    list->setKeyPortalEnable("OFF", "shrine");  // a disabled object offers no button
    EXPECT_FALSE(list->checkDirectNpcClickMenuBtnShow(*ev, world, {0, 0}, &id));
    list->setKeyPortalEnable("ON", "shrine");

    // The tap runs the click event, whose action removes the object.
    ev->addListRunEvtAction(*ev->checkDirectNpcClickEventCondition(world, id));
    // Running the event only queues its action; the test then carries out the removal itself.
    ASSERT_EQ(ev->stageQueue.size(), 1u);
    EXPECT_EQ(ev->stageQueue.front().strArgs.at(0), "shrine");
    list->delMapObject("shrine", true);
    list->deleteObjectEvent("evt_shrine");
    EXPECT_TRUE(objects.empty());
}

TEST_F(MapObjectListTest, LifeTimeRemovesTheObjectEvenAfterItsAlphaChanged) {
    auto s = spawn("arrow", {0, 0});
    s.lifetime = 5.f;
    list->addEvtOneObject(s);
    list->changeObjectAlpha("arrow", 0.2f);
    driver.advance(4.9f);
    EXPECT_EQ(objects.size(), 1u);
    driver.advance(0.2f);
    EXPECT_TRUE(objects.empty());
    // The node must leave the scene as well as the list.
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(MapObjectListTest, LifeTimeRemovesOnlyTheObjectItWasMadeFor) {
    // Arrows are named by their map, so names repeat: the timer of the first arrow must not
    // take a later one of the same name, and finds nothing once its own is gone.
    auto timed = spawn("arrow", {0, 0});
    timed.lifetime = 5.f;
    list->addEvtOneObject(timed);
    list.reset();  // the world makes a list object per call: the timer must not need it
    MapObjectHost host;
    host.parent = parent;
    host.physics = &physics;
    host.makeSprite = [](const std::string&) -> eng::Node* { return eng::Sprite::create(); };
    // An object without a row is still placed.
    host.objectRow = [](const std::string&) -> const std::string* { return nullptr; };
    MapObjectList again(objects, host);
    again.delMapObject("arrow", false);   // the timed one goes early
    again.addEvtOneObject(spawn("arrow", {30, 0}));
    // This passes the first arrow's 5 seconds; a timer that searched by name would now remove the
    // arrow at (30, 0).
    driver.advance(5.1f);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.front().sprite->getPosition(), eng::Vec2(30, 0));

    // The untimed arrow comes first in the list, so a removal by name would take it instead of
    // this one.
    auto second = spawn("arrow", {60, 0});
    second.lifetime = 1.f;
    again.addEvtOneObject(second);  // a timed arrow after an untimed one of the same name
    driver.advance(1.1f);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.front().sprite->getPosition(), eng::Vec2(30, 0));
}

}  // namespace
