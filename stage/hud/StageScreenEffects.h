// The battle's screen effects: the map shake, colour flashes and full-screen fades, zooms of
// the battle world, the overlay animations (stage start, boss combat), the focus bezel, the
// soldier-skill camera pan, the last-stand glow, the HUD's focus line and the skill cancel.
// One slot per kind: starting an effect stops the running one of its kind. The battle scene
// owns this node (above its HUD) and gives it the nodes it acts on; effects started from
// animation event texts and stage scripts are read by the text readers below.
//
// The map holder, the world, the HUD and every effect node are weak references: an effect
// whose target has gone does nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/actions/ActionBase.h"
#include "engine/core/Node.h"

class B2DBodyNode;
class OverlayBattleScene;
class StagePlayHUDLayer;
class UnitScene;
class UnitWorld;

// "dx,count,duration"
struct ShakeText {
    float dx = 0.f;
    int count = 0;
    float duration = 0.f;
};
// "colour,alpha,duration"
struct ColorText {
    std::string colour;
    float alpha = 0.f;
    float duration = 0.f;
};
// "duration,scale,reset"
struct ZoomText {
    float duration = 0.f;
    float scale = 1.f;
    int reset = 0;
};
// Texts are read from their first 255 characters; a missing or non-numeric field gives none.
// Negative or non-finite durations count as 0; a zoom scale of 0 or below gives none.
std::optional<ShakeText> readShakeText(const std::string& text);
std::optional<ColorText> readColorText(const std::string& text);
std::optional<ZoomText> readZoomText(const std::string& text);
// The moves of a shake: the count for 3 to 8, otherwise 2.
int shakeMoveCount(int count);

class StageScreenEffects : public eng::Node {
public:
    static constexpr int kShakeTag = 7101, kColorTag = 7102, kScaleTag = 7103, kPanTag = 7104;

    static StageScreenEffects* create() { return eng::createAutoreleased<StageScreenEffects>(); }
    // mapHolder: the node the shake moves; world: the node the zoom scales (both may be null).
    void setTargets(eng::Node* mapHolder, eng::Node* world);
    void setHud(StagePlayHUDLayer* hud);
    void setOverlayHost(OverlayBattleScene* host) { overlayHost_ = host; }
    // The scene's units view (camera-move node) and the world's (the leader), for the pan and the cancel.
    void setUnitViews(UnitScene* scene, UnitWorld* world) { unitScene_ = scene; unitWorld_ = world; }
    // The developer map scale the skill cancel returns to (1.2 in play).
    float mapScale = 1.2f;
    // Hides the skill disk (the disk belongs to the skill code).
    std::function<void()> hideSkillDisk;

    // ---- shake
    void screenEffect_Shake(const std::string& text);
    void screenEffect_Shake_b() { screenEffect_Shake("40,8,0.07"); }
    void screenEffect_Shake_m() { screenEffect_Shake("20,6,0.07"); }
    void screenEffect_Shake_s() { screenEffect_Shake("10,4,0.07"); }
    void screenEffect_Shake_t() { screenEffect_Shake("20,4,0.05"); }
    void initMapShakeEffRun();

    // ---- colour
    void screenEffect_Color(const std::string& text);
    void screenEffect_Color_white_out() { screenEffect_Color("color_white,1,1"); }
    void initScrColorEffRun();
    // type 1: from the colour to clear; 2: to the colour (kept with keep 1). Other types do nothing.
    void setFullScreenFadeInOutAni(int type, float duration, const std::string& colour, int keep);
    eng::Node* colorLayer() const { return colorLayer_.get(); }

    // ---- zoom
    void screenEffect_Scale(const std::string& text);
    void setMapScaleAni(float scale, float time, float hold, float endScale);
    void setMapScaleAni(float scale, float time, float hold, float endTime, float endScale);
    void initScrScaleEffRun();
    void initSkillScreenEffect();
    void setSkillScreenEffect(bool on, int kind, const std::string& data) { (void)on; (void)kind; (void)data; }

    // ---- overlays
    void showSpineAnimation(int kind);
    void removeSpineAniNode(int mode);
    void removeActionSpineAniNode();
    void showFocusSpineAniNode();
    void removeFocusSpineAniNode();
    void screenVasharnSkillEffect();
    void removeScrVasharnSkillEffect();
    eng::Node* animationHolder() const { return animHolder_.get(); }
    eng::Node* focusBezel() const { return focusBezel_.get(); }
    eng::Node* lastStandGlow() const { return glow_.get(); }

    // ---- camera, focus line, cancel
    // The long-style banner's pan for a party hero's skill: a camera-move node on the hero.
    void runSkillNamePan(B2DBodyNode* hero, const std::string& skillId);
    void screenEffect_SoldierSkillRunCamAni(float moveTime, float holdTime);
    void removeCamMoveNode();
    void screenEffect_Focusline(const std::string& name);
    void runSkillCancel();

    // Dispatches a skeleton animation event of the effect table; false when it is none of them.
    bool runAnimationEvent(const std::string& event, const std::string& text);

private:
    eng::Node* addColorLayer(const std::string& colour, uint8_t opacity);
    eng::Node* addSkeleton(const std::string& name, const std::string& animation);
    void runWorldScale(eng::FiniteTimeAction* action);

    eng::WeakRef<eng::Node> mapHolder_, world_;
    eng::WeakRef<StagePlayHUDLayer> hud_;
    eng::WeakRef<eng::Node> colorLayer_, animHolder_, focusBezel_, glow_;
    OverlayBattleScene* overlayHost_ = nullptr;
    UnitScene* unitScene_ = nullptr;
    UnitWorld* unitWorld_ = nullptr;
};
