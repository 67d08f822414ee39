// The test service is what every other test trusts about the outside world,
// so its own checks look at the wire: bytes, resets, the JSON and XML layout.

#include "fakesite.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Reply
{
    int status = 0;
    Headers headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

// Splits what arrived into status, headers and whatever followed them.
Reply parseReply(const QByteArray& bytes)
{
    Reply r;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    r.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    r.body = bytes.mid(end + 4);
    return r;
}

// A client on one connection, plain or TLS, that reads one answer per request.
class Client final
{
public:
    Client(quint16 port, bool tls, const QString& caFile = FakeSite::caFile(),
           const QString& peerName = {})
        : m_port(port)
    {
        if (tls) {
            QSslConfiguration config = m_socket.sslConfiguration();
            config.setCaCertificates(QSslCertificate::fromPath(caFile));
            m_socket.setSslConfiguration(config);
            m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, peerName);
            m_ok = m_socket.waitForEncrypted(10000);
        } else {
            m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            m_ok = m_socket.waitForConnected(10000);
        }
    }

    bool ok() const { return m_ok; }
    QSslSocket& socket() { return m_socket; }

    Reply get(const QByteArray& target, const QList<QByteArray>& headers = {})
    {
        QByteArray request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n";
        for (const QByteArray& h : headers)
            request += h + "\r\n";
        m_socket.write(request + "\r\n");
        QByteArray in;
        qsizetype end = -1;
        while ((end = in.indexOf("\r\n\r\n")) < 0 && m_socket.waitForReadyRead(10000))
            in += m_socket.readAll();
        Reply r = parseReply(in);
        const qint64 length = r.header("Content-Length").toLongLong();
        while (r.body.size() < length && m_socket.waitForReadyRead(10000))
            r.body += m_socket.readAll();
        return r;
    }

    bool waitClosed()
    {
        return m_socket.state() == QAbstractSocket::UnconnectedState ||
               m_socket.waitForDisconnected(10000);
    }

private:
    QSslSocket m_socket;
    quint16 m_port;
    bool m_ok = false;
};

Reply fetch(const QUrl& url)
{
    Client client(quint16(url.port()), url.scheme() == u"https");
    if (!client.ok())
        return {};
    return client.get(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
}

// How a connection ended, seen with a plain socket so a reset shows as one.
enum class End { Eof, Reset, Quiet };

struct RawResult
{
    QByteArray bytes;
    End end = End::Quiet;
    qint64 ms = 0;
};

RawResult rawExchange(quint16 port, const QByteArray& request, int quietMs)
{
    RawResult result;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        result.end = End::Reset;
        return result;
    }
    const timeval quiet{quietMs / 1000, (quietMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
    QElapsedTimer clock;
    clock.start();
    (void)!::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), size_t(buffer.size()), 0);
        if (n > 0) {
            result.bytes.append(buffer.constData(), n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        result.end = n == 0 ? End::Eof : (errno == ECONNRESET ? End::Reset : End::Quiet);
        break;
    }
    result.ms = clock.elapsed();
    ::close(fd);
    return result;
}

// The keyword as the program sends it: kept characters as they are, a blank
// as '+', every other byte (the joining '+' too) as %XX.
QByteArray programEncoded(const QString& keyword)
{
    static const QByteArray kept("*@._-$!'()");
    QByteArray out;
    for (const char ch : keyword.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            kept.contains(ch))
            out += ch;
        else if (c == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

QByteArray searchTarget(const QString& keyword, const QByteArray& order, const QByteArray& duration,
                        const QByteArray& token = {})
{
    QByteArray t = "/youtube/v3/search?part=id%2Csnippet&q=" + programEncoded(keyword) +
                   "&key=fakekey1&order=" + order + "&videoDuration=" + duration +
                   "&type=video&maxResults=50";
    if (!token.isEmpty())
        t += "&pageToken=" + token;
    return t;
}

QStringList idsOf(const QJsonDocument& reply)
{
    QStringList ids;
    for (const QJsonValue& item : reply.object().value(u"items").toArray())
        ids.append(item.toObject().value(u"id").toObject().value(u"videoId").toString());
    return ids;
}

} // namespace

Q_DECLARE_METATYPE(FakeBehaviour)
Q_DECLARE_METATYPE(End)

class TestFakeSite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onePortBothSchemes_data();
    void onePortBothSchemes();
    void refusedAndUntrusted();
    void behaviours_data();
    void behaviours();
    void waitForRequestPumpsTheCaller();
    void dripOutlivesItsClient_data();
    void dripOutlivesItsClient();
    void searchPaging();
    void playlistItemsPaging();
    void uploadsListsAndFeedOutage();
    void firstRequestsAndRequestsUnderWay();
    void searchOrderAndLength_data();
    void searchOrderAndLength();
    void apiLayout_data();
    void apiLayout();
    void feed_data();
    void feed();
    void deployIniAddressesAnswer();
    void searchQuotaRefusals_data();
    void searchQuotaRefusals();
    void searchesLeftThenSpent();
    void heldUntilReleased();

private:
    FakeSite m_site;
};

void TestFakeSite::onePortBothSchemes_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("peerName");
    QTest::newRow("http") << false << QString();
    QTest::newRow("https by address") << true << QString();
    QTest::newRow("https as localhost") << true << QStringLiteral("localhost");
}

