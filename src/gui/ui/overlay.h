#pragma once

#include <QWidget>

// A widget laid over the browser pane that paints nothing and takes every
// mouse and wheel event, so the page cannot be clicked while a list plays.
class InputOverlay final : public QWidget
{
    Q_OBJECT
public:
    explicit InputOverlay(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent*) override {}
};
