// Armatures: small frame animations of bones, each bone showing one of its images.
//
// File format (JSON, loaded under the names the game gives, e.g. "Res/control/x.ExportJson"):
//   {"armatures": [{
//      "name": "ani_disk_skill_area", "fps": 60,
//      "bones": [{"name": "disk", "parent": "", "position": [0, 0], "scale": [1, 1],
//                 "rotation": 0, "z": 0, "opacity": 255, "anchor": [0.5, 0.5],
//                 "displays": ["ani_disk_skill_area0.png", "#frame_in_a_sheet.png"],
//                 "display": 0}],
//      "animations": [{"name": "Animation1", "duration": 30, "loop": true, "speed": 1,
//                      "bones": {"disk": [{"frame": 0, "position": [0, 0], "scale": [1, 1],
//                                          "rotation": 0, "opacity": 255, "display": 0}]},
//                      "events": [{"frame": 29, "name": "ani_end", "bone": "disk"}]}]}]}
// A single armature may also be the top object itself. Key values are offsets from the
// bone's own pose (position added, scale multiplied, rotation added; opacity and display
// replace); numbers are interpolated linearly, the display index holds until the next key
// (-1 hides the bone). An animation's frames run from 0 to duration - 1.
//
// Frame events fire on the update that enters their frame: once per pass of a looping
// animation. Movement events: Start when play() begins, Complete when a one-shot
// animation reaches its last frame, LoopComplete each time a looping one does.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/core/Node.h"
#include "engine/ui/FramePlayhead.h"

namespace eng {
class Sprite;
}

namespace eng::ui {

struct ArmatureBoneData {
    std::string name, parent;
    Vec2 position;
    Vec2 scale{1, 1};
    float rotation = 0;
    int z = 0;
    uint8_t opacity = 255;
    Vec2 anchor{0.5f, 0.5f};
    std::vector<std::string> displays;
    int display = 0;
};

struct ArmatureBoneKey {
    int frame = 0;
    Vec2 position;
    Vec2 scale{1, 1};
    float rotation = 0;
    float opacity = 255;
    int display = 0;
    bool hasOpacity = false, hasDisplay = false;
};

struct ArmatureFrameEventData {
    int frame = 0;
    std::string name, bone;
};

struct ArmatureMovementData {
    std::string name;
    int duration = 1;  // frames 0 .. duration - 1
    bool loop = true;
    float speed = 1;
    std::map<std::string, std::vector<ArmatureBoneKey>> boneKeys;  // sorted by frame
    std::vector<ArmatureFrameEventData> events;                      // sorted by frame
};

struct ArmatureData {
    std::string name;
    float fps = 60;
    std::vector<ArmatureBoneData> bones;  // parents before children
    std::vector<ArmatureMovementData> movements;
    const ArmatureMovementData* movement(const std::string& name) const;
};

// Armature definitions by name, loaded from files.
class ArmatureDataManager {
public:
    static ArmatureDataManager* getInstance();
    static void destroyInstance();
    // Loads every armature of the file (once per file). False (logged) when the file is
    // missing or malformed.
    bool addArmatureFileInfo(const std::string& file);
    // Same from JSON text.
    bool addArmatureFromText(const std::string& jsonText, const std::string& fileForLogs);
    void removeArmatureFileInfo(const std::string& file);
    std::shared_ptr<const ArmatureData> getArmatureData(const std::string& name) const;
    // Names of the armatures a file gave, in file order (empty when not loaded).
    std::vector<std::string> armaturesOfFile(const std::string& file) const;
    void clear();

private:
    friend class Singleton<ArmatureDataManager>;
    ArmatureDataManager() = default;
    std::map<std::string, std::shared_ptr<const ArmatureData>> armatures_;
    std::map<std::string, std::vector<std::string>> byFile_;
};

class Bone : public Node {
public:
    static Bone* create(const ArmatureBoneData& data);
    const std::string& getBoneName() const { return data_.name; }
    const ArmatureBoneData& getData() const { return data_; }
    // -1 hides the bone's image.
    void changeDisplayWithIndex(int index);
    int getDisplayIndex() const { return display_; }
    Sprite* getDisplaySprite() const;
    // Sets the pose from key values (offsets from the bone's own pose).
    void applyKey(const Vec2& pos, const Vec2& scale, float rotation, float opacity, bool hasOpacity);

    Bone() = default;

private:
    bool initWithData(const ArmatureBoneData& data);
    ArmatureBoneData data_;
    std::vector<RefPtr<Sprite>> sprites_;  // one per display, null when missing
    int display_ = -1;
};

enum class MovementEventType { Start, Complete, LoopComplete };

class Armature;

class ArmatureAnimation {
public:
    using FrameEventCallback =
        std::function<void(Bone* bone, const std::string& eventName, int originFrame, int currentFrame)>;
    using MovementEventCallback =
        std::function<void(Armature* armature, MovementEventType type, const std::string& movementId)>;

    explicit ArmatureAnimation(Armature* owner) : owner_(owner) {}

    // loop: -1 the animation's own setting, 0 once, 1 looping. durationTo (blending) is
    // accepted and ignored. False when there is no such animation (reported as a missing
    // animation of the armature; getAnimationNames asks quietly).
    bool play(const std::string& name, int durationTo = -1, int loop = -1);
    bool playWithIndex(int index, int durationTo = -1, int loop = -1);
    void stop();
    void pause() { head_.pause(); }
    void resume() { if (movement_) head_.resume(); }
    bool isPlaying() const { return head_.isPlaying(); }
    bool isComplete() const { return complete_; }
    const std::string& getCurrentMovementID() const { return movementId_; }
    int getCurrentFrameIndex() const { return head_.current(); }
    int getMovementCount() const;
    std::vector<std::string> getAnimationNames() const;
    void setSpeedScale(float s) { speed_ = s > 0 ? s : 0; }
    float getSpeedScale() const { return speed_; }
    void setFrameEventCallFunc(FrameEventCallback cb) { frameEvent_ = std::move(cb); }
    void setMovementEventCallFunc(MovementEventCallback cb) { movementEvent_ = std::move(cb); }

    // Advances by dt seconds (the armature calls this every frame).
    void update(float dt);

private:
    void onFrame(int frame);
    void onEnd();
    Armature* owner_;
    const ArmatureMovementData* movement_ = nullptr;
    std::string movementId_;
    FramePlayhead head_;
    float speed_ = 1;
    bool complete_ = false;
    FrameEventCallback frameEvent_;
    MovementEventCallback movementEvent_;
};

class Armature : public Node {
public:
    // From an armature already loaded by ArmatureDataManager; null (logged) when unknown.
    static Armature* create(const std::string& name);
    // Loads `file` first, then creates `name` (or, when empty, the file's first armature).
    static Armature* createFromFile(const std::string& file, const std::string& name = "");
    Armature();
    ~Armature() override;

    ArmatureAnimation* getAnimation() { return animation_.get(); }
    Bone* getBone(const std::string& name) const;
    std::vector<Bone*> getBones() const;
    const std::string& getArmatureName() const { return data_->name; }
    const ArmatureData* getArmatureData() const { return data_.get(); }

    // Poses every bone for `frame` of `movement`.
    void applyPose(const ArmatureMovementData& movement, int frame);

    void onEnter() override;
    void update(float dt) override;

private:
    bool initWithData(std::shared_ptr<const ArmatureData> data);
    std::shared_ptr<const ArmatureData> data_;
    std::vector<RefPtr<Bone>> bones_;  // in the tree under this node or their parent bone
    std::unique_ptr<ArmatureAnimation> animation_;
};

}  // namespace eng::ui
