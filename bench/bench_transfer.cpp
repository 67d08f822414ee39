// Imports from other apps' files in the real windows: 1,000 favourite
// channels in each channel format, and a 10,000-row FreeTube play list.
// Each import reads the file, adds the rows, saves the list and shows it.
#include "benchsupport.h"
#include "app/mainwindow.h"
#include "formats/channelformats.h"
#include "favourites/fevchannel.h"
#include "ui/messages.h"
#include "formats/listformats.h"
#include "site/siteaddress.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

TfrmMain* g_window = nullptr;
TfrmFevChannel* g_favourites = nullptr;
QTemporaryDir* g_files = nullptr;

QList<ChannelEntry> channels(int count)
{
    QList<ChannelEntry> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("UC%1").arg(i, 22, 10, QLatin1Char('0')), QStringLiteral("チャンネル %1 ♪").arg(i)});
    return out;
}

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = g_files->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The site's takeout CSV, as the export of the other formats cannot make it.
QByteArray takeoutCsv(const QList<ChannelEntry>& list)
{
    QByteArray csv = "チャンネル ID,チャンネルの URL,チャンネルのタイトル\n";
    for (const ChannelEntry& c : list)
        csv += (c.id + QStringLiteral(",http://www.youtube.com/channel/") + c.id + QStringLiteral(",\"") + c.name +
                QStringLiteral(", 公式\"\n"))
                   .toUtf8();
    return csv;
}

void importChannels(benchmark::State& state, const QString& path)
{
    g_favourites->openFileHook = [path](const FileOffer&) { return path; };
    for (auto _ : state) {
        state.PauseTiming();
        g_favourites->lvItiran->clear();
        g_favourites->Save_List();
        state.ResumeTiming();
        g_favourites->importChannels();
    }
    if (g_favourites->lvItiran->topLevelItemCount() != 1000)
        state.SkipWithError("expected 1,000 rows");
}

void BM_ImportChannels_Opml(benchmark::State& state)
{
    importChannels(state, g_files->filePath(QStringLiteral("subs.opml")));
}
BENCHMARK(BM_ImportChannels_Opml)->Unit(benchmark::kMillisecond);

void BM_ImportChannels_NewPipe(benchmark::State& state)
{
    importChannels(state, g_files->filePath(QStringLiteral("newpipe.json")));
}
BENCHMARK(BM_ImportChannels_NewPipe)->Unit(benchmark::kMillisecond);

void BM_ImportChannels_TakeoutCsv(benchmark::State& state)
{
    importChannels(state, g_files->filePath(QStringLiteral("subscriptions.csv")));
}
BENCHMARK(BM_ImportChannels_TakeoutCsv)->Unit(benchmark::kMillisecond);

void BM_ImportChannels_FreeTube(benchmark::State& state)
{
    importChannels(state, g_files->filePath(QStringLiteral("profiles.db")));
}
BENCHMARK(BM_ImportChannels_FreeTube)->Unit(benchmark::kMillisecond);

void BM_ImportFreeTubeList10000(benchmark::State& state)
{
    const QString path = g_files->filePath(QStringLiteral("playlists.db"));
    g_window->playlist().openFileHook = [path](const FileOffer&) { return path; };
    for (auto _ : state) {
        state.PauseTiming();
        g_window->playlist().bCLSClick();
        state.ResumeTiming();
        g_window->playlist().importPlaylistFile();
        control<QTreeWidget>(*g_window, "lvItiran")->viewport()->repaint();
    }
    if (g_window->playlist().rowCount() != 10000)
        state.SkipWithError("expected 10,000 rows");
}
BENCHMARK(BM_ImportFreeTubeList10000)->Unit(benchmark::kMillisecond);

