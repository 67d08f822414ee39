#include "base/textfile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runTool(const QStringList& args, const QString& workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(PROFILE_TOOL), args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

class TestProfileTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makeThenCheckRoundTrips_data();
    void makeThenCheckRoundTrips();
    void passphraseFromDeploymentSettingsNeverPrinted();
    void unrepresentableFieldWritesNothing();
    void demoProfileChecksWithDefaults();

private:
    QTemporaryDir m_dir;
};

void TestProfileTool::makeThenCheckRoundTrips_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringList{"1", "a7bc", "7", "", "UCch", "https://lp.example.jp/"}
                           << true;
    QTest::newRow("quoted comma and Japanese")
        << QStringList{"2", "x9", "9", "ポコポコ, 特別版", "UCch", "https://lp/?a=1,b=2"} << true;
    QTest::newRow("refused by the rule")
        << QStringList{"3", "a7bc", "7", "title", "UCch", ""} << false;
}

void TestProfileTool::makeThenCheckRoundTrips()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, accepted);
    const QString file = m_dir.filePath(u"made.tbx"_s);
    const QStringList pass{u"--passphrase"_s, u"Ab12Cd34Ef56"_s};
    const Run made = runTool(QStringList{u"make"_s} + pass + QStringList{file} + fields, m_dir.path());
    QCOMPARE(made.exitCode, 0);

    const Run checked = runTool(QStringList{u"check"_s} + pass + QStringList{file}, m_dir.path());
    QCOMPARE(checked.exitCode, accepted ? 0 : 1);
    QStringList expected{accepted ? u"accepted"_s : u"refused"_s};
    for (int i = 0; i < 6; ++i)
        expected.append(u"%1: %2"_s.arg(i + 1).arg(fields.at(i)));
    QCOMPARE(checked.out, expected.join(u'\n') + u'\n');
}

void TestProfileTool::passphraseFromDeploymentSettingsNeverPrinted()
{
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir(u"etc"_s));
    const QString secret = u"Secret123Xyz"_s;
    TextFile::writeLines(work.filePath(u"etc/deploy.ini"_s),
                         {u"[profile]"_s, u"passphrase="_s + secret});
    const QString file = work.filePath(u"etc/init.tbx"_s);
    const QStringList fields{u"1"_s, u"a7"_s, u"7"_s, u""_s, u"UCch"_s, u""_s};
    QCOMPARE(runTool(QStringList{u"make"_s, file} + fields, work.path()).exitCode, 0);

    const Run checked = runTool({u"check"_s, file}, work.path());
    QCOMPARE(checked.exitCode, 0);
    QVERIFY(checked.out.startsWith(u"accepted\n"_s));
    QVERIFY(!checked.out.contains(secret) && !checked.err.contains(secret));

    // The built-in pass phrase differs, so elsewhere the same file is refused.
    const Run elsewhere = runTool({u"check"_s, file}, m_dir.path());
    QCOMPARE(elsewhere.exitCode, 1);
    QVERIFY(elsewhere.out.startsWith(u"refused\n"_s));
}

void TestProfileTool::unrepresentableFieldWritesNothing()
{
    const QString file = m_dir.filePath(u"bad.tbx"_s);
    const Run made = runTool({u"make"_s, file, u"1"_s, u"a7"_s, u"7"_s, u"x\",y"_s, u"UC"_s, u""_s},
                             m_dir.path());
    QVERIFY(made.exitCode != 0);
    QVERIFY(made.err.contains(u"field 4"_s));
    QVERIFY(!QFile::exists(file));
}

void TestProfileTool::demoProfileChecksWithDefaults()
{
    const Run checked = runTool({u"check"_s, QStringLiteral(DEMO_PROFILE)}, m_dir.path());
    QCOMPARE(checked.exitCode, 0);
    QVERIFY(checked.out.startsWith(u"accepted\n"_s));
}

QTEST_GUILESS_MAIN(TestProfileTool)
#include "tst_profiletool.moc"
