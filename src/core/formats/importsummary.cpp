#include "formats/importsummary.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool readFile(const QString& path, QByteArray& bytes, QString& reason, qint64 cap)
{
    // Each names the file: the user may have picked another than meant.
    const QString notRegular = QStringLiteral("ファイル %1 は通常のファイルではありません.").arg(path);
    const QString tooLarge = QStringLiteral("ファイル %1 は大きすぎます.").arg(path);
    auto failed = [&](int error) {
        reason = QStringLiteral("ファイル %1 を読み込めません: %2").arg(path, qt_error_string(error));
        return false;
    };
    // Told before opening: a huge file would be read first.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        reason = notRegular;
        return false;
    }
    if (info.size() > cap) {
        reason = tooLarge;
        return false;
    }
    // What is opened may not be what was looked at: a pipe put in its place
    // is opened without waiting for a writer, and the opened file is looked
    // at again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(errno);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return failed(errno);
    if (!S_ISREG(st.st_mode)) {
        reason = notRegular;
        return false;
    }
    // At most one byte past the cap: a file that grows meanwhile, or says
    // it is smaller than it is (as /proc's do), is still refused.
    QByteArray read(std::min<qint64>(st.st_size, cap) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == read.size()) {
            if (filled > cap)
                break;
            read.resize(std::min<qint64>(std::max<qint64>(filled * 2, 64 * 1024), cap + 1));
        }
        const ssize_t n = ::read(fd, read.data() + filled, static_cast<size_t>(read.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(errno);
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > cap) {
        reason = tooLarge;
        return false;
    }
    read.truncate(filled);
    bytes = std::move(read);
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
