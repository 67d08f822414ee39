#include "base/apperror.h"
#include "base/textfile.h"
#include "config/playlistfile.h"
#include "savedlists.h"
#include "smallfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;
using SavedLists::Content;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// One of the three list files: where it lives, the routine that saves it
// and whether the program's own reader gives a content back.
struct ListFile
{
    const char* name;
    QString (*path)(const QString& root);
    void (*save)(const QString& root, const Content& c);
    bool (*readsBack)(const QString& root, const Content& c);
};

const std::array<ListFile, 3> kListFiles{{
    {"play list", SavedLists::playlistPath, SavedLists::savePlaylist,
     [](const QString& root, const Content& c) {
         return PlaylistFile::readRows(SavedLists::playlistPath(root)) == c.playlist;
     }},
    {"category list", SavedLists::categoryListPath, SavedLists::saveCategoryList,
     [](const QString& root, const Content& c) {
         return TextFile::readLines(SavedLists::categoryListPath(root)) == c.categories;
     }},
    {"channel list", SavedLists::channelListPath, SavedLists::saveChannelList,
     [](const QString& root, const Content& c) {
         return TextFile::readLines(SavedLists::channelListPath(root)) == c.channels;
     }},
}};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool makeListFolders(const QString& root)
{
    return QDir(root).mkpath(u"etc/list"_s) && QDir(root).mkpath(u"etc/channel"_s);
}

// What a save that runs to its end writes for each file.
std::array<QByteArray, 3> savedBytes(const Content& c)
{
    QTemporaryDir scratch;
    makeListFolders(scratch.path());
    std::array<QByteArray, 3> bytes;
    for (size_t i = 0; i < kListFiles.size(); ++i) {
        kListFiles[i].save(scratch.path(), c);
        bytes[i] = bytesOf(kListFiles[i].path(scratch.path()));
    }
    return bytes;
}

// Whatever lies in etc/list and etc/channel besides the three lists: a
// save's temporary file, say.
QStringList strayFiles(const QString& root)
{
    QStringList expected;
    for (const ListFile& f : kListFiles)
        expected.append(QDir::cleanPath(f.path(root)));
    QStringList stray;
    for (const char* folder : {"etc/list", "etc/channel"}) {
        const QDir dir(root + u'/' + QLatin1String(folder));
        const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (!expected.contains(QDir::cleanPath(entry.filePath())))
                stray.append(QLatin1String(folder) + u'/' + entry.fileName());
        }
    }
    return stray;
}

} // namespace

class TestDataSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killWhileSavingLeavesOldOrNewWhole_data();
    void killWhileSavingLeavesOldOrNewWhole();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void cleanup();

private:
    SmallFs m_fs;
    std::unique_ptr<QTemporaryDir> m_dir; // goes after the unmount
};

void TestDataSafety::cleanup()
{
    m_fs.unmount();
    m_dir.reset();
}

void TestDataSafety::killWhileSavingLeavesOldOrNewWhole_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("code page 932") << false;
    QTest::newRow("new content in UTF-8 with a mark") << true;
}