// The reader alone, without the window.
void BM_ReadFreeTubeList10000(benchmark::State& state)
{
    QFile f(g_files->filePath(QStringLiteral("playlists.db")));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(ListFormats::read(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadFreeTubeList10000)->Unit(benchmark::kMillisecond);

// 100,000 lines of addresses of every form, the most an import reads.
void BM_ReadAddressList100000(benchmark::State& state)
{
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray id = QByteArray::number(i).rightJustified(11, 'x');
        bytes += i % 3 == 0   ? "https://www.youtube.com/watch?v=" + id + "&list=PLx&t=30s\r\n"
                 : i % 3 == 1 ? "https://youtu.be/" + id + "?t=1\r\n"
                              : id + "\r\n";
    }
    for (auto _ : state) {
        const ListFile file = ListFormats::read(bytes);
        if (file.entries.size() != 100000 || !file.stopped.isEmpty())
            state.SkipWithError("expected 100,000 entries");
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadAddressList100000)->Unit(benchmark::kMillisecond);

// A FreeTube file of 500 lists of 20 videos each, among 500 categories,
// read and sent each to its category.
void BM_SeveralListsToCategories500(benchmark::State& state)
{
    QByteArray bytes;
    QStringList categories;
    for (int l = 0; l < 500; ++l) {
        QJsonArray videos;
        for (int v = 0; v < 20; ++v)
            videos.append(QJsonObject{{QStringLiteral("videoId"), QString::number(l * 20 + v).rightJustified(11, u'x')}});
        bytes += QJsonDocument(QJsonObject{{QStringLiteral("playlistName"), QStringLiteral("リスト %1").arg(l)},
                                           {QStringLiteral("videos"), videos},
                                           {QStringLiteral("_id"), QString::number(l)}})
                     .toJson(QJsonDocument::Compact) +
                 '\n';
        categories << QStringLiteral("カテゴリ %1").arg(l);
    }
    for (auto _ : state) {
        const ListFile file = ListFormats::read(bytes);
        const QList<ListFormats::Destination> to = ListFormats::destinations(file, categories.first(), categories);
        if (to.size() != 500)
            state.SkipWithError("expected 500 destinations");
        benchmark::DoNotOptimize(to);
    }
}
BENCHMARK(BM_SeveralListsToCategories500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    prepareBenchEnvironment(home);
    QApplication app(argc, argv);
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });

    QTemporaryDir folder;
    makeProgramFolder(folder);
    QFile deploy(folder.filePath(QStringLiteral("etc/deploy.ini")));
    if (!deploy.open(QIODevice::WriteOnly))
        return 1;
    deploy.write("[startup]\nwarmup_url=\n[site]\nhost=127.0.0.1:9\n");
    deploy.close();

    QTemporaryDir files;
    g_files = &files;
    const SiteAddress site(QStringLiteral("www.youtube.com"), QStringLiteral("youtube.com"), QStringLiteral("api"));
    const QList<ChannelEntry> thousand = channels(1000);
    writeFile(QStringLiteral("subs.opml"), ChannelFormats::writeOpml(thousand, site));
    writeFile(QStringLiteral("newpipe.json"), ChannelFormats::writeNewPipe(thousand, site));
    writeFile(QStringLiteral("profiles.db"), ChannelFormats::writeFreeTube(thousand));
    writeFile(QStringLiteral("subscriptions.csv"), takeoutCsv(thousand));
    QList<VideoRow> rows;
    for (int i = 0; i < 10000; ++i)
        rows.append({QStringLiteral("【公式】動画タイトル 第%1回").arg(i), QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0')),
                     QStringLiteral("チャンネル名"), QStringLiteral("UC%1").arg(i % 50, 22, 10, QLatin1Char('0')),
                     QString::number(i % 3600)});
    writeFile(QStringLiteral("playlists.db"), ListFormats::writeFreeTube(QStringLiteral("まとめ"), rows, 1700000000000));

    const std::unique_ptr<TfrmMain> started = startBenchWindow(folder);
    TfrmMain& window = *started;
    window.show();
    g_window = &window;
    TfrmFevChannel favourites(window.context(), window.navigator());
    window.setFavouriteWindow(&favourites);
    favourites.FormCreate();
    favourites.show();
    g_favourites = &favourites;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.setFavouriteWindow(nullptr);
    return 0;
}
