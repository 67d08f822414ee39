#include "player/timebar.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// The time bar reads as the label beside it does ("0:19 / 0:40"); its
// numbers are seconds, and a screen reader that sets one seeks there.
class TimeBarView final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TimeBarView(TimeBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        // Readers on the desktop's bus take the description; the value text
        // is the toolkit's own word for it.
        if (t == QAccessible::Value || (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()))
            return bar()->valueText();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant& value) override
    {
        if (bar()->isEnabled())
            bar()->setValue(value.toInt());
    }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    TimeBar* bar() const { return static_cast<TimeBar*>(widget()); }
};

QAccessibleInterface* makeView(const QString& className, QObject* object)
{
    return className == QLatin1String("TimeBar") ? new TimeBarView(static_cast<TimeBar*>(object)) : nullptr;
}

} // namespace

TimeBar::TimeBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    static const bool viewed = [] {
        QAccessible::installFactory(&makeView);
        return true;
    }();
    Q_UNUSED(viewed);
}

void TimeBar::setValueText(const QString& text)
{
    if (text == m_valueText)
        return;
    m_valueText = text;
    // Told only when a reader listens, and only when the time it reads moved.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TimeBar::setKnobEnd(int value)
{
    const int before = knobEnd();
    m_knobEnd = value;
    // Set again at every tick: only a knob that moves repaints the bar.
    if (knobEnd() != before)
        update();
}

int TimeBar::knobEnd() const
{
    return m_knobEnd > minimum() && m_knobEnd < maximum() ? m_knobEnd : maximum();
}

void TimeBar::initStyleOption(QStyleOptionSlider* option) const
{
    QSlider::initStyleOption(option);
    // The style places the knob (and fills the groove up to it) by the
    // option's range: past the knob's end it stays there.
    const int end = knobEnd();
    option->maximum = end;
    option->sliderPosition = std::min(option->sliderPosition, end);
    option->sliderValue = std::min(option->sliderValue, end);
    if (m_dragging) {
        option->activeSubControls = QStyle::SC_SliderHandle;
        option->state |= QStyle::State_Sunken;
    }
}

void TimeBar::mousePressEvent(QMouseEvent* event)
{
    // The buttons that put the knob under the pointer: the left one, and
    // any the style sets the position with.
    const bool sets = event->button() == Qt::LeftButton ||
                      (event->button() & style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons, nullptr, this));
    if (m_dragging) {
        event->accept();
        return;
    }
    if (!sets || maximum() <= minimum()) {
        QSlider::mousePressEvent(event);
        return;
    }
    // The toolkit's own drag maps the pointer over the whole range, which
    // the knob does not span: the bar drags its knob itself.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QPoint pos = event->position().toPoint();
    // Moved as the user's move, so it is a seek; the knob is then under the
    // pointer and the press drags it from there.
    if (style()->hitTestComplexControl(QStyle::CC_Slider, &option, pos, this) != QStyle::SC_SliderHandle) {
        setValue(valueAt(pos));
        initStyleOption(&option);
    }
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    m_grab = orientation() == Qt::Horizontal ? pos.x() - handle.x() : pos.y() - handle.y();
    m_dragging = true;
    m_dragButton = event->button();
    setSliderDown(true);
    update();
    event->accept();
}

void TimeBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    setSliderPosition(valueAtEdge((orientation() == Qt::Horizontal ? pos.x() : pos.y()) - m_grab));
    event->accept();
}

void TimeBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->buttons() & m_dragButton)
        return;
    m_dragging = false;
    setSliderDown(false);
    update();
}

void TimeBar::changeEvent(QEvent* event)
{
    // A bar locked under the user's hand hears no release.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_dragging) {
        m_dragging = false;
        setSliderDown(false);
    }
    QSlider::changeEvent(event);
}

int TimeBar::valueAtEdge(int edge) const
{
    // On the groove as the style draws it, in the knob's span.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? handle.width() : handle.height();
    const int start = horizontal ? groove.x() : groove.y();
    const int end = (horizontal ? groove.right() : groove.bottom()) - length + 1;
    const int span = knobEnd();
    const int value =
        QStyle::sliderValueFromPosition(minimum(), span, edge - start, end - start, option.upsideDown);
    // The knob's end is the end of the slot, where the row moves on.
    return value >= span ? maximum() : value;
}

int TimeBar::valueAt(const QPoint& pos) const
{
    // Where the handle's centre would sit under the pointer.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? handle.width() : handle.height();
    return valueAtEdge((horizontal ? pos.x() : pos.y()) - length / 2);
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
