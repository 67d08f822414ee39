// CPU time of the program's own process while a list plays, per minute of
// playback, against the test service (its pages hold no video). The service
// runs as a process of its own so that its work is not counted.
//
// bench_playback [seconds]   (60 unless told; offscreen unless a display is set)
#include "app/application.h"
#include "benchsupport.h"
#include "app/mainwindow.h"
#include "base/textfile.h"
#include "config/playlistfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    prepareBenchEnvironment(home);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;

    QProcess site;
    site.start(QStringLiteral(FAKESITE_SERVER), {});
    if (!site.waitForReadyRead(10000))
        return 1;
    const QString port = QString::fromLatin1(site.readLine()).section(u' ', 1).trimmed();

    QTemporaryDir folder;
    makeProgramFolder(folder);
    TextFile::writeLines(folder.filePath(QStringLiteral("etc/deploy.ini")),
                         {QStringLiteral("[site]"), QStringLiteral("host=127.0.0.1:") + port,
                          QStringLiteral("domain=127.0.0.1"), QStringLiteral("[startup]"),
                          QStringLiteral("warmup_url=")});
    QList<VideoRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.append({QStringLiteral("短い動画 %1").arg(i), QStringLiteral("short%1").arg(i),
                     QStringLiteral("ch"), QStringLiteral("UC"), QStringLiteral("3")});
    PlaylistFile::writeRows(folder.filePath(PlaylistFile::listPathOf(QStringLiteral("未分類"))), rows);

    const std::unique_ptr<TfrmMain> started = startBenchWindow(folder);
    TfrmMain& window = *started;
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    QTimer::singleShot(seconds * 1000, &window, [&window] { window.player().b2Click(); });
    const double processBefore = cpuSeconds(RUSAGE_SELF);
    const double threadBefore = cpuSeconds(RUSAGE_THREAD);
    QElapsedTimer clock;
    clock.start();
    window.player().b1Click();
    const double minutes = static_cast<double>(clock.elapsed()) / 60000.0;
    const double process = (cpuSeconds(RUSAGE_SELF) - processBefore) / minutes;
    const double thread = (cpuSeconds(RUSAGE_THREAD) - threadBefore) / minutes;
    std::printf("played %.1f s: %.3f s CPU per minute for the whole process (aim < 0.5), "
                "%.3f s for the window's own thread\n",
                minutes * 60.0, process, thread);
    site.kill();
    site.waitForFinished();
    return 0;
}
