#include "distributor/distributorrules.h"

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

QTEST_GUILESS_MAIN(TestDistributorRules)
#include "tst_distributorrules.moc"
