// Buttons: menu items inside a Menu, which owns the touch handling.
//
// A touch that begins on an enabled, visible item selects it; moving onto another item
// selects that one instead, moving off unselects; the callback fires only when the touch
// ends on the selected item. A cancelled touch never fires. The menu swallows the touches
// it claims.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Node.h"

namespace eng {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref*)>;
    static MenuItem* create(Callback cb = nullptr);
    MenuItem() = default;

    void setCallback(Callback cb) { callback_ = std::move(cb); }
    // Fires the callback (when enabled).
    virtual void activate();
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    virtual void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // Whether a world point is on the item.
    bool hitTest(const Vec2& worldPoint) const;

protected:
    Callback callback_;
    bool selected_ = false;
    bool enabled_ = true;
};

// An item shown by one of three nodes: normal, selected (falls back to normal) and
// disabled (falls back to normal).
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr, Callback cb = nullptr);
    MenuItemSprite() = default;
    bool initWithNodes(Node* normal, Node* selected, Node* disabled, Callback cb);

    void setNormalImage(Node* n);
    void setSelectedImage(Node* n);
    void setDisabledImage(Node* n);
    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selectedImage_; }
    Node* getDisabledImage() const { return disabled_; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool e) override;

protected:
    void swapImage(Node** slot, Node* n, int z);
    void updateImagesVisibility();
    Node* normal_ = nullptr;  // children of the item
    Node* selectedImage_ = nullptr;
    Node* disabled_ = nullptr;
};

class MenuItemImage : public MenuItemSprite {
public:
    // Image files through the texture cache; null (logged) when the normal image is missing.
    // A missing selected or disabled image falls back to the normal one.
    static MenuItemImage* create(const std::string& normal, const std::string& selected, Callback cb);
    static MenuItemImage* create(const std::string& normal, const std::string& selected, const std::string& disabled,
                                 Callback cb);
    MenuItemImage() = default;
};

class Menu : public Node {
public:
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    Menu() = default;
    bool initWithArray(const std::vector<MenuItem*>& items);

    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // Lays the items out in a column / row centred on the menu's origin.
    void alignItemsVertically(float padding = 5.f);
    void alignItemsHorizontally(float padding = 5.f);
    MenuItem* getSelectedItem() const { return selectedItem_.get(); }

    void onEnter() override;
    void onExit() override;
    void removeChild(Node* child, bool cleanup = true) override;

private:
    MenuItem* itemForTouch(const Vec2& worldPoint) const;
    bool onTouchBegan(Touch* t);
    void onTouchMoved(Touch* t);
    void onTouchEnded(Touch* t);
    void onTouchCancelled();

    bool enabled_ = true;
    WeakRef<MenuItem> selectedItem_;
    RefPtr<EventListenerTouchOneByOne> listener_;
    bool tracking_ = false;
};

}  // namespace eng
