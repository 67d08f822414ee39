#include "base/httpclient.h"

#include "fakesite.h"
#include "base/textfile.h"

#include <QBuffer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(HttpError::Kind)

namespace {

const QByteArray kAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray kAgentG =
    "Mozilla/5.0 (Windows NT 6.4; WOW64; Trident/7.0; .NET4.0E; .NET4.0C; rv:11.0) like Gecko";
const QByteArray kAgent2 = "zebrik";

// The two clients of the main window, as it sets them up.
HttpClient::Options optionsG()
{
    HttpClient::Options o;
    o.userAgent = kAgentG;
    o.extraCaFile = FakeSite::caFile();
    return o;
}

HttpClient::Options options2()
{
    HttpClient::Options o;
    o.userAgent = kAgent2;
    o.allowHttps = false;
    return o;
}

template <typename F> std::optional<HttpError> httpFailure(F&& request)
{
    try {
        request();
    } catch (const HttpError& e) {
        return e;
    }
    return std::nullopt;
}

FakeBehaviour answer(int status, const QByteArray& body,
                     const QList<QPair<QByteArray, QByteArray>>& headers = {})
{
    FakeBehaviour b;
    b.status = status;
    b.body = body;
    b.headers = headers;
    return b;
}

// A stream that runs a callback on every write, as a device whose signals
// reach other code would, and can refuse what it is given.
class CallbackDevice final : public QIODevice
{
public:
    CallbackDevice(std::function<void()> onWrite, bool accept)
        : m_onWrite(std::move(onWrite)), m_accept(accept)
    {
        open(QIODevice::WriteOnly);
    }
    const QByteArray& written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    std::function<void()> m_onWrite;
    bool m_accept;
    QByteArray m_written;
};

qint64 CallbackDevice::writeData(const char* data, qint64 len)
{
    m_onWrite();
    if (!m_accept)
        return -1;
    m_written.append(data, len);
    return len;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void decodesByCharset_data();
    void decodesByCharset();
    void streamHoldsBodyAsSent();
    void streamFaults();
    void rawHeaderLinesOfLastReply();
    void cookiesAreSentBack_data();
    void cookiesAreSentBack();
    void statusOutside2xxFails_data();
    void statusOutside2xxFails();
    void errorBodyOnAsking_data();
    void errorBodyOnAsking();
    void tlsTrust_data();
    void tlsTrust();
    void rootsThatAreNoFileAreMissing();
    void plainClientRefusesHttps();
    void transportFailures_data();
    void transportFailures();
    void slowAnswerWithinReadTimeout();
    void sizeCaps_data();
    void sizeCaps();
    void sendsItsOwnHeaders_data();
    void sendsItsOwnHeaders();
    void errorTextHidesQuery_data();
    void errorTextHidesQuery();
    void badAddressesFail_data();
    void badAddressesFail();

private:
    std::unique_ptr<FakeSite> m_site;
};

void TestHttpClient::initTestCase()
{
    // curl honours proxy variables; the test service is reached directly.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    m_site = std::make_unique<FakeSite>();
    QVERIFY(m_site->port() != 0);
}

void TestHttpClient::cleanup()
{
    m_site->clearBehaviours();
    m_site->clearRequests();
}

void TestHttpClient::decodesByCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    const QByteArray utf8 = u"日本語"_s.toUtf8();
    const QByteArray sjis = QByteArray::fromHex("93fa967b8cea"); // 日本語
    const QString wave(QChar(0xFF5E)); // what code page 932 makes of 0x8160