void TestFakeSite::onePortBothSchemes()
{
    QFETCH(bool, tls);
    QFETCH(QString, peerName);
    m_site.clearRequests();
    Client client(m_site.port(), tls, FakeSite::caFile(), peerName);
    QVERIFY2(client.ok(), qPrintable(client.socket().errorString()));

    // Two requests on one connection; the second asks to close it.
    const Reply first = client.get("/warmup?x=1&y=%E3%81%82", {"X-First: 1", "Cookie: a=b"});
    QCOMPARE(first.status, 200);
    QCOMPARE(first.header("Connection"), QByteArray("keep-alive"));
    const Reply second = client.get("/no/such/page", {"Connection: close"});
    QCOMPARE(second.status, 404);
    QCOMPARE(second.header("Connection"), QByteArray("close"));
    QVERIFY(client.waitClosed());

    const QList<FakeRequest> log = m_site.requests();
    QCOMPARE(log.size(), 2);
    const FakeRequest& r = log.first();
    QCOMPARE(r.tls, tls);
    QCOMPARE(r.method, QStringLiteral("GET"));
    QCOMPARE(r.httpVersion, QByteArray("HTTP/1.1"));
    QCOMPARE(r.target, QStringLiteral("/warmup?x=1&y=%E3%81%82"));
    QCOMPARE(r.path, QStringLiteral("/warmup"));
    QCOMPARE(r.query.queryItemValue(QStringLiteral("y"), QUrl::FullyDecoded), QStringLiteral("あ"));
    const QList<QByteArray> names = {r.headers.value(0).first, r.headers.value(1).first,
                                     r.headers.value(2).first};
    QCOMPARE(names, QList<QByteArray>({"Host", "X-First", "Cookie"}));
    QCOMPARE(r.header("cookie"), QByteArray("a=b"));
    QVERIFY(r.time.isValid());
    QCOMPARE(log.at(1).header("Connection"), QByteArray("close"));
}

void TestFakeSite::refusedAndUntrusted()
{
    Client untrusted(m_site.port(), true, FakeSite::untrustedCaFile());
    QVERIFY(!untrusted.ok());
    QVERIFY(!untrusted.socket().sslHandshakeErrors().isEmpty());

    QTcpSocket closed;
    closed.connectToHost(QStringLiteral("127.0.0.1"), FakeSite::closedPort());
    QVERIFY(!closed.waitForConnected(10000));
    QCOMPARE(closed.error(), QAbstractSocket::ConnectionRefusedError);
}

void TestFakeSite::behaviours_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeBehaviour>("behaviour");
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bodyBytes");  // -1: nothing at all arrives
    QTest::addColumn<QByteArray>("header"); // "Name: value" expected in the answer
    QTest::addColumn<int>("atLeastMs");

    const QString path = QStringLiteral("/behaviour");
    FakeBehaviour moved;
    moved.status = 301;
    moved.headers = {{"Location", "https://127.0.0.1/elsewhere"}};
    QTest::newRow("301 with Location") << path << moved << End::Eof << 301 << qint64(0)
                                       << QByteArray("Location: https://127.0.0.1/elsewhere") << 0;
    FakeBehaviour late;
    late.body = "late";
    late.delayMs = 300;
    QTest::newRow("delay") << path << late << End::Eof << 200 << qint64(4)
                           << QByteArray("Content-Type: text/html; charset=utf-8") << 300;
    FakeBehaviour refuse;
    refuse.refuse = true;
    QTest::newRow("refuse") << path << refuse << End::Eof << 0 << qint64(-1) << QByteArray() << 0;
    FakeBehaviour reset;
    // Larger than the socket buffers, so the half must really have left before the reset.
    reset.body = QByteArray(8 << 20, 'r');
    reset.resetMidBody = true;
    QTest::newRow("reset mid body") << path << reset << End::Reset << 200 << qint64(4 << 20)
                                    << QByteArray("Content-Length: 8388608") << 0;
    FakeBehaviour stall;
    stall.stall = true;
    QTest::newRow("stall") << path << stall << End::Quiet << 0 << qint64(-1) << QByteArray() << 0;
    FakeBehaviour big;
    big.body = "0123456789abcdefghijklmnopqrstuvwxyz";
    big.repeatBodyTo = 50LL * 1024 * 1024;
    QTest::newRow("repeated to 50 MB") << path << big << End::Eof << 200 << big.repeatBodyTo
                                       << QByteArray("Content-Length: 52428800") << 0;
    FakeBehaviour builtInRetyped;
    builtInRetyped.useBuiltIn = true;
    builtInRetyped.headers = {{"content-type", "image/png"}};
    QTest::newRow("built-in with another type")
        << QUrl(m_site.adImageUrl()).path() << builtInRetyped << End::Eof << 200
        << qint64(FakeSite::adImage().size()) << QByteArray("content-type: image/png") << 0;
}

