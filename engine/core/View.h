// The mapping from the design resolution to the window's frame.
#pragma once

#include "engine/base/Math.h"

namespace eng {

enum class ResolutionPolicy {
    ExactFit,    // stretch to fill
    NoBorder,    // fill, cutting what spills over
    ShowAll,     // whole design visible, letterboxed
    FixedWidth,  // design width fills the frame width; visible height follows the frame
    FixedHeight, // design height fills the frame height; visible width follows the frame
};

class View {
public:
    void setFrameSize(float w, float h) { frame_ = {w, h}; update(); }
    Size getFrameSize() const { return frame_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // Visible part of the design space.
    Size getVisibleSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return visibleOrigin_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Frame pixels of the design origin (letterbox offset), y up.
    Vec2 getViewportOrigin() const { return viewportOrigin_; }
    // Frame pixel (y down, as windows report it) to design point (y up), and back.
    Vec2 frameToDesign(const Vec2& framePoint) const;
    Vec2 designToFrame(const Vec2& designPoint) const;

private:
    void update();
    Size frame_{1280, 720};
    Size requested_{1280, 720};  // as asked for
    Size design_{1280, 720};     // after the policy (FixedWidth/Height adapt one side)
    ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
    Size visibleSize_{1280, 720};
    Vec2 visibleOrigin_;
    float scaleX_ = 1, scaleY_ = 1;
    Vec2 viewportOrigin_;
};

}  // namespace eng
