#include "rules/updatecheck.h"

#include "base/xmldocument.h"
#include "site/apirefusal.h"
#include "site/feedscan.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

using namespace Qt::StringLiterals;

namespace UpdateCheckRules {

QString uploadsListOf(const QString& channelId)
{
    if (channelId.size() <= 2 || !channelId.startsWith("UC"_L1))
        return {};
    return "UU"_L1 + channelId.mid(2);
}

std::optional<QString> latestUploadDate(const QString& reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonArray items = doc.object().value("items"_L1).toArray();
    if (items.isEmpty())
        return std::nullopt;
    const QString published =
        items.first().toObject().value("contentDetails"_L1).toObject().value("videoPublishedAt"_L1).toString();
    const QString date = FeedScan::dateOf(published);
    // A row's date is yyyy/MM/dd: anything else in the reply is no date,
    // and a row saved with it would sort and read wrong.
    if (date.size() != 10 || date.at(4) != u'/' || date.at(7) != u'/')
        return std::nullopt;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date.at(i) < u'0' || date.at(i) > u'9')
            return std::nullopt;
    }
    return date;
}

bool isUploadsList(const QString& reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    return doc.isObject() && doc.object().value("items"_L1).isArray();
}

bool isFeed(const QString& reply)
{
    QXmlStreamReader xml(reply);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.name() == "feed"_L1;
    }
    return false;
}

std::optional<int> retryAfterSeconds(const QList<QByteArray>& headerLines, const QDateTime& now)
{
    QByteArray value;
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Retry-After", Qt::CaseInsensitive) == 0)
            value = line.mid(colon + 1).trimmed();
    }
    if (value.isEmpty())
        return std::nullopt;
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    if (number)
        return int(std::clamp<qint64>(seconds, 0, UpdateCheck::kLongestPauseSeconds));
    // Too many digits for a number is a very long wait, not no header.
    if (std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return UpdateCheck::kLongestPauseSeconds;
    // An HTTP date: "Mon, 21 Dec 2026 10:00:30 GMT".
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(value), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
    at.setTimeZone(QTimeZone::utc());
    if (!at.isValid())
        return std::nullopt;
    return int(std::clamp<qint64>(now.secsTo(at), 0, UpdateCheck::kLongestPauseSeconds));
}

QString shortReason(const HttpError& error)
{
    if (error.status() != 0)
        return u"HTTP %1"_s.arg(error.status());
    // The client says why in parentheses at the end of its message.
    const QString message = error.message();
    const qsizetype open = message.lastIndexOf(u'(');
    if (open >= 0 && message.endsWith(u')'))
        return message.mid(open + 1, message.size() - open - 2);
    return message;
}

} // namespace UpdateCheckRules

using namespace UpdateCheckRules;

namespace {
using Clock = std::chrono::steady_clock;
// A channel answered 429 or 503 more often than this counts as failed.
constexpr int kMostRetries = 3;
} // namespace

// What the askers share; every field behind the mutex but the cancel flag,
// which the clients read while a request is under way.
struct UpdateCheck::Shared
{
    Setup setup;
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<int> waiting; // channel indexes not yet asked
    QList<int> retries;
    int underWay = 0;
    int limit = 1;
    Clock::time_point pausedUntil{};
    QList<QString> firstFailures; // the first feeds' results: a failure's reason, or empty
    bool feedsDown = false;
    QString apiStopped; // the API refused for the day: why
    int askersLeft = 0;

    enum class Step { Done, Again };

