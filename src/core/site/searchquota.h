#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class HttpError;

// The Data API counts a project's searches apart from its other requests:
// 100 calls of search.list a day, each page one call, the day ending at
// midnight Pacific time.
namespace PacificTime {

// The date in America/Los_Angeles at that moment, daylight saving as the
// zone has it.
QDate dateAt(const QDateTime& when);
// The first midnight there after that moment, in UTC.
QDateTime nextMidnight(const QDateTime& when);

} // namespace PacificTime

// What this machine knows of each key's searches: how many it sent on the
// current Pacific day, and until when the API said the day's are spent.
// Keyed by a hash of the key, so the file never holds a key.
class SearchQuota final
{
public:
    static constexpr int kPerDay = 100;

    // The first 16 hex digits of the key's SHA-256.
    static QString idOf(const QString& key);
    // A missing file, or one that cannot be read, is a new ledger; a line
    // it cannot read is left out.
    static SearchQuota read(const QString& path);
    // Its own section of the file; every other byte stays. Raises AppError.
    void write(const QString& path) const;

    int countToday(const QString& key, const QDateTime& now) const;
    void count(const QString& key, const QDateTime& now);
    // Set aside until the next midnight Pacific time after `now`.
    void setSpent(const QString& key, const QDateTime& now);
    bool spent(const QString& key, const QDateTime& now) const;
    // Invalid when the key is not set aside.
    QDateTime spentUntil(const QString& key) const;

private:
    struct Entry
    {
        QDate day; // Pacific date the count is of
        int count = 0;
        QDateTime spentUntil; // UTC
    };
    QHash<QString, Entry> m_entries; // by idOf
};

inline constexpr char kSearchQuotaPath[] = "etc/searchquota.ini";

// The user's keys as the search uses them: each search may go through all
// of them, beginning with the run's key; a key the API called spent for the
// day waits for the next Pacific midnight, across restarts.
class SearchKeys final
{
public:
    SearchKeys();

    // Distinct, trimmed, blank ones dropped; the counts of every key stay.
    void setKeys(const QStringList& keys);
    const QStringList& keys() const { return m_keys; }
    // The ledger from the file, kept there from now on (empty: not kept).
    void open(const QString& path);

    // Every key a search may ask: the run's key, then the others.
    QStringList candidates(const QString& runKey) const;
    // The keys in the order a search asks them: the run's key first, then
    // the others as entered; those set aside are left out, and one the API
    // refused in this run goes last.
    QStringList turn(const QString& runKey) const;
    // Every key is set aside; then when the first one has searches again.
    bool allSpent(const QString& runKey) const;
    QDateTime firstBack(const QString& runKey) const;

    // A search request the API answered with that key: it counts.
    void counted(const QString& key);
    void setSpent(const QString& key);
    // The API refused the key itself (invalid, not enabled, restricted).
    void refused(const QString& key);

    int countToday(const QString& key) const;
    bool spent(const QString& key) const;
    QDateTime spentUntil(const QString& key) const;
    QDateTime now() const { return clock(); }

    // UTC now; tests move it.
    std::function<QDateTime()> clock;

private:
    void keep();

    QStringList m_keys;
    QString m_path;
    SearchQuota m_quota;
    QSet<QString> m_refused; // ids refused this run
};

// One search's way through the keys: it stays with a key while that one
// answers, and moves on, each key asked at most once, when the API spends
// or refuses it.
class SearchRound final
{
public:
    enum class Verdict {
        NextKey, // ask again with key()
        Failed,  // give up: failure() says why
    };

    SearchRound(SearchKeys& keys, const QString& runKey);

    // The key to ask with; empty when none is left.
    QString key() const;
    // No key could be asked from the start: all are set aside.
    bool noneLeft() const { return key().isEmpty(); }

    void answered();
    // What a failed request with key() means for the search.
    Verdict failed(const HttpError& error);
    // Each key was set aside for the day, this search or before.
    bool allSpent() const;
    // The message when no key is left or the last one failed so; empty when
    // the failure is not the API's word on the keys.
    QString spentMessage() const;

private:
    SearchKeys& m_keys;
    QString m_runKey;
    QStringList m_turn;
    qsizetype m_at = 0;
};
