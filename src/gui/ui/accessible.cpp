#include "ui/accessible.h"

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

// A notification to the reader, spoken as it is shown.
QAccessibleInterface* makeView(const QString& className, QObject* object)
{
    if (className == QLatin1String("Announcer"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace


Announcer::Announcer(QWidget* parent) : QWidget(parent)
{
    static const bool viewed = [] {
        QAccessible::installFactory(&makeView);
        return true;
    }();
    Q_UNUSED(viewed);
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
    // Once the bar goes blank, the same message again is news: the same
    // row started again, the same skip once more.
    if (t.isEmpty())
        m_said.clear();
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
