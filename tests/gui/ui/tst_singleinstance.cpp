#include "fakesite.h"
#include "guitest.h"
#include "base/fpguard.h"
#include "ui/singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cfenv>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
using Request = SingleInstance::Request;

// How the copy that holds the lock behaves when a second start asks.
enum class Holder {
    Raises,           // listens and raises its window
    Silent,           // an older copy: takes the request, never answers
    ListensLater,     // still starting: listens only once the second start asks
    Closes,           // listens and says it is ending
    StoppedListening, // past its event loop: listens no more, holds the lock still
};

// The second start blocks while it asks and waits; the running copy answers
// from the test's event loop, so the second start has a thread of its own.
class SecondStart
{
public:
    SecondStart(SingleInstance& instance, int waitMs, int answerTimeoutMs = 5000)
        : m_thread(QThread::create([this, &instance, waitMs, answerTimeoutMs] {
              m_result = instance.askToRaise(waitMs, answerTimeoutMs);
          }))
    {
        m_thread->start();
    }
    ~SecondStart() { m_thread->wait(); }
    bool finished() const { return m_thread->isFinished(); }
    Request result() const { return m_result; }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<Request> m_result{Request::GaveUp};
};

// Whether a start beside `folder` would find the lock held now.
bool lockHeld(const QString& folder)
{
    SingleInstance probe(u"tst_instance"_s, folder);
    return probe.tryLock() == SingleInstance::Lock::HeldElsewhere;
}
} // namespace

Q_DECLARE_METATYPE(Holder)

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstCopyAnswersEachRequest_data();
    void firstCopyAnswersEachRequest();
    void secondStartEndsWhenTheCopyTakesIt_data();
    void secondStartEndsWhenTheCopyTakesIt();
    void secondStartRunsOnceTheEndingCopyLetsGo_data();
    void secondStartRunsOnceTheEndingCopyLetsGo();
    void secondStartGivesUpWhenTheLockStaysHeld_data();
    void secondStartGivesUpWhenTheLockStaysHeld();
    void lockOfAProcessThatIsGoneIsTakenOver();
    void lockThatCannotBeMadeIsNoRunningCopy();
    void secondStartOfTheProgramExitsQuietly();
    void floatingPointExceptionsMaskedThenRestored();
};

void TestSingleInstance::firstCopyAnswersEachRequest_data()
{
    QTest::addColumn<bool>("raised");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("window raised") << true << QByteArray("raised\n");
    QTest::newRow("copy ending") << false << QByteArray("closing\n");
}

void TestSingleInstance::firstCopyAnswersEachRequest()
{
    QFETCH(bool, raised);
    QFETCH(QByteArray, answer);
    QTemporaryDir dir;
    SingleInstance first(u"tst_instance"_s, dir.path());
    QCOMPARE(first.tryLock(), SingleInstance::Lock::Taken);
    int asked = 0;
    first.listen([&] {
        ++asked;
        return raised;
    });

    for (int request = 1; request <= 2; ++request) {
        QLocalSocket client;
        client.connectToServer(first.serverName());
        QVERIFY(client.waitForConnected(10000));
        client.write("raise\n");
        QTRY_VERIFY_WITH_TIMEOUT(client.canReadLine(), 20000);
        QCOMPARE(client.readLine(), answer);
        QCOMPARE(asked, request);
    }
}

void TestSingleInstance::secondStartEndsWhenTheCopyTakesIt_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<int>("answerTimeoutMs");
    QTest::addColumn<Request>("result");
    QTest::newRow("raises its window") << Holder::Raises << 10000 << Request::Raised;
    QTest::newRow("listens once started") << Holder::ListensLater << 10000 << Request::Raised;
    QTest::newRow("older copy, no answer") << Holder::Silent << 300 << Request::Unanswered;
}

void TestSingleInstance::secondStartEndsWhenTheCopyTakesIt()
{
    QFETCH(Holder, holder);
    QFETCH(int, answerTimeoutMs);
    QFETCH(Request, result);
    QTemporaryDir dir;
    SingleInstance first(u"tst_instance"_s, dir.path());
    QCOMPARE(first.tryLock(), SingleInstance::Lock::Taken);
    int asked = 0;
    const auto raise = [&] {
        ++asked;
        return true;
    };
    QLocalServer older;
    if (holder == Holder::Raises) {
        first.listen(raise);
    } else if (holder == Holder::Silent) {
        QVERIFY(older.listen(first.serverName()));
        connect(&older, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* socket = older.nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, socket, [&asked, socket] {
                    if (socket->canReadLine() && socket->readLine() == "raise\n")
                        ++asked;
                });
            }
        });
    }

    SingleInstance second(u"tst_instance"_s, dir.path());
    QCOMPARE(second.tryLock(), SingleInstance::Lock::HeldElsewhere);
    SecondStart start(second, 60000, answerTimeoutMs);
    if (holder == Holder::ListensLater)
        first.listen(raise);
    QTRY_VERIFY_WITH_TIMEOUT(start.finished(), 60000);
    QCOMPARE(start.result(), result);
    QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 20000);
    QVERIFY(lockHeld(dir.path()));
}

void TestSingleInstance::secondStartRunsOnceTheEndingCopyLetsGo_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::newRow("says it is ending") << Holder::Closes;
    QTest::newRow("listens no more") << Holder::StoppedListening;
}

