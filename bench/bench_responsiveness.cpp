// How long the window's thread goes unanswered while a step runs in the real
// window: a 1-ms precise timer runs on that thread, and each firing's
// lateness (its moment against the one before plus 1 ms) is kept while the
// step runs: its handler, and after it until what the step does is done
// (a handler that hands its work elsewhere returns early). The handlers pump events while they
// wait, so the timer fires inside them too; what it cannot do is fire while the thread is held.
// Each step against the test service, every reply of the Data API after the same delay:
//   search   a keyword searched, four pages of 50 with their lengths
//   add      the video shown added to the list, its channel then registered
//   keys     three API keys checked in the settings window (run modally)
//   play     a list of four short rows played in player mode
//
// bench_responsiveness [runs] [reply delay in ms]
//   (3 runs of each step, 300 ms unless told; offscreen unless a display is set)
#include "app/application.h"
#include "base/textfile.h"
#include "benchsupport.h"
#include "config/playlistfile.h"
#include "fakesite.h"
#include "settings/settingswindow.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The lateness of each firing of a 1-ms timer on the calling thread while on.
class GapWatch
{
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fired(); });
        m_timer.start();
    }
    void begin()
    {
        m_late.clear();
        m_clock.start();
        m_last = 0;
        m_on = true;
    }
    // The stretch up to the step's end counts as a firing missed.
    void end()
    {
        fired();
        m_on = false;
        std::sort(m_late.begin(), m_late.end());
    }
    double longestMs() const { return m_late.isEmpty() ? 0 : double(m_late.last()) / 1e6; }
    double percentileMs(double p) const
    {
        if (m_late.isEmpty())
            return 0;
        const auto i = qsizetype(std::ceil(p * double(m_late.size()))) - 1;
        return double(m_late.at(std::clamp<qsizetype>(i, 0, m_late.size() - 1))) / 1e6;
    }
    // The end's stretch is no firing.
    qsizetype firings() const { return std::max<qsizetype>(0, m_late.size() - 1); }

private:
    void fired()
    {
        if (!m_on)
            return;
        const qint64 now = m_clock.nsecsElapsed();
        m_late.append(std::max<qint64>(0, now - m_last - 1'000'000));
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    bool m_on = false;
    QList<qint64> m_late; // ns
};

// Turns the event loop until `done` holds or `ms` pass.
bool pumpUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

void pump(int ms)
{
    pumpUntil([] { return false; }, ms);
}

struct Run
{
    double longest = 0, p99 = 0, wall = 0;
    qsizetype firings = 0;
    bool done = true;
};

