#include "config/settingsfile.h"
#include "base/apperror.h"
#include "base/textfile.h"

#include <QDir>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void readFileBytes_data();
    void readFileBytes();
    void missingFileReadsDefaultsAndStaysMissing();
    void saveRoundTripsAndKeepsOtherKeys();
    void saveKeepsEveryOtherByte_data();
    void saveKeepsEveryOtherByte();
    void saveFailureNamesTheFile();
    void appSettings_data();
    void appSettings();
    void feeds_data();
    void feeds();
    void volume_data();
    void volume();
    void shownCategory_data();
    void shownCategory();
    void firstStart_data();
    void firstStart();

private:
    QTemporaryDir m_dir;
};

namespace {

// The text as a file saved in UTF-16 with its mark.
QByteArray utf16(const QString& text, QStringConverter::Encoding order)
{
    QStringEncoder encoder(order, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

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

// Files as a user or another program may leave them, read as the Windows
// profile routines read them.
void TestSettingsFile::readFileBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("repeat");
    QTest::newRow("lower-case names") << "[env]\r\nmode=2\r\nrepeat=0\r\n"_ba << 2 << false;
    QTest::newRow("mixed-case names, LF") << "[eNv]\nMoDe=2\nRePeAt=0"_ba << 2 << false;
    QTest::newRow("blanks around names")
        << "  [ ENV ]\r\n  MODE  =  2\r\n\tREPEAT\t=0\r\n"_ba << 2 << false;
    QTest::newRow("first of duplicate keys")
        << "[ENV]\r\nMODE=2\r\nmode=3\r\nREPEAT=0\r\nREPEAT=1\r\n"_ba << 2 << false;
    QTest::newRow("first matching section only")
        << "[ENV]\r\nMODE=2\r\n[env]\r\nMODE=3\r\nREPEAT=0\r\n"_ba << 2 << true;
    QTest::newRow("comments are no values") << "[ENV]\r\n;MODE=2\r\n  ; REPEAT=0\r\n"_ba << 1 << true;
    QTest::newRow("keys before any section") << "MODE=2\r\nREPEAT=0\r\n[ENV]\r\n"_ba << 1 << true;
    QTest::newRow("a longer section name") << "[ENVIRONMENT]\r\nMODE=2\r\n"_ba << 1 << true;
    QTest::newRow("double quotes") << "[ENV]\r\nMODE=\"2\"\r\nREPEAT=\"0\""_ba << 2 << false;
    QTest::newRow("single quotes") << "[ENV]\r\nMODE='2'\r\nREPEAT='0'"_ba << 2 << false;
    QTest::newRow("an unmatched quote stays") << "[ENV]\r\nMODE=\"2\r\n"_ba << 3 << true;
    QTest::newRow("a semicolon is part of the value")
        << "[ENV]\r\nMODE=2;1\r\nREPEAT=0 ; off\r\n"_ba << 3 << true;
    // 表 and ソ end in the byte of '\', キー in that of '['.
    QTest::newRow("code page 932 elsewhere")
        << "[\x95\x5c]\r\n\x83\x4c\x81\x5b=\x83\x5c\r\n[ENV]\r\nMODE=2\r\n"_ba << 2 << true;
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF[env]\r\nmode=2\r\n"_ba << 2 << true;
    QTest::newRow("UTF-16 LE") << utf16(u"[Env]\r\nMode=2\r\nRepeat=0\r\n"_s, QStringConverter::Utf16LE)
                               << 2 << false;
    QTest::newRow("UTF-16 BE") << utf16(u"[Env]\nMode=2\nRepeat=0"_s, QStringConverter::Utf16BE)
                               << 2 << false;
}

void TestSettingsFile::readFileBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, mode);
    QFETCH(bool, repeat);
    const QString path = m_dir.filePath(u"bytes.ini"_s);
    writeBytes(path, bytes);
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

// A save changes the two values and nothing else: every other byte of a file
// the user or another program wrote stays. A null input is no file at all.
void TestSettingsFile::saveKeepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("no file") << QByteArray() << 2 << false << "[ENV]\r\nMODE=2\r\nREPEAT=0\r\n"_ba;
    QTest::newRow("empty file") << ""_ba << 3 << true << "[ENV]\r\nMODE=3\r\nREPEAT=1\r\n"_ba;
    QTest::newRow("lower-case names changed in place")
        << "[env]\r\nmode=2\r\nrepeat=1\r\n"_ba << 3 << false << "[env]\r\nmode=3\r\nrepeat=0\r\n"_ba;
    QTest::newRow("repeat switched on")
        << "[ENV]\r\nMODE=2\r\nREPEAT=0\r\n"_ba << 1 << true << "[ENV]\r\nMODE=1\r\nREPEAT=1\r\n"_ba;
    QTest::newRow("comments")
        << "; pocoplay\r\n[ENV]\r\n; 1, 2 or 3\r\nMODE=1\r\n;REPEAT=1\r\nREPEAT=1\r\n"_ba << 2 << false
        << "; pocoplay\r\n[ENV]\r\n; 1, 2 or 3\r\nMODE=2\r\n;REPEAT=1\r\nREPEAT=0\r\n"_ba;
    // [設定] キー=値,表\ソ and two bytes that are no code page 932 text.
    QTest::newRow("code page 932 in another section")
        << "[\x90\xdd\x92\xe8]\r\n\x83\x4c\x81\x5b=\x92\x6c,\x95\x5c\\\x83\x5c\r\njunk=\xff\xfe\r\n"
           "[ENV]\r\nMODE=1\r\nREPEAT=1\r\n"_ba
        << 2 << false
        << "[\x90\xdd\x92\xe8]\r\n\x83\x4c\x81\x5b=\x92\x6c,\x95\x5c\\\x83\x5c\r\njunk=\xff\xfe\r\n"
           "[ENV]\r\nMODE=2\r\nREPEAT=0\r\n"_ba;
    QTest::newRow("key with blanks, value with semicolons")
        << "[ENV]\r\nMODE=1\r\nREPEAT=1\r\n[User]\r\nKey With Space = a;b ;c\r\n"_ba << 2 << false
        << "[ENV]\r\nMODE=2\r\nREPEAT=0\r\n[User]\r\nKey With Space = a;b ;c\r\n"_ba;
    QTest::newRow("LF only") << "[ENV]\nMODE=1\nREPEAT=1\n[Other]\nx=1\n"_ba << 2 << false
                             << "[ENV]\nMODE=2\nREPEAT=0\n[Other]\nx=1\n"_ba;
    QTest::newRow("LF only, key added") << "[ENV]\nMODE=1\n[Other]\nx=1\n"_ba << 2 << false
                                        << "[ENV]\nMODE=2\nREPEAT=0\n[Other]\nx=1\n"_ba;
    QTest::newRow("missing key added inside the section")
        << "[ENV]\r\nMODE=1\r\n\r\n[Other]\r\nx=1\r\n"_ba << 2 << false
        << "[ENV]\r\nMODE=2\r\nREPEAT=0\r\n\r\n[Other]\r\nx=1\r\n"_ba;
    QTest::newRow("both keys added to an empty section")
        << "[ENV]\r\n[Other]\r\nx=1\r\n"_ba << 2 << false
        << "[ENV]\r\nMODE=2\r\nREPEAT=0\r\n[Other]\r\nx=1\r\n"_ba;
    QTest::newRow("missing section added at the end")
        << "[Other]\r\nx=1\r\n\r\n"_ba << 2 << false
        << "[Other]\r\nx=1\r\n\r\n[ENV]\r\nMODE=2\r\nREPEAT=0\r\n"_ba;
    QTest::newRow("no final line break") << "[ENV]\r\nMODE=1\r\nREPEAT=1"_ba << 2 << false
                                         << "[ENV]\r\nMODE=2\r\nREPEAT=0"_ba;
    QTest::newRow("no final line break, key added")
        << "[ENV]\r\nMODE=1"_ba << 2 << false << "[ENV]\r\nMODE=2\r\nREPEAT=0"_ba;
    QTest::newRow("no final line break, section added")
        << "[Other]\nx=1"_ba << 2 << false << "[Other]\nx=1\n[ENV]\nMODE=2\nREPEAT=0"_ba;
    QTest::newRow("duplicate keys: the first changes")
        << "[ENV]\r\nMODE=1\r\nMODE=3\r\nREPEAT=1\r\nrepeat=1\r\n"_ba << 2 << false
        << "[ENV]\r\nMODE=2\r\nMODE=3\r\nREPEAT=0\r\nrepeat=1\r\n"_ba;
    QTest::newRow("duplicate sections: the first changes")
        << "[ENV]\r\nMODE=1\r\n[env]\r\nREPEAT=1\r\n"_ba << 2 << false
        << "[ENV]\r\nMODE=2\r\nREPEAT=0\r\n[env]\r\nREPEAT=1\r\n"_ba;
    QTest::newRow("blanks around names and values")
        << "  [ ENV ]\t\r\n  MODE = 1  \r\n\tREPEAT\t=\t1\r\n"_ba << 2 << false
        << "  [ ENV ]\t\r\n  MODE = 2  \r\n\tREPEAT\t=\t0\r\n"_ba;
    QTest::newRow("quoted values") << "[ENV]\r\nMODE=\"1\"\r\nREPEAT='1'\r\n"_ba << 2 << false
                                   << "[ENV]\r\nMODE=2\r\nREPEAT=0\r\n"_ba;
    QTest::newRow("same settings change nothing")
        << "[env]\r\n Mode = 2 \r\nRepeat=0"_ba << 2 << false << "[env]\r\n Mode = 2 \r\nRepeat=0"_ba;
    QTest::newRow("keys before any section are not ENV's")
        << "MODE=3\r\n[ENV]\r\n"_ba << 2 << false << "MODE=3\r\n[ENV]\r\nMODE=2\r\nREPEAT=0\r\n"_ba;
    QTest::newRow("a commented-out section is none")
        << ";[ENV]\r\n;MODE=1\r\n"_ba << 2 << false
        << ";[ENV]\r\n;MODE=1\r\n[ENV]\r\nMODE=2\r\nREPEAT=0\r\n"_ba;
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF[Other]\r\nname=\xE5\x80\xA4\r\n[ENV]\r\nMODE=1\r\n"_ba
                                << 2 << false
                                << "\xEF\xBB\xBF[Other]\r\nname=\xE5\x80\xA4\r\n[ENV]\r\nMODE=2\r\n"
                                   "REPEAT=0\r\n"_ba;
    QTest::newRow("UTF-16 LE")
        << utf16(u"[env]\r\nmode=1\r\n[他]\r\nx=値\r\n"_s, QStringConverter::Utf16LE) << 2 << false
        << utf16(u"[env]\r\nmode=2\r\nREPEAT=0\r\n[他]\r\nx=値\r\n"_s, QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 BE, section added")
        << utf16(u"[Other]\nx=1"_s, QStringConverter::Utf16BE) << 2 << false
        << utf16(u"[Other]\nx=1\n[ENV]\nMODE=2\nREPEAT=0"_s, QStringConverter::Utf16BE);
}

void TestSettingsFile::saveKeepsEveryOtherByte()
{
    QFETCH(QByteArray, input);
    QFETCH(int, mode);
    QFETCH(bool, repeat);
    QFETCH(QByteArray, output);
    const QString path = m_dir.filePath(u"kept.ini"_s);
    QFile::remove(path);
    if (!input.isNull())
        writeBytes(path, input);
    SettingsFile::save(path, {mode, repeat});
    QCOMPARE(readBytes(path), output);
    const PlaySettings s = SettingsFile::read(path);
    QCOMPARE(s.mode, mode);
    QCOMPARE(s.repeat, repeat);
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

void TestSettingsFile::appSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("followEnd");
    QTest::addColumn<bool>("skipErrors");
    QTest::addColumn<bool>("mediaKeys");
    QTest::addColumn<bool>("notify");
    QTest::newRow("no section: the defaults") << QByteArray("[ENV]\r\nMODE=2\r\n") << false << true << true << true;
    QTest::newRow("written by hand, any case")
        << QByteArray("[POCOPLAY]\r\nfollowend=1\r\nSkipErrors=0\r\nMEDIAKEYS=0\r\n") << true << false << false << true;
    QTest::newRow("not a number keeps the default")
        << QByteArray("[pocoplay]\r\nNOTIFY=off\r\nMEDIAKEYS= 0 \r\n") << false << true << false << true;
}

// The program's own switches live beside the play choices and never disturb them.
void TestSettingsFile::appSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, followEnd);
    QFETCH(bool, skipErrors);
    QFETCH(bool, mediaKeys);
    QFETCH(bool, notify);
    const QString path = m_dir.filePath(u"app.ini"_s);
    writeBytes(path, file);
    const AppSettings read = SettingsFile::readAppSettings(path);
    QCOMPARE(read, (AppSettings{followEnd, skipErrors, mediaKeys, notify}));
    const PlaySettings play = SettingsFile::read(path);

    AppSettings changed = read;
    changed.followEnd = !changed.followEnd;
    changed.notify = !changed.notify;
    SettingsFile::saveAppSettings(path, changed);
    QCOMPARE(SettingsFile::readAppSettings(path), changed);
    QCOMPARE(SettingsFile::read(path).mode, play.mode);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(file.left(file.indexOf('\n') + 1))); // the first line kept
}