void TestDataSafety::killWhileSavingLeavesOldOrNewWhole()
{
    QFETCH(bool, wide);
    // Under the address sanitizer each start of the child costs several times as much.
    constexpr int kKills = kUnderAddressSanitizer ? 100 : 250;

    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(makeListFolders(root));
    const Content oldContent = SavedLists::content(false, wide);
    const Content newContent = SavedLists::content(true, wide);
    const std::array<QByteArray, 3> oldBytes = savedBytes(oldContent);
    const std::array<QByteArray, 3> newBytes = savedBytes(newContent);
    for (size_t i = 0; i < kListFiles.size(); ++i) {
        QVERIFY2(newBytes[i].startsWith(kUtf8Mark) == wide && !oldBytes[i].startsWith(kUtf8Mark),
                 kListFiles[i].name);
    }

    // The child saves the new and the old content in turn; the kills fall
    // anywhere in its first two rounds of saves.
    QElapsedTimer round;
    round.start();
    SavedLists::save(root, newContent);
    SavedLists::save(root, oldContent);
    const qint64 roundMicros = qMax<qint64>(round.nsecsElapsed() / 1000, 1000);

    std::array<int, 3> seenOld{}, seenNew{};
    int stray = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess saver;
        saver.start(QStringLiteral(TEXTFILE_SAVER),
                    {u"--lists"_s, root, wide ? u"wide"_s : u"cp932"_s});
        QVERIFY(saver.waitForStarted());
        QVERIFY2(saver.waitForReadyRead(10000), saver.readAllStandardError().constData());
        QThread::usleep(
            static_cast<unsigned long>(QRandomGenerator::global()->bounded(2 * roundMicros)));
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished(10000));
        QVERIFY2(saver.exitStatus() == QProcess::CrashExit,
                 saver.readAllStandardError().constData());

        for (size_t i = 0; i < kListFiles.size(); ++i) {
            const ListFile& f = kListFiles[i];
            const QByteArray now = bytesOf(f.path(root));
            const bool isNew = now == newBytes[i];
            QVERIFY2(isNew || now == oldBytes[i],
                     qPrintable(
                         u"kill %1: the %2 holds %3, neither content whole (old %4 bytes, new %5)"_s
                             .arg(kill)
                             .arg(QLatin1String(f.name))
                             .arg(QFileInfo::exists(f.path(root)) ? u"%1 bytes"_s.arg(now.size())
                                                                  : u"no file"_s)
                             .arg(oldBytes[i].size())
                             .arg(newBytes[i].size())));
            QVERIFY2(f.readsBack(root, isNew ? newContent : oldContent),
                     qPrintable(u"kill %1: the %2 reads back wrong"_s.arg(kill).arg(
                         QLatin1String(f.name))));
            ++(isNew ? seenNew : seenOld)[i];
        }
        // A save cut short between naming its temporary file and renaming
        // it leaves that file; the program only ever opens the ".lst" names
        // it makes from a category, so it is never read as a list.
        for (const QString& name : strayFiles(root)) {
            QVERIFY2(!name.endsWith(u".lst"_s),
                     qPrintable(u"kill %1 left %2"_s.arg(kill).arg(name)));
            QFile::remove(root + u'/' + name);
            ++stray;
        }
    }

    for (size_t i = 0; i < kListFiles.size(); ++i) {
        qInfo("%s: old %d times, new %d times", kListFiles[i].name, seenOld[i], seenNew[i]);
        // Otherwise every kill fell before or after this file's saves.
        QVERIFY2(seenOld[i] > 0 && seenNew[i] > 0, kListFiles[i].name);
    }
    qInfo("%d kills, %d left a temporary file", kKills, stray);
}

void TestDataSafety::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<bool>("roomForPart");
    QTest::newRow("play list, no room") << 0 << false;
    QTest::newRow("play list, room for part of it") << 0 << true;
    QTest::newRow("category list, no room") << 1 << false;
    QTest::newRow("channel list, no room") << 2 << false;
    QTest::newRow("channel list, room for part of it") << 2 << true;
}

void TestDataSafety::fullDiskKeepsTheOldFile()
{
    QFETCH(int, file);
    QFETCH(bool, roomForPart);
    const ListFile& f = kListFiles[size_t(file)];
    const Content oldContent = SavedLists::content(false, false);
    const Content newContent = SavedLists::content(true, true);
    const QByteArray newBytes = savedBytes(newContent)[size_t(file)];

    m_dir = std::make_unique<QTemporaryDir>();
    const QString root = m_dir->path();
    QVERIFY(QDir(root).mkpath(u"etc"_s));
    const QString problem = m_fs.mount(root + u"/etc"_s, 2 * 1024 * 1024);
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    QVERIFY(makeListFolders(root));
    SavedLists::save(root, oldContent);
    const QByteArray oldBytes = bytesOf(f.path(root));

    // With room for a part the save runs out of space in the middle of
    // writing, not at its first byte.
    constexpr qint64 kPage = 4096;
    const qint64 leave = roomForPart ? newBytes.size() / 2 / kPage * kPage : 0;
    QVERIFY(!roomForPart || leave + kPage < newBytes.size());
    const QString filler = root + u"/etc/filler"_s;
    const QString filled = m_fs.fill(filler, leave);
    QVERIFY2(filled.isEmpty(), qPrintable(filled));
    const qint64 freeBefore = m_fs.freeBytes();
    QVERIFY(freeBefore <= leave);

    try {
        f.save(root, newContent);
        QFAIL("a save on a full disk reported success");
    } catch (const AppError& e) {
        // The file and the reason, so the user knows to make room.
        QVERIFY2(e.message().contains(f.path(root)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(e.message()));
    }
    QCOMPARE(bytesOf(f.path(root)), oldBytes);
    QVERIFY(f.readsBack(root, oldContent));
    QCOMPARE(strayFiles(root), QStringList());
    // A temporary file without a name that was left open would still hold
    // its pages.
    QCOMPARE(m_fs.freeBytes(), freeBefore);

    // Once there is room again the same save goes through.
    QVERIFY(QFile::remove(filler));
    f.save(root, newContent);
    QCOMPARE(bytesOf(f.path(root)), newBytes);
    QVERIFY(f.readsBack(root, newContent));
    QCOMPARE(strayFiles(root), QStringList());
}

int main(int argc, char** argv)
{
    enterPrivateMountNamespace(argv);
    QCoreApplication app(argc, argv);
    TestDataSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datasafety.moc"
