#pragma once

#include <QSlider>

class QMouseEvent;
class QStyleOptionSlider;

// The time bar: a click on its groove puts the handle under the pointer and
// goes on as a drag from there, instead of paging by a step (a page of a
// long video is a few seconds of it). A new position repaints only the rows
// the bar is drawn in, not the empty rows above, which the buttons over the
// bar overlap: every tick would repaint them too.
// A row's fixed slot runs a few seconds past its video, while the label
// beside the bar names the video's length: the knob spans that length
// (setKnobEnd), so it stands where the label's time says, and at the end
// through the slot's last seconds. Its end, dragged to, is the bar's maximum.
class TimeBar final : public QSlider
{
    Q_OBJECT
public:
    explicit TimeBar(QWidget* parent = nullptr);

    // The value the knob's end stands for; none (0, or one outside the
    // range) for the maximum.
    void setKnobEnd(int value);
    // Where it stands as the label beside it says it, for a screen reader.
    void setValueText(const QString& text);
    QString valueText() const { return m_valueText; }

protected:
    void initStyleOption(QStyleOptionSlider* option) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;
    void changeEvent(QEvent* event) override;

private:
    int knobEnd() const;
    // The value whose knob has its left (or top) edge at `edge`.
    int valueAtEdge(int edge) const;
    int valueAt(const QPoint& pos) const;

    int m_knobEnd = 0;
    QString m_valueText;
    // While the user drags the knob: where on it the pointer holds it.
    bool m_dragging = false;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    int m_grab = 0;
};
