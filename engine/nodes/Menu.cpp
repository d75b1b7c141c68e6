/*
 * Builds buttons and turns touches into select, unselect and activate calls on them. An item holds
 * its state, its callback and, for the image kinds, up to three child nodes, of which the state
 * picks the one to show. The menu registers one touch listener when it enters and drops it when it
 * exits. In between, tracking_ says that a touch is being followed and selectedItem_ weakly holds
 * the item under it. A touch runs through began, any number of moves, then ended or cancelled, and
 * both of the last two clear that state.
 */
#include "engine/nodes/Menu.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/nodes/Sprite.h"

namespace eng {

// ---------------------------------------------------------------- MenuItem

MenuItem* MenuItem::create(Callback cb) {
    auto* m = new MenuItem();
    m->init();
    m->anchorPoint_ = Vec2(0.5f, 0.5f);
    m->callback_ = std::move(cb);
    m->autorelease();
    return m;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    RefPtr<MenuItem> keep(this);  // the callback may remove the item
    // Runs a copy, because the callback may call setCallback() on this item and so replace the
    // function object while it is running.
    Callback cb = callback_;
    cb(this);
}

bool MenuItem::hitTest(const Vec2& worldPoint) const {
    // In node space the box stays an upright rectangle from (0, 0) to contentSize_, however the
    // item is moved, turned or scaled.
    Vec2 p = convertToNodeSpace(worldPoint);
    return Rect(Vec2{}, contentSize_).containsPoint(p);
}

// ---------------------------------------------------------------- MenuItemSprite

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback cb) {
    auto* m = new MenuItemSprite();
    if (!m->initWithNodes(normal, selected, disabled, std::move(cb))) {
        delete m;
        return nullptr;
    }
    m->autorelease();
    return m;
}

bool MenuItemSprite::initWithNodes(Node* normal, Node* selected, Node* disabled, Callback cb) {
    if (!Node::init()) return false;
    anchorPoint_ = Vec2(0.5f, 0.5f);
    callback_ = std::move(cb);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::swapImage(Node** slot, Node* n, int z) {
    // Without this test, setting the same node again would remove it with cleanup and then add it
    // back.
    if (*slot == n) return;
    if (*slot) removeChild(*slot, true);
    *slot = n;
    if (n) {
        addChild(n, z);
        // Puts the image's corner on the item's origin, so the picture lines up with the box that
        // hitTest() checks.
        n->setAnchorPoint(Vec2(0, 0));
        n->setPosition(Vec2(0, 0));
    }
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* n) {
    swapImage(&normal_, n, 0);
    // Only the normal image sets the size, so the touch area stays the same while another image is
    // shown. Passing null keeps the former size.
    if (normal_) setContentSize(normal_->getContentSize());
}
void MenuItemSprite::setSelectedImage(Node* n) { swapImage(&selectedImage_, n, 0); }
void MenuItemSprite::setDisabledImage(Node* n) { swapImage(&disabled_, n, 0); }

void MenuItemSprite::updateImagesVisibility() {
    Node* shown = normal_;
    // Disabled is tested before selected: an item disabled while pressed shows its disabled image,
    // or the normal one if it has none, but not the selected one.
    if (!enabled_ && disabled_) shown = disabled_;
    else if (enabled_ && selected_ && selectedImage_) shown = selectedImage_;
    for (Node* n : {normal_, selectedImage_, disabled_})
        if (n) n->setVisible(n == shown);
}

void MenuItemSprite::selected() {
    // The base call comes first because updateImagesVisibility() reads the flag it sets.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool e) {
    MenuItem::setEnabled(e);
    updateImagesVisibility();
}

// ---------------------------------------------------------------- MenuItemImage

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected, Callback cb) {
    return create(normal, selected, "", std::move(cb));
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Callback cb) {
    Sprite* n = Sprite::create(normal);
    if (!n) {
        ENG_ERROR("MenuItemImage: normal image '%s' missing", normal.c_str());
        return nullptr;
    }
    Sprite* s = selected.empty() ? nullptr : Sprite::create(selected);
    Sprite* d = disabled.empty() ? nullptr : Sprite::create(disabled);
    auto* m = new MenuItemImage();
    if (!m->initWithNodes(n, s, d, std::move(cb))) {
        delete m;
        return nullptr;
    }
    m->autorelease();
    return m;
}

// ---------------------------------------------------------------- Menu

Menu* Menu::create() { return createWithArray({}); }