    QTest::newRow("UTF-8") << "text/html; charset=utf-8"_ba << utf8 << u"日本語"_s;
    QTest::newRow("quoted, upper case, more parameters")
        << "text/html; foo=bar; Charset=\"UTF-8\""_ba << utf8 << u"日本語"_s;
    QTest::newRow("Shift_JIS is code page 932")
        << "text/html; charset=Shift_JIS"_ba << sjis + QByteArray::fromHex("8160")
        << u"日本語"_s + wave;
    QTest::newRow("windows-31j") << "text/html; charset=windows-31j"_ba
                                 << sjis + QByteArray::fromHex("8160") << u"日本語"_s + wave;
    QTest::newRow("EUC-JP") << "text/html; charset=EUC-JP"_ba << QByteArray::fromHex("c6fccbdcb8ec")
                            << u"日本語"_s;
    QTest::newRow("ISO-8859-1") << "text/plain; charset=ISO-8859-1"_ba
                                << "caf\xE9"_ba << u"café"_s;
    QTest::newRow("UTF-16 with mark")
        << "text/plain; charset=UTF-16"_ba
        << QByteArray::fromHex("fffe2a6741") + QByteArray(1, '\0') << u"未A"_s;
    QTest::newRow("UTF-16 without mark is big-endian")
        << "text/plain; charset=UTF-16"_ba << QByteArray::fromHex("672a0041") << u"未A"_s;
    QTest::newRow("XML declaration names the encoding")
        << "application/atom+xml"_ba
        << "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><t>"_ba + sjis + "</t>"_ba
        << u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><t>日本語</t>"_s;
    QTest::newRow("XML declaration, single quotes")
        << "text/xml"_ba
        << "<?xml version='1.0' encoding='utf-8'?><t>"_ba + utf8 + "</t>"_ba
        << u"<?xml version='1.0' encoding='utf-8'?><t>日本語</t>"_s;
    QTest::newRow("header charset beats the declaration")
        << "text/xml; charset=utf-8"_ba
        << "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"_ba + utf8
        << u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>日本語"_s;
    QTest::newRow("declaration ignored outside XML")
        << "text/html"_ba
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\xE6\x97\xA5"_ba
        << u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\u00E6\u0097\u00A5"_s;
    QTest::newRow("no charset: one byte, one character")
        << "text/html"_ba
        << "\xE6\x97\xA5\x80\xFF"_ba << u"\u00E6\u0097\u00A5\u0080\u00FF"_s;
    QTest::newRow("unknown charset: one byte, one character")
        << "text/html; charset=x-no-such-set"_ba
        << "\xE6\x97\xA5"_ba << u"\u00E6\u0097\u00A5"_s;
    QTest::newRow("invalid UTF-8 becomes replacement characters")
        << "text/html; charset=utf-8"_ba
        << "a\xFF\xFE"
           "b\xE6\x97"_ba
        << u"a\uFFFD\uFFFDb\uFFFD\uFFFD"_s;
    QTest::newRow("invalid Shift_JIS becomes replacement characters")
        << "text/html; charset=Shift_JIS"_ba
        << "a\xA0"
           "b\x93"_ba
        << u"a\uFFFDb\uFFFD"_s;
    QTest::newRow("invalid EUC-JP becomes replacement characters") << "text/html; charset=EUC-JP"_ba
                                                                   << "a\xC6"
                                                                      "b"_ba
                                                                   << u"a\uFFFDb"_s;
}

void TestHttpClient::decodesByCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    m_site->setBehaviour(u"/charset"_s, answer(200, body, {{"Content-Type", contentType}}));
    HttpClient client(optionsG());
    QString got;
    QVERIFY_THROWS_NO_EXCEPTION(got = client.get(m_site->httpBase() + u"/charset"_s));
    QCOMPARE(got, text);
}

void TestHttpClient::streamHoldsBodyAsSent()
{
    // Every byte value, and more than one receive buffer's worth.
    QByteArray unit;
    for (int i = 0; i < 256; ++i)
        unit.append(char(i));
    FakeBehaviour b = answer(200, unit, {{"Content-Type", "application/octet-stream"}});
    b.repeatBodyTo = 300 * 1024;
    m_site->setBehaviour(u"/file.bin"_s, b);

    QByteArray expected;
    while (expected.size() < b.repeatBodyTo)
        expected += unit;
    expected.truncate(b.repeatBodyTo);

    HttpClient client(optionsG());
    for (const QString& base : {m_site->httpBase(), m_site->httpsBase()}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QVERIFY_THROWS_NO_EXCEPTION(client.getToStream(base + u"/file.bin"_s, out));
        QCOMPARE(out.data().size(), expected.size());
        QVERIFY(out.data() == expected);
    }
}

