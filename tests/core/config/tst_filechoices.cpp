#include "base/apperror.h"
#include "base/textfile.h"
#include "config/filechoices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kListFilter = u"FreeTube (*.db);;CSV (*.csv);;URL 一覧 (*.txt)"_s;
const QString kChannelFilter = u"OPML (*.opml *.xml);;NewPipe (*.json);;FreeTube (*.db)"_s;

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFileChoices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startFolder_data();
    void startFolder();
    void exportFormat_data();
    void exportFormat();
    void names_data();
    void names();
    void longNamesAreCutToFit_data();
    void longNamesAreCutToFit();
    void rememberedInTheSettingsFile_data();
    void rememberedInTheSettingsFile();
    void unreadableFileRemembersNothing();
    void relativeFolderIsInTheProgramFolder();

private:
    QTemporaryDir m_dir;
};

void TestFileChoices::startFolder_data()
{
    QTest::addColumn<QString>("remembered"); // relative to the test folder; "" none
    QTest::addColumn<QStringList>("usual");
    QTest::addColumn<QString>("expected");
    const QStringList usual{u"文書"_s, u"ダウンロード"_s, u"home"_s};
    QTest::newRow("the folder last used") << u"used/😀 two"_s << usual << u"used/😀 two"_s;
    QTest::newRow("nothing remembered: documents") << u""_s << usual << u"文書"_s;
    QTest::newRow("the one last used is gone") << u"gone"_s << usual << u"文書"_s;
    QTest::newRow("a file, not a folder") << u"file.txt"_s << usual << u"文書"_s;
    QTest::newRow("no documents: downloads")
        << u""_s << QStringList{u"none"_s, u"ダウンロード"_s, u"home"_s} << u"ダウンロード"_s;
    QTest::newRow("none there: the last") << u""_s << QStringList{u"none"_s, u"nor"_s} << u"nor"_s;
}

void TestFileChoices::startFolder()
{
    QFETCH(QString, remembered);
    QFETCH(QStringList, usual);
    QFETCH(QString, expected);
    const QDir base(m_dir.path());
    for (const char* folder : {"used/😀 two", "文書", "ダウンロード", "home"})
        QVERIFY(base.mkpath(QString::fromUtf8(folder)));
    TextFile::writeLines(base.filePath(u"file.txt"_s), {u"x"_s});
    for (QString& u : usual)
        u = base.filePath(u);
    const QString folder = FileChoices::startFolder(
        remembered.isEmpty() ? QString() : base.filePath(remembered), usual);
    QCOMPARE(folder, base.filePath(expected));
    // Never the working folder, which is the program's own.
    QVERIFY(!folder.isEmpty());
}

void TestFileChoices::exportFormat_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("entry");
    QTest::newRow("list, nothing remembered")
        << kListFilter << u""_s << u"csv"_s << u"CSV (*.csv)"_s;
    QTest::newRow("list, FreeTube last")
        << kListFilter << u"db"_s << u"db"_s << u"FreeTube (*.db)"_s;
    QTest::newRow("list, edited by hand")
        << kListFilter << u" DB "_s << u"db"_s << u"FreeTube (*.db)"_s;
    QTest::newRow("list, the addresses last")
        << kListFilter << u"txt"_s << u"txt"_s << u"URL 一覧 (*.txt)"_s;
    QTest::newRow("list, not one it writes")
        << kListFilter << u"opml"_s << u"csv"_s << u"CSV (*.csv)"_s;
    QTest::newRow("channels, nothing remembered")
        << kChannelFilter << u""_s << u"opml"_s << u"OPML (*.opml *.xml)"_s;
    QTest::newRow("channels, OPML as .xml")
        << kChannelFilter << u"xml"_s << u"xml"_s << u"OPML (*.opml *.xml)"_s;
    QTest::newRow("channels, NewPipe")
        << kChannelFilter << u"json"_s << u"json"_s << u"NewPipe (*.json)"_s;
    QTest::newRow("channels, a pattern's part is not it")
        << kChannelFilter << u"jso"_s << u"opml"_s << u"OPML (*.opml *.xml)"_s;
}

void TestFileChoices::exportFormat()
{
    QFETCH(QString, filter);
    QFETCH(QString, remembered);
    QFETCH(QString, extension);
    QFETCH(QString, entry);
    const QString fallback = filter == kListFilter ? u"csv"_s : u"opml"_s;
    QCOMPARE(FileChoices::exportExtension(remembered, filter, fallback), extension);
    QCOMPARE(FileChoices::filterFor(filter, extension), entry);
}

void TestFileChoices::names_data()
{
    QTest::addColumn<QString>("category"); // empty: the channels' name
    QTest::addColumn<QString>("name");
    // The takeout's CSV keeps the list's name in its file's name.
    QTest::newRow("a category") << u"未分類"_s << u"未分類-videos.csv"_s;
    QTest::newRow("signs a file name cannot hold")
        << u" 歌/ピアノ: 昼? "_s << u"歌／ピアノ：_昼？-videos.csv"_s;
    QTest::newRow("dots alone") << u".."_s << u"再生リスト-videos.csv"_s;
    QTest::newRow("the favourite channels") << u""_s << u"お気に入りチャンネル_2026-12-21.csv"_s;
}

