// A text widget drawn from a character-map image: digits (or any run of characters) in a strip
// of cells of one size, the first cell showing `startChar`.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/Widget.h"

namespace eng {
class Sprite;
}

namespace eng::ui {

class TextAtlas : public Widget {
public:
    static TextAtlas* create();
    static TextAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startChar);
    TextAtlas();
    ~TextAtlas() override;
    bool init() override;

    void setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startChar);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    const std::string& getCharMapFile() const { return charMap_; }

    const char* typeName() const override { return "TextAtlas"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    Node* cloneNode() const override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void rebuild();
    std::string text_, charMap_;
    int itemW_ = 0, itemH_ = 0;
    unsigned char startChar_ = '0';
    std::vector<RefPtr<Sprite>> glyphs_;
};

}  // namespace eng::ui