void TestFakeSite::behaviours()
{
    QFETCH(QString, path);
    QFETCH(FakeBehaviour, behaviour);
    QFETCH(End, end);
    QFETCH(int, status);
    QFETCH(qint64, bodyBytes);
    QFETCH(QByteArray, header);
    QFETCH(int, atLeastMs);

    m_site.setBehaviour(path, behaviour);
    const RawResult raw = rawExchange(m_site.port(),
                                      "GET " + path.toUtf8() +
                                          "?q=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                                      end == End::Quiet ? 500 : 10000);
    m_site.clearBehaviours();

    QCOMPARE(raw.end, end);
    QCOMPARE(m_site.requestsTo(path).size() > 0, true);
    if (bodyBytes < 0) {
        QCOMPARE(raw.bytes.size(), 0);
        return;
    }
    const Reply reply = parseReply(raw.bytes);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body.size(), bodyBytes);
    const qsizetype colon = header.indexOf(':');
    QCOMPARE(reply.header(header.left(colon)), header.mid(colon + 2));
    QVERIFY(raw.ms >= atLeastMs);
    if (behaviour.repeatBodyTo > 0) {
        const QByteArray& p = behaviour.body;
        for (qsizetype i = 0; i < reply.body.size(); i += 4099)
            QCOMPARE(reply.body.at(i), p.at(i % p.size()));
    } else if (behaviour.useBuiltIn) {
        QCOMPARE(reply.body, FakeSite::adImage());
    }
}

void TestFakeSite::waitForRequestPumpsTheCaller()
{
    // The request is only sent from this thread's event loop, so it arrives
    // only if the wait keeps that loop running.
    QTcpSocket socket;
    QTimer::singleShot(50, &socket, [&] {
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_site.port());
        socket.write("GET /later HTTP/1.1\r\nHost: x\r\n\r\n");
    });
    QVERIFY(m_site.waitForRequest(QStringLiteral("/later"), 10000));
    QVERIFY(!m_site.waitForRequest(QStringLiteral("/never"), 100));
}

void TestFakeSite::dripOutlivesItsClient_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

// A client that gives up on a dripping answer leaves while the next byte is
// due; the site must drop that connection and go on serving, never write to it.
void TestFakeSite::dripOutlivesItsClient()
{
    QFETCH(bool, tls);
    // A write to a socket already closed shows only as a warning.
    QTest::failOnWarning(QRegularExpression(u"QIODevice::write|QSslSocket|QAbstractSocket"_s));
    const QString path = QStringLiteral("/drip");
    FakeBehaviour drip;
    drip.body = QByteArray(64 * 1024, 'd');
    drip.dripIntervalMs = 1;
    m_site.setBehaviour(path, drip);
    m_site.clearRequests();

    // Many leave together, so some leave just as their next byte falls due.
    constexpr int kRounds = 10;
    constexpr int kClients = 8;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<Client>(m_site.port(), tls));
            QVERIFY2(clients.back()->ok(), qPrintable(clients.back()->socket().errorString()));
            clients.back()->socket().write("GET " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\n");
        }
        for (auto& c : clients) {
            // Some of the body has come: the drip is under way.
            QByteArray in;
            while (!in.contains("\r\n\r\ndd") && c->socket().waitForReadyRead(10000))
                in += c->socket().readAll();
            QVERIFY2(in.contains("\r\n\r\ndd"), in.constData());
        }
        for (auto& c : clients) {
            // Leave with unread bytes behind: the site's next write meets a reset.
            if (round % 2 == 0)
                c->socket().abort();
            else
                c->socket().disconnectFromHost();
        }
        clients.clear();
    }
    QVERIFY(m_site.waitForRequests(path, kRounds * kClients, 30000));
    // Every one of them is noticed gone and freed, with no write after.
    QTRY_COMPARE_WITH_TIMEOUT(m_site.openConnections(), 0, 30000);
    m_site.clearBehaviours();

    // Still serving, on both schemes; a crash in the serving thread ends the run before this.
    for (const bool scheme : {false, true}) {
        Client after(m_site.port(), scheme);
        QVERIFY(after.ok());
        QCOMPARE(after.get("/warmup").status, 200);
    }
}

