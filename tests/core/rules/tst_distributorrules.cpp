#include "rules/distributorrules.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestDistributorRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newestVersion_data();
    void newestVersion();
    void laterRun_data();
    void laterRun();
    void welcomeAndUpdater();
    void webAddress_data();
    void webAddress();
    void pictureFormat_data();
    void pictureFormat();
};

void TestDistributorRules::newestVersion_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("version");
    QTest::newRow("newer, later lines ignored") << "101\r\n99\r\n" << 101;
    QTest::newRow("same") << "100" << 100;
    QTest::newRow("LF") << "102\nnotes" << 102;
    QTest::newRow("not a number") << "<html>" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blank first line") << "\r\n101" << 0;
}

void TestDistributorRules::newestVersion()
{
    QFETCH(QString, list);
    QFETCH(int, version);
    QCOMPARE(DistributorRules::newestVersion(list), version);
}

void TestDistributorRules::laterRun_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("later");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("missing") << "" << false;
    QTest::newRow("not a number") << "abc" << false;
    QTest::newRow("hexadecimal") << "0x2" << true;
}

void TestDistributorRules::laterRun()
{
    QFETCH(QString, mark);
    QFETCH(bool, later);
    QCOMPARE(DistributorRules::isLaterRun(mark), later);
}

void TestDistributorRules::welcomeAndUpdater()
{
    QCOMPARE(DistributorRules::welcomeText(u"ポコポコPlayer"_s),
             u"このたびは、Youtube閲覧便利アプリ\r「ポコポコPlayer」\rをダウンロード、利用いただき有難うございます。\r"
             u"是非、次の画面で当アプリ配布者のチャンネル登録をよろしくお願いいたします。"_s);
    QCOMPARE(DistributorRules::updaterArguments(u"http://m/pocoplay/up/"_s, u"pocoplay"_s),
             (QStringList{u"http://m/pocoplay/up/"_s, u"./pocoplay"_s}));
}

void TestDistributorRules::webAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");
    QTest::newRow("https") << "https://www.example.com/lp?x=1" << true;
    QTest::newRow("http, upper case scheme") << "HTTP://example.com/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("a local path") << "/home/user/run.sh" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("another handler") << "mailto:someone@example.com" << false;
    QTest::newRow("smb") << "smb://server/share" << false;
    QTest::newRow("no host") << "http:///path" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDistributorRules::webAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, web);
    QCOMPARE(DistributorRules::isWebAddress(address), web);
}

void TestDistributorRules::pictureFormat_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("gif") << "gif" << QByteArray("gif");
    QTest::newRow("JPG") << "JPG" << QByteArray("jpeg");
    QTest::newRow("jpeg") << "jpeg" << QByteArray("jpeg");
    QTest::newRow("tif") << "tif" << QByteArray("tiff");
    QTest::newRow("png") << "png" << QByteArray("png");
    QTest::newRow("emf: none") << "emf" << QByteArray();
    QTest::newRow("unknown") << "svg" << QByteArray();
}

void TestDistributorRules::pictureFormat()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, format);
    QCOMPARE(DistributorRules::pictureFormat(extension), format);
}

QTEST_GUILESS_MAIN(TestDistributorRules)
#include "tst_distributorrules.moc"
