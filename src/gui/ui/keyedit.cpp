#include "ui/keyedit.h"

#include <QKeyEvent>

KeyEdit::KeyEdit(QWidget* parent) : QLineEdit(parent) {}

void KeyEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextPrevChild(true);
        event->accept();
        Q_EMIT keyPressed(QChar(u'\r'));
        return;
    case Qt::Key_Down:
        focusNextPrevChild(true);
        event->accept();
        return;
    case Qt::Key_Up:
        focusNextPrevChild(false);
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isPrint())
        Q_EMIT keyPressed(text.at(0));
}