void TestFakeSite::searchPaging()
{
    const QString word = FakeSite::pagingWord();
    QSet<QString> seen;
    QByteArray token;
    int pages = 0;
    do {
        Client client(m_site.port(), true);
        QVERIFY(client.ok());
        const Reply reply = client.get(searchTarget(word, "relevance", "any", token));
        QCOMPARE(reply.status, 200);
        const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
        QVERIFY(doc.isObject());
        const QStringList ids = idsOf(doc);
        QCOMPARE(ids.size(), ++pages < 5 ? 50 : FakeSite::pagingCount() % 50);
        QCOMPARE(reply.body.count("\"kind\": \"youtube#searchResult\""), ids.size());
        for (const QString& id : ids)
            seen.insert(id);
        // The token as a reader finds it by its marker, not by parsing.
        static const QByteArray marker("\"nextPageToken\": \"");
        const qsizetype at = reply.body.indexOf(marker);
        token =
            at < 0
                ? QByteArray()
                : reply.body.mid(at + marker.size(),
                                 reply.body.indexOf('"', at + marker.size()) - at - marker.size());
        QCOMPARE(token, doc.object().value(u"nextPageToken").toString().toUtf8());
    } while (!token.isEmpty() && pages < 10);
    QCOMPARE(pages, 5);
    QCOMPARE(seen.size(), FakeSite::pagingCount());

    Client client(m_site.port(), true);
    QCOMPARE(client.get(searchTarget(word, "relevance", "any", "bogus")).status, 400);
}

// A channel's uploads list answers newest first; an outage fails every
// feed, and its end brings them back.
void TestFakeSite::uploadsListsAndFeedOutage()
{
    const QList<FakeChannel> channels = FakeSite::catalogChannels();
    QVERIFY(!channels.isEmpty());
    const FakeChannel& c = channels.first();
    QDateTime newest;
    for (const FakeVideo& v : c.feedEntries)
        newest = std::max(newest, v.publishedAt);
    Client client(m_site.port(), true);
    QVERIFY(client.ok());
    const QByteArray uploads = "/youtube/v3/playlistItems?part=contentDetails&maxResults=1&playlistId=UU" +
                               c.id.mid(2).toUtf8() + "&key=k";
    const Reply reply = client.get(uploads);
    QCOMPARE(reply.status, 200);
    const QJsonArray items = QJsonDocument::fromJson(reply.body).object().value(u"items").toArray();
    QCOMPARE(items.size(), 1);
    QCOMPARE(QDateTime::fromString(items.first()[u"contentDetails"][u"videoPublishedAt"].toString(), Qt::ISODate),
             newest);
    QCOMPARE(client.get("/youtube/v3/playlistItems?part=contentDetails&playlistId=UUnone&key=k").status, 404);
    QCOMPARE(client.get(QByteArray(uploads).replace("&key=k", "&key=quotakey1")).status, 403);

    const QByteArray feed = "/feeds/videos.xml?channel_id=" + c.id.toUtf8();
    m_site.setFeedOutage(404);
    const Reply down = client.get(feed);
    QCOMPARE(down.status, 404);
    QVERIFY(down.body.contains("<html"));
    m_site.setFeedOutage(0);
    QCOMPARE(client.get(feed).status, 200);
}

void TestFakeSite::firstRequestsAndRequestsUnderWay()
{
    m_site.clearBehaviours();
    m_site.clearRequests();
    FakeBehaviour busy;
    busy.status = 429;
    busy.firstRequests = 2;
    busy.delaysMs = {30, 0};
    m_site.setBehaviour(u"/warmup"_s, busy);
    Client client(m_site.port(), false);
    QVERIFY(client.ok());
    QList<int> statuses;
    for (int i = 0; i < 3; ++i)
        statuses << client.get("/warmup").status;
    QCOMPARE(statuses, (QList<int>{429, 429, 200}));
    QCOMPARE(m_site.mostAtOnce(u"/warmup"_s), 1); // one after another on one connection
    QCOMPARE(m_site.mostAtOnce(u"/other"_s), 0);
    m_site.clearRequests();
    QCOMPARE(m_site.mostAtOnce(u"/warmup"_s), 0);
    m_site.clearBehaviours();
}

