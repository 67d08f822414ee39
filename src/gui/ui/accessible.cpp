#include "ui/accessible.h"

#include "player/timebar.h"
#include "ui/clicklabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

void nameControl(QWidget* control, const QString& name, const QString& description)
{
    control->setAccessibleName(name);
    if (!description.isEmpty())
        control->setAccessibleDescription(description);
}

void tieCaption(QLabel* caption, QWidget* field)
{
    caption->setBuddy(field);
    // The toolkit finds the caption by its buddy only among the field's
    // siblings; a name of its own holds wherever the layout puts them.
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(caption->text().remove(u'&').trimmed());
}

namespace {

// A picture that acts on a click is a button to the reader, pressed as one.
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
        if (action == pressAction() && widget()->isEnabled())
            static_cast<ClickLabel*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// The time bar reads as the label beside it does ("0:19 / 0:40"); its
// numbers are seconds, and a reader that sets one seeks there.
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
        // Readers of the desktop's bus take the description; the value text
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
    if (className == QLatin1String("ClickLabel"))
        return new ClickLabelView(static_cast<ClickLabel*>(object));
    if (className == QLatin1String("TimeBar"))
        return new TimeBarView(static_cast<TimeBar*>(object));
    if (className == QLatin1String("Announcer"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

void installAccessibleViews()
{
    static const bool installed = [] {
        QAccessible::installFactory(&makeView);
        return true;
    }();
    Q_UNUSED(installed);
}

Announcer::Announcer(QWidget* parent) : QWidget(parent)
{
    installAccessibleViews();
    setObjectName(QStringLiteral("announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
}

void Announcer::say(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == m_said)
        return;
    m_said = t;
    setAccessibleName(t);
    // A reader speaks a notification as it comes into view; hidden and
    // shown again, the next one is heard too.
    hide();
    show();
}

void Announcer::paintEvent(QPaintEvent*) {}
