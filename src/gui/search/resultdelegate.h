#pragma once

#include <QStyledItemDelegate>

// The rows of the result box's drop-down: the title, and under it in a
// smaller line the channel, the length and the upload date. The box itself
// shows the title alone, as ever.
class ResultDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // What a row holds beside its title (the display text).
    enum Role {
        ChannelRole = Qt::UserRole + 1, // QString
        PublishedRole,                  // QDateTime, UTC
        SecondsRole,                    // qint64; none when the length is not known
        MoreRole,                       // bool: the last row, that asks for the next page
    };

    explicit ResultDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The second line of a row, as it is painted.
    static QString secondLineOf(const QModelIndex& index);
    // The smaller font of the second line.
    static QFont smallFont(const QFont& font);
};
