/*
 * Checks that ImportSummary::readFile takes regular files up to a cap and refuses everything else
 * with a reason, without hanging on a pipe or an endless device. Each row rebuilds the same small
 * folder and reads one path on a second thread, while the test thread watches the time. A refusal
 * must leave the caller's buffer as it was.
 */
#include "formats/importsummary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Exactly the length of "0123456789abcdef", so list.txt sits on the limit and big.txt, with 17
// bytes, is one over.
constexpr qint64 kCap = 16;
const QString kNotRegular = u"は通常のファイルではありません."_s;
const QString kTooLarge = u"は大きすぎます."_s;

} // namespace

class TestImportSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readFile_data();
    void readFile();
};

void TestImportSummary::readFile_data()
{
    QTest::addColumn<QString>("path"); // in the test's folder, or absolute
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // what the refusal says after the name; empty: read
    QTest::newRow("regular") << "list.txt" << QByteArray("0123456789abcdef") << "";
    QTest::newRow("empty") << "empty.txt" << QByteArray() << "";
    // The link is followed: its target decides whether the file is regular.
    QTest::newRow("symbolic link to a regular file") << "link.txt" << QByteArray("0123456789abcdef") << "";
    QTest::newRow("one byte over the cap") << "big.txt" << QByteArray() << kTooLarge;
    // Regular, yet telling a size of 0: only the read itself can hold it to the cap.
    QTest::newRow("more than its size says") << "/proc/self/status" << QByteArray() << kTooLarge;
    QTest::newRow("named pipe with no writer") << "pipe" << QByteArray() << kNotRegular;
    QTest::newRow("folder") << "folder" << QByteArray() << kNotRegular;
    QTest::newRow("endless device") << "/dev/zero" << QByteArray() << kNotRegular;
    QTest::newRow("random device") << "/dev/urandom" << QByteArray() << kNotRegular;
    QTest::newRow("missing") << "missing.txt" << QByteArray() << "ファイル ";
}

void TestImportSummary::readFile()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QDir base(dir.path());
    // A failed QVERIFY in here leaves only the lambda, not the test.
    auto write = [&](const char* name, const QByteArray& content) {
        QFile f(base.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    write("list.txt", "0123456789abcdef");
    write("empty.txt", {});
    write("big.txt", QByteArray(kCap + 1, 'x'));
    QVERIFY(QFile::link(base.filePath(u"list.txt"_s), base.filePath(u"link.txt"_s)));
    QVERIFY(base.mkdir(u"folder"_s));
    const QByteArray pipe = QFile::encodeName(base.filePath(u"pipe"_s));
    QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);

    // Aside, so a read that waits fails the test instead of holding it: a
    // writer that comes and goes lets a blocked open and read end.
    const QString file = base.filePath(path);
    // A marker that no file contains, so a refusal that clears or fills the buffer is noticed.
    QByteArray got = "untouched";
    QString why;
    auto reading = std::async(std::launch::async, [&] { return ImportSummary::readFile(file, got, why, kCap); });
    // Declared after the future and so destroyed first. That matters because the future's
    // destructor waits for the thread; opening the pipe for writing frees it beforehand.
    // O_NONBLOCK makes this open fail at once if nobody reads.
    const auto release = qScopeGuard([&] {
        if (reading.valid() && reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    // On a timeout this returns from the test, and the guard above then ends the waiting read.
    QTRY_VERIFY_WITH_TIMEOUT(reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
    const bool read = reading.get();
    QCOMPARE(read, reason.isEmpty());
    if (read) {
        QCOMPARE(got, bytes);
    } else {
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(got, QByteArray("untouched"));
    }
}

QTEST_GUILESS_MAIN(TestImportSummary)
#include "tst_importsummary.moc"
