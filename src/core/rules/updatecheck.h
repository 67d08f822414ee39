#pragma once

#include "base/httpclient.h"
#include "site/siteaddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The favourite channels' update check: each channel's feed, a few at once,
// each asker with its own client and so its own kept-alive connection. A feed
// that fails is asked of the Data API's uploads list instead when there is a
// key. Outcomes reach the owner's thread in the list's order, whatever order
// the answers came in, so the owner only writes rows.
class UpdateCheck final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMostAtOnce = 6;
    // The first this many feeds failing alike mean the feeds are down.
    static constexpr int kOutageProbe = 10;
    static constexpr int kLongestPauseSeconds = 60;

    struct Setup
    {
        QStringList channelIds;
        SiteAddress site;
        HttpClient::Options http;
        QString apiKey; // empty: no fallback
        int atOnce = kMostAtOnce;
    };

    struct Outcome
    {
        std::optional<QString> date; // the latest upload; none keeps the row's date
        QString notChecked;          // why the channel could not be checked; empty when it was
    };

    explicit UpdateCheck(Setup setup, QObject* parent = nullptr);
    // Cancels and waits for the askers to end.
    ~UpdateCheck() override;
    Q_DISABLE_COPY_MOVE(UpdateCheck)

    void start();
    // No new request starts; those under way end within a second; nothing
    // more is reported but finished().
    void cancel();
    bool isRunning() const { return m_running; }

    // What the askers share.
    struct Shared;

Q_SIGNALS:
    // Channel `index` of the setup's list, in that order, each once.
    void channelChecked(int index, const UpdateCheck::Outcome& outcome);
    // Every asker has ended: after the last channel, or after a cancel.
    void finished();

private:
    void deliver(int index, const Outcome& outcome);
    void askersEnded();

    std::shared_ptr<Shared> m_shared;
    std::vector<std::thread> m_askers;
    QList<std::optional<Outcome>> m_arrived; // waiting for an earlier channel
    int m_nextToReport = 0;
    bool m_running = false;
};

// The pieces of the check that read replies, apart from any request.
namespace UpdateCheckRules {

// "UCxxxx" -> "UUxxxx", the channel's uploads list; empty for any other ID.
QString uploadsListOf(const QString& channelId);
// The date of the newest entry's contentDetails.videoPublishedAt as
// "2016/03/20"; none when the reply lists nothing or is no playlistItems reply.
std::optional<QString> latestUploadDate(const QString& reply);
// Whether a reply is a playlistItems reply at all (an object with an
// "items" array), listing entries or not.
bool isUploadsList(const QString& reply);
// Whether a reply is a feed at all (an Atom "feed" root), dated or not.
bool isFeed(const QString& reply);
// What Retry-After asks, in whole seconds, at most kLongestPauseSeconds;
// none without the header or with one that is neither seconds nor a date.
std::optional<int> retryAfterSeconds(const QList<QByteArray>& headerLines, const QDateTime& now);
// The short reason of a failed request for a tool tip: "HTTP 404", "タイムアウト".
QString shortReason(const HttpError& error);

} // namespace UpdateCheckRules
