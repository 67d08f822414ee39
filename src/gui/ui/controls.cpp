#include "ui/controls.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>

QPushButton* makeButton(const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QToolButton* makePictureButton(const QString& picture, const QString& tip, const char* name)
{
    auto* b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(picture));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setToolTip(plainToolTip(tip));
    // A picture says nothing to a screen reader: its tip is its name.
    b->setAccessibleName(tip);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QLabel* makeLabel(const QString& caption, const char* name)
{
    auto* l = new QLabel(caption);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->adjustSize();
    return l;
}

QString plainToolTip(const QString& text)
{
    // A text the toolkit takes as plain stays as it is; the rest becomes
    // markup that says the text, its lines kept.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
