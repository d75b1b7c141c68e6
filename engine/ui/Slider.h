// A slider: a bar, a progress bar and a ball dragged along it to set a percentage.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/Widget.h"

namespace eng {
class Sprite;
}

namespace eng::ui {

class Slider : public Widget {
public:
    enum class EventType { PercentChanged, SlideBallDown, SlideBallUp, SlideBallCancel };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static Slider* create();
    Slider();
    // The destructor has no body here because Sprite is only forward declared. Its definition
    // belongs where Sprite is a complete type, so that the RefPtr members can release their
    // sprites.
    ~Slider() override;
    bool init() override;

    void loadBarTexture(const std::string& name);
    void loadProgressBarTexture(const std::string& name);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "");
    // 0..maxPercent (default 100).
    void setPercent(int percent);
    int getPercent() const { return percent_; }
    void setMaxPercent(int max);
    int getMaxPercent() const { return maxPercent_; }
    // Holds a single listener: a new callback replaces the one set before, and an empty function
    // removes it.
    void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }

    bool hitTest(const Vec2& worldPoint) const override;
    const char* typeName() const override { return "Slider"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    Node* cloneNode() const override;

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void setPercentFromPoint(const Vec2& world);
    void fire(EventType t);
    // The slider shares ownership of these sprites through RefPtr. A pointer is null until its
    // sprite is assigned, so check it before use.
    RefPtr<Sprite> bar_, progress_, ball_, ballPressed_, ballDisabled_;
    Rect progressRect_;
    // percent_ is measured against maxPercent_, not against 100. With maxPercent_ at 200, a
    // percent_ of 50 stands for a quarter of the range.
    int percent_ = 0, maxPercent_ = 100;
    EventCallback eventCallback_;
};

}  // namespace eng::ui
