// A check box: a background and a cross for each of the selected, unselected and disabled looks;
// a tap toggles it.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/Widget.h"

namespace eng {
class Sprite;
}

namespace eng::ui {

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
    Node* cloneNode() const override;

protected:
    void releaseUpEvent() override;
    Size getVirtualRendererSize() const override;
    void onSizeChanged() override;
    RefPtr<Sprite> bg_, bgSelected_, cross_, bgDisabled_, crossDisabled_;
    bool selected_ = false;
    EventCallback eventCallback_;
};

}  // namespace eng::ui
