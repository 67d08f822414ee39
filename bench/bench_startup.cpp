// Start-up time and memory of the program beside a bare web view.
//
// Each run starts the process with fresh user folders and measures the time
// until its first page is asked of the test service (the window is up and the
// engine is loading) and until its window first paints, then, once things
// settle, the proportional memory (PSS) of the whole process tree, engine
// helper processes included. Both programs mark their steps on the standard
// error stream (POCOPLAY_STARTUP_TRACE); the program's are reported as the
// medians of the runs.
//
// bench_startup [runs]   (offscreen unless a display is set; 11 runs unless told)
#include "fakesite.h"
#include "laterrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QMap>

#include <algorithm>
#include <cstdio>
#include <ctime>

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
    double ms = 0;      // to the first page request
    double paintMs = 0; // to the window's first paint
    double mib = 0;
    QMap<QByteArray, double> steps; // the program's own marks, ms from the start
};

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

QMap<QByteArray, double> traceSteps(const QByteArray& err)
{
    QMap<QByteArray, double> steps;
    for (const QByteArray& line : err.split('\n')) {
        if (!line.startsWith("startup-trace: "))
            continue;
        const QList<QByteArray> parts = line.mid(15).trimmed().split(' ');
        if (parts.size() == 2 && !steps.contains(parts[0]))
            steps.insert(parts[0], parts[1].toDouble());
    }
    return steps;
}

Sample runOnce(FakeSite& site, const QString& program, const QStringList& args, const QString& workDir)
{
    QTemporaryDir home;
    QProcessEnvironment env = laterRunEnvironment(home);
    site.clearRequests();
    QProcess p;
    env.insert(QStringLiteral("POCOPLAY_STARTUP_TRACE"), QString::number(monotonicMs(), 'f', 3));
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
    // The service's own moment of the request, not the poll's, which would
    // add up to one pause to both programs alike.
    const QList<FakeRequest> first = site.requestsTo(QStringLiteral("/"));
    s.ms = first.isEmpty() ? static_cast<double>(clock.elapsed())
                           : static_cast<double>(started.msecsTo(first.first().time));
    if (qEnvironmentVariableIsSet("BENCH_STARTUP_DETAIL")) {
        for (const FakeRequest& r : site.requests())
            std::printf("  %6lld ms %s\n", static_cast<long long>(started.msecsTo(r.time)), qPrintable(r.target));
    }
    QThread::msleep(4000);
    s.mib = static_cast<double>(treePssKiB(p.processId())) / 1024.0;
    // The marks wait in the pipe until asked for.
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    do
        err += p.readAllStandardError();
    while (p.waitForReadyRead(100));
    s.steps = traceSteps(err);
    s.paintMs = s.steps.value("paint", -1);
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
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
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

    QList<double> bareMs, bareMiB, barePaint, progMs, progMiB, progPaint;
    QMap<QByteArray, QList<double>> progSteps, bareSteps;
    for (int i = 0; i < runs; ++i) {
        const Sample b = runOnce(site, QStringLiteral(BARE_ENGINE),
                                 {site.httpsBase() + QStringLiteral("/")}, folder.path());
        const Sample p = runOnce(site, exe, {}, folder.path());
        bareMs << b.ms;
        bareMiB << b.mib;
        barePaint << b.paintMs;
        progMs << p.ms;
        progMiB << p.mib;
        progPaint << p.paintMs;
        for (auto it = p.steps.cbegin(); it != p.steps.cend(); ++it)
            progSteps[it.key()] << it.value();
        for (auto it = b.steps.cbegin(); it != b.steps.cend(); ++it)
            bareSteps[it.key()] << it.value();
        std::printf("run %d: bare %.0f ms, paint %.0f ms, %.1f MiB | pocoplay %.0f ms, paint %.0f ms, %.1f MiB\n",
                    i + 1, b.ms, b.paintMs, b.mib, p.ms, p.paintMs, p.mib);
        std::fflush(stdout);
    }
    const double bt = median(bareMs), bm = median(bareMiB), bp = median(barePaint);
    const double pt = median(progMs), pm = median(progMiB), pp = median(progPaint);
    // Each program's steps in the order they came, each as the median of the runs.
    for (const auto& [who, marks] : {std::pair{"bare engine", &bareSteps}, std::pair{"pocoplay", &progSteps}}) {
        QList<std::pair<double, QByteArray>> steps;
        for (auto it = marks->cbegin(); it != marks->cend(); ++it)
            steps.append({median(it.value()), it.key()});
        std::sort(steps.begin(), steps.end());
        std::printf("%s's steps (median ms from the start):", who);
        for (const auto& [ms, name] : steps)
            std::printf(" %s %.1f", name.constData(), ms);
        std::printf("\n");
    }
    std::printf("median: bare engine %.0f ms, paint %.0f ms, %.1f MiB; pocoplay %.0f ms, paint %.0f ms, %.1f MiB\n",
                bt, bp, bm, pt, pp, pm);
    std::printf("over %d runs: time ratio to the first page %.2f (aim <= 1.15), to the first paint %.2f (aim <= 1.15), "
                "memory over the bare engine %+.1f MiB (aim <= 40)\n",
                runs, pt / bt, pp / bp, pm - bm);
    return 0;
}