void TestHttpClient::streamFaults()
{
    FakeBehaviour b = answer(200, "0123456789");
    b.repeatBodyTo = 200 * 1024;
    m_site->setBehaviour(u"/stream"_s, b);
    m_site->setBehaviour(u"/other"_s, answer(200, "other"));
    const QString url = m_site->httpBase() + u"/stream"_s;
    HttpClient client(optionsG());

    // A request started from inside a write fails; the running one goes on.
    std::optional<HttpError> nested;
    CallbackDevice reentering(
        [&] {
            if (!nested)
                nested = httpFailure([&] { client.get(m_site->httpBase() + u"/other"_s); });
        },
        true);
    QVERIFY_THROWS_NO_EXCEPTION(client.getToStream(url, reentering));
    QVERIFY(nested);
    QCOMPARE(qint64(reentering.written().size()), b.repeatBodyTo);

    // The device's own error reaches the caller as it was thrown.
    CallbackDevice throwing([] { throw AppError(u"ディスクがいっぱいです"_s); }, true);
    try {
        client.getToStream(url, throwing);
        QFAIL("no error");
    } catch (const HttpError&) {
        QFAIL("the device's error was replaced");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), u"ディスクがいっぱいです"_s);
    }

    CallbackDevice refusing([] {}, false);
    const std::optional<HttpError> error = httpFailure([&] { client.getToStream(url, refusing); });
    QVERIFY(error);
    QVERIFY2(error->message().contains(m_site->hostPort() + u"/stream"_s),
             qPrintable(error->message()));

    // None of it leaves the client stuck.
    QString got;
    QVERIFY_THROWS_NO_EXCEPTION(got = client.get(m_site->httpBase() + u"/other"_s));
    QCOMPARE(got, u"other"_s);
}

void TestHttpClient::rawHeaderLinesOfLastReply()
{
    m_site->setBehaviour(u"/with-headers"_s, answer(200, "x",
                                                    {{"Content-Type", "text/plain; charset=utf-8"},
                                                     {"X-Pocoplay-Test", "two  spaces"}}));
    m_site->setBehaviour(u"/plain"_s, answer(200, "y"));

    HttpClient client(optionsG());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QVERIFY_THROWS_NO_EXCEPTION(client.getToStream(m_site->httpBase() + u"/with-headers"_s, out));
    const QList<QByteArray> lines = client.lastResponseHeaders();
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().startsWith("HTTP/1.1 200"), lines.first().constData());
    QVERIFY(lines.contains("X-Pocoplay-Test: two  spaces"));
    QVERIFY(lines.contains("Content-Type: text/plain; charset=utf-8"));
    for (const QByteArray& line : lines) {
        QVERIFY(!line.isEmpty());
        QVERIFY(!line.contains('\r') && !line.contains('\n'));
    }

    // Only the last reply's lines, not an accumulation.
    QVERIFY_THROWS_NO_EXCEPTION(client.get(m_site->httpBase() + u"/plain"_s));
    const QList<QByteArray> next = client.lastResponseHeaders();
    QVERIFY(next.first().startsWith("HTTP/1.1 200"));
    QVERIFY(!next.contains("X-Pocoplay-Test: two  spaces"));
    QCOMPARE(std::count_if(next.begin(), next.end(),
                           [](const QByteArray& l) { return l.startsWith("HTTP/"); }),
             qsizetype(1));
}

void TestHttpClient::cookiesAreSentBack_data()
{
    QTest::addColumn<int>("setterStatus");
    QTest::newRow("set by a 200 reply") << 200;
    // A log-in answers with a redirect and its cookie; the cookie must stay
    // though the redirect itself fails the request.
    QTest::newRow("set by a 302 reply") << 302;
    QTest::newRow("set by a 404 reply") << 404;
}

