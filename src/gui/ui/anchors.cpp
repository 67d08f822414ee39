#include "ui/anchors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

qreal designScale(const QFont& font)
{
    // Measured, not read from the font: a size in points depends on the
    // screen's resolution, and the family may fall back for Japanese.
    QFont design(font);
    design.setPixelSize(11);
    const qreal atDesign = QFontMetricsF(design).height();
    if (atDesign <= 0)
        return 1.0;
    return std::max<qreal>(1.0, QFontMetricsF(font).height() / atDesign);
}

int scaledLength(int designLength, qreal scale)
{
    return static_cast<int>(std::lround(designLength * scale));
}

AnchorPanel::AnchorPanel(const QSize& designSize, QWidget* parent)
    : QFrame(parent), m_designSize(designSize)
{
    resize(scaledDesignSize());
}

qreal AnchorPanel::scale() const
{
    return m_spreads ? designScale(font()) : 1.0;
}

void AnchorPanel::setSpreadsWithFont(bool spreads)
{
    m_spreads = spreads;
    follow();
    updateGeometry();
}

void AnchorPanel::setOpaqueBackground(bool opaque)
{
    m_opaque = opaque;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    update();
}

void AnchorPanel::paintEvent(QPaintEvent* event)
{
    if (m_opaque) {
        // What the toolkit paints under a panel that is not opaque: the
        // palette's background, then the style's over it; the frame after,
        // with a painter of its own.
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().brush(backgroundRole()));
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    QFrame::paintEvent(event);
}

QSize AnchorPanel::scaledDesignSize() const
{
    const qreal k = scale();
    return {scaledLength(m_designSize.width(), k), scaledLength(m_designSize.height(), k)};
}

void AnchorPanel::place(QWidget* child, const QRect& design, int anchors)
{
    for (Item& item : m_items) {
        if (item.widget == child) {
            item.design = design;
            item.anchors = anchors;
            child->setGeometry(geometryFor(item));
            updateGeometry();
            return;
        }
    }
    child->setParent(this);
    m_items.append({child, design, anchors});
    child->setGeometry(geometryFor(m_items.last()));
    // A child shown or hidden later (a banner that arrives) changes the minimum.
    child->installEventFilter(this);
    updateGeometry();
}

QRect AnchorPanel::scaledRect(const Item& item) const
{
    // Edges, not sizes, are scaled, so neighbours that met in the design
    // still meet and never overlap.
    const qreal k = scale();
    const QRect& d = item.design;
    const int left = scaledLength(d.x(), k);
    const int top = scaledLength(d.y(), k);
    QRect r(left, top, scaledLength(d.x() + d.width(), k) - left, scaledLength(d.y() + d.height(), k) - top);
    if (item.anchors & Natural) {
        const QSize hint = item.widget->sizeHint();
        r.setWidth(hint.width());
        if (d.height() <= 0)
            r.setHeight(hint.height());
    }
    return r;
}

QSize AnchorPanel::minimumSizeHint() const
{
    const QSize designed = scaledDesignSize();
    const int gap = scaledLength(6, scale());
    // Per axis: the far edge of what is held to the near edge, the room of
    // what is held to the far edge, and what stretches between the two. A
    // control held to the far edge must clear only those beside it across
    // the other axis: a label at the bottom right does not meet a button at
    // the top.
    auto need = [&](bool horizontal) {
        const int near = horizontal ? Left : Top;
        const int far = horizontal ? Right : Bottom;
        const int whole = horizontal ? designed.width() : designed.height();
        struct Span {
            int start, end; // along the axis, as the design has it
            int leastEnd;   // where it ends at its least
            int acrossStart, acrossEnd;
        };
        QList<Span> nearOnes, farOnes;
        int result = 0;
        for (const Item& item : m_items) {
            if ((item.anchors & Loose) || item.widget->isHidden())
                continue;
            const QRect r = scaledRect(item);
            const int start = horizontal ? r.left() : r.top();
            const int length = horizontal ? r.width() : r.height();
            const Span span{start, start + length, start + length, horizontal ? r.top() : r.left(),
                            horizontal ? r.bottom() : r.right()};
            if ((item.anchors & near) && (item.anchors & far)) {
                const QSize least = item.widget->minimumSizeHint().expandedTo(item.widget->minimumSize());
                const int own = std::max(std::min(length, horizontal ? least.width() : least.height()), 0);
                result = std::max(result, whole - length + own);
                nearOnes.append({span.start, span.end, start + own, span.acrossStart, span.acrossEnd});
            } else if (item.anchors & far) {
                result = std::max(result, whole - start);
                farOnes.append(span);
            } else {
                result = std::max(result, start + length);
                nearOnes.append(span);
            }
        }
        // Controls of the design that share their one-pixel edge across
        // the axis (the buttons on the time bar's row) do not meet.
        const int edge = static_cast<int>(std::ceil(scale()));
        for (const Span& f : farOnes) {
            for (const Span& n : nearOnes) {
                // Apart across the other axis, or beyond it already: the far
                // one moves away from it as the panel shrinks.
                const int across = std::min(n.acrossEnd, f.acrossEnd) - std::max(n.acrossStart, f.acrossStart) + 1;
                if (across <= edge || n.start >= f.end)
                    continue;
                const int apart = std::clamp(f.start - n.end, 0, gap);
                result = std::max(result, n.leastEnd + apart + (whole - f.start));
            }
        }
        return result;
    };
    return {need(true), need(false)};
}

QRect AnchorPanel::geometryFor(const Item& item) const
{
    const QSize designed = scaledDesignSize();
    const int dw = width() - designed.width();
    const int dh = height() - designed.height();
    QRect r = scaledRect(item);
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

void AnchorPanel::follow()
{
    for (const Item& item : std::as_const(m_items))
        item.widget->setGeometry(geometryFor(item));
}

void AnchorPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    follow();
    Q_EMIT resized();
}

void AnchorPanel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        follow();
        updateGeometry();
    }
}

bool AnchorPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        updateGeometry();
    return QFrame::eventFilter(watched, event);
}

void keepSelectionVisible(QWidget* widget)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    widget->setPalette(p);
}