void TestFakeSite::playlistItemsPaging()
{
    for (const FakePlaylist& list : FakeSite::catalogPlaylists()) {
        QStringList ids, privacy;
        QByteArray token;
        int pages = 0;
        do {
            Client client(m_site.port(), true);
            QVERIFY(client.ok());
            QByteArray target = "/youtube/v3/playlistItems?part=snippet%2CcontentDetails%2Cstatus&maxResults=50"
                                "&playlistId=" + list.id.toUtf8() + "&key=k";
            if (!token.isEmpty())
                target += "&pageToken=" + token;
            const Reply reply = client.get(target);
            QCOMPARE(reply.status, 200);
            const QJsonObject root = QJsonDocument::fromJson(reply.body).object();
            const QJsonArray items = root.value(u"items").toArray();
            QVERIFY(items.size() <= 50);
            for (const QJsonValue& v : items) {
                ids << v[u"contentDetails"][u"videoId"].toString();
                privacy << v[u"status"][u"privacyStatus"].toString();
            }
            token = root.value(u"nextPageToken").toString().toUtf8();
            QVERIFY(++pages < 1000);
            // Served again and again, whatever the token.
            if (list.ignoresPageToken && pages == 3)
                break;
        } while (!token.isEmpty());
        if (list.ignoresPageToken) {
            QCOMPARE(ids.size(), 150);
            QCOMPARE(ids.mid(100), ids.first(50));
            QCOMPARE(ids.mid(50, 50), ids.first(50));
            continue;
        }
        const int perPage = list.pageSize > 0 ? std::min(list.pageSize, 50) : 50;
        QCOMPARE(pages, std::max<int>(1, int((list.items.size() + perPage - 1) / perPage)));
        QCOMPARE(ids.size(), list.items.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            QCOMPARE(ids.at(i), list.items.at(i).videoId);
            const auto kind = list.items.at(i).kind;
            QCOMPARE(privacy.at(i), kind == FakePlaylistItem::Kind::Deleted   ? u"privacyStatusUnspecified"_s
                                    : kind == FakePlaylistItem::Kind::Private ? u"private"_s
                                                                              : u"public"_s);
        }
    }
    Client client(m_site.port(), true);
    QVERIFY(client.ok());
    QCOMPARE(client.get("/youtube/v3/playlistItems?part=snippet&playlistId=PLnone&key=k").status, 404);
}

void TestFakeSite::searchOrderAndLength_data()
{
    QTest::addColumn<QString>("keyword"); // words joined by '+', as the program joins them
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QByteArray>("duration");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("views") << QStringLiteral("ピアノ") << QByteArray("viewCount")
                           << QByteArray("any") << QStringList{"fsMusic0003", "fsMusic0001"};
    QTest::newRow("long only") << QStringLiteral("ピアノ") << QByteArray("relevance")
                               << QByteArray("long") << QStringList{"fsMusic0003"};
    QTest::newRow("rating") << QStringLiteral("ゲーム") << QByteArray("rating") << QByteArray("any")
                            << QStringList{"fsGames0003", "fsGames0004", "fsGames0002"};
    QTest::newRow("date") << QStringLiteral("実況") << QByteArray("date") << QByteArray("any")
                          << QStringList{"fsGames0002", "fsGames0004", "fsGames0001"};
    QTest::newRow("short only") << QStringLiteral("ゲーム") << QByteArray("relevance")
                                << QByteArray("short") << QStringList{"fsGames0002"};
    QTest::newRow("two words") << QStringLiteral("ゲーム+実況") << QByteArray("relevance")
                               << QByteArray("any") << QStringList{"fsGames0002", "fsGames0004"};
    QTest::newRow("ascii any case") << QStringLiteral("piano") << QByteArray("relevance")
                                    << QByteArray("any") << QStringList{"fsMusic0004"};
}

void TestFakeSite::searchOrderAndLength()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, order);
    QFETCH(QByteArray, duration);
    QFETCH(QStringList, ids);
    Client client(m_site.port(), true);
    QVERIFY(client.ok());
    const Reply reply = client.get(searchTarget(keyword, order, duration));
    QCOMPARE(reply.status, 200);
    QCOMPARE(idsOf(QJsonDocument::fromJson(reply.body)), ids);
}

