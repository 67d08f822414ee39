// The favourite channels' update check: the whole time, and the CPU time of
// the window's own thread (the askers run on threads of their own), for the
// same channels and feed delay checked one feed at a time (FEEDS=1) and six
// at once (FEEDS=6). The test service runs in its own thread.
//
// bench_updatecheck [channels] [feed delay in ms] [FEEDS values...]
//   (defaults: 200 channels, 50 ms, FEEDS 1 and 6; offscreen unless a display is set)
#include "app/application.h"
#include "benchsupport.h"
#include "app/mainwindow.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "base/textfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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
    const int delayMs = argc > 2 ? std::max(0, atoi(argv[2])) : 50;
    QList<int> feedsRuns;
    for (int i = 3; i < argc; ++i)
        feedsRuns << std::clamp(atoi(argv[i]), 1, 6);
    if (feedsRuns.isEmpty())
        feedsRuns = {1, 6};

    FakeSite site;
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = delayMs;
    site.setBehaviour(QStringLiteral("/feeds/videos.xml"), slow);

    QTemporaryDir folder;
    makeProgramFolder(folder);
    site.writeDeployIni(folder.filePath(QStringLiteral("etc")));
    const QList<FakeChannel> catalog = FakeSite::catalogChannels();
    QStringList lines;
    for (int i = 0; i < channels; ++i)
        lines << QStringLiteral("2000/01/01\tchannel %1\t").arg(i) + catalog.at(i % catalog.size()).id;

    const std::unique_ptr<TfrmMain> started = startBenchWindow(folder);
    TfrmMain& window = *started;
    TfrmFevChannel favourites(window.context(), window.navigator());
    window.setFavouriteWindow(&favourites);
    favourites.FormCreate();

    for (const int feeds : std::as_const(feedsRuns)) {
        TextFile::writeLines(folder.filePath(QString::fromLatin1(kChannelListPath)), lines);
        favourites.Load_List();
        window.context().settings.feeds = feeds;
        site.clearRequests();
        const double cpuBefore = cpuSeconds(RUSAGE_THREAD);
        QElapsedTimer clock;
        clock.start();
        // The check runs from the event loop; it ends when it is idle again.
        QEventLoop loop;
        const QMetaObject::Connection idle = QObject::connect(&favourites, &TfrmFevChannel::updateCheckRunning, &loop,
                                                              [&loop](bool running) {
                                                                  if (!running)
                                                                      loop.quit();
                                                              });
        favourites.bChRefreshClick();
        if (favourites.updateCheckBusy())
            loop.exec();
        QObject::disconnect(idle);
        const double wall = static_cast<double>(clock.elapsed()) / 1000.0 - 1.0; // less the closing pause
        const double cpu = cpuSeconds(RUSAGE_THREAD) - cpuBefore;
        const double feedTime = channels * delayMs / 1000.0 / feeds;
        std::printf("FEEDS=%d, %d channels at %d ms a feed: %.2f s in all (%.3f x the %.1f s of feed delay "
                    "spread over %d at once), at most %d feeds at once; "
                    "window thread CPU %.1f ms in all, %.2f ms a channel (aim < 2)\n",
                    feeds, channels, delayMs, wall, feedTime > 0 ? wall / feedTime : 0.0, feedTime, feeds,
                    site.mostAtOnce(QStringLiteral("/feeds/videos.xml")), cpu * 1000.0, cpu * 1000.0 / channels);
        std::fflush(stdout);
    }
    window.setFavouriteWindow(nullptr);
    return 0;
}
