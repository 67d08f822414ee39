#pragma once

#include <QSlider>

class QMouseEvent;

// The time bar: a click on its groove puts the handle under the pointer and
// goes on as a drag from there, instead of paging by a step (a page of a
// long video is a few seconds of it).
class TimeBar final : public QSlider
{
    Q_OBJECT
public:
    explicit TimeBar(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int valueAt(const QPoint& pos) const;
};
