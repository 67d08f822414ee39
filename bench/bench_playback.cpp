// CPU of a list's playback against the bare engine playing the same rows,
// per minute of playback, each over its whole process tree (the engine's
// helpers and every renderer included, also those that ended meanwhile), and
// the window's own thread. The program plays a ten-row list of short videos
// with repeat; then bare_player shows the same rows for the same slots in one
// enclosing page with the site's API script, each handed to its player as
// the program hands them, the player asked once a second. Both run against the test service, which runs as a
// process of its own so that its work is not counted.
//
// bench_playback [seconds] [apart]   (60 s unless told; both at once unless
// "apart"; offscreen unless a display is set)
#include "app/application.h"
#include "benchsupport.h"
#include "app/mainwindow.h"
#include "base/textfile.h"
#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "config/playlistfile.h"
#include "ui/painttrace.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kRows = 10;
constexpr int kLength = 3; // seconds; a row's slot is its length + 3 ticks of 1 s

// What each process of a tree used while it was watched, by kind: sampled
// every five seconds, so one that ended counts up to its last sample.
class TreeWatch
{
public:
    TreeWatch(int root, QList<int> leaveOut) : m_root(root), m_leaveOut(std::move(leaveOut))
    {
        m_first = treeSnapshot(m_root, m_leaveOut);
        m_last = m_first;
        m_timer.setInterval(5000);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start();
    }
    double total() const { return m_total; }
    // The sampling's own CPU, on the calling thread.
    double cost() const { return m_cost; }
    void finish()
    {
        m_timer.stop();
        const QMap<int, TreeProcess> end = treeSnapshot(m_root, m_leaveOut);
        m_total = treeCpuSeconds(end) - treeCpuSeconds(m_first);
        for (auto it = end.cbegin(); it != end.cend(); ++it)
            m_last.insert(it.key(), it.value());
    }
    // Each kind of process: the ids seen and their own CPU over the run.
    std::map<QString, std::pair<QStringList, double>> byKind() const
    {
        std::map<QString, std::pair<QStringList, double>> kinds;
        for (auto it = m_last.cbegin(); it != m_last.cend(); ++it) {
            const double before = (m_first.contains(it.key()) ? m_first.value(it.key()).own : 0.0) +
                                  (it.key() == int(getpid()) ? m_cost : 0.0);
            auto& k = kinds[it.value().kind];
            k.first << QString::number(it.key());
            k.second += it.value().own - before;
        }
        return kinds;
    }
    void print(const char* name, double minutes) const
    {
        const auto byKind = this->byKind();
        std::printf("  %s, by process (own CPU per minute; the processes seen):\n", name);
        for (const auto& [kind, v] : byKind)
            std::printf("    %-28s %7.3f s  (%lld: %s)\n", qPrintable(kind), v.second / minutes,
                        static_cast<long long>(v.first.size()),
                        qPrintable(v.first.size() > 6 ? v.first.mid(0, 6).join(u',') + QStringLiteral(",…")
                                                      : v.first.join(u',')));
    }

private:
    void sample()
    {
        // The watch runs on the window's thread of the process it watches:
        // what it costs there is taken off again.
        const double before = cpuSeconds(RUSAGE_THREAD);
        const QMap<int, TreeProcess> now = treeSnapshot(m_root, m_leaveOut);
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            m_last.insert(it.key(), it.value());
        m_cost += cpuSeconds(RUSAGE_THREAD) - before;
    }

    int m_root;
    QList<int> m_leaveOut;
    QMap<int, TreeProcess> m_first;
    QMap<int, TreeProcess> m_last;
    QTimer m_timer;
    double m_total = 0;
    double m_cost = 0;
};

