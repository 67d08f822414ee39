#include "fakesite.h"
#include "guitest.h"
#include "base/fpguard.h"
#include "ui/singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cfenv>

using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondLockFailsAndRaiseReachesFirst();
    void lockOfAProcessThatIsGoneIsTakenOver();
    void lockThatCannotBeMadeIsNoRunningCopy();
    void secondStartOfTheProgramExitsQuietly();
    void floatingPointExceptionsMaskedThenRestored();
};

void TestSingleInstance::secondLockFailsAndRaiseReachesFirst()
{
    SingleInstance first(u"tst_instance"_s);
    QCOMPARE(first.tryLock(), SingleInstance::Lock::Taken);
    int raised = 0;
    first.listen([&] { ++raised; });

    SingleInstance second(u"tst_instance"_s);
    QCOMPARE(second.tryLock(), SingleInstance::Lock::HeldElsewhere);
    QVERIFY(second.sendRaiseRequest());
    QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 60000);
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
