#include "rules/listundo.h"

#include <utility>

void ListUndo::remember(Change change, const QString& category, const QList<VideoRow>& before, int selected,
                        int count)
{
    m_last = Snapshot{change, category, before, selected, count};
}

void ListUndo::forget()
{
    m_last.reset();
}

bool ListUndo::canUndo(const QString& category) const
{
    return m_last && m_last->category == category;
}

std::optional<ListUndo::Step> ListUndo::take(const QString& category)
{
    if (!canUndo(category))
        return std::nullopt;
    Snapshot last = *std::exchange(m_last, std::nullopt);
    const int selected = last.selected >= 0 && last.selected < last.rows.size() ? last.selected : -1;
    return Step{std::move(last.rows), selected, statusText(last.change, last.count)};
}

QString ListUndo::statusText(Change change, int count)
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
