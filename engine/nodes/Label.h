// Text: TrueType fonts through SDL_ttf, "system" fonts (a font name that is not a file: a
// font found on the machine that covers CJK is used), and AngelCode bitmap fonts.
//
// The content size is computed without a display: SDL_ttf measures (it needs no video), a
// bitmap font measures from its glyphs, and with no font file at all the size is
// estimated from the font size. Lines break at '\n' and, with a wrap width (dimensions or
// max line width), between words or between CJK characters.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/nodes/BMFont.h"
#include "engine/nodes/FontCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace eng {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class Label : public Node {
public:
    enum class FontKind { TTF, System, BMFont };

    static Label* create();  // system font, size 24, empty text
    // Null (logged) when the font file is missing.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size(), TextHAlignment h = TextHAlignment::Left,
                                TextVAlignment v = TextVAlignment::Top);
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size(), TextHAlignment h = TextHAlignment::Left,
                                       TextVAlignment v = TextVAlignment::Top);
    // A missing or damaged .fnt logs and gives a system-font label (size 24) showing the
    // text, so screens still work.
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment h = TextHAlignment::Left, int maxLineWidth = 0);
    Label();
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    FontKind getFontKind() const { return kind_; }
    // The font file in use ("" when none was found).
    const std::string& getFontPath() const { return fontPath_; }
    bool hasFont() const;

    void setSystemFontSize(float size);
    float getSystemFontSize() const { return fontSize_; }
    void setTTFFontSize(float size) { setSystemFontSize(size); }
    void setTextColor(const Color4B& c);
    const Color4B& getTextColor() const { return textColor_; }
    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setWidth(float w) { setDimensions(w, dimensions_.height); }
    void setMaxLineWidth(float w);
    float getMaxLineWidth() const { return maxLineWidth_; }
    void setAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlign_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }
    void setLineSpacing(float s);
    // TrueType only: outline of `size` pixels; a shadow offset by `offset`.
    void enableOutline(const Color4B& color, int size);
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 128), const Size& offset = Size(2, -2));
    void disableEffect();

    // Lines after wrapping, and the height of one line.
    const std::vector<std::string>& getLines() const { return lines_; }
    int getStringNumLines() const { return int(getLines().size()); }
    float getLineHeight() const;

    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    // The same text, font (held by reference), box, alignment, effects and laid-out lines
    // and glyphs: the copy is not laid out again.
    Node* cloneNode() const override;

    // The system font file that would be used (the first found), "" when there is none.
    static std::string findSystemFontFile();
    // Closes the fonts no label holds (FontCache::purgeUnused); the director's purge does the same.
    static void purgeFontCache();

private:
    // A new label (not yet autoreleased) with its text, box and alignment; no font yet.
    static Label* makeLabel(const std::string& text, const Size& dimensions, TextHAlignment h, TextVAlignment v);
    bool initTTF(const std::string& fontFile, float size, bool system);
    bool initBMFont(const std::string& fntFile);
    void markDirty();
    void layout();
    float measure(const std::vector<uint32_t>& cps) const;
    void buildTTFTexture();
    void drawBMFont(Renderer& r, const AffineTransform& m);

    FontKind kind_ = FontKind::System;
    std::string text_;
    std::string fontName_, fontPath_;
    float fontSize_ = 24;
    std::shared_ptr<TTFont> font_;  // shared with the font cache
    std::shared_ptr<const BMFontConfig> bmfont_;
    Color4B textColor_{255, 255, 255, 255};
    Size dimensions_;
    float maxLineWidth_ = 0;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    float lineSpacing_ = 0;
    int outline_ = 0;
    Color4B outlineColor_;
    bool shadow_ = false;
    Color4B shadowColor_;
    Size shadowOffset_;
    BlendFunc blend_ = BlendFunc::alphaNonPremultiplied();

    std::vector<std::string> lines_;
    std::vector<float> lineWidths_;
    Size textSize_;  // the laid-out block before dimensions
    std::map<int, std::vector<Vertex>> glyphQuads_;  // bitmap font: page -> quads in node space
    bool textureDirty_ = true;
    RefPtr<Texture> texture_;
    std::vector<Vertex> verts_;
    std::vector<uint16_t> indices_;
};

}  // namespace eng
