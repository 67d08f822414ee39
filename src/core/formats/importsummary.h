#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What an import of channels or videos tells the user at its end.
struct ImportProblems
{
    int count = 0;
    QString first; // "3 行目: チャンネル ID がありません"

    void add(const QString& where, const QString& reason);
    void add(const ImportProblems& more);
};

struct ImportCounts
{
    int added = 0;
    int already = 0; // in the list before (for videos, also earlier in the same file)
    ImportProblems problems;
    QString stopped = {}; // why the import ended before the list did; said last
};

// One category's part of an import of several lists.
struct ListCounts
{
    QString category;
    bool made = false; // the category was made for the import
    int added = 0;
    int already = 0;
};

namespace ImportSummary {

// The one box at the end of an import.
QString text(const ImportCounts& counts);
// The box when nothing could be read.
QString unreadable(const QString& reason);
// Where an entry stands: "3 行目", "12 件目".
QString line(int number);
QString item(int number);

// An import file's bytes, read whole when it is not larger than `cap` (the
// default is far more than any list of channels or videos; a larger file is
// no export of one); false, with the reason, when it cannot be read, is too
// large, or is no regular file (a folder, a pipe, a device): a pipe would
// hold the window until something writes to it, a device never ends.
inline constexpr qint64 kMaxImportBytes = 64 * 1024 * 1024;
bool readFile(const QString& path, QByteArray& bytes, QString& reason, qint64 cap = kMaxImportBytes);

// The box at the end of an import of several lists: a line a category, then
// what could not be read and why the reading ended, as text() says them.
QString listsText(const QList<ListCounts>& lists, const ImportProblems& problems, const QString& stopped);

} // namespace ImportSummary
