#include "ui/taborder.h"

#include "base/readingorder.h"

#include <QApplication>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>

namespace {

QWidget* target(QWidget* w)
{
    return w->focusProxy() ? w->focusProxy() : w;
}

} // namespace

QList<QWidget*> readingOrder(const QList<QWidget*>& stops, const QList<QWidget*>& regions)
{
    QList<QWidget*> widgets;
    QList<ReadingOrder::Box> boxes;
    for (QWidget* w : stops) {
        if (!w)
            continue;
        // A control outside every region reads after them, by its place in the window.
        int region = static_cast<int>(regions.size());
        QWidget* origin = w->window();
        for (qsizetype i = 0; i < regions.size(); ++i) {
            if (w == regions.at(i) || regions.at(i)->isAncestorOf(w)) {
                region = static_cast<int>(i);
                origin = regions.at(i);
                break;
            }
        }
        widgets.append(w);
        boxes.append({region, QRect(w->mapTo(origin, QPoint(0, 0)), w->size())});
    }
    QList<QWidget*> order;
    for (qsizetype i : ReadingOrder::of(boxes))
        order.append(widgets.at(i));
    return order;
}

bool moveFocusAlong(const QList<QWidget*>& order, bool next)
{
    qsizetype at = -1;
    for (QWidget* f = QApplication::focusWidget(); f && at < 0; f = f->parentWidget()) {
        at = order.indexOf(f);
        if (f->isWindow())
            break;
    }
    if (at < 0)
        return false;
    auto radioGroupHasChecked = [&](const QRadioButton* radio) {
        return std::any_of(order.begin(), order.end(), [&](QWidget* w) {
            auto* other = qobject_cast<QRadioButton*>(w);
            return other && other->isChecked() && other->parentWidget() == radio->parentWidget();
        });
    };
    auto takes = [&](QWidget* w) {
        if (!w->isEnabled() || !w->isVisible() || !(target(w)->focusPolicy() & Qt::TabFocus))
            return false;
        if (auto* radio = qobject_cast<QRadioButton*>(w))
            return radio->isChecked() || !radioGroupHasChecked(radio);
        return true;
    };
    for (qsizetype step = 1; step < order.size(); ++step) {
        QWidget* w = order.at((at + (next ? step : order.size() - step)) % order.size());
        if (takes(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}
