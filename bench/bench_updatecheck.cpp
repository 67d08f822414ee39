// The favourite channels' update check over 200 channels, each feed answered
// after 50 ms: the whole time, and the CPU time of the window's own thread
// (the share beyond the waiting). The test service runs in its own thread.
//
// bench_updatecheck [channels]   (offscreen unless a display is set)
#include "app/application.h"
#include "benchsupport.h"
#include "app/mainwindow.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "base/textfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    prepareBenchEnvironment(home);
    QApplication app(argc, argv);
    const int channels = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    FakeSite site;
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = 50;
    site.setBehaviour(QStringLiteral("/feeds/videos.xml"), slow);

    QTemporaryDir folder;
    makeProgramFolder(folder);
    site.writeDeployIni(folder.filePath(QStringLiteral("etc")));
    const QList<FakeChannel> catalog = FakeSite::catalogChannels();
    QStringList lines;
    for (int i = 0; i < channels; ++i)
        lines << QStringLiteral("2000/01/01\tchannel %1\t").arg(i) + catalog.at(i % catalog.size()).id;
    TextFile::writeLines(folder.filePath(QString::fromLatin1(kChannelListPath)), lines);

    const std::unique_ptr<TfrmMain> started = startBenchWindow(folder);
    TfrmMain& window = *started;
    TfrmFevChannel favourites(window.context(), window.navigator());
    window.setFavouriteWindow(&favourites);
    favourites.FormCreate();

    const double cpuBefore = cpuSeconds(RUSAGE_THREAD);
    QElapsedTimer clock;
    clock.start();
    favourites.bChRefreshClick();
    const double wall = static_cast<double>(clock.elapsed()) / 1000.0 - 1.0; // less the closing pause
    const double cpu = cpuSeconds(RUSAGE_THREAD) - cpuBefore;
    std::printf("%d channels: %.2f s in all (%.1f ms a channel, 50 ms of it the feed's delay); "
                "window thread CPU %.1f ms in all, %.2f ms a channel (aim < 2)\n",
                channels, wall, wall * 1000.0 / channels, cpu * 1000.0, cpu * 1000.0 / channels);
    window.setFavouriteWindow(nullptr);
    return 0;
}
