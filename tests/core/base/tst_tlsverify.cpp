#include "base/tlsverify.h"

#include <QFile>
#include <QSslCertificate>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestTlsVerify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chainAgainstExtraRoots_data();
    void chainAgainstExtraRoots();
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
    QCOMPARE(verifyChainWithExtraRoots(chain, host, roots), trusted);
}

QTEST_GUILESS_MAIN(TestTlsVerify)
#include "tst_tlsverify.moc"
