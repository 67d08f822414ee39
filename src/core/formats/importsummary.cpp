#include "formats/importsummary.h"

#include "base/apperror.h"
#include "base/textfile.h"

#include <QFileInfo>
#include <QStringList>

void ImportProblems::add(const QString& where, const QString& reason)
{
    if (count++ == 0)
        first = where.isEmpty() ? reason : where + QStringLiteral(": ") + reason;
}

void ImportProblems::add(const ImportProblems& more)
{
    if (more.count == 0)
        return;
    if (count == 0)
        first = more.first;
    count += more.count;
}

namespace ImportSummary {

QString text(const ImportCounts& counts)
{
    QString s = QStringLiteral("%1 件を追加しました.\r%2 件はすでにありました.\r%3 件は読み込めませんでした.")
                    .arg(counts.added)
                    .arg(counts.already)
                    .arg(counts.problems.count);
    if (counts.problems.count > 0)
        s += QStringLiteral("\r(") + counts.problems.first + u')';
    if (!counts.stopped.isEmpty())
        s += u'\r' + counts.stopped;
    return s;
}

QString unreadable(const QString& reason)
{
    return QStringLiteral("ファイルを読み込めませんでした.\r") + reason;
}

QString line(int number)
{
    return QStringLiteral("%1 行目").arg(number);
}

QString item(int number)
{
    return QStringLiteral("%1 件目").arg(number);
}

bool readFile(const QString& path, QByteArray& bytes, QString& reason)
{
    // Told before reading: a huge file would be read whole first.
    if (QFileInfo(path).size() > kMaxImportBytes) {
        reason = QStringLiteral("ファイルが大きすぎます.");
        return false;
    }
    try {
        bytes = TextFile::readBytes(path);
    } catch (const AppError& e) {
        reason = e.message();
        return false;
    }
    return true;
}

QString listsText(const QList<ListCounts>& lists, const ImportProblems& problems, const QString& stopped)
{
    QStringList lines;
    for (const ListCounts& l : lists)
        // Put together, not through arg(): a name may hold "%1".
        lines.append(l.category + (l.made ? QStringLiteral(" (新しいカテゴリ)") : QString()) +
                     QStringLiteral(": %1 件を追加しました. %2 件はすでにありました.").arg(l.added).arg(l.already));
    lines.append(QStringLiteral("%1 件は読み込めませんでした.").arg(problems.count));
    if (problems.count > 0)
        lines.append(u'(' + problems.first + u')');
    if (!stopped.isEmpty())
        lines.append(stopped);
    return lines.join(u'\r');
}

} // namespace ImportSummary
