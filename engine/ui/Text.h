// A text widget in a TrueType font file or a system font.
#pragma once

#include <string>

#include "engine/nodes/Label.h"
#include "engine/ui/Widget.h"

namespace eng::ui {

// The fields hold enough to make the label again from nothing, which a change of font name does. A
// new property that must outlive that change needs a field here and has to be applied in
// rebuildLabel and copied in cloneNode.
class Text : public Widget {
public:
    static Text* create();
    // Returns an autoreleased widget, or null when init fails; retain it or add it to a parent to
    // keep it.
    static Text* create(const std::string& text, const std::string& font, float fontSize);
    Text();
    ~Text() override;
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& font);
    const std::string& getFontName() const { return font_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setTextColor(const Color4B& c);
    const Color4B& getTextColor() const { return textColor_; }
    void setTextHorizontalAlignment(TextHAlignment a);
    TextHAlignment getTextHorizontalAlignment() const { return hAlign_; }
    void setTextVerticalAlignment(TextVAlignment a);
    TextVAlignment getTextVerticalAlignment() const { return vAlign_; }
    // A wrap area; (0, 0) for one line at its natural size.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return areaSize_; }
    void enableOutline(const Color4B& color, int size);
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 128), const Size& offset = Size(2, -2));
    void disableEffect();
    size_t getStringLength() const;
    // A borrowed pointer that may be null. setFontName swaps the label for a new one, so fetch it
    // again instead of storing it.
    Label* getVirtualRenderer() const { return label_.get(); }

    const char* typeName() const override { return "Text"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    Node* cloneNode() const override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void rebuildLabel();
    std::string text_, font_;
    float fontSize_ = 20;
    Color4B textColor_{255, 255, 255, 255};
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    // Passed to a new label while ignoreSize_ is on; otherwise customSize_ is used. The default
    // (0, 0) leaves the text unwrapped.
    Size areaSize_;
    RefPtr<Label> label_;
};

}  // namespace eng::ui
