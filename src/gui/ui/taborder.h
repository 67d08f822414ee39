#pragma once

#include <QList>

#include <initializer_list>

class QWidget;

// Keyboard order. An area lists its own stops (tabChain()); a window puts
// them into the order a reader takes: region by region as the window gives
// the regions, within a region row by row from the top, each row from the
// left. Positions are read when asked, so the order follows the layout.
QList<QWidget*> readingOrder(const QList<QWidget*>& stops, const QList<QWidget*>& regions);

// The next (or previous) stop of `order` after the one that holds the focus
// takes it; false when the focus is on none of them or no other stop takes
// it now. A stop takes the focus when it is enabled, shown and takes Tab; a
// group of radio buttons is one stop, at its checked button.
bool moveFocusAlong(const QList<QWidget*>& order, bool next);

// The toolkit's own chain of one window, in the order given.
void setTabChain(std::initializer_list<QWidget*> widgets);
