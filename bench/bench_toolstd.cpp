// The text routines over a search reply of about 50 KB, as the search reads one.
#include "toolstd/toolstd.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

QString makeReply()
{
    QString reply = QStringLiteral("{\n \"kind\": \"youtube#searchListResponse\",\n"
                                   " \"nextPageToken\": \"CDIQAA\",\n \"items\": [\n");
    for (int i = 0; reply.size() < 50 * 1024; ++i) {
        reply += QStringLiteral(
                     "  {\n   \"kind\": \"youtube#searchResult\",\n   \"etag\": \"etag%1\",\n"
                     "   \"id\": {\n    \"kind\": \"youtube#video\",\n    \"videoId\": \"vid%1abcde\"\n"
                     "   },\n   \"snippet\": {\n    \"publishedAt\": \"2026-01-01T00:00:00Z\",\n"
                     "    \"title\": \"【公式】動画タイトル &amp; \\\"特集\\\" 第%1回\",\n"
                     "    \"description\": \"説明文 %1\",\n    \"channelTitle\": \"チャンネル\"\n"
                     "   }\n  },\n")
                     .arg(i);
    }
    reply += QStringLiteral(" ]\n}\n");
    return reply;
}

void BM_ScanSearchReply(benchmark::State& state)
{
    const QString reply = makeReply();
    const QString item = QStringLiteral("\"kind\": \"youtube#searchResult\"");
    for (auto _ : state) {
        int found = 0;
        const QString token = GetStrAfter(reply, QStringLiteral("\"nextPageToken\": \""),
                                          QStringLiteral("\""), {}, {});
        qsizetype at = reply.indexOf(item);
        while (at >= 0) {
            const qsizetype next = reply.indexOf(item, at + item.size());
            const QString block = reply.mid(at, next < 0 ? -1 : next - at);
            const QString id = GetStrAfter(block, QStringLiteral("\"videoId\": \""),
                                           QStringLiteral("\""), {}, {});
            QString title = GetStrBetween(block, QStringLiteral("\"title\": \""),
                                          QStringLiteral("\","));
            title = HtmlDecode(StrReplaceAll(title, QStringLiteral("\\\""), QStringLiteral("\"")));
            found += !id.isEmpty() && !title.isEmpty();
            at = next;
        }
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(token);
    }
    state.SetBytesProcessed(state.iterations() * reply.size() * 2);
}
BENCHMARK(BM_ScanSearchReply)->Unit(benchmark::kMicrosecond);

void BM_TabAndCsvFields(benchmark::State& state)
{
    const QString tabLine = QStringLiteral("動画タイトル\tvid0123abcd\tチャンネル\tUCchannel0001\t253");
    const QString csvLine = QStringLiteral("1,a7bc,7,\"ポコポコ, 特別版\",UCchannel,https://lp/");
    for (auto _ : state) {
        for (int i = 1; i <= 5; ++i)
            benchmark::DoNotOptimize(GetTabItem(tabLine, i));
        for (int i = 1; i <= 6; ++i)
            benchmark::DoNotOptimize(GetCsvItem(csvLine, i));
    }
}
BENCHMARK(BM_TabAndCsvFields)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
