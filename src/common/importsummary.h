#pragma once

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
    int already = 0; // in the list before, or earlier in the same file
    ImportProblems problems;
};

namespace ImportSummary {

// The one box at the end of an import.
QString text(const ImportCounts& counts);
// The box when nothing could be read.
QString unreadable(const QString& reason);
// Where an entry stands: "3 行目", "12 件目".
QString line(int number);
QString item(int number);

} // namespace ImportSummary
