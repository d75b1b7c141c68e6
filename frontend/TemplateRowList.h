// A scroll list of rows stacked from its two hidden templates "list_0" and "list_1" (the first
// row at the first template, each next one a template step further), held in one node, with
// the list's inner height grown so the last row can be scrolled into view. The achievements
// and lucky-dragon lists are built this way.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/UiHelpers.h"
#include "engine/ui/Widget.h"

namespace eng::ui {
class ScrollView;
}

// Loads `rowLayout` once per row, places its "base/list_item" and hands it to `fill` with the
// row's index. Stops at the first row whose layout does not load. Returns the rows placed (0
// when the list or its templates are missing, which is reported).
size_t stackTemplateRows(eng::ui::ScrollView* list, size_t count, const std::string& rowLayout,
                         const std::function<void(size_t index, eng::Node* item)>& fill);
// A row takes its touches without keeping them from the list (which scrolls) and reports
// each touch event to `onTouch`. Nothing for a node that is not a widget.
void passRowTouches(eng::Node* item, std::function<void(eng::ui::TouchEventType)> onTouch);

// The rows' tap rule: touch began marks the row where it is; an end that lies within the tap
// distance of the mark (the list did not scroll) shows that row's "select" and hides every
// other row's. `Row` has a weak `row` to its list item. True when the row was selected.
template <class Row>
bool selectTappedRow(std::vector<Row>& rows, std::vector<eng::ui::TapMarker>& markers, int index,
                     eng::ui::TouchEventType type) {
    if (index < 0 || size_t(index) >= rows.size() || markers.size() != rows.size()) return false;
    eng::Node* node = rows[size_t(index)].row.get();
    if (!node) return false;
    if (type == eng::ui::TouchEventType::Began) {
        markers[size_t(index)].mark(node);
        return false;
    }
    if (type != eng::ui::TouchEventType::Ended || !markers[size_t(index)].isTap(node)) return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (eng::Node* row = rows[i].row.get())
            if (eng::Node* select = eng::ui::seekByName(row, "select")) select->setVisible(int(i) == index);
    return true;
}
