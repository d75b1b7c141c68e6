// A renderer that draws nothing and only counts draw calls.
#pragma once

#include "engine/render/Renderer.h"

namespace eng {

class NullRenderer : public Renderer {
public:
    void beginFrame(Color4B) override { current_ = 0; }
    void endFrame() override { last_ = current_; }
    void drawTriangles(const Texture*, const Vertex*, size_t, const uint16_t*, size_t, BlendFunc) override {
        ++current_;
    }
    void pushClipRect(const Rect&) override {}
    void popClipRect() override {}
    size_t drawCallCount() const override { return last_; }

private:
    size_t current_ = 0, last_ = 0;
};

}  // namespace eng
