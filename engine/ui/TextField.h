// A one-line text input. Touching it attaches it to the keyboard (on the desktop the
// keys A-Z, 0-9 and space type, Enter detaches); insertText / deleteBackward are what a
// platform text input calls. The placeholder shows while the text is empty.
#pragma once

#include <functional>
#include <string>

#include "engine/nodes/Label.h"
#include "engine/ui/Widget.h"

namespace eng {
class EventListenerKeyboard;
}

namespace eng::ui {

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

}  // namespace eng::ui
