// A text widget in an AngelCode bitmap font.
#pragma once

#include <string>

#include "engine/nodes/Label.h"
#include "engine/ui/Widget.h"

namespace eng::ui {

// text_ and fnt_ are kept apart from the label, so the text can be carried over when setFntFile
// replaces it.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);
    TextBMFont();
    ~TextBMFont() override;
    bool init() override;

    void setFntFile(const std::string& fnt);
    const std::string& getFntFile() const { return fnt_; }
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Null until a font or string has been set. The pointer is borrowed, and setFntFile replaces
    // the label, so do not keep it across that call.
    Label* getVirtualRenderer() const { return label_.get(); }

    const char* typeName() const override { return "TextBMFont"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    Node* cloneNode() const override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    std::string text_, fnt_;
    RefPtr<Label> label_;
};

}  // namespace eng::ui