void TestFakeSite::apiLayout_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("text"); // must appear in the reply as written

    const QByteArray videos =
        "/youtube/v3/videos?part=id%2Csnippet%2CcontentDetails%2Cstatistics%2Cstatus&id=";
    QTest::newRow("videos: quote escaped for JSON only")
        << videos + "fsMusic0002&key=k" << 200
        << QByteArray("\"title\": \"名曲 \\\"ふるさと\\\" を歌ってみた\",");
    QTest::newRow("videos: HTML signs as they are")
        << videos + "fsGames0001&key=k" << 200
        << QByteArray("\"title\": \"マリオ & ルイージ <実況> 第1回 'はじめ'\",");
    QTest::newRow("videos: over a day")
        << videos + "fsGames0003&key=k" << 200 << QByteArray("\"duration\": \"P1DT2H3M4S\",");
    QTest::newRow("videos: kind and id")
        << videos + "fsMusic0001&key=k" << 200
        << QByteArray("\"kind\": \"youtube#video\",\n      \"etag\": ");
    QTest::newRow("videos: unknown id")
        << videos + "nosuchvideo&key=k" << 200 << QByteArray("\"items\": [],");
    QTest::newRow("videos: no key")
        << videos + "fsMusic0001" << 400 << QByteArray("\"code\": 400,");
    QTest::newRow("search: quote HTML-escaped")
        << searchTarget(QStringLiteral("ふるさと"), "relevance", "any") << 200
        << QByteArray("\"title\": \"名曲 &quot;ふるさと&quot; を歌ってみた\",");
    QTest::newRow("search: HTML signs escaped")
        << searchTarget(QStringLiteral("マリオ"), "relevance", "any") << 200
        << QByteArray("\"title\": \"マリオ &amp; ルイージ &lt;実況&gt; 第1回 &#39;はじめ&#39;\",");
    QTest::newRow("search: emoji as UTF-8")
        << searchTarget(QStringLiteral("まとめ"), "relevance", "any") << 200
        << QByteArray("\"title\": \"🎮 ゲーム実況 まとめ 🎉\",");
    QTest::newRow("search: no key") << QByteArray("/youtube/v3/search?part=id%2Csnippet&q=a") << 400
                                    << QByteArray("\"reason\": \"badRequest\"");
    // The test keys named after the API's refusals.
    QTest::newRow("videos: invalid test key") << videos + "fsMusic0001&key=badkey1" << 400
                                              << QByteArray("\"domain\": \"usageLimits\",\n        \"reason\": \"keyInvalid\"");
    QTest::newRow("videos: invalid key, newer form") << videos + "fsMusic0001&key=newbadkey1" << 400
                                                     << QByteArray("\"reason\": \"API_KEY_INVALID\"");
    QTest::newRow("search: quota test key") << QByteArray("/youtube/v3/search?part=id%2Csnippet&q=a&key=quotakey1")
                                            << 403 << QByteArray("\"reason\": \"quotaExceeded\"");
    QTest::newRow("search: quota, markup escaped as the API does")
        << QByteArray("/youtube/v3/search?part=id%2Csnippet&q=a&key=quotakey1") << 403
        << QByteArray("exceeded your \\u003ca href=\\\"/youtube/v3/getting-started#quota\\\"\\u003equota\\u003c/a\\u003e.");
    QTest::newRow("videos: API not enabled") << QByteArray("/youtube/v3/videos?part=id&id=x&key=disabledkey1") << 403
                                             << QByteArray("\"reason\": \"accessNotConfigured\"");
    QTest::newRow("videos: restricted key") << QByteArray("/youtube/v3/videos?part=id&id=x&key=blockedkey1") << 403
                                            << QByteArray("\"reason\": \"API_KEY_HTTP_REFERRER_BLOCKED\"");
}

void TestFakeSite::apiLayout()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, text);
    Client client(m_site.port(), true);
    QVERIFY(client.ok());
    const Reply reply = client.get(target);
    QCOMPARE(reply.status, status);
    QVERIFY2(reply.body.contains(text), reply.body.constData());
    QVERIFY(QJsonDocument::fromJson(reply.body).isObject());
    // Values are cut out by their first marker: the first "id" must be the video's.
    if (target.contains("videos") && status == 200 && !target.contains("nosuch")) {
        const qsizetype at = reply.body.indexOf("\"id\": \"") + 7;
        QVERIFY(target.contains("id=" + reply.body.mid(at, 11) + '&'));
    }
}

void TestFakeSite::feed_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("entries");
    const QList<FakeChannel> channels = FakeSite::catalogChannels();
    for (const FakeChannel& c : channels)
        QTest::newRow(qPrintable(c.id)) << c.id << 200 << int(c.feedEntries.size());
    QTest::newRow("unknown") << QStringLiteral("UCnosuchchannel000000000") << 404 << 0;
}