void TestHttpClient::cookiesAreSentBack()
{
    QFETCH(int, setterStatus);
    m_site->setBehaviour(u"/cookie/set"_s, answer(setterStatus, "set",
                                                  {{"Set-Cookie", "session=abc123; Path=/"},
                                                   {"Set-Cookie", "lang=ja; Path=/"},
                                                   {"Location", "/cookie/check"}}));
    m_site->setBehaviour(u"/cookie/check"_s, answer(200, "ok"));

    HttpClient client(optionsG());
    const std::optional<HttpError> error =
        httpFailure([&] { client.get(m_site->httpBase() + u"/cookie/set"_s); });
    QCOMPARE(error.has_value(), setterStatus != 200);
    QVERIFY(m_site->requestsTo(u"/cookie/set"_s).first().header("Cookie").isEmpty());
    // Redirects are not followed, so the check below is the only request to it.
    QVERIFY(m_site->requestsTo(u"/cookie/check"_s).isEmpty());

    QVERIFY_THROWS_NO_EXCEPTION(client.get(m_site->httpBase() + u"/cookie/check"_s));
    QVERIFY_THROWS_NO_EXCEPTION(client.get(m_site->httpBase() + u"/cookie/check"_s));
    const QList<FakeRequest> checks = m_site->requestsTo(u"/cookie/check"_s);
    QCOMPARE(checks.size(), 2);
    for (const FakeRequest& r : checks) {
        const QByteArray cookie = r.header("Cookie");
        QVERIFY2(cookie.contains("session=abc123") && cookie.contains("lang=ja"),
                 cookie.constData());
    }

    // The store belongs to the client.
    HttpClient other(options2());
    QVERIFY_THROWS_NO_EXCEPTION(other.get(m_site->httpBase() + u"/cookie/check"_s));
    QVERIFY(m_site->requestsTo(u"/cookie/check"_s).last().header("Cookie").isEmpty());
}

void TestHttpClient::statusOutside2xxFails_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stream");
    QTest::addColumn<bool>("ok");

    QTest::newRow("200") << 200 << false << true;
    QTest::newRow("204") << 204 << true << true;
    QTest::newRow("299") << 299 << false << true;
    QTest::newRow("300") << 300 << false << false;
    QTest::newRow("301") << 301 << false << false;
    QTest::newRow("302") << 302 << false << false;
    QTest::newRow("302 into a stream") << 302 << true << false;
    QTest::newRow("404") << 404 << false << false;
    QTest::newRow("404 into a stream") << 404 << true << false;
    QTest::newRow("500") << 500 << false << false;
    QTest::newRow("500 into a stream") << 500 << true << false;
}

void TestHttpClient::statusOutside2xxFails()
{
    QFETCH(int, status);
    QFETCH(bool, stream);
    QFETCH(bool, ok);

    const QByteArray body = status == 204 ? QByteArray() : "the reply's body"_ba;
    m_site->setBehaviour(u"/status/page"_s, answer(status, body, {{"Location", "/status/target"}}));
    m_site->setBehaviour(u"/status/target"_s, answer(200, "followed"));
    const QString url = m_site->httpBase() + u"/status/page"_s;

    HttpClient client(optionsG());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString text;
    const std::optional<HttpError> error = httpFailure([&] {
        if (stream)
            client.getToStream(url, out);
        else
            text = client.get(url);
    });

    QVERIFY(m_site->requestsTo(u"/status/target"_s).isEmpty());
    QVERIFY(
        client.lastResponseHeaders().value(0).startsWith("HTTP/1.1 " + QByteArray::number(status)));
    if (ok) {
        QVERIFY(!error);
        QCOMPARE(stream ? out.data() : text.toUtf8(), body);
        return;
    }
    QVERIFY(error);
    QCOMPARE(error->status(), status);
    QCOMPARE(error->kind(), HttpError::Kind::Status);
    QVERIFY(text.isEmpty());
    QVERIFY2(out.data().isEmpty(), out.data().constData());
    QVERIFY2(error->message().contains(QString::number(status)), qPrintable(error->message()));
    QVERIFY2(error->message().contains(m_site->hostPort() + u"/status/page"_s),
             qPrintable(error->message()));
}