Menu* Menu::create(std::initializer_list<MenuItem*> items) { return createWithArray(std::vector<MenuItem*>(items)); }

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* m = new Menu();
    if (!m->initWithArray(items)) {
        delete m;
        return nullptr;
    }
    m->autorelease();
    return m;
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Node::init()) return false;
    Size win = Director::getInstance()->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    anchorPoint_ = Vec2(0.5f, 0.5f);
    setContentSize(win);
    // The position places the menu's origin, since the anchor is ignored. In a 960x640 window the
    // origin lies at (480, 320), so an item at (0, 0) appears in the middle.
    setPosition(Vec2(win.width / 2, win.height / 2));
    int z = 0;
    for (MenuItem* it : items)
        if (it) addChild(it, z++);
    return true;
}

void Menu::alignItemsVertically(float padding) {
    // Starts one padding short because the loop adds one for each child, while n children have n -
    // 1 gaps. Two items 40 high with padding 5 give 85, so the centres land at 22.5 and -22.5,
    // first child on top.
    float height = -padding;
    for (Node* c : children_) height += c->getContentSize().height * c->getScaleY() + padding;
    float y = height / 2.f;
    for (Node* c : children_) {
        float h = c->getContentSize().height * c->getScaleY();
        c->setPosition(Vec2(0, y - h / 2.f));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally(float padding) {
    float width = -padding;
    for (Node* c : children_) width += c->getContentSize().width * c->getScaleX() + padding;
    // Widths 100 and 50 with padding 10 total 160: the row starts at -80 and the centres are -30
    // and 55.
    float x = -width / 2.f;
    for (Node* c : children_) {
        float w = c->getContentSize().width * c->getScaleX();
        c->setPosition(Vec2(x + w / 2.f, 0));
        x += w + padding;
    }
}

void Menu::onEnter() {
    Node::onEnter();
    if (listener_ && listener_->isRegistered()) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    listener_->onTouchCancelled = [this](Touch*, Event*) { onTouchCancelled(); };
    if (EventDispatcher* d = getEventDispatcher()) d->addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void Menu::onExit() {
    // Runs before the listener goes, so an item held down at that moment is unselected and
    // tracking_ does not block the next touch after the menu enters again.
    onTouchCancelled();
    if (listener_) {
        if (EventDispatcher* d = getEventDispatcher()) d->removeEventListener(listener_.get());
        listener_.reset();
    }
    Node::onExit();
}

void Menu::removeChild(Node* child, bool cleanup) {
    // Ends the touch as well, so its later moves and its end are ignored and cannot select or fire
    // another item.
    if (child && child == selectedItem_.get()) {
        selectedItem_.reset();
        tracking_ = false;
    }
    Node::removeChild(child, cleanup);
}

MenuItem* Menu::itemForTouch(const Vec2& worldPoint) const {
    // Top-most first: children are drawn in order, so walk them backwards.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        if (item->hitTest(worldPoint)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* t) {
    // While one touch is followed, a second finger is refused.
    if (tracking_ || !enabled_ || !isVisibleInTree()) return false;
    // itemForTouch() trusts the order of children_, so pending z changes must be sorted in first.
    sortAllChildren();
    MenuItem* item = itemForTouch(t->getLocation());
    if (!item) return false;
    selectedItem_ = item;
    tracking_ = true;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* t) {
    if (!tracking_) return;
    MenuItem* now = itemForTouch(t->getLocation());
    MenuItem* was = selectedItem_.get();
    // Either side may be null. tracking_ stays set when the finger slides off, so sliding back
    // onto an item selects it again.
    if (now == was) return;
    if (was) was->unselected();
    selectedItem_ = now;
    if (now) now->selected();
}

void Menu::onTouchEnded(Touch* t) {
    if (!tracking_) return;
    tracking_ = false;
    // The callback may remove the menu. For the same reason the touch state is cleared before
    // activate() runs.
    RefPtr<Menu> keep(this);
    MenuItem* item = selectedItem_.get();
    selectedItem_.reset();
    if (!item) return;
    item->unselected();
    // Tests the final point again, as the touch may end away from where the last move left it.
    if (enabled_ && item->hitTest(t->getLocation())) item->activate();
}

void Menu::onTouchCancelled() {
    tracking_ = false;
    if (MenuItem* item = selectedItem_.get()) item->unselected();
    selectedItem_.reset();
}

}  // namespace eng
