#include "base/tlsverify.h"

#include <QFile>
#include <QSslCertificate>
#include <QtTest>

#include <chrono>
#include <future>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestTlsVerify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chainAgainstExtraRoots_data();
    void chainAgainstExtraRoots();
    void oneSetOfRootsServesEveryChain();
    void noRootsWithoutTheirFile();
};

void TestTlsVerify::chainAgainstExtraRoots_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("roots");
    QTest::addColumn<bool>("trusted");
    const QString dir = QStringLiteral(CERT_DIR);
    QTest::newRow("IP address in the certificate") << "127.0.0.1" << dir + "/ca.pem" << true;
    QTest::newRow("host name in the certificate") << "localhost" << dir + "/ca.pem" << true;
    QTest::newRow("another host") << "www.example.com" << dir + "/ca.pem" << false;
    QTest::newRow("another IP address") << "127.0.0.2" << dir + "/ca.pem" << false;
    QTest::newRow("a CA that signed nothing") << "127.0.0.1" << dir + "/untrusted-ca.pem" << false;
    QTest::newRow("no extra roots file") << "127.0.0.1" << dir + "/missing.pem" << false;
    QTest::newRow("no file named") << "127.0.0.1" << "" << false;
}

void TestTlsVerify::chainAgainstExtraRoots()
{
    QFETCH(QString, host);
    QFETCH(QString, roots);
    QFETCH(bool, trusted);
    const auto certs = QSslCertificate::fromPath(QStringLiteral(CERT_DIR "/server.pem"));
    QVERIFY(!certs.isEmpty());
    QList<QByteArray> chain;
    for (const auto& c : certs)
        chain << c.toDer();
    const auto trustedRoots = TrustedRoots::withExtraRoots(roots);
    QCOMPARE(trustedRoots && trustedRoots->verify(chain, host), trusted);
}

namespace {

QList<QByteArray> serverChain()
{
    QList<QByteArray> chain;
    for (const auto& c : QSslCertificate::fromPath(QStringLiteral(CERT_DIR "/server.pem")))
        chain << c.toDer();
    return chain;
}

} // namespace

void TestTlsVerify::oneSetOfRootsServesEveryChain()
{
    // Read once, the roots answer each chain for its own host alone, in any
    // order and from several threads at once: nothing of one verification
    // stays for the next.
    const auto roots = TrustedRoots::withExtraRoots(QStringLiteral(CERT_DIR "/ca.pem"));
    QVERIFY(roots);
    const QList<QByteArray> chain = serverChain();
    QVERIFY(!chain.isEmpty());
    const QList<std::pair<QString, bool>> hosts{{u"127.0.0.2"_s, false}, {u"localhost"_s, true},
                                                {u"www.example.com"_s, false}, {u"127.0.0.1"_s, true},
                                                {u"localhost"_s, true}, {u"127.0.0.2"_s, false}};
    for (const auto& [host, trusted] : hosts)
        QCOMPARE(roots->verify(chain, host), trusted);

    std::vector<std::future<int>> workers;
    for (int t = 0; t < 8; ++t) {
        workers.push_back(std::async(std::launch::async, [&, t] {
            int wrong = 0;
            for (int i = 0; i < 40; ++i) {
                const auto& [host, trusted] = hosts.at((i + t) % hosts.size());
                wrong += roots->verify(chain, host) != trusted;
            }
            return wrong;
        }));
    }
    for (auto& w : workers)
        QCOMPARE(w.get(), 0);
    QVERIFY(!roots->verify({}, u"127.0.0.1"_s));
    QVERIFY(!roots->verify(chain, QString()));
}

void TestTlsVerify::noRootsWithoutTheirFile()
{
    QVERIFY(!TrustedRoots::withExtraRoots(QString()));
    QVERIFY(!TrustedRoots::withExtraRoots(QStringLiteral(CERT_DIR "/missing.pem")));
    QTemporaryDir dir;
    QFile empty(dir.filePath(u"empty.pem"_s));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(!TrustedRoots::withExtraRoots(empty.fileName()));

    // A pipe holds no roots, and is not waited on for a writer that may
    // never come: a page going away waits for this read.
    const QString pipe = dir.filePath(u"roots.pipe"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto read = std::async(std::launch::async, [&pipe] { return TrustedRoots::withExtraRoots(pipe); });
    const bool waited = read.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
    while (read.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        // A reader stuck in its open is let go by a writer that comes and goes.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    QVERIFY(!read.get());
    QVERIFY2(!waited, "the pipe was waited on");
}

QTEST_GUILESS_MAIN(TestTlsVerify)
#include "tst_tlsverify.moc"
