#include "site/searchquota.h"

#include "base/apperror.h"
#include "base/httpclient.h"
#include "base/privateprofile.h"
#include "site/apirefusal.h"
#include "text/toolstd.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QTimeZone>

#include <limits>

using namespace Qt::StringLiterals;

namespace PacificTime {

namespace {

// The zone as the US has kept it since 2007, for a system without its
// time zone files: UTC-8, and UTC-7 from the second Sunday of March, 2:00
// standard time, to the first Sunday of November, 2:00 daylight time.
int ruleOffsetSeconds(const QDateTime& utc)
{
    const int year = utc.date().year();
    auto sunday = [year](int month, int nth) {
        QDate d(year, month, 1);
        d = d.addDays((7 - d.dayOfWeek()) % 7);
        return d.addDays(7 * (nth - 1));
    };
    const QDateTime begins(sunday(3, 2), QTime(10, 0), Qt::UTC);
    const QDateTime ends(sunday(11, 1), QTime(9, 0), Qt::UTC);
    return utc >= begins && utc < ends ? -7 * 3600 : -8 * 3600;
}

const QTimeZone& zone()
{
    static const QTimeZone z("America/Los_Angeles");
    return z;
}

int offsetAt(const QDateTime& utc)
{
    return zone().isValid() ? zone().offsetFromUtc(utc) : ruleOffsetSeconds(utc);
}

} // namespace

QDate dateAt(const QDateTime& when)
{
    const QDateTime utc = when.toUTC();
    return utc.addSecs(offsetAt(utc)).date();
}

QDateTime nextMidnight(const QDateTime& when)
{
    const QDateTime utc = when.toUTC();
    const QDate next = dateAt(utc).addDays(1);
    // Midnight is never inside a change of the clock there (they come at
    // 2:00), so the offset a few hours later is midnight's own.
    const QDateTime guess(next, QTime(0, 0), Qt::UTC);
    const int offset = offsetAt(guess.addSecs(8 * 3600));
    return guess.addSecs(-offset);
}

} // namespace PacificTime

namespace {

constexpr QStringView kSection = u"search";

// "yyyy-MM-dd,count[,spent-until as UTC ISO]"
QString entryText(const QDate& day, int count, const QDateTime& until)
{
    QString text = day.toString(Qt::ISODate) + u',' + QString::number(count);
    if (until.isValid())
        text += u',' + until.toUTC().toString(Qt::ISODate);
    return text;
}

} // namespace