void TestHttpClient::errorBodyOnAsking_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<qint64>("repeatTo"); // the body repeated up to this size
    QTest::addColumn<QString>("fault");   // "reset" mid-body, "drip" past the read time-out
    QTest::addColumn<QString>("expected"); // the error's body; a prefix for the faults

    const QByteArray json = R"({"error": {"code": 403, "errors": [{"reason": "quotaExceeded"}]}})";
    const QByteArray jsonType = "application/json; charset=UTF-8";
    QTest::newRow("403 kept") << 403 << true << json << jsonType << qint64(0) << QString()
                              << QString::fromUtf8(json);
    QTest::newRow("403 dropped, as every other caller has it")
        << 403 << false << json << jsonType << qint64(0) << QString() << QString();
    QTest::newRow("decoded by its charset")
        << 400 << true << TextFile::toCp932(u"キーが無効です"_s) << "text/plain; charset=Shift_JIS"_ba
        << qint64(0) << QString() << u"キーが無効です"_s;
    QTest::newRow("a redirect is not followed, its body kept")
        << 302 << true << "moved"_ba << "text/plain"_ba << qint64(0) << QString() << u"moved"_s;
    QTest::newRow("cut at the cap") << 500 << true << "0123456789"_ba << "text/plain"_ba
                                    << qint64(5 * 1024 * 1024) << QString()
                                    << u"0123456789"_s.repeated(100);
    QTest::newRow("broken off") << 403 << true << json << jsonType << qint64(0) << u"reset"_s << QString();
    QTest::newRow("dripping past the read time-out")
        << 403 << true << json << jsonType << qint64(0) << u"drip"_s << QString();
}

void TestHttpClient::errorBodyOnAsking()
{
    QFETCH(int, status);
    QFETCH(bool, keep);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(qint64, repeatTo);
    QFETCH(QString, fault);
    QFETCH(QString, expected);

    FakeBehaviour b = answer(status, body, {{"Content-Type", contentType}, {"Location", "/status/target"}});
    b.repeatBodyTo = repeatTo;
    b.resetMidBody = fault == "reset"_L1;
    b.dripIntervalMs = fault == "drip"_L1 ? 2500 : 0;
    m_site->setBehaviour(u"/youtube/v3/search"_s, b);
    m_site->setBehaviour(u"/status/target"_s, answer(200, "followed"));
    HttpClient::Options o = optionsG();
    o.maxErrorBodyBytes = 1000;
    o.readTimeoutMs = 300;
    HttpClient client(o);
    const QString url = m_site->httpBase() + u"/youtube/v3/search?key=AIzaSECRET&q=x"_s;
    const std::optional<HttpError> error = httpFailure(
        [&] { client.get(url, keep ? HttpClient::ErrorBody::Keep : HttpClient::ErrorBody::Drop); });

    QVERIFY(error);
    // Whatever became of the body, the status is the failure.
    QCOMPARE(error->status(), status);
    QVERIFY2(error->message().contains(u"HTTP %1"_s.arg(status)), qPrintable(error->message()));
    QVERIFY2(!error->message().contains(u"SECRET"_s), qPrintable(error->message()));
    QVERIFY(m_site->requestsTo(u"/status/target"_s).isEmpty());
    if (fault.isEmpty())
        QCOMPARE(error->body(), expected);
    else
        QVERIFY2(QString::fromUtf8(body).startsWith(error->body()) && error->body().size() < body.size(),
                 qPrintable(error->body()));

    // The client goes on as before, and a success needs no asking.
    m_site->setBehaviour(u"/plain"_s, answer(200, "fine"));
    QString got;
    QVERIFY_THROWS_NO_EXCEPTION(got = client.get(m_site->httpBase() + u"/plain"_s, HttpClient::ErrorBody::Keep));
    QCOMPARE(got, u"fine"_s);
}

void TestHttpClient::tlsTrust_data()
{
    QTest::addColumn<QString>("extraCaFile");
    QTest::addColumn<bool>("ok");

    QTest::newRow("test CA added to the system's") << FakeSite::caFile() << true;
    QTest::newRow("system roots only") << QString() << false;
    QTest::newRow("only an unrelated CA added") << FakeSite::untrustedCaFile() << false;
    QTest::newRow("extra file missing") << u"/nonexistent/ca.pem"_s << false;
}