void TestFakeSite::feed()
{
    QFETCH(QString, channel);
    QFETCH(int, status);
    QFETCH(int, entries);
    Client client(m_site.port(), true);
    QVERIFY(client.ok());
    const Reply reply = client.get("/feeds/videos.xml?channel_id=" + channel.toUtf8());
    QCOMPARE(reply.status, status);
    if (status != 200)
        return;
    QVERIFY(reply.header("Content-Type").startsWith("text/xml"));

    // Read as the program reads it: names as written, prefixes included.
    QDomDocument doc;
    QVERIFY(doc.setContent(reply.body, false));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("feed"));
    QCOMPARE(root.attribute(QStringLiteral("xmlns")),
             QStringLiteral("http://www.w3.org/2005/Atom"));
    QVERIFY(!root.firstChildElement(QStringLiteral("title")).text().isEmpty());
    QVERIFY(!root.firstChildElement(QStringLiteral("author"))
                 .firstChildElement(QStringLiteral("name"))
                 .isNull());
    QList<FakeVideo> expected;
    for (const FakeChannel& c : FakeSite::catalogChannels())
        if (c.id == channel)
            expected = c.feedEntries;
    const QRegularExpression published(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+00:00$"));
    int n = 0;
    for (QDomElement e = root.firstChildElement(QStringLiteral("entry")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("entry")), ++n) {
        const FakeVideo& v = expected.at(n);
        QCOMPARE(e.firstChildElement(QStringLiteral("title")).text(), v.title);
        QCOMPARE(e.firstChildElement(QStringLiteral("link")).attribute(QStringLiteral("href")),
                 QStringLiteral("https://%1/watch?v=%2").arg(m_site.hostPort(), v.id));
        const QString date = e.firstChildElement(QStringLiteral("published")).text();
        QVERIFY2(published.match(date).hasMatch(), qPrintable(date));
        QCOMPARE(date.left(10), v.publishedAt.toString(QStringLiteral("yyyy-MM-dd")));
        QVERIFY(!e.firstChildElement(QStringLiteral("yt:videoId")).isNull());
    }
    QCOMPARE(n, entries);
}

void TestFakeSite::deployIniAddressesAnswer()
{
    QTemporaryDir dir;
    const QString etc = dir.filePath(QStringLiteral("etc"));
    m_site.writeDeployIni(etc, QStringLiteral("[api]\nkeys=k1\n[maker]\nupdater=up.sh"));
    QFile file(etc + QStringLiteral("/deploy.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));

    // Last value of a key wins, as in the program's reader.
    QHash<QString, QString> ini;
    QString section;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3);
        if (line.startsWith('['))
            section = QString::fromUtf8(line.mid(1, line.size() - 2));
        else if (line.contains('='))
            ini.insert(section + u'/' + QString::fromUtf8(line.left(line.indexOf('='))),
                       QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
    }
    QCOMPARE(ini.value(QStringLiteral("api/keys")), QStringLiteral("k1"));
    QCOMPARE(ini.value(QStringLiteral("maker/updater")), QStringLiteral("up.sh"));
    QCOMPARE(ini.value(QStringLiteral("site/host")), m_site.hostPort());
    QCOMPARE(ini.value(QStringLiteral("api/host")), m_site.hostPort());
    QVERIFY(QFile::exists(ini.value(QStringLiteral("tls/extra_ca_file"))));

    for (const char* key : {"startup/warmup_url", "maker/usage_report_url", "maker/ad_link_url",
                            "maker/update_folder_url", "download/service_url"}) {
        const Reply r = fetch(QUrl(ini.value(QLatin1String(key))));
        QVERIFY2(r.status == 200, key);
    }
    const Reply click = fetch(QUrl(ini.value(QStringLiteral("affiliate/base_url")) +
                                   QStringLiteral("/click.php?aid=AF01&iid=") +
                                   ini.value(QStringLiteral("affiliate/item_number"))));
    QCOMPARE(click.status, 200);
    QVERIFY(click.body.contains("<p id=\"aid\">AF01</p>"));

    const Reply list = fetch(QUrl(ini.value(QStringLiteral("maker/update_list_url"))));
    QCOMPARE(list.body.split('\r').first(), QByteArray("100"));

    const Reply ad = fetch(QUrl(ini.value(QStringLiteral("maker/ad_image_url"))));
    QCOMPARE(ad.header("Content-Type"), QByteArray("image/gif"));
    const QImage image = QImage::fromData(ad.body, "GIF");
    QCOMPARE(image.size(), QSize(234, 60));

    const Reply download = fetch(QUrl(ini.value(QStringLiteral("download/service_url"))));
    QCOMPARE(download.body.count("<input type=\"text\" name=\"track\""), 2);
}

void TestFakeSite::searchQuotaRefusals_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("limit");      // as the message names it
    QTest::addColumn<QString>("quotaLimit"); // as the ErrorInfo names it
    QTest::addColumn<int>("videosStatus");   // the other resources' bucket
    QTest::newRow("the day's searches") << "spentkey1"_ba << u"Search Queries per day"_s
                                        << u"SearchQueriesPerDay"_s << 200;
    QTest::newRow("a rate limit") << "ratelimitkey1"_ba << u"Queries per minute"_s
                                  << u"defaultPerMinutePerProject"_s << 429;
}