void TestSettingsFile::feeds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("feeds");
    QTest::newRow("missing: six") << QByteArray("[pocoplay]\r\nNOTIFY=0\r\n") << 6;
    QTest::newRow("one at a time") << QByteArray("[pocoplay]\r\nFEEDS=1\r\n") << 1;
    QTest::newRow("three, by hand") << QByteArray("[POCOPLAY]\r\nfeeds= 3\r\n") << 3;
    QTest::newRow("never none") << QByteArray("[pocoplay]\r\nFEEDS=0\r\n") << 1;
    QTest::newRow("never more than six") << QByteArray("[pocoplay]\r\nFEEDS=40\r\n") << 6;
    QTest::newRow("not a number") << QByteArray("[pocoplay]\r\nFEEDS=many\r\n") << 6;
}

// FEEDS is written by hand; the settings window's save keeps it as it is.
void TestSettingsFile::feeds()
{
    QFETCH(QByteArray, file);
    QFETCH(int, feeds);
    const QString path = m_dir.filePath(u"feeds.ini"_s);
    writeBytes(path, file);
    QCOMPARE(SettingsFile::readAppSettings(path).feeds, feeds);
    AppSettings changed = SettingsFile::readAppSettings(path);
    changed.notify = !changed.notify;
    changed.feeds = 2;
    SettingsFile::saveAppSettings(path, changed);
    QCOMPARE(SettingsFile::readAppSettings(path).feeds, feeds);
}