void TestHttpClient::tlsTrust()
{
    QFETCH(QString, extraCaFile);
    QFETCH(bool, ok);

    // "Connection: close" makes the second request shake hands anew, so trust
    // must hold for every connection, not only the first.
    m_site->setBehaviour(u"/tls/first"_s, answer(200, "first", {{"Connection", "close"}}));
    m_site->setBehaviour(u"/tls/second"_s, answer(200, "second"));

    HttpClient::Options o = optionsG();
    o.extraCaFile = extraCaFile;
    HttpClient client(o);

    if (ok) {
        QString first, second;
        QVERIFY_THROWS_NO_EXCEPTION(first = client.get(m_site->httpsBase() + u"/tls/first"_s));
        QVERIFY_THROWS_NO_EXCEPTION(second = client.get(m_site->httpsBase() + u"/tls/second"_s));
        QCOMPARE(first, u"first"_s);
        QCOMPARE(second, u"second"_s);
        QVERIFY(m_site->requestsTo(u"/tls/second"_s).value(0).tls);
        return;
    }
    const std::optional<HttpError> error =
        httpFailure([&] { client.get(m_site->httpsBase() + u"/tls/first"_s); });
    QVERIFY(error);
    QCOMPARE(error->status(), 0);
    QVERIFY(m_site->requestsTo(u"/tls/first"_s).isEmpty());
    QVERIFY2(error->message().contains(m_site->hostPort() + u"/tls/first"_s),
             qPrintable(error->message()));
}

