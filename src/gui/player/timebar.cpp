#include "player/timebar.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

TimeBar::TimeBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TimeBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && maximum() > minimum()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QPoint pos = event->position().toPoint();
        // Moved as the user's move, so it is a seek; the press that follows
        // then lands on the handle and drags it.
        if (style()->hitTestComplexControl(QStyle::CC_Slider, &option, pos, this) != QStyle::SC_SliderHandle)
            setValue(valueAt(pos));
    }
    QSlider::mousePressEvent(event);
}

int TimeBar::valueAt(const QPoint& pos) const
{
    // Where the handle's centre would sit under the pointer, on the groove
    // as the style draws it.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? handle.width() : handle.height();
    const int start = horizontal ? groove.x() : groove.y();
    const int end = (horizontal ? groove.right() : groove.bottom()) - length + 1;
    const int at = (horizontal ? pos.x() : pos.y()) - length / 2 - start;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), at, end - start, option.upsideDown);
}

void TimeBar::sliderChange(SliderChange change)
{
    // With the focus the style may frame the whole bar.
    if (change != SliderValueChange || hasFocus()) {
        QSlider::sliderChange(change);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // A style sheet's handle, round and antialiased, spills a pixel past its
    // rect; the plain style keeps inside it.
    const int spill = testAttribute(Qt::WA_StyleSheet) ? 1 : 0;
    const int top = std::clamp(std::min(groove.top(), handle.top()) - spill, 0, height());
    update(0, top, width(), height() - top);
}