void TestSettingsFile::volume_data()
{
    QTest::addColumn<QByteArray>("file"); // "-": no file
    QTest::addColumn<int>("volume");
    QTest::newRow("no file: full") << QByteArray("-") << 100;
    QTest::newRow("missing: full") << QByteArray("[pocoplay]\r\nNOTIFY=0\r\n") << 100;
    QTest::newRow("kept") << QByteArray("[pocoplay]\r\nVOLUME=30\r\n") << 30;
    QTest::newRow("silent") << QByteArray("[POCOPLAY]\r\nvolume= 0\r\n") << 0;
    QTest::newRow("above the player's most") << QByteArray("[pocoplay]\r\nVOLUME=250\r\n") << 100;
    QTest::newRow("below none") << QByteArray("[pocoplay]\r\nVOLUME=-5\r\n") << 0;
    QTest::newRow("not a number") << QByteArray("[pocoplay]\r\nVOLUME=loud\r\n") << 100;
    QTest::newRow("another section's key") << QByteArray("[ENV]\r\nVOLUME=30\r\n") << 100;
}

// The volume is saved on its own: the other keys and bytes stay, and the
// settings window's save of the switches leaves it as it is.
void TestSettingsFile::volume()
{
    QFETCH(QByteArray, file);
    QFETCH(int, volume);
    const QString path = m_dir.filePath(u"volume.ini"_s);
    QFile::remove(path);
    if (file != "-")
        writeBytes(path, file);
    QCOMPARE(SettingsFile::readVolume(path), volume);
    QCOMPARE(QFile::exists(path), file != "-");

    SettingsFile::saveVolume(path, 42);
    QCOMPARE(SettingsFile::readVolume(path), 42);
    if (file != "-")
        QVERIFY(readBytes(path).startsWith(file.left(file.indexOf('\n') + 1)));
    SettingsFile::saveAppSettings(path, AppSettings{});
    QCOMPARE(SettingsFile::readVolume(path), 42);
    SettingsFile::saveVolume(path, 300);
    QCOMPARE(SettingsFile::readVolume(path), 100);
}

