// Start-up time and memory of the program beside a bare web view.
//
// Each run starts the process with fresh user folders and measures the time
// until its first page is asked of the test service (the window is up and the
// engine is loading), then, once things settle, the proportional memory (PSS)
// of the whole process tree, engine helper processes included.
//
// bench_startup [runs]   (offscreen unless a display is set)
#include "fakesite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& e : entries) {
        bool ok = false;
        const qint64 p = e.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const qsizetype close = s.lastIndexOf(')');
        const QList<QByteArray> fields = s.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            out << p;
    }
    return out;
}

qint64 pssKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 treePssKiB(qint64 root)
{
    qint64 total = 0;
    QList<qint64> todo{root};
    while (!todo.isEmpty()) {
        const qint64 p = todo.takeFirst();
        total += pssKiB(p);
        todo += childrenOf(p);
    }
    return total;
}

struct Sample
{
    double ms = 0;
    double mib = 0;
};

Sample runOnce(FakeSite& site, const QString& program, const QStringList& args, const QString& workDir)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(var));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(var), dir);
    }
    // A later run: the first one greets the user and waits for an answer.
    QDir().mkpath(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/trvnk"));
    QFile mark(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/trvnk/pcply.conf"));
    if (mark.open(QIODevice::WriteOnly))
        mark.write("[setting]\nfirst=1\n");
    mark.close();
    site.clearRequests();
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.setProgram(program);
    p.setArguments(args);
    QElapsedTimer clock;
    const QDateTime started = QDateTime::currentDateTime();
    clock.start();
    p.start();
    Sample s;
    while (site.requestsTo(QStringLiteral("/")).isEmpty() && clock.elapsed() < 120000)
        QThread::msleep(5);
    s.ms = static_cast<double>(clock.elapsed());
    if (qEnvironmentVariableIsSet("BENCH_STARTUP_DETAIL")) {
        for (const FakeRequest& r : site.requests())
            std::printf("  %6lld ms %s\n", static_cast<long long>(started.msecsTo(r.time)), qPrintable(r.target));
    }
    QThread::msleep(4000);
    s.mib = static_cast<double>(treePssKiB(p.processId())) / 1024.0;
    p.kill();
    p.waitForFinished();
    return s;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString binDir = QStringLiteral(POCOPLAY_BIN_DIR);
    FakeSite site;

    // The program runs from a copy of its own, with the demo profile and the
    // test service as every outside address.
    QTemporaryDir folder;
    const QString exe = folder.filePath(QStringLiteral("pocoplay"));
    QFile::copy(binDir + QStringLiteral("/pocoplay"), exe);
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    QDir(folder.path()).mkpath(QStringLiteral("etc"));
    QFile::copy(QStringLiteral(DEMO_PROFILE), folder.filePath(QStringLiteral("etc/init.tbx")));
    site.writeDeployIni(folder.filePath(QStringLiteral("etc")));

    QList<double> bareMs, bareMiB, progMs, progMiB;
    for (int i = 0; i < runs; ++i) {
        const Sample b = runOnce(site, QStringLiteral(BARE_ENGINE),
                                 {site.httpsBase() + QStringLiteral("/")}, folder.path());
        const Sample p = runOnce(site, exe, {}, folder.path());
        bareMs << b.ms;
        bareMiB << b.mib;
        progMs << p.ms;
        progMiB << p.mib;
        std::printf("run %d: bare %.0f ms %.1f MiB | pocoplay %.0f ms %.1f MiB\n", i + 1, b.ms, b.mib,
                    p.ms, p.mib);
        std::fflush(stdout);
    }
    const double bt = median(bareMs), bm = median(bareMiB), pt = median(progMs), pm = median(progMiB);
    std::printf("median: bare engine %.0f ms, %.1f MiB; pocoplay %.0f ms, %.1f MiB\n", bt, bm, pt, pm);
    std::printf("time ratio %.2f (aim <= 1.15), memory over the bare engine %+.1f MiB (aim <= 40)\n",
                pt / bt, pm - bm);
    return 0;
}
