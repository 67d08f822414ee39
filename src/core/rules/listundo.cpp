#include "rules/listundo.h"

#include <utility>

template <typename Row>
void RowsUndo<Row>::remember(Change change, const QString& list, const QList<Row>& before, int selected, int count)
{
    m_last = Snapshot{change, list, before, selected, count};
}

template <typename Row> void RowsUndo<Row>::forget()
{
    m_last.reset();
}

template <typename Row> bool RowsUndo<Row>::canUndo(const QString& list) const
{
    return m_last && m_last->list == list;
}

template <typename Row> std::optional<typename RowsUndo<Row>::Step> RowsUndo<Row>::take(const QString& list)
{
    if (!canUndo(list))
        return std::nullopt;
    Snapshot last = *std::exchange(m_last, std::nullopt);
    const int selected = last.selected >= 0 && last.selected < last.rows.size() ? last.selected : -1;
    return Step{std::move(last.rows), selected, statusText(last.change, last.count)};
}

template <typename Row> QString RowsUndo<Row>::statusText(Change change, int count)
{
    QString what;
    switch (change) {
    case Change::Delete:
        what = QStringLiteral("削除");
        break;
    case Change::Clear:
        what = QStringLiteral("全動画削除");
        break;
    case Change::Move:
        what = QStringLiteral("移動");
        break;
    case Change::Add:
        what = QStringLiteral("追加");
        break;
    }
    return QStringLiteral("元に戻しました: %1 (%2 件)").arg(what).arg(count);
}

template class RowsUndo<VideoRow>;
template class RowsUndo<NewUploads::Channel>;