// As the API writes its quota system's refusals today.
void TestFakeSite::searchQuotaRefusals()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, limit);
    QFETCH(QString, quotaLimit);
    QFETCH(int, videosStatus);
    Client client(m_site.port(), true);
    QVERIFY(client.ok());
    QByteArray target = searchTarget(u"ピアノ"_s, "relevance", "any");
    target.replace("key=fakekey1", "key=" + key);
    const Reply reply = client.get(target);
    QCOMPARE(reply.status, 429);
    QVERIFY(reply.header("Content-Type").startsWith("application/json"));
    const QJsonObject error = QJsonDocument::fromJson(reply.body).object().value(u"error").toObject();
    QCOMPARE(error.value(u"code").toInt(), 429);
    QCOMPARE(error.value(u"status").toString(), u"RESOURCE_EXHAUSTED"_s);
    const QString message = error.value(u"message").toString();
    QVERIFY2(message.startsWith(u"Quota exceeded for quota metric '"_s) && message.contains(u"limit '"_s + limit + u'\''),
             qPrintable(message));
    const QJsonObject first = error.value(u"errors").toArray().first().toObject();
    QCOMPARE(first.value(u"reason").toString(), u"rateLimitExceeded"_s);
    QCOMPARE(first.value(u"domain").toString(), u"global"_s);
    QCOMPARE(first.value(u"message").toString(), message);
    const QJsonObject info = error.value(u"details").toArray().first().toObject();
    QCOMPARE(info.value(u"@type").toString(), u"type.googleapis.com/google.rpc.ErrorInfo"_s);
    QCOMPARE(info.value(u"reason").toString(), u"RATE_LIMIT_EXCEEDED"_s);
    QCOMPARE(info.value(u"metadata").toObject().value(u"quota_limit").toString(), quotaLimit);
    QCOMPARE(info.value(u"metadata").toObject().value(u"service").toString(), u"youtube.googleapis.com"_s);
    QCOMPARE(client.get("/youtube/v3/videos?part=contentDetails&id=jNQXAC9IVRw&key=" + key).status, videosStatus);
}

void TestFakeSite::searchesLeftThenSpent()
{
    m_site.clearBehaviours();
    m_site.setSearchesLeft(u"fakekey1"_s, 2);
    Client client(m_site.port(), true);
    QVERIFY(client.ok());
    const QByteArray target = searchTarget(u"ピアノ"_s, "relevance", "any");
    QList<int> statuses;
    for (int i = 0; i < 3; ++i)
        statuses << client.get(target).status;
    QCOMPARE(statuses, (QList<int>{200, 200, 429}));
    QVERIFY(client.get(target).body.contains("SearchQueriesPerDay"));
    // Its other requests and the other keys answer.
    QCOMPARE(client.get("/youtube/v3/videos?part=contentDetails&id=jNQXAC9IVRw&key=fakekey1").status, 200);
    QByteArray other = target;
    QCOMPARE(client.get(other.replace("key=fakekey1", "key=fakekey2")).status, 200);
    m_site.setSearchesLeft(u"fakekey1"_s, -1);
    QCOMPARE(client.get(target).status, 200);
    m_site.clearBehaviours();
}

void TestFakeSite::heldUntilReleased()
{
    m_site.clearBehaviours();
    m_site.clearRequests();
    FakeBehaviour hold;
    hold.hold = true;
    hold.useBuiltIn = true;
    hold.afterRequests = 1;
    hold.firstRequests = 2;
    m_site.setBehaviour(u"/youtube/v3/search"_s, hold);
    const QByteArray target = searchTarget(FakeSite::pagingWord(), "relevance", "any");
    std::atomic<int> answered{0};
    QList<int> statuses;
    std::thread asker([&] {
        Client client(m_site.port(), true);
        for (int i = 0; i < 3; ++i) {
            statuses << client.get(target).status;
            ++answered;
        }
    });
    QTRY_COMPARE_WITH_TIMEOUT(m_site.held(u"/youtube/v3/search"_s), 1, 10000);
    // Held: only the release answers it.
    QCOMPARE(answered.load(), 1);
    QCOMPARE(m_site.requestsTo(u"/youtube/v3/search"_s).size(), 2);
    m_site.release(u"/youtube/v3/search"_s);
    asker.join();
    QCOMPARE(m_site.held(u"/youtube/v3/search"_s), 0);
    QCOMPARE(statuses, (QList<int>{200, 200, 200}));
    QCOMPARE(m_site.requestsTo(u"/youtube/v3/search"_s).size(), 3);
    m_site.clearBehaviours();
}

QTEST_MAIN(TestFakeSite)
#include "tst_fakesite.moc"