QString SearchQuota::idOf(const QString& key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(trimText(key).toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

SearchQuota SearchQuota::read(const QString& path)
{
    SearchQuota quota;
    PrivateProfile ini;
    try {
        ini = PrivateProfile::load(path);
    } catch (const AppError&) {
        return quota;
    }
    // Read as every other profile is: a file an editor saved with a mark,
    // in UTF-16 or with other line ends is the same ledger.
    for (const auto& [name, value] : ini.entries(kSection)) {
        const QString id = name.toLower();
        const QStringList parts = value.split(u',');
        Entry e;
        e.day = QDate::fromString(parts.value(0).trimmed(), Qt::ISODate);
        bool ok = false;
        e.count = parts.value(1).trimmed().toInt(&ok);
        if (id.isEmpty() || !e.day.isValid() || !ok || e.count < 0)
            continue;
        if (parts.size() > 2)
            e.spentUntil = QDateTime::fromString(parts.at(2).trimmed(), Qt::ISODate).toUTC();
        if (!quota.m_entries.contains(id))
            quota.m_entries.insert(id, e);
    }
    return quota;
}

void SearchQuota::write(const QString& path) const
{
    PrivateProfile ini = PrivateProfile::load(path);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        ini.setValue(kSection, it.key(), entryText(it->day, it->count, it->spentUntil));
    ini.save(path);
}

int SearchQuota::countToday(const QString& key, const QDateTime& now) const
{
    const auto it = m_entries.constFind(idOf(key));
    return it != m_entries.cend() && it->day == PacificTime::dateAt(now) ? it->count : 0;
}

void SearchQuota::count(const QString& key, const QDateTime& now)
{
    Entry& e = m_entries[idOf(key)];
    const QDate today = PacificTime::dateAt(now);
    if (e.day != today) {
        e.day = today;
        e.count = 0;
    }
    // A count edited in by hand may stand at the top already.
    if (e.count < std::numeric_limits<int>::max())
        ++e.count;
}

void SearchQuota::setSpent(const QString& key, const QDateTime& now)
{
    Entry& e = m_entries[idOf(key)];
    if (!e.day.isValid() || e.day != PacificTime::dateAt(now)) {
        e.day = PacificTime::dateAt(now);
        e.count = 0;
    }
    e.spentUntil = PacificTime::nextMidnight(now);
}

bool SearchQuota::spent(const QString& key, const QDateTime& now) const
{
    // The API's day never ends later than the next midnight there: a later
    // end was written by hand or by a clock that ran ahead, and would hold
    // the key back for good.
    const QDateTime until = spentUntil(key);
    return until.isValid() && now.toUTC() < until && until <= PacificTime::nextMidnight(now);
}

QDateTime SearchQuota::spentUntil(const QString& key) const
{
    return m_entries.value(idOf(key)).spentUntil;
}

SearchKeys::SearchKeys() : clock([] { return QDateTime::currentDateTimeUtc(); }) {}

void SearchKeys::setKeys(const QStringList& keys)
{
    m_keys.clear();
    for (const QString& k : keys) {
        const QString key = trimText(k);
        if (!key.isEmpty() && !m_keys.contains(key))
            m_keys.append(key);
    }
}

void SearchKeys::open(const QString& path)
{
    m_path = path;
    m_quota = path.isEmpty() ? SearchQuota() : SearchQuota::read(path);
}

QStringList SearchKeys::candidates(const QString& runKey) const
{
    QStringList all;
    if (const QString run = trimText(runKey); !run.isEmpty())
        all.append(run);
    for (const QString& k : m_keys) {
        if (!all.contains(k))
            all.append(k);
    }
    return all;
}

QStringList SearchKeys::turn(const QString& runKey) const
{
    QStringList first;
    QStringList last;
    const QDateTime now = clock();
    for (const QString& k : candidates(runKey)) {
        if (m_quota.spent(k, now))
            continue;
        (m_refused.contains(SearchQuota::idOf(k)) ? last : first).append(k);
    }
    return first + last;
}

bool SearchKeys::allSpent(const QString& runKey) const
{
    const QStringList all = candidates(runKey);
    return !all.isEmpty() && turn(runKey).isEmpty();
}

QDateTime SearchKeys::firstBack(const QString& runKey) const
{
    QDateTime first;
    for (const QString& k : candidates(runKey)) {
        const QDateTime until = m_quota.spentUntil(k);
        if (until.isValid() && (!first.isValid() || until < first))
            first = until;
    }
    return first;
}

void SearchKeys::counted(const QString& key)
{
    m_quota.count(key, clock());
    keep();
}

void SearchKeys::setSpent(const QString& key)
{
    m_quota.setSpent(key, clock());
    keep();
}

void SearchKeys::refused(const QString& key)
{
    m_refused.insert(SearchQuota::idOf(key));
}

int SearchKeys::countToday(const QString& key) const
{
    return m_quota.countToday(key, clock());
}

bool SearchKeys::spent(const QString& key) const
{
    return m_quota.spent(key, clock());
}

QDateTime SearchKeys::spentUntil(const QString& key) const
{
    return spent(key) ? m_quota.spentUntil(key) : QDateTime();
}

void SearchKeys::keep()
{
    if (m_path.isEmpty())
        return;
    try {
        m_quota.write(m_path);
    } catch (const AppError&) {
        // The counts are a help to the user; the search goes on without them.
    }
}

SearchRound::SearchRound(SearchKeys& keys, const QString& runKey)
    : m_keys(keys), m_runKey(runKey), m_turn(keys.turn(runKey))
{
}

QString SearchRound::key() const
{
    return m_turn.value(m_at);
}

void SearchRound::answered()
{
    m_keys.counted(key());
}

SearchRound::Verdict SearchRound::failed(const HttpError& error)
{
    const QString asked = key();
    if (asked.isEmpty() || error.kind() != HttpError::Kind::Status)
        return Verdict::Failed;
    switch (ApiRefusalReply::refusalOf(error)) {
    case ApiRefusal::QuotaExceeded:
        m_keys.setSpent(asked);
        break;
    case ApiRefusal::KeyInvalid:
    case ApiRefusal::ApiNotEnabled:
    case ApiRefusal::KeyRestricted:
        m_keys.refused(asked);
        break;
    case ApiRefusal::RateLimited:
        // A limit of a minute: asked again at once it would only refuse again.
        return Verdict::Failed;
    case ApiRefusal::None:
        // The API counts every request it answered, a refused one too.
        if (error.status() >= 400 && error.status() < 500)
            m_keys.counted(asked);
        return Verdict::Failed;
    }
    ++m_at;
    return key().isEmpty() ? Verdict::Failed : Verdict::NextKey;
}

bool SearchRound::allSpent() const
{
    return m_keys.allSpent(m_runKey);
}

QString SearchRound::spentMessage() const
{
    const QDateTime back = m_keys.firstBack(m_runKey).toLocalTime();
    const bool several = m_keys.candidates(m_runKey).size() > 1;
    const QString first = several ? u"すべての API キーが本日の検索回数の上限に達しました"_s
                            : u"本日の検索回数の上限に達しました"_s;
    if (!back.isValid())
        return first;
    const QDateTime localNow = m_keys.now().toLocalTime();
    const QString when = back.date() == localNow.date() ? back.toString(u"H:mm"_s)
                                                        : back.toString(u"M/d H:mm"_s);
    return first + u'\r' + u"%1 以降にまた検索できます"_s.arg(when);
}
