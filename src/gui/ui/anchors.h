#pragma once

#include <QFrame>
#include <QList>
#include <QRect>

class QFont;

// How far a layout drawn for an 11-pixel font is spread out at `font`: 1 at
// that size or below, in step with the font above it, so every caption keeps
// the room it had in the design.
qreal designScale(const QFont& font);
// A design length at that scale.
int scaledLength(int designLength, qreal scale);

// A panel whose children keep the positions they were designed at and follow
// its edges as anchored: a child anchored left and right stretches, one
// anchored only right moves with the right edge, and so on. Positions and
// sizes are spread out by the panel's font (see designScale).
class AnchorPanel : public QFrame
{
    Q_OBJECT
public:
    // Natural: the child is as wide as its size hint, and as tall unless the
    // design gives a height (a label's line); only its place is designed.
    // Loose: the child is laid over the others and sets no minimum.
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8, Natural = 16, Loose = 32 };

    AnchorPanel(const QSize& designSize, QWidget* parent = nullptr);
    // Places `child` (made a child of this panel) at `design`; a child
    // placed again moves there.
    void place(QWidget* child, const QRect& design, int anchors = Left | Top);
    QSize designSize() const { return m_designSize; }
    // The design scale at this panel's font (1 for a panel of pictures that
    // keeps the design's pixels), and the design size at it.
    qreal scale() const;
    void setSpreadsWithFont(bool spreads);
    QSize scaledDesignSize() const;
    // The panel's style fills it whole with an opaque background: the panel
    // paints that background itself, and a repaint of one of its children
    // (the time label's every second) stops at the panel instead of going
    // through every parent beneath it.
    void setOpaqueBackground(bool opaque);
    // The smallest size at which the shown children still stand apart:
    // those held to one edge clear those held to the other, and those that
    // stretch keep their own minimum.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // After the children have followed a change of size.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item
    {
        QWidget* widget;
        QRect design;
        int anchors;
    };
    QRect geometryFor(const Item& item) const;
    QRect scaledRect(const Item& item) const;
    void follow();
    QSize m_designSize;
    QList<Item> m_items;
    bool m_spreads = true;
    bool m_opaque = false;
};

// The selection of a list stays as visible when it loses the focus.
void keepSelectionVisible(QWidget* widget);
