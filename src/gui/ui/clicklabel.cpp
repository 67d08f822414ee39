#include "ui/clicklabel.h"

#include <QMouseEvent>
#include <QPixmap>

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

void ClickLabel::setPictureFile(const QString& path)
{
    const QPixmap pixmap(path);
    setPixmap(pixmap);
    if (!pixmap.isNull())
        resize(pixmap.deviceIndependentSize().toSize());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}
