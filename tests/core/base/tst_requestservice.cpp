#include "base/requestservice.h"

#include "fakesite.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

HttpClient::Options options()
{
    HttpClient::Options o;
    o.userAgent = "zebrik";
    o.extraCaFile = FakeSite::caFile();
    return o;
}

FakeBehaviour answer(const QByteArray& body, int delayMs = 0, int status = 200)
{
    FakeBehaviour b;
    b.status = status;
    b.body = body;
    b.delayMs = delayMs;
    return b;
}

template <typename F> std::optional<HttpError> failureOf(F&& request)
{
    try {
        request();
    } catch (const HttpError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TestRequestService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void theEventLoopRunsWhileItWaits();
    void failuresAreTheClients_data();
    void failuresAreTheClients();
    void aRequestAskedInsideTheWaitComesAfterIt();
    void stopEndsTheRequestUnderWayAndEveryLaterOne();
    void aRequestGivenUpEndsAtOnceAndTheServiceGoesOn();
    void aRequestGivenUpBeforeItsTurnIsNeverSent();
    void aThreadWithoutEventLoopBlocks();
    void headersOfTheReplyWaitedFor();

private:
    std::unique_ptr<FakeSite> m_site;
};

void TestRequestService::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    QVERIFY(m_site->port() != 0);
}

void TestRequestService::init()
{
    m_site->clearBehaviours();
    m_site->clearRequests();
}

void TestRequestService::theEventLoopRunsWhileItWaits()
{
    m_site->setBehaviour(u"/slow"_s, answer("late", 300));
    RequestService service(options());
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start();
    QCOMPARE(service.get(m_site->httpBase() + u"/slow"_s), u"late"_s);
    // A client that blocks the thread lets no tick through.
    QVERIFY2(ticks > 0, qPrintable(u"ticks: %1"_s.arg(ticks)));
    QCOMPARE(service.pending(), 0);
}

void TestRequestService::failuresAreTheClients_data()
{
    QTest::addColumn<QString>("address"); // %1: the site's http base
    QTest::addColumn<bool>("keepBody");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("a refusal with its reason kept") << u"%1/refused"_s << true << 403 << u"quotaExceeded"_s;
    QTest::newRow("a refusal, body dropped") << u"%1/refused"_s << false << 403 << QString();
    QTest::newRow("nobody listens") << u"http://127.0.0.1:%2/"_s << false << 0 << QString();
}

void TestRequestService::failuresAreTheClients()
{
    QFETCH(QString, address);
    QFETCH(bool, keepBody);
    QFETCH(int, status);
    QFETCH(QString, body);
    m_site->setBehaviour(u"/refused"_s, answer("quotaExceeded", 0, 403));
    RequestService service(options());
    const QString url = address.contains(u"%2"_s) ? address.arg(FakeSite::closedPort())
                                                   : address.arg(m_site->httpBase());
    const std::optional<HttpError> e = failureOf([&] {
        service.get(url, keepBody ? HttpClient::ErrorBody::Keep : HttpClient::ErrorBody::Drop);
    });
    QVERIFY(e);
    QCOMPARE(e->status(), status);
    QCOMPARE(e->body(), body);
    // Its text never holds the query, which may carry a key.
    QVERIFY(!e->message().contains(u"key="_s));
}

void TestRequestService::aRequestAskedInsideTheWaitComesAfterIt()
{
    m_site->setBehaviour(u"/outer"_s, answer("outer", 300));
    m_site->setBehaviour(u"/inner"_s, answer("inner"));
    RequestService service(options());
    QString inner;
    QTimer::singleShot(20, this, [&] { inner = service.get(m_site->httpBase() + u"/inner"_s); });
    QCOMPARE(service.get(m_site->httpBase() + u"/outer"_s), u"outer"_s);
    QTRY_COMPARE(inner, u"inner"_s);
    // One client, one request at a time, in the order asked.
    const QList<FakeRequest> log = m_site->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, u"/outer"_s);
    QCOMPARE(log.at(1).path, u"/inner"_s);
}