void TestHttpClient::rootsThatAreNoFileAreMissing()
{
    // A pipe named as the roots counts as a missing file; nothing waits on it
    // for a writer (the program's end waits for the thread that asks).
    QTemporaryDir dir;
    const QString pipe = dir.filePath(u"ca.pem"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    m_site->setBehaviour(u"/tls/pipe"_s, answer(200, "pipe"));
    HttpClient::Options o = optionsG();
    o.extraCaFile = pipe;
    HttpClient client(o);
    auto request = std::async(std::launch::async, [&] {
        return httpFailure([&] { client.get(m_site->httpsBase() + u"/tls/pipe"_s); });
    });
    const bool waited = request.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
    while (request.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        // A reader stuck in its open is let go by a writer that comes and goes.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    QVERIFY2(!waited, "the pipe was waited on");
    const std::optional<HttpError> error = request.get();
    QVERIFY(error);
    QCOMPARE(error->status(), 0);
    QVERIFY(m_site->requestsTo(u"/tls/pipe"_s).isEmpty());
}

void TestHttpClient::plainClientRefusesHttps()
{
    m_site->setBehaviour(u"/plain-only"_s, answer(200, "plain"));
    HttpClient client(options2());

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QVERIFY(httpFailure([&] { client.get(m_site->httpsBase() + u"/plain-only"_s); }));
    QVERIFY(httpFailure([&] { client.getToStream(m_site->httpsBase() + u"/plain-only"_s, out); }));
    QVERIFY(m_site->requestsTo(u"/plain-only"_s).isEmpty());

    QString got;
    QVERIFY_THROWS_NO_EXCEPTION(got = client.get(m_site->httpBase() + u"/plain-only"_s));
    QCOMPARE(got, u"plain"_s);
}

void TestHttpClient::transportFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("https");
    QTest::addColumn<bool>("stream");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<HttpError::Kind>("errorKind");

    using K = HttpError::Kind;
    QTest::newRow("stalled server") << u"stall"_s << false << false << u"タイムアウト"_s << K::TimedOut;
    QTest::newRow("stalled server, https") << u"stall"_s << true << false << u"タイムアウト"_s << K::TimedOut;
    QTest::newRow("stalled server, stream") << u"stall"_s << false << true << u"タイムアウト"_s << K::TimedOut;
    // A byte every 200 ms is never silent for the read time-out; only the
    // limit on the whole request ends it.
    QTest::newRow("dripping server") << u"drip"_s << false << false << u"タイムアウト"_s << K::TimedOut;
    QTest::newRow("dripping server, stream") << u"drip"_s << false << true << u"タイムアウト"_s << K::TimedOut;
    QTest::newRow("reset mid-body") << u"reset"_s << false << false << u"接続が切れました"_s << K::Broken;
    QTest::newRow("reset mid-body, stream") << u"reset"_s << false << true << u"接続が切れました"_s << K::Broken;
    QTest::newRow("reset mid-body, https") << u"reset"_s << true << false << u"接続が切れました"_s << K::Broken;
    // Connected, so the host is there: it broke off.
    QTest::newRow("closed without a word")
        << u"refuse"_s << false << false << u"応答がありません"_s << K::Broken;
    QTest::newRow("connection refused") << u"closed"_s << false << false << u"接続できません"_s << K::NoConnection;
    QTest::newRow("connection refused, https")
        << u"closed"_s << true << false << u"接続できません"_s << K::NoConnection;
}

void TestHttpClient::transportFailures()
{
    QFETCH(QString, kind);
    QFETCH(bool, https);
    QFETCH(bool, stream);
    QFETCH(QString, reason);
    QFETCH(HttpError::Kind, errorKind);

    FakeBehaviour b = answer(200, QByteArray(200 * 1024, 'x'));
    b.stall = kind == "stall"_L1;
    b.resetMidBody = kind == "reset"_L1;
    b.refuse = kind == "refuse"_L1;
    b.dripIntervalMs = kind == "drip"_L1 ? 200 : 0;
    m_site->setBehaviour(u"/broken"_s, b);

    const QString host =
        kind == "closed"_L1 ? u"127.0.0.1:%1"_s.arg(FakeSite::closedPort()) : m_site->hostPort();
    const QString url = (https ? u"https://"_s : u"http://"_s) + host + u"/broken"_s;

    // The default read time-out is long; the one set later is what counts.
    HttpClient::Options o = optionsG();
    o.totalTimeoutMs = 2000;
    HttpClient client(o);
    client.setReadTimeout(500);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const std::optional<HttpError> error = httpFailure([&] {
        if (stream)
            client.getToStream(url, out);
        else
            client.get(url);
    });
    QVERIFY(error);
    QVERIFY2(error->message().contains(reason), qPrintable(error->message()));
    QVERIFY2(error->message().contains(host + u"/broken"_s), qPrintable(error->message()));
    QCOMPARE(error->kind(), errorKind);
    // A stall or a reset comes after the request was read, so it did arrive.
    if (b.stall || b.resetMidBody || b.dripIntervalMs > 0)
        QVERIFY(m_site->waitForRequest(u"/broken"_s, 15000));
}

void TestHttpClient::slowAnswerWithinReadTimeout()
{
    FakeBehaviour b = answer(200, "late");
    b.delayMs = 300;
    m_site->setBehaviour(u"/late"_s, b);
    HttpClient::Options o = optionsG();
    o.readTimeoutMs = 3000;
    HttpClient client(o);
    QString got;
    QVERIFY_THROWS_NO_EXCEPTION(got = client.get(m_site->httpBase() + u"/late"_s));
    QCOMPARE(got, u"late"_s);
}

void TestHttpClient::sizeCaps_data()
{
    QTest::addColumn<bool>("stream");
    QTest::addColumn<qint64>("bodySize");
    QTest::addColumn<bool>("ok");

    // The cap is 100000 bytes in each row.
    QTest::newRow("text at the cap") << false << qint64(100000) << true;
    QTest::newRow("text one byte over") << false << qint64(100001) << false;
    QTest::newRow("text far over") << false << qint64(5000000) << false;
    QTest::newRow("stream at the cap") << true << qint64(100000) << true;
    QTest::newRow("stream one byte over") << true << qint64(100001) << false;
    QTest::newRow("stream far over") << true << qint64(5000000) << false;
}

void TestHttpClient::sizeCaps()
{
    QFETCH(bool, stream);
    QFETCH(qint64, bodySize);
    QFETCH(bool, ok);

    const qint64 cap = 100000;
    FakeBehaviour b = answer(200, "0123456789", {{"Content-Type", "text/plain"}});
    b.repeatBodyTo = bodySize;
    m_site->setBehaviour(u"/big"_s, b);

    // The cap of the other form is set so that using it by mistake would
    // turn the row's result around.
    const qint64 other = ok ? 1 : qint64(1) << 40;
    HttpClient::Options o = optionsG();
    o.maxTextBytes = stream ? other : cap;
    o.maxFileBytes = stream ? cap : other;
    HttpClient client(o);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString text;
    const QString url = m_site->httpBase() + u"/big"_s;
    const std::optional<HttpError> error = httpFailure([&] {
        if (stream)
            client.getToStream(url, out);
        else
            text = client.get(url);
    });
    QCOMPARE(!error, ok);
    if (ok) {
        QCOMPARE(qint64(stream ? out.data().size() : text.size()), bodySize);
        return;
    }
    QVERIFY(out.data().size() <= cap);
    QVERIFY2(error->message().contains(m_site->hostPort() + u"/big"_s),
             qPrintable(error->message()));
}

void TestHttpClient::sendsItsOwnHeaders_data()
{
    QTest::addColumn<bool>("clientG");
    QTest::addColumn<bool>("https");

    QTest::newRow("IdHTTPG over https") << true << true;
    QTest::newRow("IdHTTPG over http") << true << false;
    QTest::newRow("IdHTTP2 over http") << false << false;
}

void TestHttpClient::sendsItsOwnHeaders()
{
    QFETCH(bool, clientG);
    QFETCH(bool, https);

    m_site->setBehaviour(u"/headers"_s, answer(200, "ok"));
    HttpClient client(clientG ? optionsG() : options2());
    QVERIFY_THROWS_NO_EXCEPTION(
        client.get((https ? m_site->httpsBase() : m_site->httpBase()) + u"/headers"_s));

    const QList<FakeRequest> seen = m_site->requestsTo(u"/headers"_s);
    QCOMPARE(seen.size(), 1);
    const FakeRequest& r = seen.first();
    QCOMPARE(r.method, u"GET"_s);
    QCOMPARE(r.httpVersion, "HTTP/1.1"_ba);
    QCOMPARE(r.tls, https);
    QCOMPARE(r.header("Accept"), kAccept);
    QCOMPARE(r.header("User-Agent"), clientG ? kAgentG : kAgent2);

    QList<QByteArray> names;
    for (const auto& header : r.headers)
        names.append(header.first.toLower());
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (QList<QByteArray>{"accept", "host", "user-agent"}));
}

