// The concrete widgets: buttons, texts, images, bars, check boxes, sliders and text fields.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/nodes/Label.h"
#include "engine/ui/Widget.h"

namespace eng {
class Sprite;
class EventListenerKeyboard;
}

namespace eng::ui {

// ---------------------------------------------------------------- Text

// A TrueType (or system font) text.
class Text : public Widget {
public:
    static Text* create();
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
    Label* getVirtualRenderer() const { return label_.get(); }

    const char* typeName() const override { return "Text"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void rebuildLabel();
    std::string text_, font_;
    float fontSize_ = 20;
    Color4B textColor_{255, 255, 255, 255};
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Size areaSize_;
    RefPtr<Label> label_;
};

// A text in an AngelCode bitmap font.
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
    Label* getVirtualRenderer() const { return label_.get(); }

    const char* typeName() const override { return "TextBMFont"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    std::string text_, fnt_;
    RefPtr<Label> label_;
};

// Digits (or any run of characters) drawn from a character-map image: a strip of cells
// of one size, the first cell showing `startChar`.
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

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void rebuild();
    std::string text_, charMap_;
    int itemW_ = 0, itemH_ = 0;
    unsigned char startChar_ = '0';
    std::vector<RefPtr<Sprite>> glyphs_;
};

// ---------------------------------------------------------------- Button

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

    void setHighlighted(bool h) override;
    void setBright(bool b) override;
    const char* typeName() const override { return "Button"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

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

// ---------------------------------------------------------------- ImageView

class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& image);
    ImageView();
    ~ImageView() override;
    bool init() override;

    // A missing image logs and keeps the previous one.
    void loadTexture(const std::string& name);
    const std::string& getImageFile() const { return file_; }
    Sprite* getVirtualRenderer() const { return sprite_.get(); }

    const char* typeName() const override { return "ImageView"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    std::string file_;
    RefPtr<Sprite> sprite_;
};

// ---------------------------------------------------------------- LoadingBar

class LoadingBar : public Widget {
public:
    // Left: the bar fills from its left edge; Right: from its right edge.
    enum class Direction { Left, Right };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& image, float percent = 0);
    LoadingBar();
    ~LoadingBar() override;
    bool init() override;

    void loadTexture(const std::string& name);
    const std::string& getImageFile() const { return file_; }
    // Clamped to 0..100; NaN counts as 0.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction d);
    Direction getDirection() const { return direction_; }
    // Width of the shown part of the bar, in the bar's space.
    float getFilledWidth() const { return contentSize_.width * percent_ / 100.f; }

    const char* typeName() const override { return "LoadingBar"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void updateBar();
    std::string file_;
    RefPtr<Sprite> sprite_;
    Rect fullRect_;
    float percent_ = 100;
    Direction direction_ = Direction::Left;
};

// ---------------------------------------------------------------- CheckBox

class CheckBox : public Widget {
public:
    enum class EventType { Selected, Unselected };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& background, const std::string& cross);
    CheckBox();
    ~CheckBox() override;
    bool init() override;

    void loadTextures(const std::string& background, const std::string& backgroundSelected,
                      const std::string& cross, const std::string& backgroundDisabled,
                      const std::string& crossDisabled);
    void loadTextureBackGround(const std::string& name);
    void loadTextureFrontCross(const std::string& name);
    // Changing the state from code does not fire the event.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }

    const char* typeName() const override { return "CheckBox"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    void releaseUpEvent() override;
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    RefPtr<Sprite> bg_, bgSelected_, cross_, bgDisabled_, crossDisabled_;
    bool selected_ = false;
    EventCallback eventCallback_;
};

// ---------------------------------------------------------------- Slider

class Slider : public Widget {
public:
    enum class EventType { PercentChanged, SlideBallDown, SlideBallUp, SlideBallCancel };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static Slider* create();
    Slider();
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
    void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }

    bool hitTest(const Vec2& worldPoint) const override;
    const char* typeName() const override { return "Slider"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void setPercentFromPoint(const Vec2& world);
    void fire(EventType t);
    RefPtr<Sprite> bar_, progress_, ball_, ballPressed_, ballDisabled_;
    Rect progressRect_;
    int percent_ = 0, maxPercent_ = 100;
    EventCallback eventCallback_;
};

// ---------------------------------------------------------------- TextField

// A one-line text input. Touching it attaches it to the keyboard (on the desktop the
// keys A-Z, 0-9 and space type, Enter detaches); insertText / deleteBackward are what a
// platform text input calls. The placeholder shows while the text is empty.
class TextField : public Widget {
public:
    enum class EventType { AttachWithIME, DetachWithIME, InsertText, DeleteBackward };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& font, float fontSize);
    TextField();
    ~TextField() override;
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceHolderColor(const Color4B& c);
    void setTextColor(const Color4B& c);
    void setFontName(const std::string& font);
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    // Length counts characters (UTF-8 code points); 0 or less means no limit.
    void setMaxLengthEnabled(bool on);
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    void setMaxLength(int n);
    int getMaxLength() const { return maxLength_; }
    void setPasswordEnabled(bool on);
    bool isPasswordEnabled() const { return password_; }
    size_t getStringLength() const;

    void attachWithIME();
    void detachWithIME();
    bool isAttached() const { return attached_; }
    // Typed text; cut at the maximum length. Returns false when nothing was added.
    bool insertText(const std::string& text);
    void deleteBackward();
    void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }

    const char* typeName() const override { return "TextField"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    void onExit() override;

protected:
    void releaseUpEvent() override;
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    void refresh();
    void fire(EventType t);
    std::string text_, placeholder_, font_;
    float fontSize_ = 20;
    Color4B textColor_{255, 255, 255, 255}, placeholderColor_{127, 127, 127, 255};
    bool maxLengthEnabled_ = false, password_ = false, attached_ = false;
    int maxLength_ = 0;
    RefPtr<Label> label_;
    RefPtr<EventListenerKeyboard> keys_;
    EventCallback eventCallback_;
};

// Number of UTF-8 code points in `s` (a damaged byte counts as one).
size_t utf8Length(const std::string& s);
// The first `n` code points of `s`.
std::string utf8Prefix(const std::string& s, size_t n);

}  // namespace eng::ui
