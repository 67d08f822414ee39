// Reading and writing a 10,000-line play list file.
#include "base/textfile.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QStringList makeList(bool withEmoji)
{
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines.append(QStringLiteral("【公式】動画タイトル 第%1回%2\tvid%1abcde\tチャンネル名\tUCchannel%1\t%3")
                         .arg(i)
                         .arg(withEmoji && i == 9999 ? QStringLiteral(" 😺") : QString())
                         .arg(i % 3600));
    return lines;
}

void BM_WriteList(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.lst"));
    const QStringList lines = makeList(state.range(0) != 0);
    for (auto _ : state)
        TextFile::writeLines(path, lines);
}
BENCHMARK(BM_WriteList)->Arg(0)->Arg(1)->ArgName("utf8fallback")->Unit(benchmark::kMillisecond);

void BM_ReadList(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.lst"));
    TextFile::writeLines(path, makeList(state.range(0) != 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TextFile::readLines(path));
}
BENCHMARK(BM_ReadList)->Arg(0)->Arg(1)->ArgName("utf8")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