void TestFileChoices::names()
{
    QFETCH(QString, category);
    QFETCH(QString, name);
    QCOMPARE(category.isEmpty() ? FileChoices::channelExportName(QDate(2026, 12, 21), u"csv"_s)
                                : FileChoices::listExportName(category, u"csv"_s),
             name);
    // The other forms keep the name alone.
    if (!category.isEmpty())
        QCOMPARE(FileChoices::listExportName(category, u"txt"_s), QString(name).replace(u"-videos.csv"_s, u".txt"_s));
}

void TestFileChoices::longNamesAreCutToFit_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");
    // 80 of them are 240 bytes: the category's own list fits, its export did not.
    QTest::newRow("Japanese, takeout CSV") << u"名"_s.repeated(80) << u"csv"_s << u"名"_s.repeated(79) + u"-videos.csv"_s;
    QTest::newRow("Japanese, addresses") << u"名"_s.repeated(82) << u"txt"_s << u"名"_s.repeated(81) + u".txt"_s;
    // An emoji is two UTF-16 units and four bytes: cut whole.
    QTest::newRow("emoji") << u"😀"_s.repeated(62) << u"db"_s << u"😀"_s.repeated(61) + u".db"_s;
}

void TestFileChoices::longNamesAreCutToFit()
{
    QFETCH(QString, category);
    QFETCH(QString, extension);
    QFETCH(QString, name);
    const QString got = FileChoices::listExportName(category, extension);
    QCOMPARE(got, name);
    QVERIFY(TextFile::nameFitsSave(got));
}

void TestFileChoices::rememberedInTheSettingsFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << u"/home/user/Documents"_s;
    // Code page 932 holds neither the emoji nor the Korean: kept whole all the same.
    QTest::newRow("Japanese, emoji, Korean, blanks, percent, quotes")
        << u"/home/user/書類/😀 한국 100% \"x\" 'y' "_s;
}

void TestFileChoices::rememberedInTheSettingsFile()
{
    QFETCH(QString, folder);
    const QString path = m_dir.filePath(u"config.ini"_s);
    const QByteArray before = TextFile::toCp932(u"; 手で書いた\r\n[ENV]\r\nMODE=2\r\n"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(before);
    f.close();
    QCOMPARE(FileChoices::read(path).folder, QString());

    FileChoices::saveFolder(path, folder);
    FileChoices::saveExport(path, FileChoices::Export::List, u"DB"_s);
    FileChoices::saveExport(path, FileChoices::Export::Channels, u"json"_s);
    const FileChoices::Remembered r = FileChoices::read(path);
    QCOMPARE(r.folder, folder);
    QCOMPARE(r.listExport, u"db"_s);
    QCOMPARE(r.channelExport, u"json"_s);
    const QByteArray after = readBytes(path);
    QVERIFY(after.startsWith(before)); // nothing else changed
    const QByteArray added = after.mid(before.size());
    QVERIFY2(added.startsWith("[pocoplay]\r\nLASTFOLDER=/home/user/"), added.constData());
    QVERIFY2(added.endsWith("\r\nLISTEXPORT=db\r\nCHANNELEXPORT=json\r\n"), added.constData());
    for (char c : added)
        QVERIFY2(c > 0, added.constData()); // ASCII whatever the file's code page

    // A hand-written folder in the file's own code page reads as written.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(TextFile::toCp932(u"[pocoplay]\r\nLASTFOLDER=/home/user/書類\r\n"_s));
    f.close();
    QCOMPARE(FileChoices::read(path).folder, u"/home/user/書類"_s);
}

void TestFileChoices::unreadableFileRemembersNothing()
{
    const QString path = m_dir.filePath(u"folder.ini"_s);
    QVERIFY(QDir().mkpath(path));
    const FileChoices::Remembered r = FileChoices::read(path);
    QVERIFY(r.folder.isEmpty() && r.listExport.isEmpty() && r.channelExport.isEmpty());
    QVERIFY_THROWS_EXCEPTION(AppError, FileChoices::saveFolder(path, u"/tmp"_s));
}

// Whatever the working folder is when a dialog asks.
void TestFileChoices::relativeFolderIsInTheProgramFolder()
{
    QTemporaryDir program;
    QTemporaryDir elsewhere;
    const QDir base(program.path());
    QVERIFY(base.mkpath(u"etc"_s) && base.mkpath(u"exports"_s));
    const QString path = base.filePath(u"etc/config.ini"_s);
    TextFile::writeLines(path, {u"[pocoplay]"_s, u"LASTFOLDER=exports"_s});
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const QString folder = FileChoices::read(path).folder;
    QDir::setCurrent(saved);
    QCOMPARE(folder, base.filePath(u"exports"_s));
    QCOMPARE(FileChoices::startFolder(folder, {elsewhere.path()}), base.filePath(u"exports"_s));
}

QTEST_GUILESS_MAIN(TestFileChoices)
#include "tst_filechoices.moc"