void TestSettingsFile::shownCategory_data()
{
    QTest::addColumn<QByteArray>("file"); // "-": no file
    QTest::addColumn<QString>("category"); // "-": none kept
    QTest::newRow("no file") << QByteArray("-") << u"-"_s;
    QTest::newRow("missing") << QByteArray("[pocoplay]\r\nVOLUME=30\r\n") << u"-"_s;
    QTest::newRow("written form") << QByteArray("[pocoplay]\r\nCATEGORY=%E7%8C%AB%20%F0%9F%90%B1\r\n")
                                  << u"猫 🐱"_s;
    QTest::newRow("typed by hand in code page 932")
        << QByteArray("[pocoplay]\r\ncategory=") + QByteArray::fromHex("944c93ae89e6") + "\r\n" << u"猫動画"_s;
    QTest::newRow("the empty name") << QByteArray("[pocoplay]\r\nCATEGORY=\r\n") << QString();
    QTest::newRow("another section's key") << QByteArray("[ENV]\r\nCATEGORY=x\r\n") << u"-"_s;
}

// Any name comes back whole from a file the program writes in ASCII, and the
// save keeps every other key.
void TestSettingsFile::shownCategory()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, category);
    const QString path = m_dir.filePath(u"category.ini"_s);
    QFile::remove(path);
    if (file != "-")
        writeBytes(path, file);
    const std::optional<QString> read = SettingsFile::readShownCategory(path);
    QCOMPARE(read.value_or(u"-"_s), category);

    for (const QString& name : {u" 🐱 猫 % \"'"_s, QString(), u"未分類"_s}) {
        SettingsFile::saveShownCategory(path, name);
        QCOMPARE(SettingsFile::readShownCategory(path), std::optional<QString>(name));
        const QByteArray bytes = readBytes(path);
        QVERIFY(std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; }));
        if (file != "-")
            QVERIFY(bytes.startsWith(file.left(file.indexOf('\n') + 1)));
    }
    SettingsFile::saveVolume(path, 42);
    QCOMPARE(SettingsFile::readShownCategory(path), std::optional<QString>(u"未分類"_s));
}