// Runs the event loop for `ms` without spinning: a spinning loop would
// count as the program's own CPU, or take a core from the reference.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    prepareBenchEnvironment(home);
    // Engine helpers whose parent ended stay in the tree that is counted.
    becomeSubreaper();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    const bool together = !(argc > 2 && qstrcmp(argv[2], "apart") == 0);

    QProcess site;
    site.start(QStringLiteral(FAKESITE_SERVER), {});
    if (!site.waitForReadyRead(10000))
        return 1;
    const QString port = QString::fromLatin1(site.readLine()).section(u' ', 1).trimmed();
    // The service's test root, which the program trusts as the tests make
    // it: without it every page of the service fails in the pane.
    while (!site.canReadLine() && site.waitForReadyRead(10000)) {
    }
    const QString caFile = QString::fromLocal8Bit(site.readLine()).section(u' ', 1).trimmed();

    QTemporaryDir folder;
    makeProgramFolder(folder);
    TextFile::writeLines(folder.filePath(QStringLiteral("etc/deploy.ini")),
                         {QStringLiteral("[site]"), QStringLiteral("host=127.0.0.1:") + port,
                          QStringLiteral("domain=127.0.0.1"), QStringLiteral("[startup]"),
                          QStringLiteral("warmup_url="), QStringLiteral("[tls]"),
                          QStringLiteral("extra_ca_file=") + caFile});
    QList<VideoRow> rows;
    QStringList ids;
    for (int i = 0; i < kRows; ++i) {
        ids << QStringLiteral("short%1").arg(i);
        rows.append({QStringLiteral("短い動画 %1").arg(i), ids.last(), QStringLiteral("ch"), QStringLiteral("UC"),
                     QString::number(kLength)});
    }
    PlaylistFile::writeRows(folder.filePath(PlaylistFile::listPathOf(QStringLiteral("未分類"))), rows);

    // The program, and the reference on the same rows, slots and pane size.
    // Played at once they share whatever else the machine runs; "apart"
    // plays one after the other, the program's engine ended first.
    std::unique_ptr<TfrmMain> window = startBenchWindow(folder);
    window->player().setRepeat(true);
    window->show();
    pump(2000);
    const QSize pane = window->navigator().WebBrowser1()->size();
    QProcess bare;
    auto startBare = [&] {
        bare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bare.start(QStringLiteral(BARE_PLAYER),
                   QStringList{QStringLiteral("127.0.0.1:") + port, QString::number((kLength + 3) * 1000),
                               QString::number(pane.width()), QString::number(pane.height())} +
                       ids);
        if (!bare.waitForReadyRead(20000))
            std::exit(1);
        pump(3000);
    };
    if (together)
        startBare();

    // What the window draws while the list plays.
    PaintTrace drawn;
    const double threadBefore = cpuSeconds(RUSAGE_THREAD);
    TreeWatch program(int(getpid()), {int(site.processId()), int(bare.processId())});
    std::optional<TreeWatch> reference;
    double bareThreadBefore = 0;
    if (together) {
        bareThreadBefore = threadCpuSeconds(int(bare.processId()), int(bare.processId()));
        reference.emplace(int(bare.processId()), QList<int>{});
    }
    QElapsedTimer clock;
    clock.start();
    // Counted up to the stop: the home page the program goes back to
    // afterwards is no playback.
    double minutes = 0;
    double threadAfter = 0;
    double bareThreadAfter = 0;
    QString drawnSummary;
    int drawnFlushes = 0;
    QTimer::singleShot(seconds * 1000, window.get(), [&] {
        program.finish();
        if (reference)
            reference->finish();
        minutes = static_cast<double>(clock.elapsed()) / 60000.0;
        threadAfter = cpuSeconds(RUSAGE_THREAD);
        drawnSummary = drawn.summary();
        drawnFlushes = drawn.flushes();
        if (together)
            bareThreadAfter = threadCpuSeconds(int(bare.processId()), int(bare.processId()));
        window->player().b2Click();
    });
    window->player().b1Click();
    const double programCpu = (program.total() - program.cost()) / minutes;
    const double programThread = (threadAfter - threadBefore - program.cost()) / minutes;
    if (!together) {
        window.reset();
        pump(1000);
        startBare();
        bareThreadBefore = threadCpuSeconds(int(bare.processId()), int(bare.processId()));
        reference.emplace(int(bare.processId()), QList<int>{});
        clock.restart();
        pump(seconds * 1000);
    }
    const int barePid = int(bare.processId());
    if (!together)
        reference->finish();
    const double bareMinutes = together ? minutes : static_cast<double>(clock.elapsed()) / 60000.0;
    const double bareCpu = reference->total() / bareMinutes;
    const double bareThread =
        ((together ? bareThreadAfter : threadCpuSeconds(barePid, barePid)) - bareThreadBefore) / bareMinutes;
    bare.kill();
    bare.waitForFinished();

    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    auto renderers = [](const std::map<QString, std::pair<QStringList, double>>& kinds, double perMinutes) {
        const auto it = kinds.find(QStringLiteral("renderer"));
        return it == kinds.end() ? 0.0 : it->second.second / perMinutes;
    };
    const double programRenderers = renderers(program.byKind(), minutes);
    const double bareRenderers = renderers(reference->byKind(), bareMinutes);
    std::printf("played %.1f s (%s); CPU per minute of playback over the whole process tree:\n"
                "  pocoplay %.3f s, bare player %.3f s: %.2f x (aim <= 1.05 x, one page < 1.0 x)\n"
                "  the window's own thread %.3f s, the bare player's main thread %.3f s: %.2f x\n"
                "  the renderers %.3f s, the bare player's %.3f s: %.2f x\n",
                minutes * 60.0, together ? "at once" : "apart", programCpu, bareCpu, ratio(programCpu, bareCpu),
                programThread, bareThread, ratio(programThread, bareThread), programRenderers, bareRenderers,
                ratio(programRenderers, bareRenderers));
    std::printf("  the window drew %.1f flushes a minute; paints over the run: %s\n", drawnFlushes / minutes,
                qPrintable(drawnSummary.section(u';', 1).trimmed()));
    program.print("pocoplay", minutes);
    reference->print("bare player", bareMinutes);
    site.kill();
    site.waitForFinished();
    return 0;
}
