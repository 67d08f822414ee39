#include "ui/anchors.h"

#include <QPointer>
#include <QResizeEvent>

AnchorPanel::AnchorPanel(const QSize& designSize, QWidget* parent)
    : QFrame(parent), m_designSize(designSize)
{
    resize(designSize);
}

void AnchorPanel::place(QWidget* child, const QRect& design, int anchors)
{
    child->setParent(this);
    m_items.append({child, design, anchors});
    child->setGeometry(geometryFor(m_items.last()));
}

QRect AnchorPanel::geometryFor(const Item& item) const
{
    const int dw = width() - m_designSize.width();
    const int dh = height() - m_designSize.height();
    QRect r = item.design;
    if (item.anchors & Right) {
        if (item.anchors & Left)
            r.setWidth(r.width() + dw);
        else
            r.moveLeft(r.left() + dw);
    }
    if (item.anchors & Bottom) {
        if (item.anchors & Top)
            r.setHeight(r.height() + dh);
        else
            r.moveTop(r.top() + dh);
    }
    r.setWidth(std::max(r.width(), 0));
    r.setHeight(std::max(r.height(), 0));
    return r;
}

void AnchorPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    for (const Item& item : std::as_const(m_items))
        item.widget->setGeometry(geometryFor(item));
    Q_EMIT resized();
}

void keepSelectionVisible(QWidget* widget)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    widget->setPalette(p);
}
