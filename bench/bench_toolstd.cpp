// The search reply scan over pages in the API's layout, and the field routines.
#include "search/searchscan.h"
#include "toolstd/toolstd.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// A page of 50 results in the API's layout, about 1 KB a result.
QString makeReply(int page)
{
    QString reply = QStringLiteral("{\n  \"kind\": \"youtube#searchListResponse\",\n  \"etag\": \"x\",\n"
                                   "  \"nextPageToken\": \"CDIQAA%1\",\n  \"regionCode\": \"JP\",\n"
                                   "  \"items\": [\n").arg(page);
    for (int i = 0; i < 50; ++i) {
        reply += QStringLiteral(
                     "    {\n      \"kind\": \"youtube#searchResult\",\n      \"etag\": \"etag%1\",\n"
                     "      \"id\": {\n        \"kind\": \"youtube#video\",\n        \"videoId\": \"vid%1abcde\"\n      },\n"
                     "      \"snippet\": {\n        \"publishedAt\": \"2026-01-01T00:00:00Z\",\n"
                     "        \"channelId\": \"UCchannel000000000000%1\",\n"
                     "        \"title\": \"【公式】動画タイトル &amp; \\\"特集\\\" 第%1回\",\n"
                     "        \"description\": \"説明文 %1 の長い説明がここに入ります。チャンネル登録よろしくお願いします。\",\n"
                     "        \"thumbnails\": {\n          \"default\": { \"url\": \"https://i.example/vi/vid%1/default.jpg\", \"width\": 120, \"height\": 90 },\n"
                     "          \"medium\": { \"url\": \"https://i.example/vi/vid%1/mqdefault.jpg\", \"width\": 320, \"height\": 180 },\n"
                     "          \"high\": { \"url\": \"https://i.example/vi/vid%1/hqdefault.jpg\", \"width\": 480, \"height\": 360 }\n        },\n"
                     "        \"channelTitle\": \"チャンネル名\",\n        \"liveBroadcastContent\": \"none\",\n"
                     "        \"publishTime\": \"2026-01-01T00:00:00Z\"\n      }\n    },\n")
                     .arg(page * 50 + i);
    }
    reply += QStringLiteral("  ]\n}\n");
    return reply;
}

void BM_ScanSearchReply(benchmark::State& state)
{
    const QString reply = makeReply(0);
    for (auto _ : state) {
        QStringList records;
        benchmark::DoNotOptimize(SearchScan::nextPageToken(reply));
        SearchScan::scanReply(reply, records);
        benchmark::DoNotOptimize(records);
    }
    state.counters["reply_KB"] = static_cast<double>(reply.toUtf8().size()) / 1024.0;
}
BENCHMARK(BM_ScanSearchReply)->Unit(benchmark::kMicrosecond);

// The four pages of a search that ends at 200 results.
void BM_ScanSearchRunOf200(benchmark::State& state)
{
    const QStringList pages{makeReply(0), makeReply(1), makeReply(2), makeReply(3)};
    for (auto _ : state) {
        QStringList records;
        for (const QString& page : pages) {
            benchmark::DoNotOptimize(SearchScan::nextPageToken(page));
            SearchScan::scanReply(page, records);
        }
        if (records.size() != 200)
            state.SkipWithError("expected 200 records");
    }
}
BENCHMARK(BM_ScanSearchRunOf200)->Unit(benchmark::kMicrosecond);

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