    // Next channel to ask, or none when the check is over for this asker.
    std::optional<int> take()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (cancelled)
                return std::nullopt;
            if (waiting.empty() && underWay == 0)
                return std::nullopt;
            const Clock::time_point now = Clock::now();
            if (!waiting.empty() && underWay < limit && now >= pausedUntil) {
                const int index = waiting.front();
                waiting.pop_front();
                ++underWay;
                return index;
            }
            if (now < pausedUntil)
                wake.wait_until(lock, pausedUntil);
            else
                wake.wait(lock);
        }
    }

    void done(int index, Step step)
    {
        {
            std::lock_guard lock(mutex);
            --underWay;
            if (step == Step::Again)
                waiting.push_front(index);
        }
        wake.notify_all();
    }

    // A 429 or 503 with Retry-After: everyone waits, then half as many go on.
    bool backOff(int index, const HttpClient& client)
    {
        const std::optional<int> seconds = retryAfterSeconds(client.lastResponseHeaders(), QDateTime::currentDateTimeUtc());
        if (!seconds)
            return false;
        std::lock_guard lock(mutex);
        if (retries[index] >= kMostRetries)
            return false;
        ++retries[index];
        const Clock::time_point now = Clock::now();
        // Answers of one burst halve once.
        if (now >= pausedUntil)
            limit = std::max(1, limit / 2);
        pausedUntil = std::max(pausedUntil, now + std::chrono::seconds(*seconds));
        return true;
    }

    // The feeds are down for everyone when the first ones all fail alike.
    void noteFeed(const QString& failure)
    {
        std::lock_guard lock(mutex);
        if (firstFailures.size() >= kOutageProbe)
            return;
        firstFailures.append(failure);
        if (firstFailures.size() == kOutageProbe && !failure.isEmpty())
            feedsDown = std::all_of(firstFailures.cbegin(), firstFailures.cend(),
                                    [&](const QString& f) { return f == failure; });
    }

    // While the feeds are down, the API answers in their place; without it
    // (no key, or no quota left) the feeds are still asked.
    std::optional<QString> feedsDownWhy()
    {
        std::lock_guard lock(mutex);
        if (!feedsDown || setup.apiKey.isEmpty() || !apiStopped.isEmpty())
            return std::nullopt;
        return firstFailures.last();
    }

    QString apiStoppedWhy()
    {
        std::lock_guard lock(mutex);
        return apiStopped;
    }

    void stopApi(const QString& why)
    {
        std::lock_guard lock(mutex);
        if (apiStopped.isEmpty())
            apiStopped = why;
    }
};

namespace {

struct Asked
{
    using Setup = UpdateCheck::Setup;
    UpdateCheck::Shared* shared;
    HttpClient& client;
    XmlDocument& document;

    // One channel: its feed, then the API when the feed fails.
    std::optional<UpdateCheck::Outcome> check(int index, bool* again)
    {
        const Setup& setup = shared->setup;
        const QString& id = setup.channelIds.at(index);
        QString failure;
        if (const std::optional<QString> down = shared->feedsDownWhy()) {
            failure = *down;
        } else {
            try {
                const QString reply = client.get(setup.site.channelFeed(id));
                if (isFeed(reply)) {
                    shared->noteFeed({});
                    return UpdateCheck::Outcome{FeedScan::latestDate(document, reply), {}};
                }
                failure = u"フィードではありません"_s;
            } catch (const HttpError& e) {
                if (shared->cancelled)
                    return std::nullopt;
                if ((e.status() == 429 || e.status() == 503) && shared->backOff(index, client)) {
                    *again = true;
                    return std::nullopt;
                }
                failure = shortReason(e);
            }
            shared->noteFeed(failure);
        }
        return fromApi(index, failure, again);
    }

    std::optional<UpdateCheck::Outcome> fromApi(int index, const QString& failure, bool* again)
    {
        const Setup& setup = shared->setup;
        const QString list = uploadsListOf(setup.channelIds.at(index));
        if (setup.apiKey.isEmpty() || list.isEmpty())
            return UpdateCheck::Outcome{std::nullopt, failure};
        if (const QString stopped = shared->apiStoppedWhy(); !stopped.isEmpty())
            return UpdateCheck::Outcome{std::nullopt, stopped};
        try {
            const QString reply = client.get(setup.site.apiLatestUpload(list, setup.apiKey), HttpClient::ErrorBody::Keep);
            // A page in the list's place (a proxy's, a maintenance one) says
            // nothing of the channel: not checked, as when the API refuses.
            if (!isUploadsList(reply))
                return UpdateCheck::Outcome{std::nullopt, failure};
            return UpdateCheck::Outcome{latestUploadDate(reply), {}};
        } catch (const HttpError& e) {
            if (shared->cancelled)
                return std::nullopt;
            const ApiRefusal refusal = ApiRefusalReply::refusalOf(e.body());
            if (refusal == ApiRefusal::QuotaExceeded) {
                const QString why = ApiRefusalReply::requestNote(refusal);
                shared->stopApi(why);
                return UpdateCheck::Outcome{std::nullopt, why};
            }
            // A rate limit passes with time: the channel is asked again.
            if ((refusal == ApiRefusal::None || refusal == ApiRefusal::RateLimited) &&
                (e.status() == 429 || e.status() == 503) &&
                shared->backOff(index, client)) {
                *again = true;
                return std::nullopt;
            }
            // A channel without an uploads list has nothing newer to tell.
            if (e.status() == 404 && refusal == ApiRefusal::None)
                return UpdateCheck::Outcome{std::nullopt, {}};
            const QString note = ApiRefusalReply::requestNote(refusal);
            return UpdateCheck::Outcome{std::nullopt, note.isEmpty() ? failure : note};
        }
    }
};

} // namespace