// One step's runs on one line: the worst longest gap, the worst 99th
// percentile, the median wall time and what the step did.
void report(const char* name, QList<Run> runs, const QString& did)
{
    QStringList each;
    double longest = 0, p99 = 0;
    for (const Run& r : std::as_const(runs)) {
        each << QString::number(r.longest, 'f', 1) +
                    (r.done ? QString() : QStringLiteral(" NOT DONE"));
        longest = std::max(longest, r.longest);
        p99 = std::max(p99, r.p99);
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    std::printf(
        "%-8s longest gap %7.1f ms (aim <= 50; runs %s), 99th pct %6.1f ms, wall %6.3f s (median), "
        "%lld firings; %s\n",
        name, longest, qPrintable(each.join(u" / ")), p99, runs.at(runs.size() / 2).wall,
        static_cast<long long>(runs.at(runs.size() / 2).firings), qPrintable(did));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    prepareBenchEnvironment(home);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int delayMs = argc > 2 ? std::max(0, atoi(argv[2])) : 300;

    FakeSite site;
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = delayMs;
    const QString search = QStringLiteral("/youtube/v3/search");
    const QString videos = QStringLiteral("/youtube/v3/videos");
    site.setBehaviour(search, slow);
    site.setBehaviour(videos, slow);

    QTemporaryDir folder;
    makeProgramFolder(folder);
    site.writeDeployIni(folder.filePath(QStringLiteral("etc")),
                        QStringLiteral("[api]\nkeys=benchkey"));
    // The add's offer of its channel is answered Yes, as every other box.
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });

    const std::unique_ptr<TfrmMain> started = startBenchWindow(folder);
    TfrmMain& window = *started;
    TfrmFevChannel favourites(window.context(), window.navigator());
    window.setFavouriteWindow(&favourites);
    favourites.FormCreate();
    window.show();
    pump(2000);

    GapWatch watch;
    // Runs `step` `runs` times, `before` ahead of each outside the count,
    // each counted until `done` holds (30 s at most); `around`, when given,
    // is handed the counted step to call from inside.
    using Step = std::function<void()>;
    auto measure = [&](const Step& before, const Step& step, const std::function<bool()>& done,
                       const std::function<void(const Step&)>& around = {}) {
        QList<Run> out;
        for (int i = 0; i < runs; ++i) {
            before();
            pump(500);
            site.clearRequests();
            Messages::clearHistory();
            QElapsedTimer clock;
            const Step counted = [&] {
                clock.start();
                watch.begin();
                step();
                const bool finished = pumpUntil(done, 30000);
                watch.end();
                out.append({watch.longestMs(), watch.percentileMs(0.99),
                            double(clock.elapsed()) / 1000.0, watch.firings(), finished});
            };
            around ? around(counted) : counted();
        }
        return out;
    };
    auto requestsTo = [&](const QString& path) {
        return QString::number(site.requestsTo(path).size());
    };

    report("idle", measure([] {}, [] { pump(1000); }, [] { return true; }),
           QStringLiteral("the window left alone for 1 s"));

    control<KeyEdit>(window, "eKwd")->setText(FakeSite::pagingWord());
    QList<Run> r = measure([] {}, [&] { window.searchBox().bYkensakuClick(); },
                           [&] {
                               return site.requestsTo(search).size() >= 4 &&
                                      control<QPushButton>(window, "bYkensaku")->isEnabled() &&
                                      control<QComboBox>(window, "cboMv")->count() == 200;
                           });
    report("search", r,
           QStringLiteral("%1 search and %2 videos requests at %3 ms, %4 results listed")
               .arg(requestsTo(search), requestsTo(videos), QString::number(delayMs),
                    QString::number(window.searchBox().mlstVideoList().size())));

    const QString listFile = folder.filePath(PlaylistFile::listPathOf(QStringLiteral("未分類")));
    const QString channelFile = folder.filePath(QString::fromLatin1(kChannelListPath));
    const QString watchPage = site.httpsBase() + QStringLiteral("/watch?v=fsMusic0001");
    r = measure(
        [&] {
            TextFile::writeLines(listFile, {});
            window.playlist().Read_MovieList();
            TextFile::writeLines(channelFile, {});
            favourites.Load_List();
            window.navigator().WebBrowser1()->Navigate(watchPage);
            pumpUntil([&] { return window.navigator().WebBrowser1()->LocationURL() == watchPage; },
                      60000);
        },
        [&] { window.playlist().bAddListClick(); },
        [&] {
            return window.playlist().rowCount() == 1 &&
                   favourites.containsChannel(QStringLiteral("UCfakesiteMusic000000001"));
        });
    report(
        "add", r,
        QStringLiteral("%1 videos request at %2 ms, %3 row listed, %4 box(es) answered, channel %5")
            .arg(requestsTo(videos), QString::number(delayMs),
                 QString::number(window.playlist().rowCount()),
                 QString::number(Messages::history().size()),
                 favourites.containsChannel(QStringLiteral("UCfakesiteMusic000000001"))
                     ? QStringLiteral("registered")
                     : QStringLiteral("not registered")));

    // The window runs modally: the check is made from inside its loop, the
    // keys typed before it.
    SettingsWindow& settings = window.settingsWindow();
    r = measure(
        [] {}, [&] { settings.bCheckKeysClick(); },
        [&] {
            for (int k = 1; k <= 3; ++k) {
                const QString v =
                    control<QLabel>(settings, qPrintable(QStringLiteral("lblCheck%1").arg(k)))
                        ->text();
                if (v.isEmpty() || v == QStringLiteral("確認中..."))
                    return false;
            }
            return true;
        },
        [&](const Step& counted) {
            QTimer::singleShot(0, &settings, [&] {
                for (int k = 1; k <= 3; ++k)
                    control<QLineEdit>(settings, qPrintable(QStringLiteral("eApiKey%1").arg(k)))
                        ->setText(QStringLiteral("benchkey%1").arg(k));
                counted();
                settings.reject();
            });
            window.openSettings(true);
        });
    report("keys", r,
           QStringLiteral("%1 videos requests at %2 ms, in the modal settings window")
               .arg(requestsTo(videos), QString::number(delayMs)));

    QStringList rows;
    for (int i = 0; i < 4; ++i)
        rows << QStringLiteral("短い動画 %1\tshort%1\tch\tUC\t2").arg(i);
    window.player().playbackTickMs = 200; // a 2-s row's slot of 5 ticks lasts 1 s
    window.player().setPlayMode(1);       // every row, once
    window.player().setRepeat(false);
    r = measure(
        [&] {
            TextFile::writeLines(listFile, rows);
            window.playlist().Read_MovieList();
        },
        [&] { window.player().b1Click(); }, [&] { return window.player().startEnabled(); });
    int pages = 0;
    for (const FakeRequest& q : site.requests())
        pages += q.path.startsWith(QStringLiteral("/embed/")) ? 1 : 0;
    report("play", r,
           QStringLiteral("4 rows of 5 ticks of 200 ms, %1 player pages asked").arg(pages));

    window.setFavouriteWindow(nullptr);
    return 0;
}
