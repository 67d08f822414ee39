// Loading, showing and saving a 10,000-row play list in the real window.
#include "app/application.h"
#include "benchsupport.h"
#include "app/mainwindow.h"
#include "base/textfile.h"
#include "config/playlistfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

TfrmMain* g_window = nullptr;

void BM_LoadAndShowList(benchmark::State& state)
{
    for (auto _ : state) {
        g_window->playlist().Read_MovieList();
        control<QTreeWidget>(*g_window, "lvItiran")->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    if (control<QTreeWidget>(*g_window, "lvItiran")->topLevelItemCount() != 10000)
        state.SkipWithError("expected 10,000 rows");
}
BENCHMARK(BM_LoadAndShowList)->Unit(benchmark::kMillisecond);

void BM_SaveList(benchmark::State& state)
{
    for (auto _ : state)
        g_window->playlist().Save_MovieList();
}
BENCHMARK(BM_SaveList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    prepareBenchEnvironment(home);
    QApplication app(argc, argv);

    QTemporaryDir folder;
    makeProgramFolder(folder);
    QFile deploy(folder.filePath(QStringLiteral("etc/deploy.ini")));
    if (!deploy.open(QIODevice::WriteOnly))
        return 1;
    deploy.write("[startup]\nwarmup_url=\n[site]\nhost=127.0.0.1:9\n");
    deploy.close();
    QList<VideoRow> rows;
    for (int i = 0; i < 10000; ++i)
        rows.append({QStringLiteral("【公式】動画タイトル 第%1回").arg(i), QStringLiteral("vid%1abcd").arg(i),
                     QStringLiteral("チャンネル名"), QStringLiteral("UCchannel%1").arg(i % 50),
                     QString::number(i % 3600)});
    PlaylistFile::writeRows(folder.filePath(PlaylistFile::listPathOf(QStringLiteral("未分類"))), rows);

    const std::unique_ptr<TfrmMain> started = startBenchWindow(folder);
    TfrmMain& window = *started;
    window.show();
    g_window = &window;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
