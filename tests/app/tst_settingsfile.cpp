#include "app/settingsfile.h"
#include "platform/apperror.h"
#include "platform/textfile.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void missingFileReadsDefaultsAndStaysMissing();
    void saveRoundTripsAndKeepsOtherKeys();
    void saveFailureNamesTheFile();

private:
    QTemporaryDir m_dir;
};

void TestSettingsFile::read_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("repeat");
    QTest::newRow("written form") << QStringList{"[ENV]", "MODE=2", "REPEAT=0"} << 2 << false;
    QTest::newRow("mode with blanks") << QStringList{"[ENV]", "MODE=\t 2 "} << 2 << true;
    QTest::newRow("mode 4") << QStringList{"[ENV]", "MODE=4"} << 3 << true;
    QTest::newRow("mode abc") << QStringList{"[ENV]", "MODE=abc"} << 3 << true;
    QTest::newRow("mode empty") << QStringList{"[ENV]", "MODE="} << 3 << true;
    QTest::newRow("repeat 0x0") << QStringList{"[ENV]", "REPEAT=0x0"} << 1 << false;
    QTest::newRow("repeat -1") << QStringList{"[ENV]", "REPEAT=-1"} << 1 << true;
    QTest::newRow("repeat yes is missing") << QStringList{"[ENV]", "REPEAT=yes"} << 1 << true;
    QTest::newRow("repeat 1,0 is missing") << QStringList{"[ENV]", "REPEAT=1,0"} << 1 << true;
    QTest::newRow("no ENV section") << QStringList{"[OTHER]", "MODE=2"} << 1 << true;
}

void TestSettingsFile::read()
{
    QFETCH(QStringList, lines);
    QFETCH(int, mode);
    QFETCH(bool, repeat);
    const QString path = m_dir.filePath(u"read.ini"_s);
    TextFile::writeLines(path, lines);
    const PlaySettings s = SettingsFile::read(path);
    QCOMPARE(s.mode, mode);
    QCOMPARE(s.repeat, repeat);
}

void TestSettingsFile::missingFileReadsDefaultsAndStaysMissing()
{
    const QString path = m_dir.filePath(u"missing.ini"_s);
    const PlaySettings s = SettingsFile::read(path);
    QCOMPARE(s.mode, 1);
    QCOMPARE(s.repeat, true);
    QVERIFY(!QFile::exists(path));
}

void TestSettingsFile::saveRoundTripsAndKeepsOtherKeys()
{
    const QString path = m_dir.filePath(u"config.ini"_s);
    TextFile::writeLines(path, {u"[ENV]"_s, u"MODE=1"_s, u"OTHER=keep me"_s, u"[USER]"_s,
                                u"name=value"_s});
    SettingsFile::save(path, {2, false});
    const PlaySettings s = SettingsFile::read(path);
    QCOMPARE(s.mode, 2);
    QCOMPARE(s.repeat, false);
    const QSettings ini(path, QSettings::IniFormat);
    QCOMPARE(ini.value(u"ENV/OTHER"_s).toString(), u"keep me"_s);
    QCOMPARE(ini.value(u"USER/name"_s).toString(), u"value"_s);
    QCOMPARE(ini.value(u"ENV/MODE"_s).toString(), u"2"_s);
    QCOMPARE(ini.value(u"ENV/REPEAT"_s).toString(), u"0"_s);

    const QString fresh = m_dir.filePath(u"fresh.ini"_s);
    SettingsFile::save(fresh, {3, true});
    QCOMPARE(SettingsFile::read(fresh).mode, 3);
    QCOMPARE(SettingsFile::read(fresh).repeat, true);
}

void TestSettingsFile::saveFailureNamesTheFile()
{
    // A file where the folder should be: not writable even for root.
    TextFile::writeLines(m_dir.filePath(u"etc"_s), {u"not a folder"_s});
    const QString path = m_dir.filePath(u"etc/config.ini"_s);
    try {
        SettingsFile::save(path, {1, true});
        QFAIL("saving into an unusable folder did not raise");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