void TestRequestService::stopEndsTheRequestUnderWayAndEveryLaterOne()
{
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(u"/stall"_s, stall);
    RequestService service(options());
    QTimer::singleShot(50, this, [&] { service.stop(); });
    QVERIFY(failureOf([&] { service.get(m_site->httpBase() + u"/stall"_s); }));
    QVERIFY(service.stopped());
    m_site->clearRequests();
    QVERIFY(failureOf([&] { service.get(m_site->httpBase() + u"/after"_s); }));
    QCOMPARE(m_site->requests().size(), 0);
}

void TestRequestService::aRequestGivenUpEndsAtOnceAndTheServiceGoesOn()
{
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(u"/stall"_s, stall);
    m_site->setBehaviour(u"/next"_s, answer("next"));
    RequestService service(options()); // a read time-out of 30 s
    bool stop = false;
    int asked = 0;
    // Given up from a handler that runs inside the wait, once the site has it.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] { stop = !m_site->requestsTo(u"/stall"_s).isEmpty(); });
    poll.start();
    const std::optional<HttpError> e = failureOf([&] {
        service.get(m_site->httpBase() + u"/stall"_s, HttpClient::ErrorBody::Drop, [&] {
            ++asked;
            return stop;
        });
    });
    poll.stop();
    QVERIFY(e);
    QCOMPARE(e->kind(), HttpError::Kind::Aborted);
    QVERIFY(asked > 0);
    QCOMPARE(service.pending(), 0);
    // Not a stop: the service's client is free again once the request has ended.
    QVERIFY(!service.stopped());
    QCOMPARE(service.get(m_site->httpBase() + u"/next"_s), u"next"_s);
}

void TestRequestService::aRequestGivenUpBeforeItsTurnIsNeverSent()
{
    m_site->setBehaviour(u"/outer"_s, answer("outer", 300));
    m_site->setBehaviour(u"/after"_s, answer("after"));
    RequestService service(options());
    std::optional<HttpError> inner;
    bool stop = false;
    // Asked inside the outer one's wait, it waits for its turn, and is given up meanwhile.
    QTimer::singleShot(20, this, [&] {
        QTimer::singleShot(20, this, [&] { stop = true; });
        inner = failureOf([&] {
            service.get(m_site->httpBase() + u"/never"_s, HttpClient::ErrorBody::Drop, [&] { return stop; });
        });
    });
    QCOMPARE(service.get(m_site->httpBase() + u"/outer"_s), u"outer"_s);
    QTRY_VERIFY(inner.has_value());
    QCOMPARE(inner->kind(), HttpError::Kind::Aborted);
    // Whatever was asked next is sent, and the dropped one never was.
    QCOMPARE(service.get(m_site->httpBase() + u"/after"_s, HttpClient::ErrorBody::Drop, [] { return false; }),
             u"after"_s);
    QVERIFY(m_site->requestsTo(u"/never"_s).isEmpty());
}

void TestRequestService::aThreadWithoutEventLoopBlocks()
{
    m_site->setBehaviour(u"/plain"_s, answer("plain", 50));
    RequestService service(options());
    QString got;
    std::thread other([&] { got = service.get(m_site->httpBase() + u"/plain"_s); });
    other.join();
    QCOMPARE(got, u"plain"_s);
}

void TestRequestService::headersOfTheReplyWaitedFor()
{
    FakeBehaviour typed = answer("x", 200);
    typed.headers = {{"Content-Type", "image/gif"}};
    m_site->setBehaviour(u"/typed"_s, typed);
    m_site->setBehaviour(u"/plain"_s, answer("y"));
    RequestService service(options());
    // A request made inside the wait ends last, but the caller reads the
    // headers of its own reply.
    QTimer::singleShot(20, this, [&] { service.get(m_site->httpBase() + u"/plain"_s); });
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    service.getToStream(m_site->httpBase() + u"/typed"_s, out);
    QCOMPARE(out.data(), QByteArray("x"));
    QVERIFY(service.lastResponseHeaders().contains("Content-Type: image/gif"));
}

QTEST_GUILESS_MAIN(TestRequestService)
#include "tst_requestservice.moc"
