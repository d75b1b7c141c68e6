/*
 * Builds scroll lists by cloning a row layout at positions measured from two template nodes, and
 * lets the rows pass their touches on to the list. The templates give position and spacing and are
 * then hidden; the rows hang on one holder node, so a taller list shifts them all by moving that
 * node.
 */
#include "frontend/TemplateRowList.h"

#include <algorithm>

#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

size_t stackTemplateRows(eng::ui::ScrollView* list, size_t count, const std::string& rowLayout,
                         const std::function<void(size_t index, eng::Node* item)>& fill) {
    if (!list) return 0;
    eng::Node* t0 = eng::ui::requireByName(list, "list_0");
    eng::Node* t1 = eng::ui::requireByName(list, "list_1");
    if (!t0 || !t1) return 0;
    t0->setVisible(false);
    t1->setVisible(false);
    const float x0 = t0->getPositionX();
    const float y0 = t0->getPositionY();
    // Negative when the second template lies lower: with the templates at 300 and 220 the step is
    // -80 and row 3 sits at 60.
    const float step = t1->getPositionY() - y0;
    eng::ui::Layout* inner = list->getInnerContainer();
    const eng::Size innerSize = inner ? inner->getContentSize() : eng::Size{};
    eng::Node* holder = eng::Node::create();
    holder->setAnchorPoint({0, 0});
    holder->setContentSize({innerSize.width, 1.f});
    list->addChild(holder);
    float lowest = y0;
    size_t placed = 0;
    for (; placed < count; ++placed) {
        eng::Node* part = eng::ui::LayoutLoader::createNode(rowLayout);
        eng::Node* item = part ? eng::ui::requireByPath(part, "base/list_item") : nullptr;
        if (!item) break;
        // removeFromParent gives up the parent's reference; this one keeps the item alive until
        // the holder has its own.
        item->retain();
        item->removeFromParent();
        item->setPosition({x0, y0 + float(placed) * step});
        holder->addChild(item);
        item->release();
        lowest = std::min(lowest, item->getPositionY() - item->getContentSize().height * item->getAnchorPoint().y);
        if (fill) fill(placed, item);
    }
    if (!inner || placed == 0) return placed;
    // This is the height minus lowest plus a bottom margin. For height 400, y0 300, lowest -70 and
    // a template 100 high, anchored at 0.5: 100 + 370 + 50 = 520. The holder then moves up by 120,
    // which keeps the first row's distance from the top.
    const float needed = (innerSize.height - y0) + (y0 - lowest) +
                         t0->getContentSize().height * t0->getScaleY() * t0->getAnchorPoint().y;
    if (innerSize.height < needed) {
        holder->setPositionY(needed - innerSize.height);
        list->setInnerContainerSize({innerSize.width, needed});
    }
    return placed;
}

void passRowTouches(eng::Node* item, std::function<void(eng::ui::TouchEventType)> onTouch) {
    auto* w = dynamic_cast<eng::ui::Widget*>(item);
    if (!w) return;
    w->setTouchEnabled(true);
    // Not swallowing and propagating together let a drag that starts on a row scroll the list.
    w->setSwallowTouches(false);
    w->setPropagateTouchEvents(true);
    w->addTouchEventListener([onTouch = std::move(onTouch)](eng::Ref*, eng::ui::TouchEventType type) {
        if (onTouch) onTouch(type);
    });
}