void TestHttpClient::errorTextHidesQuery_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("status 403") << u"status"_s;
    QTest::newRow("connection refused") << u"refused"_s;
    QTest::newRow("read time-out") << u"stall"_s;
    QTest::newRow("https on the plain client") << u"plain"_s;
    QTest::newRow("untrusted certificate") << u"untrusted"_s;
    QTest::newRow("port out of range") << u"badport"_s;
}

void TestHttpClient::errorTextHidesQuery()
{
    QFETCH(QString, kind);

    const QString path = u"/youtube/v3/search"_s;
    const QString query = u"?part=snippet&key=AIzaSECRETKEY123&q=%E7%8C%AB#frag"_s;
    FakeBehaviour b = answer(403, "quota");
    b.stall = kind == "stall"_L1;
    m_site->setBehaviour(path, b);

    HttpClient::Options o = optionsG();
    o.readTimeoutMs = 500;
    if (kind == "untrusted"_L1)
        o.extraCaFile.clear();
    if (kind == "plain"_L1)
        o = options2();

    QString host = m_site->hostPort();
    if (kind == "refused"_L1)
        host = u"127.0.0.1:%1"_s.arg(FakeSite::closedPort());
    if (kind == "badport"_L1)
        host = u"127.0.0.1:99999"_s;
    const bool https = kind == "plain"_L1 || kind == "untrusted"_L1;
    const QString url = (https ? u"https://"_s : u"http://"_s) + host + path + query;

    HttpClient client(o);
    const std::optional<HttpError> error = httpFailure([&] { client.get(url); });
    QVERIFY(error);
    const QString text = error->message();
    QVERIFY2(!text.contains(u"SECRETKEY"_s) && !text.contains(u"snippet"_s) &&
                 !text.contains(u"frag"_s),
             qPrintable(text));
    QVERIFY2(text.contains(host + path), qPrintable(text));
    QVERIFY2(QByteArray(error->what()).indexOf("SECRETKEY") < 0, error->what());
}

void TestHttpClient::badAddressesFail_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << u"   "_s;
    QTest::newRow("words") << u"not an address"_s;
    QTest::newRow("relative") << u"/feeds/videos.xml"_s;
    QTest::newRow("no host") << u"http:///feeds/videos.xml"_s;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1/file"_s;
    QTest::newRow("local file") << u"file:///etc/hostname"_s;
}

void TestHttpClient::badAddressesFail()
{
    QFETCH(QString, url);
    HttpClient client(optionsG());
    QString text;
    const std::optional<HttpError> error = httpFailure([&] { text = client.get(url); });
    QVERIFY(error);
    QCOMPARE(error->status(), 0);
    QVERIFY(!error->message().isEmpty());
    QVERIFY(text.isEmpty());
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
