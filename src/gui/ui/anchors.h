#pragma once

#include <QFrame>
#include <QList>
#include <QRect>

// A panel whose children keep the positions they were designed at and follow
// its edges as anchored: a child anchored left and right stretches, one
// anchored only right moves with the right edge, and so on.
class AnchorPanel : public QFrame
{
    Q_OBJECT
public:
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    AnchorPanel(const QSize& designSize, QWidget* parent = nullptr);
    // Places `child` (made a child of this panel) at `design`.
    void place(QWidget* child, const QRect& design, int anchors = Left | Top);
    QSize designSize() const { return m_designSize; }

Q_SIGNALS:
    // After the children have followed a change of size.
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item
    {
        QWidget* widget;
        QRect design;
        int anchors;
    };
    QRect geometryFor(const Item& item) const;
    QSize m_designSize;
    QList<Item> m_items;
};

// The selection of a list stays as visible when it loses the focus.
void keepSelectionVisible(QWidget* widget);
