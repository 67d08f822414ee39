#include "ui/overlay.h"

#include <QMouseEvent>
#include <QWheelEvent>

InputOverlay::InputOverlay(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void InputOverlay::mousePressEvent(QMouseEvent* e) { e->accept(); }
void InputOverlay::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void InputOverlay::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
void InputOverlay::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void InputOverlay::wheelEvent(QWheelEvent* e) { e->accept(); }
