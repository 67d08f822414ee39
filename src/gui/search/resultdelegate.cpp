#include "search/resultdelegate.h"

#include "site/resultline.h"
#include "text/drawncolours.h"

#include <QApplication>
#include <QDateTime>
#include <QPainter>

namespace {
constexpr int kLineGap = 1;
constexpr int kPadding = 2; // above and below the two lines
} // namespace

ResultDelegate::ResultDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString ResultDelegate::secondLineOf(const QModelIndex& index)
{
    if (index.data(MoreRole).toBool())
        return {};
    const QVariant seconds = index.data(SecondsRole);
    return ResultLine::secondLine(index.data(ChannelRole).toString(),
                                  seconds.isValid() ? seconds.toLongLong() : -1,
                                  index.data(PublishedRole).toDateTime());
}

QFont ResultDelegate::smallFont(const QFont& font)
{
    QFont small(font);
    if (font.pointSizeF() > 0)
        small.setPointSizeF(font.pointSizeF() * 0.85);
    else
        small.setPixelSize(std::max(1, font.pixelSize() * 85 / 100));
    return small;
}

void ResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (index.data(MoreRole).toBool()) {
        // One line of its own, in the colour of a link: it asks, it is no video.
        opt.displayAlignment = Qt::AlignCenter;
        opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::Link));
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    const QString title = opt.text;
    // The style paints the row's ground, selection and focus; the two lines
    // are ours.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                           .adjusted(0, kPadding, 0, -kPadding);
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor text =
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor quiet = text;
    quiet.setAlphaF(DrawnColours::kQuietTextOpacity);

    const QFontMetrics titleMetrics(opt.font);
    const QFont small = smallFont(opt.font);
    const QFontMetrics smallMetrics(small);
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setFont(opt.font);
    painter->setPen(text);
    const QRect first(area.left(), area.top(), area.width(), titleMetrics.height());
    painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      titleMetrics.elidedText(title, Qt::ElideRight, first.width()));
    painter->setFont(small);
    painter->setPen(quiet);
    const QRect second(area.left(), first.bottom() + 1 + kLineGap, area.width(),
                       smallMetrics.height());
    painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      smallMetrics.elidedText(secondLineOf(index), Qt::ElideRight, second.width()));
    painter->restore();
}

QSize ResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QFontMetrics titleMetrics(opt.font);
    const QFontMetrics smallMetrics(smallFont(opt.font));
    const QSize one = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(MoreRole).toBool())
        return {one.width(), std::max(one.height(), titleMetrics.height() + 2 * kPadding + 4)};
    const int width =
        std::max(one.width(), smallMetrics.horizontalAdvance(secondLineOf(index)) + one.width() -
                                  titleMetrics.horizontalAdvance(opt.text));
    const int height = std::max(one.height(), titleMetrics.height() + kLineGap +
                                                  smallMetrics.height() + 2 * kPadding);
    return {width, height};
}
