#include "ui/clicklabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// A picture that acts on a click is a button to a screen reader, pressed
// as one.
class ClickLabelView final : public QAccessibleWidget
{
public:
    explicit ClickLabelView(ClickLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = static_cast<QLabel*>(widget())->text();
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // As the mouse: a picture out of view (no advert came, the bars
        // gone for the video's full screen) is not there to press.
        if (widget()->isEnabled() && widget()->isVisible())
            static_cast<ClickLabel*>(widget())->click();
    }
};

QAccessibleInterface* makeView(const QString& className, QObject* object)
{
    return className == QLatin1String("ClickLabel") ? new ClickLabelView(static_cast<ClickLabel*>(object)) : nullptr;
}

} // namespace

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent)
{
    static const bool viewed = [] {
        QAccessible::installFactory(&makeView);
        return true;
    }();
    Q_UNUSED(viewed);
    // As the buttons: the keyboard reaches it, a click leaves the focus be.
    setFocusPolicy(Qt::TabFocus);
}

void ClickLabel::setPictureFile(const QString& path)
{
    const QPixmap pixmap(path);
    setPixmap(pixmap);
    if (!pixmap.isNull())
        resize(pixmap.deviceIndependentSize().toSize());
}

void ClickLabel::click()
{
    Q_EMIT clicked();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            Q_EMIT clicked();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void ClickLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Over the picture rather than round it: a border would take its room.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
