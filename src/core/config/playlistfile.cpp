#include "config/playlistfile.h"

#include "base/apperror.h"
#include "base/textfile.h"
#include "text/toolstd.h"

#include <QFileInfo>

#include <algorithm>

namespace PlaylistFile {

QString listPathOf(const QString& category)
{
    return QStringLiteral("etc/list/") + ToFileNameStr(category) + QStringLiteral(".lst");
}

bool collidesWithCategoryList(const QString& category)
{
    // File names on the desktops the lists travel to ignore letter case.
    return ToFileNameStr(category).compare(QLatin1String("category"), Qt::CaseInsensitive) == 0;
}

NameFault faultOfNewCategory(const QString& name, const QStringList& existing)
{
    // category.lst keeps one name a line; a line break would make two
    // categories of it, and no control character belongs in a file name.
    if (std::any_of(name.cbegin(), name.cend(),
                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return NameFault::ControlCharacter;
    const QString trimmed = trimText(name);
    if (collidesWithCategoryList(name) ||
        std::any_of(existing.cbegin(), existing.cend(),
                    [&](const QString& e) { return trimText(e) == trimmed; }))
        return NameFault::Taken;
    if (!TextFile::nameFitsSave(listPathOf(name)))
        return NameFault::TooLong;
    return NameFault::None;
}

void requireOwnListFile(const QString& category)
{
    if (collidesWithCategoryList(category))
        throw AppError(QStringLiteral("このカテゴリ名では動画リストを保存できません"));
    TextFile::requireNameFitsSave(listPathOf(category));
}

QList<VideoRow> readCategory(const QString& category)
{
    if (collidesWithCategoryList(category))
        return {};
    return readRows(listPathOf(category));
}

void writeCategory(const QString& category, const QList<VideoRow>& rows)
{
    requireOwnListFile(category);
    writeRows(listPathOf(category), rows);
}

VideoRow parseLine(const QString& line)
{
    return {GetTabItem(line, 1), GetTabItem(line, 2), GetTabItem(line, 3), GetTabItem(line, 4),
            GetTabItem(line, 5)};
}

QString lineOf(const VideoRow& row)
{
    const QChar tab(u'\t');
    return row.title + tab + row.videoId + tab + row.channelName + tab + row.channelId + tab +
           row.duration;
}

QList<VideoRow> readRows(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QStringList lines = TextFile::readLines(path);
    QList<VideoRow> rows;
    rows.reserve(lines.size());
    for (const QString& line : lines)
        rows.append(parseLine(line));
    return rows;
}

void writeRows(const QString& path, const QList<VideoRow>& rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const VideoRow& row : rows)
        lines.append(lineOf(row));
    TextFile::writeLines(path, lines);
}

int movedIndex(int index, int count, bool up)
{
    if (index < 0 || index >= count)
        return index;
    // A new row goes in at index - 1 (up) or index + 2 (down), where either
    // end past the rows means after the last one, then the source goes.
    int insertAt = up ? index - 1 : index + 2;
    if (insertAt < 0 || insertAt > count)
        insertAt = count;
    return insertAt > index ? insertAt - 1 : insertAt;
}

int indexAfterRemoval(int index, int count)
{
    const int left = count - 1;
    if (left <= 0 || index < 0)
        return -1;
    return std::min(index, left - 1);
}

int startCategoryIndex(const QStringList& names, const std::optional<QString>& kept)
{
    if (names.isEmpty())
        return -1;
    // Exact, as the box's entries are: a hand-edited list may hold names
    // that differ only by blanks.
    const qsizetype at = kept ? names.indexOf(*kept) : -1;
    return at < 0 ? 0 : int(at);
}

QString shownLength(const QString& duration)
{
    const QString text = trimText(duration);
    const bool digits = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    bool ok = false;
    const qint64 seconds = digits ? text.toLongLong(&ok) : -1;
    return ok ? lengthText(seconds) : duration;
}

} // namespace PlaylistFile
