#pragma once

#include <QSlider>

class QMouseEvent;

// The time bar: a click on its groove puts the handle under the pointer and
// goes on as a drag from there, instead of paging by a step (a page of a
// long video is a few seconds of it). A new position repaints only the rows
// the bar is drawn in, not the empty rows above, which the buttons over the
// bar overlap: every tick would repaint them too.
class TimeBar final : public QSlider
{
    Q_OBJECT
public:
    explicit TimeBar(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    int valueAt(const QPoint& pos) const;
};
