#pragma once

// The stand-in for every outside service the program talks to: the video
// site's pages, the Data API, the channel feeds, the maker's server and the
// download service. One port on 127.0.0.1 answers both https (a certificate
// signed by a CA made for the tests) and plain http. It serves from its own
// thread, since the program's requests block the thread that makes them.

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
    QString target;    // path with query, as sent
    QString path;      // without the query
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
    int delayMs = 0;            // wait before answering
    bool stall = false;         // accept, read the request, never answer
    bool resetMidBody = false;  // send the headers and half the body, then reset
    bool refuse = false;        // close the connection at once without a word
    qint64 repeatBodyTo = 0;    // when > 0, send `body` repeated up to this many bytes
};

class FakeSite final
{
public:
    FakeSite();
    ~FakeSite();
    FakeSite(const FakeSite&) = delete;
    FakeSite& operator=(const FakeSite&) = delete;

    quint16 port() const;
    QString hostPort() const;     // "127.0.0.1:PORT"
    QString httpBase() const;     // "http://127.0.0.1:PORT"
    QString httpsBase() const;    // "https://127.0.0.1:PORT"
    static QString caFile();      // PEM of the test CA
    // A second CA that signed nothing here: a client trusting only it must fail.
    static QString untrustedCaFile();
    // A port on 127.0.0.1 where nothing listens (connection refused).
    static quint16 closedPort();

    // Overrides the built-in content for an exact path (no query).
    void setBehaviour(const QString& path, const FakeBehaviour& behaviour);
    void clearBehaviours();

    QList<FakeRequest> requests() const;
    QList<FakeRequest> requestsTo(const QString& path) const;
    void clearRequests();
    // Pumps the caller's event loop until a request to path arrives or the
    // time runs out; true when one arrived.
    bool waitForRequest(const QString& path, int timeoutMs);

    // Writes etc/deploy.ini under dataDir pointing every service at this site
    // (site, API, feeds, maker, affiliate, download, the test CA). `extra`
    // lines (for example "[api]\nkeys=k1,k2,k3") are appended and override.
    void writeDeployIni(const QString& etcDir, const QString& extra = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
