#pragma once

// The stand-in for every outside service the program talks to: the video
// site's pages, the Data API, the channel feeds, the maker's server and the
// download service. One port on 127.0.0.1 answers both https (a certificate
// signed by a CA made for the tests) and plain http. It serves from its own
// thread, since the program's requests block the thread that makes them.
//
// The Data API (search, videos, playlistItems; a channel's uploads list
// "UU..." holds its videos newest first) answers any non-empty key, except the test
// keys named after the API's refusals, which get its error reply as it is
// written today ({"error": {"code", "message", "errors": [{"message",
// "domain", "reason"}], "status", "details"}}, markup in messages escaped):
//   badkey...       400, usageLimits keyInvalid (the older form: no status)
//   newbadkey...    400, global badRequest, details API_KEY_INVALID (the newer form)
//   quotakey...     403, youtube.quota quotaExceeded (no status, no details)
//   disabledkey...  403, usageLimits accessNotConfigured, details SERVICE_DISABLED
//   blockedkey...   403, global forbidden, details API_KEY_HTTP_REFERRER_BLOCKED
//   spentkey...     search only: 429 rateLimitExceeded, RESOURCE_EXHAUSTED, the
//                   limit "Search Queries per day" (ErrorInfo RATE_LIMIT_EXCEEDED,
//                   quota_limit SearchQueriesPerDay); the other resources answer
//   ratelimitkey... 429 rateLimitExceeded of "Queries per minute"
// and setSearchesLeft() spends any key's searches after so many.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <memory>

struct FakeRequest
{
    QString method;
    QByteArray httpVersion; // "HTTP/1.1"
    QString target;         // path with query, as sent
    QString path;           // without the query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
    QDateTime time;
    bool tls = false;

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray& name) const;
};

// What the site does for one path instead of its built-in content.
struct FakeBehaviour
{
    int status = 200;
    QByteArray body;
    // Extra or replacing headers; a Content-Type here replaces the default
    // "text/html; charset=utf-8".
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;           // wait before answering
    // When not empty, the n-th request to the path (from 1, as the log
    // counts) waits delaysMs[(n - 1) % size] instead of delayMs, so answers
    // can come back in another order than they were asked.
    QList<int> delaysMs;
    bool stall = false;        // accept, read the request, never answer
    bool hold = false;         // answer as the rest says, once release() is called
    bool resetMidBody = false; // send the headers and half the body, then reset
    bool refuse = false;       // close the connection at once without a word
    qint64 repeatBodyTo = 0;   // when > 0, send `body` repeated up to this many bytes
    int dripIntervalMs = 0;    // when > 0, send the body one byte per this many ms
    // Answer with the built-in content of the path (its status and body), with
    // `headers` replacing its headers of the same names and the timing and
    // breakage settings above applied to it; a status other than 200 here
    // replaces the built-in one. `body` is ignored unless repeatBodyTo is set.
    bool useBuiltIn = false;
    // When > 0, the first this many requests to the path (counted in the
    // request log) get the built-in content; the behaviour applies after.
    int afterRequests = 0;
    // When > 0, only the first this many requests to the path get the
    // behaviour; later ones the built-in content.
    int firstRequests = 0;
};

// One video of the built-in catalog, as the Data API and the pages give it.
struct FakeVideo
{
    QString id;
    QString title; // plain text, before any escaping
    QString channelId;
    QString channelTitle;
    QString duration;   // ISO 8601, "PT4M13S"
    qint64 seconds = 0; // the duration with days counted
    qint64 viewCount = 0;
    QDateTime publishedAt; // UTC
};

struct FakeChannel
{
    QString id;
    QString name;
    QList<FakeVideo> feedEntries; // in feed order
};

// One entry of a play list of the built-in catalog. A deleted or private
// entry keeps its place in playlistItems; an entry whose video the catalog
// lacks is listed, but the videos request does not hold it.
struct FakePlaylistItem
{
    enum class Kind { Public, Deleted, Private };
    QString videoId;
    Kind kind = Kind::Public;
};