void TestSingleInstance::secondStartRunsOnceTheEndingCopyLetsGo()
{
    QFETCH(Holder, holder);
    QTemporaryDir dir;
    auto first = std::make_unique<SingleInstance>(u"tst_instance"_s, dir.path());
    QCOMPARE(first->tryLock(), SingleInstance::Lock::Taken);
    int asked = 0;
    first->listen([&] {
        ++asked;
        return false;
    });
    if (holder == Holder::StoppedListening)
        first->stopListening();

    SingleInstance second(u"tst_instance"_s, dir.path());
    QCOMPARE(second.tryLock(), SingleInstance::Lock::HeldElsewhere);
    SecondStart start(second, 60000);
    if (holder == Holder::Closes)
        QTRY_VERIFY_WITH_TIMEOUT(asked > 0, 20000);
    // As long as the lock is held, the second start waits.
    QVERIFY(!start.finished());
    first.reset();
    QTRY_VERIFY_WITH_TIMEOUT(start.finished(), 60000);
    QCOMPARE(start.result(), Request::TakenOver);
    QVERIFY(lockHeld(dir.path()));
}

void TestSingleInstance::secondStartGivesUpWhenTheLockStaysHeld_data()
{
    secondStartRunsOnceTheEndingCopyLetsGo_data();
}

void TestSingleInstance::secondStartGivesUpWhenTheLockStaysHeld()
{
    QFETCH(Holder, holder);
    QTemporaryDir dir;
    SingleInstance first(u"tst_instance"_s, dir.path());
    QCOMPARE(first.tryLock(), SingleInstance::Lock::Taken);
    int asked = 0;
    first.listen([&] {
        ++asked;
        return false;
    });
    if (holder == Holder::StoppedListening)
        first.stopListening();

    SingleInstance second(u"tst_instance"_s, dir.path());
    QCOMPARE(second.tryLock(), SingleInstance::Lock::HeldElsewhere);
    SecondStart start(second, 300);
    QTRY_VERIFY_WITH_TIMEOUT(start.finished(), 60000);
    QCOMPARE(start.result(), Request::GaveUp);
    QCOMPARE(asked > 0, holder == Holder::Closes);
    QVERIFY(lockHeld(dir.path()));
}

void TestSingleInstance::lockOfAProcessThatIsGoneIsTakenOver()
{
    SingleInstance probe(u"tst_stale"_s);
    // The lock a crashed instance leaves: a process id that no longer runs.
    QProcess gone;
    gone.start(u"true"_s);
    QVERIFY(gone.waitForStarted());
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished(60000));
    QFile lock(probe.lockPath());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\npocoplay\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QCOMPARE(probe.tryLock(), SingleInstance::Lock::Taken);
}

// A folder that cannot hold the lock is no running copy: the failure says
// where and why, and nothing stands for another copy.
void TestSingleInstance::lockThatCannotBeMadeIsNoRunningCopy()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"not-a-folder"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Even root cannot make a file under a plain file.
    const QString folder = dir.filePath(u"not-a-folder/run"_s);
    SingleInstance instance(u"tst_unlockable"_s, folder);
    QCOMPARE(instance.tryLock(), SingleInstance::Lock::Failed);
    QVERIFY2(instance.lockError().contains(folder), qPrintable(instance.lockError()));
    QVERIFY2(instance.lockError().contains(u"Not a directory"_s) || instance.lockError().contains(u"No such file"_s),
             qPrintable(instance.lockError()));
}

void TestSingleInstance::secondStartOfTheProgramExitsQuietly()
{
    FakeSite site;
    QTemporaryDir dir;
    const QString exe = dir.filePath(u"pocoplay"_s);
    QVERIFY(QFile::copy(QStringLiteral(POCOPLAY_BIN), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    QDir(dir.path()).mkpath(u"etc"_s);
    QVERIFY(QFile::copy(QStringLiteral(DEMO_PROFILE), dir.filePath(u"etc/init.tbx"_s)));
    site.writeDeployIni(dir.filePath(u"etc"_s));

    QProcess first;
    first.setProgram(exe);
    first.start();
    QVERIFY(first.waitForStarted());
    QVERIFY(site.waitForRequest(u"/warmup"_s, 60000));
    // The first instance is up once its window has made its folders (the
    // warm-up comes sooner, from the start-up's own thread); nothing else
    // is written.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath(u"etc/list"_s)).isDir() &&
                                 QFileInfo(dir.filePath(u"etc/channel"_s)).isDir(),
                             60000);
    const QStringList before = QDir(dir.filePath(u"etc"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QProcess second;
    second.setProgram(exe);
    second.start();
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(site.requestsTo(u"/warmup"_s).size(), 1);
    QCOMPARE(QDir(dir.filePath(u"etc"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(first.state(), QProcess::Running);

    // A crash leaves the lock behind; the next start still runs.
    first.kill();
    QVERIFY(first.waitForFinished(60000));
    QProcess third;
    third.setProgram(exe);
    third.start();
    QVERIFY(site.waitForRequest(u"/warmup"_s, 60000) || site.requestsTo(u"/warmup"_s).size() == 2);
    QTRY_COMPARE_WITH_TIMEOUT(site.requestsTo(u"/warmup"_s).size(), 2, 60000);
    third.kill();
    third.waitForFinished();
}

void TestSingleInstance::floatingPointExceptionsMaskedThenRestored()
{
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
    {
        const FloatingPointMask mask;
        QCOMPARE(fegetexcept(), 0);
        volatile double zero = 0.0;
        volatile double r = 1.0 / zero; // would trap unless masked
        Q_UNUSED(r);
    }
    QCOMPARE(fegetexcept(), FE_DIVBYZERO | FE_INVALID);
    fedisableexcept(FE_ALL_EXCEPT);
}

POCOPLAY_GUI_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
