// A button: a normal, a pressed and a disabled image and an optional title, with an optional
// zoom while pressed.
#pragma once

#include <string>

#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace eng {
class Sprite;
}

namespace eng::ui {

class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "");
    Button();
    ~Button() override;
    bool init() override;

    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled);
    void loadTextureNormal(const std::string& name);
    void loadTexturePressed(const std::string& name);
    void loadTextureDisabled(const std::string& name);
    const std::string& getNormalFile() const { return normalFile_; }
    const std::string& getPressedFile() const { return pressedFile_; }
    const std::string& getDisabledFile() const { return disabledFile_; }

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleFontName(const std::string& font);
    const std::string& getTitleFontName() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    // The title's text, font and size at once: a title made here is laid out once, with all
    // three (setting them one by one lays it out after each).
    void setTitle(const std::string& text, const std::string& font, float fontSize);
    void setTitleColor(const Color3B& c);
    Color3B getTitleColor() const;
    // The title text widget (created on first use; not among the children).
    Text* getTitleRenderer();

    // Scales the button up by `zoomScale` (e.g. 0.1 = 110%) while pressed.
    void setPressedActionEnabled(bool on) { pressedAction_ = on; }
    bool isPressedActionEnabled() const { return pressedAction_; }
    void setZoomScale(float z) { zoomScale_ = z; }
    float getZoomScale() const { return zoomScale_; }

    // Which image shows now: 0 normal, 1 pressed, 2 disabled.
    int getDisplayedState() const;
    // The image of a state (0 normal, 1 pressed, 2 disabled), null when it has none; and the
    // title, null before one is set.
    Sprite* getStateRenderer(int state) const {
        return state == 0 ? normal_.get() : state == 1 ? pressed_.get() : state == 2 ? disabled_.get() : nullptr;
    }
    Text* peekTitleRenderer() const { return title_.get(); }

    void setHighlighted(bool h) override;
    void setBright(bool b) override;
    const char* typeName() const override { return "Button"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    Node* cloneNode() const override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void fit(Sprite* s);
    std::string normalFile_, pressedFile_, disabledFile_;
    RefPtr<Sprite> normal_, pressed_, disabled_;
    RefPtr<Text> title_;
    bool pressedAction_ = false;
    float zoomScale_ = 0.1f;
    bool zoomed_ = false;
    float baseScaleX_ = 1, baseScaleY_ = 1;
};

}  // namespace eng::ui