struct FakePlaylist
{
    QString id;
    QString title;
    QList<FakePlaylistItem> items; // in list order
    int pageSize = 0; // when > 0, at most this many entries a page, whatever maxResults asks
    // A server gone wrong: every page is the first, naming the second's token.
    bool ignoresPageToken = false;
};

class FakeSite final
{
public:
    FakeSite();
    // Listens on this port of 127.0.0.1 (0: one the system picks).
    explicit FakeSite(quint16 port);
    ~FakeSite();
    FakeSite(const FakeSite&) = delete;
    FakeSite& operator=(const FakeSite&) = delete;

    quint16 port() const;      // 0 when listening failed
    QString hostPort() const;  // "127.0.0.1:PORT"
    QString httpBase() const;  // "http://127.0.0.1:PORT"
    QString httpsBase() const; // "https://127.0.0.1:PORT"
    static QString caFile();   // PEM of the test CA
    // A second CA that signed nothing here: a client trusting only it must fail.
    static QString untrustedCaFile();
    // A port on 127.0.0.1 where nothing listens (connection refused). The
    // port stays bound, never listening, for the life of the process.
    static quint16 closedPort();

    // Overrides the built-in content for an exact path (no query).
    void setBehaviour(const QString& path, const FakeBehaviour& behaviour);
    // Behaviours, held answers (sent now) and search budgets go.
    void clearBehaviours();
    // The requests to path held by a behaviour are answered now.
    void release(const QString& path);
    // Requests to path held unanswered now.
    int held(const QString& path) const;
    // The key's next `searches` search requests are answered, every later
    // one refused as spentkey's are; a negative count ends the budget.
    void setSearchesLeft(const QString& key, int searches);

    QList<FakeRequest> requests() const;
    QList<FakeRequest> requestsTo(const QString& path) const;
    void clearRequests();
    // Pumps the caller's event loop until a request to path arrives or the
    // time runs out; true when one arrived. A request already in the log
    // counts: clear the log first to wait for a new one.
    bool waitForRequest(const QString& path, int timeoutMs);
    // The same, until the log holds at least `count` requests to path.
    bool waitForRequests(const QString& path, int count, int timeoutMs);
    // Connections accepted and not yet closed and freed.
    int openConnections() const;
    // The most requests to path that were under way at once (from the
    // request's arrival until its answer was written or its connection
    // ended) since the log was last cleared.
    int mostAtOnce(const QString& path) const;

    // Every channel feed answers `status` with the site's error page, as in
    // the site's outages; a status of 0 ends it.
    void setFeedOutage(int status = 404);

    // Writes etc/deploy.ini under dataDir pointing every service at this site
    // (site, API, feeds, maker, affiliate, download, the test CA). `extra`
    // lines (for example "[api]\nkeys=k1,k2,k3") are appended and override.
    // `etcDir` is the etc folder itself; it is made when missing.
    void writeDeployIni(const QString& etcDir, const QString& extra = {}) const;

    // Addresses of the maker's, affiliate and download pages on this site
    // (the ones writeDeployIni names).
    QString usageReportUrl() const;
    QString adImageUrl() const;
    QString adLinkUrl() const;
    QString updateListUrl() const;
    QString updateFolderUrl() const;
    QString affiliateBaseUrl() const;
    static QString affiliateItemNumber();
    QString downloadServiceUrl() const;
    QString landingPageUrl() const; // for distributor profiles made by tests

    // The built-in content, for tests that need to know what to expect.
    static QList<FakeVideo> catalogVideos(); // generated ones included
    static QList<FakeChannel> catalogChannels();
    static QList<FakePlaylist> catalogPlaylists();
    // A search word that matches 230 generated videos (five pages of 50, the
    // last one short), and nothing else.
    static QString pagingWord();
    static int pagingCount();
    static QByteArray adImage();     // the GIF the ad picture address answers
    static QString updateListText(); // what the update list answers: "100\r\n"

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
