#pragma once

#include "site/resultline.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What the searches of this run found, to be listed again without a
// request: each page costs one of a key's 100 searches a day, and the same
// search on the same Pacific day finds the same.
class SearchMemory final
{
public:
    static constexpr int kKept = 20;

    struct Query
    {
        QString keyword; // joined, as the request sends it
        QString order;
        QString duration;
        bool operator==(const Query&) const = default;
    };

    struct Found
    {
        QStringList records; // title, tab, video ID
        QHash<QString, ResultLine::Snippet> snippets;
        QHash<QString, qint64> lengths;
        QString nextToken; // the page not asked yet; empty after the last
        QDate day;         // Pacific
    };

    // The results of that search today, or null.
    const Found* find(const Query& query, const QDateTime& now) const;
    // Kept as found today; the oldest go past kKept.
    void keep(const Query& query, Found found, const QDateTime& now);

private:
    QList<QPair<Query, Found>> m_kept; // oldest first
};
