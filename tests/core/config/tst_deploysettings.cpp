#include "config/deploysettings.h"
#include "base/textfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDeploySettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInDefaults();
    void overrideKeyByKey();
    void missingOverrideFileGivesDefaults();
    void pathsTakenFromTheProgramFolder_data();
    void pathsTakenFromTheProgramFolder();
    void keyList_data();
    void keyList();
    void drawPicksEachOfThreeKeys();
};

void TestDeploySettings::builtInDefaults()
{
    const DeploySettings s = DeploySettings::defaults();
    QCOMPARE(s.siteHost, u"www.youtube.com"_s);
    QCOMPARE(s.siteDomain, u"youtube.com"_s);
    QCOMPARE(s.siteImageHost, u"i.ytimg.com"_s);
    QCOMPARE(s.apiHost, u"www.googleapis.com"_s);
    QVERIFY(s.apiKeys.isEmpty());
    QCOMPARE(s.updater, u"rvlup32.exe"_s);
    QVERIFY(s.usageReportUrl.isEmpty());
    QVERIFY(s.downloadServiceUrl.isEmpty());
    QCOMPARE(s.passphrase.size(), 12);
    QVERIFY(QRegularExpression(u"^[A-Za-z0-9]{12}$"_s).match(s.passphrase).hasMatch());
}

void TestDeploySettings::overrideKeyByKey()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"deploy.ini"_s);
    TextFile::writeLines(path, {u"; test service"_s, u"[SITE]"_s, u"Host = 127.0.0.1:8443"_s,
                                u"image_host=127.0.0.1:8443"_s,
                                u"[api]"_s, u"keys=AIzaOne, AIzaTwo"_s, u"[maker]"_s,
                                u"ad_link_url=http://127.0.0.1:8080/ad?a=1,b=2"_s});
    const DeploySettings s = DeploySettings::load(path);
    QCOMPARE(s.siteHost, u"127.0.0.1:8443"_s);
    QCOMPARE(s.siteDomain, u"youtube.com"_s); // not in the file: the default stays
    QCOMPARE(s.siteImageHost, u"127.0.0.1:8443"_s);
    QCOMPARE(s.apiKeys, (QStringList{u"AIzaOne"_s, u"AIzaTwo"_s, u"AIzaOne"_s}));
    QCOMPARE(s.adLinkUrl, u"http://127.0.0.1:8080/ad?a=1,b=2"_s);
    QCOMPARE(s.apiHost, u"www.googleapis.com"_s);
}

void TestDeploySettings::missingOverrideFileGivesDefaults()
{
    QTemporaryDir dir;
    const DeploySettings s = DeploySettings::load(dir.filePath(u"deploy.ini"_s));
    QCOMPARE(s.siteHost, DeploySettings::defaults().siteHost);
    QCOMPARE(s.passphrase, DeploySettings::defaults().passphrase);
}

void TestDeploySettings::pathsTakenFromTheProgramFolder_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // in the program folder unless absolute; "" none
    QTest::newRow("in etc") << "etc/test-ca.pem" << "etc/test-ca.pem";
    QTest::newRow("bare name") << "test-ca.pem" << "test-ca.pem";
    QTest::newRow("dots") << "./etc/../roots/ca.pem" << "roots/ca.pem";
    QTest::newRow("absolute") << "/srv/roots/ca.pem" << "/srv/roots/ca.pem";
    QTest::newRow("none") << "" << "";
}

// The start-up's threads read the roots before the working folder is the
// program's: what the file names must not depend on the working folder.
void TestDeploySettings::pathsTakenFromTheProgramFolder()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QTemporaryDir program;
    QTemporaryDir elsewhere;
    QVERIFY(QDir(program.path()).mkpath(u"etc"_s));
    TextFile::writeLines(program.filePath(u"etc/deploy.ini"_s),
                         {u"[tls]"_s, u"extra_ca_file="_s + value, u"[maker]"_s, u"updater=bin/up.sh"_s});
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const DeploySettings s = DeploySettings::load(program.filePath(u"etc/deploy.ini"_s));
    QDir::setCurrent(saved);
    QCOMPARE(s.extraCaFile, expected.isEmpty() ? QString() : QDir(program.path()).filePath(expected));
    // The updater runs from the executable's folder, not the program's.
    QCOMPARE(s.updater, u"bin/up.sh"_s);
}

void TestDeploySettings::keyList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("none") << "" << QStringList();
    QTest::newRow("blanks only") << " , ," << QStringList();
    QTest::newRow("one repeats") << "k1" << QStringList{"k1", "k1", "k1"};
    QTest::newRow("two fill three") << "k1,k2" << QStringList{"k1", "k2", "k1"};
    QTest::newRow("three trimmed") << " k1 , k2,k3 " << QStringList{"k1", "k2", "k3"};
    QTest::newRow("more than three") << "k1,k2,k3,k4" << QStringList{"k1", "k2", "k3"};
}

void TestDeploySettings::keyList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    QCOMPARE(DeploySettings::parseKeyList(text), keys);
}

void TestDeploySettings::drawPicksEachOfThreeKeys()
{
    DeploySettings s;
    s.apiKeys = DeploySettings::parseKeyList(u"k1,k2,k3"_s);
    QCOMPARE(s.apiKeyForDraw(0), u"k1"_s);
    QCOMPARE(s.apiKeyForDraw(1), u"k2"_s);
    QCOMPARE(s.apiKeyForDraw(2), u"k3"_s);
    s.apiKeys.clear();
    QCOMPARE(s.apiKeyForDraw(1), QString());
}

QTEST_GUILESS_MAIN(TestDeploySettings)
#include "tst_deploysettings.moc"
