/*
 * Derives scales, a viewport offset and the visible design area from the frame size and the
 * requested design size. A change to either input ends in update(), which recomputes the results
 * that the two conversion functions, inverses of each other, then use.
 */
#include "engine/core/View.h"

#include <algorithm>

namespace eng {

void View::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
    if (w <= 0 || h <= 0) return;
    requested_ = {w, h};
    policy_ = policy;
    update();
}

void View::update() {
    // Restarting from the requested size keeps a side adapted to one frame size from carrying over
    // to the next.
    design_ = requested_;
    if (frame_.width <= 0 || frame_.height <= 0) return;
    scaleX_ = frame_.width / design_.width;
    scaleY_ = frame_.height / design_.height;
    Size designShown = design_;
    switch (policy_) {
        case ResolutionPolicy::ExactFit:
            break;
        case ResolutionPolicy::NoBorder:
            scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
            break;
        case ResolutionPolicy::ShowAll:
            scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
            break;
        case ResolutionPolicy::FixedWidth:
            scaleY_ = scaleX_;
            designShown.height = frame_.height / scaleX_;
            break;
        case ResolutionPolicy::FixedHeight:
            scaleX_ = scaleY_;
            designShown.width = frame_.width / scaleY_;
            break;
    }
    // With FixedWidth / FixedHeight the design size becomes what the frame shows.
    if (policy_ == ResolutionPolicy::FixedWidth || policy_ == ResolutionPolicy::FixedHeight) design_ = designShown;
    float viewW = design_.width * scaleX_, viewH = design_.height * scaleY_;
    // A 1280x800 frame showing 1280x720 at scale 1 gets a y offset of (800 - 720) / 2 = 40. Under
    // NoBorder the offset can be negative.
    viewportOrigin_ = {(frame_.width - viewW) / 2, (frame_.height - viewH) / 2};
    if (policy_ == ResolutionPolicy::NoBorder) {
        visibleSize_ = {frame_.width / scaleX_, frame_.height / scaleY_};
        // For the same sizes the scale is 800 / 720, so 1152 of the 1280 design units fit across
        // and the origin is (1280 - 1152) / 2 = 64.
        visibleOrigin_ = {(design_.width - visibleSize_.width) / 2, (design_.height - visibleSize_.height) / 2};
    } else {
        visibleSize_ = design_;
        visibleOrigin_ = {};
    }
}

Vec2 View::frameToDesign(const Vec2& p) const {
    float yUp = frame_.height - p.y;
    return {(p.x - viewportOrigin_.x) / scaleX_, (yUp - viewportOrigin_.y) / scaleY_};
}

Vec2 View::designToFrame(const Vec2& p) const {
    float x = p.x * scaleX_ + viewportOrigin_.x;
    float yUp = p.y * scaleY_ + viewportOrigin_.y;
    return {x, frame_.height - yUp};
}

}  // namespace eng
