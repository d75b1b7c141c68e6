// The script's operations on the battle world's map objects: placing an object an event
// spawns, removing, finding, recolouring and changing objects by name, the key portals'
// switch, the objects' side of the click-menu searches and the standard object body.
// The world owns the list and the nodes' parent; a MapObjectHost tells these operations
// where to add nodes and bodies and how to make pictures, so tests pass plain nodes.
#pragma once

#include <box2d/box2d.h>

#include <functional>
#include <list>
#include <string>

#include "battle/world/MapObjNode.h"
#include "battle/world/event/EventWorld.h"

class GameMsgEvent;

struct MapObjectHost {
    eng::Node* parent = nullptr;  // the battle world node the objects' nodes join
    b2World* physics = nullptr;   // null: no bodies are made
    float topEdge = 0.f;
    // A sprite of an image and a looping animation of an effect skeleton; null when it cannot
    // be loaded. Empty: the engine's sprite and the map-object skeletons of the content pack.
    std::function<eng::Node*(const std::string& image)> makeSprite;
    std::function<eng::SkeletonNode*(const std::string& skeleton, const std::string& animation)> makeSkeleton;
    // Hands a pending map body of that name to the object (may be empty).
    std::function<void(MAP_OBJ_NODE&)> takeOverBody;
    // The "object_data" row of an id, or null (empty: the game-data table).
    std::function<const std::string*(const std::string&)> objectRow;
};

class MapObjectList {
public:
    MapObjectList(std::list<MAP_OBJ_NODE>& objects, MapObjectHost host) : objects_(objects), host_(std::move(host)) {}

    // Places one object; nothing is kept when neither its skeleton nor its image is made.
    // A lifetime above 0 removes that very object that many seconds later (nothing when it is
    // gone by then), through a timer node under the parent: the object list must live as long
    // as the parent (the world owns both); this list object may go at once.
    void addEvtOneObject(const EventObjectSpawn& spawn);
    // Removes the objects of that name (only the first unless all).
    void delMapObject(const std::string& name, bool all);
    bool isMapSameObjectExist(const std::string& name, eng::Vec2 point, bool checkPosition) const;
    // The first object of that name's position (effect skeleton, else sprite).
    bool isGetObjectPoint(const std::string& name, eng::Vec2* out) const;
    MAP_OBJ_NODE* getMapObjectInfo(const std::string& name);
    void changeObjectAlpha(const std::string& name, float alpha);
    void changeObjectRotation(const std::string& name, float degrees);
    void changeObjectFlipXY(const std::string& name, int flipX, int flipY);
    void changeObjectAnimation(const std::string& name, const std::string& animation);
    void deleteObjectEvent(const std::string& eventId);
    void checkOneObjectFlip(const std::string& objectDataId, const std::string& name);
    void makeEvtOneObjectB2dBody(MAP_OBJ_NODE& object);
    // "OFF" disables, anything else enables; "ALL" every portal object, else the first of that name.
    void setKeyPortalEnable(const std::string& state, const std::string& target);
    static void changeMapObjectColor(MAP_OBJ_NODE& object);
    // The objects' click-menu searches (NPC click, direct NPC click): the first enabled object
    // whose click event the script has, within 110 pixels of the leader, whose conditions hold.
    bool checkNpcClickMenuBtnShow(GameMsgEvent& events, EventWorld& world, eng::Vec2 leader, std::string* eventId);
    bool checkDirectNpcClickMenuBtnShow(GameMsgEvent& events, EventWorld& world, eng::Vec2 leader,
                                        std::string* eventId);

    static bool isPortalObjectId(const std::string& objectDataId);

private:
    bool clickSearch(GameMsgEvent& events, EventWorld& world, eng::Vec2 leader, bool direct, std::string* eventId);
    std::list<MAP_OBJ_NODE>& objects_;
    MapObjectHost host_;
};