UpdateCheck::UpdateCheck(Setup setup, QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    setup.atOnce = std::clamp(setup.atOnce, 1, kMostAtOnce);
    setup.http.http2 = true;
    m_shared->setup = std::move(setup);
}

UpdateCheck::~UpdateCheck()
{
    cancel();
    for (std::thread& t : m_askers) {
        if (t.joinable())
            t.join();
    }
}

void UpdateCheck::start()
{
    Shared& s = *m_shared;
    const int count = int(s.setup.channelIds.size());
    for (int i = 0; i < count; ++i)
        s.waiting.push_back(i);
    s.retries = QList<int>(count, 0);
    s.limit = s.setup.atOnce;
    m_arrived = QList<std::optional<Outcome>>(count);
    m_nextToReport = 0;
    m_running = true;
    const int askers = std::min(s.setup.atOnce, std::max(count, 1));
    s.askersLeft = askers;
    for (int a = 0; a < askers; ++a) {
        m_askers.emplace_back([this, shared = m_shared] {
            // Each asker keeps its own client, so its connection stays open
            // from one channel to the next.
            std::optional<HttpClient> client;
            try {
                client.emplace(shared->setup.http);
            } catch (const AppError&) {
            }
            XmlDocument document;
            if (client)
                client->setAbortFlag(&shared->cancelled);
            while (const std::optional<int> index = shared->take()) {
                bool again = false;
                std::optional<Outcome> outcome;
                if (client) {
                    Asked asked{shared.get(), *client, document};
                    outcome = asked.check(*index, &again);
                } else {
                    outcome = Outcome{std::nullopt, u"通信の準備ができません"_s};
                }
                shared->done(*index, again ? Shared::Step::Again : Shared::Step::Done);
                if (outcome && !shared->cancelled)
                    QMetaObject::invokeMethod(this, [this, i = *index, o = *outcome] { deliver(i, o); }, Qt::QueuedConnection);
            }
            bool last = false;
            {
                std::lock_guard lock(shared->mutex);
                last = --shared->askersLeft == 0;
            }
            if (last)
                QMetaObject::invokeMethod(this, [this] { askersEnded(); }, Qt::QueuedConnection);
        });
    }
}

void UpdateCheck::cancel()
{
    {
        // Under the askers' lock: one between its look at the flag and its
        // wait would otherwise sleep through this wake-up.
        const std::lock_guard lock(m_shared->mutex);
        m_shared->cancelled = true;
    }
    m_shared->wake.notify_all();
}

void UpdateCheck::deliver(int index, const Outcome& outcome)
{
    if (m_shared->cancelled)
        return;
    m_arrived[index] = outcome;
    while (m_nextToReport < m_arrived.size() && m_arrived[m_nextToReport]) {
        const Outcome ready = *std::exchange(m_arrived[m_nextToReport], std::nullopt);
        Q_EMIT channelChecked(m_nextToReport++, ready);
        if (m_shared->cancelled)
            return;
    }
}

void UpdateCheck::askersEnded()
{
    for (std::thread& t : m_askers)
        t.join();
    m_askers.clear();
    m_running = false;
    Q_EMIT finished();
}