void TestSettingsFile::firstStart_data()
{
    QTest::addColumn<QByteArray>("file"); // "-": no file
    QTest::addColumn<bool>("first");
    QTest::newRow("no file") << QByteArray("-") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("other sections only") << QByteArray("; mine\r\n[OTHER]\r\nMODE=2\r\n") << true;
    QTest::newRow("a choice saved at an end") << QByteArray("[ENV]\r\nMODE=2\r\n") << false;
    QTest::newRow("repeat alone") << QByteArray("[env]\r\nrepeat=0\r\n") << false;
    QTest::newRow("marked, nothing saved since") << QByteArray("[pocoplay]\r\nSTARTED=1\r\n") << false;
    QTest::newRow("a folder where the file should be") << QByteArray("/") << false;
}

// A first start is told by what the file holds; the mark keeps every other byte.
void TestSettingsFile::firstStart()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, first);
    const QString path = m_dir.filePath(u"first/config.ini"_s);
    QDir(m_dir.path()).mkpath(u"first"_s);
    QDir(path).removeRecursively();
    QFile::remove(path);
    if (file == "/")
        QVERIFY(QDir().mkpath(path));
    else if (file != "-")
        writeBytes(path, file);
    QCOMPARE(SettingsFile::isFirstStart(path), first);
    if (!first)
        return;
    SettingsFile::markStarted(path);
    QVERIFY(!SettingsFile::isFirstStart(path));
    const QByteArray before = file == "-" ? QByteArray() : file;
    const QByteArray after = readBytes(path);
    QVERIFY2(after.startsWith(before), after.constData());
    QVERIFY2(after.mid(before.size()) == "[pocoplay]\r\nSTARTED=1\r\n", after.constData());
    // The choices read as they did.
    QCOMPARE(SettingsFile::read(path).mode, 1);
    QCOMPARE(SettingsFile::readAppSettings(path), AppSettings{});
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
