// CPU of the program standing idle against the bare engine showing the same
// first page, each over its whole process tree (the engine's helpers and
// renderers included), and what the program drew meanwhile. Both start at
// once against the test service, are left to settle, and are then watched
// for the same time: the main window shown, nothing playing, nobody at it.
//
// bench_idle [seconds] [settle]   (60 s after 15 s unless told; offscreen
// unless a display is set)
#include "benchsupport.h"
#include "fakesite.h"
#include "laterrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the program's paint trace said while it was watched: its flushes and
// each widget's paints, summed over the lines.
struct Drawn
{
    int flushes = 0;
    QMap<QString, int> paints;

    void add(const QByteArray& line)
    {
        static const QRegularExpression head(QStringLiteral("^paint-trace: \\d+ s, (\\d+) flushes;(.*)$"));
        const QRegularExpressionMatch m = head.match(QString::fromUtf8(line).trimmed());
        if (!m.hasMatch())
            return;
        flushes += m.captured(1).toInt();
        for (const QString& part : m.captured(2).split(u' ', Qt::SkipEmptyParts))
            paints[part.section(u'=', 0, 0)] += part.section(u'=', 1).toInt();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir benchHome;
    prepareBenchEnvironment(benchHome);
    becomeSubreaper();
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, atoi(argv[1])) : 60;
    const int settle = argc > 2 ? std::max(3, atoi(argv[2])) : 15;
    constexpr int kTraceSeconds = 5;

    FakeSite site;
    QTemporaryDir folder;
    const QString exe = folder.filePath(QStringLiteral("pocoplay"));
    QFile::copy(QStringLiteral(POCOPLAY_BIN_DIR) + QStringLiteral("/pocoplay"), exe);
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    QDir(folder.path()).mkpath(QStringLiteral("etc"));
    QFile::copy(QStringLiteral(DEMO_PROFILE), folder.filePath(QStringLiteral("etc/init.tbx")));
    site.writeDeployIni(folder.filePath(QStringLiteral("etc")));

    QTemporaryDir programHome, bareHome;
    QProcess program, bare;
    QProcessEnvironment env = laterRunEnvironment(programHome);
    env.insert(QStringLiteral("POCOPLAY_PAINT_TRACE"), QString::number(kTraceSeconds));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    bare.setProcessEnvironment(laterRunEnvironment(bareHome));
    bare.setWorkingDirectory(folder.path());
    program.start(exe, {});
    bare.start(QStringLiteral(BARE_ENGINE), {site.httpsBase() + QStringLiteral("/")});
    if (!program.waitForStarted(20000) || !bare.waitForStarted(20000))
        return 1;
    pump(settle * 1000);
    if (program.state() != QProcess::Running || bare.state() != QProcess::Running) {
        std::fprintf(stderr, "bench_idle: pocoplay %s, bare engine %s\n%s\n",
                     program.state() == QProcess::Running ? "runs" : "ended",
                     bare.state() == QProcess::Running ? "runs" : "ended", program.readAllStandardError().constData());
        return 1;
    }
    program.readAllStandardError(); // what it drew while it started

    Drawn drawn;
    QObject::connect(&program, &QProcess::readyReadStandardError, &program, [&] {
        program.setReadChannel(QProcess::StandardError);
        while (program.canReadLine())
            drawn.add(program.readLine());
    });
    const QMap<int, TreeProcess> programBefore = treeSnapshot(int(program.processId()));
    const QMap<int, TreeProcess> bareBefore = treeSnapshot(int(bare.processId()));
    const double programThreadBefore = threadCpuSeconds(int(program.processId()), int(program.processId()));
    const double bareThreadBefore = threadCpuSeconds(int(bare.processId()), int(bare.processId()));
    QElapsedTimer clock;
    clock.start();
    pump(seconds * 1000);
    const double minutes = static_cast<double>(clock.elapsed()) / 60000.0;
    const double programCpu =
        (treeCpuSeconds(treeSnapshot(int(program.processId()))) - treeCpuSeconds(programBefore)) / minutes;
    const double bareCpu = (treeCpuSeconds(treeSnapshot(int(bare.processId()))) - treeCpuSeconds(bareBefore)) / minutes;
    const double programThread =
        (threadCpuSeconds(int(program.processId()), int(program.processId())) - programThreadBefore) / minutes;
    const double bareThread =
        (threadCpuSeconds(int(bare.processId()), int(bare.processId())) - bareThreadBefore) / minutes;
    program.kill();
    bare.kill();
    program.waitForFinished();
    bare.waitForFinished();

    // Below a few clock ticks a minute a ratio says nothing.
    auto ratio = [](double a, double b) { return b >= 0.05 ? a / b : (a < 0.05 ? 1.0 : 0.0); };
    std::printf("idle %.1f s after %d s (%s); CPU per minute over the whole process tree:\n"
                "  pocoplay %.3f s, bare engine %.3f s: %.2f x (aim <= 1.10 x; 1.00 when both are under 0.05 s)\n"
                "  the window's own thread %.3f s, the bare engine's main thread %.3f s: %.2f x\n"
                "  drawn per minute: %.1f flushes;",
                minutes * 60.0, settle, qPrintable(QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"))),
                programCpu, bareCpu, ratio(programCpu, bareCpu), programThread, bareThread,
                ratio(programThread, bareThread), drawn.flushes / minutes);
    for (auto it = drawn.paints.cbegin(); it != drawn.paints.cend(); ++it)
        std::printf(" %s=%.1f", qPrintable(it.key()), it.value() / minutes);
    std::printf("\n");
    return 0;
}
