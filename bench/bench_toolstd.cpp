// The reply scans (search, video details, channel feed) over replies in the
// services' layouts, and the field routines. Scans report bytes per second.
#include "site/feedscan.h"
#include "base/xmldocument.h"
#include "site/videodetails.h"
#include "site/searchscan.h"
#include "text/toolstd.h"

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
    state.SetBytesProcessed(state.iterations() * reply.toUtf8().size());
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
    qint64 bytes = 0;
    for (const QString& page : pages)
        bytes += page.toUtf8().size();
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ScanSearchRunOf200)->Unit(benchmark::kMicrosecond);

// The videos reply of one video, as the add reads it.
void BM_ScanVideosReply(benchmark::State& state)
{
    const QString reply = QStringLiteral(
        "{\n  \"kind\": \"youtube#videoListResponse\",\n  \"items\": [\n    {\n"
        "      \"kind\": \"youtube#video\",\n      \"id\": \"vid0123abcd\",\n"
        "      \"snippet\": {\n        \"publishedAt\": \"2026-01-01T00:00:00Z\",\n"
        "        \"channelId\": \"UCchannel0000000000000001\",\n"
        "        \"title\": \"【公式】動画タイトル &amp; 特集\",\n"
        "        \"description\": \"%1\",\n"
        "        \"channelTitle\": \"チャンネル名\",\n        \"categoryId\": \"10\"\n      },\n"
        "      \"contentDetails\": {\n        \"duration\": \"PT1H4M13S\",\n"
        "        \"definition\": \"hd\"\n      }\n    }\n  ]\n}\n")
        .arg(QStringLiteral("説明文がここに入ります。").repeated(60));
    for (auto _ : state)
        benchmark::DoNotOptimize(VideoDetailsScan::scanReply(reply));
    state.SetBytesProcessed(state.iterations() * reply.toUtf8().size());
}
BENCHMARK(BM_ScanVideosReply)->Unit(benchmark::kMicrosecond);

// A channel feed of 15 entries: parsed, latest date found (the update check).
void BM_FeedLatestDate(benchmark::State& state)
{
    QString feed = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns:yt=\"http://www.youtube.com/xml/schemas/2015\" "
        "xmlns:media=\"http://search.yahoo.com/mrss/\" xmlns=\"http://www.w3.org/2005/Atom\">\n"
        " <title>チャンネル名</title>\n <published>2016-01-01T00:00:00+00:00</published>\n");
    for (int i = 0; i < 15; ++i) {
        feed += QStringLiteral(
                    " <entry>\n  <id>yt:video:vid%1</id>\n  <yt:videoId>vid%1</yt:videoId>\n"
                    "  <title>動画タイトル 第%1回</title>\n"
                    "  <link rel=\"alternate\" href=\"https://www.example.jp/watch?v=vid%1\"/>\n"
                    "  <published>2026-01-%2T09:00:00+00:00</published>\n"
                    "  <updated>2026-01-%2T10:00:00+00:00</updated>\n"
                    "  <media:group>\n   <media:title>動画タイトル 第%1回</media:title>\n"
                    "   <media:description>%3</media:description>\n  </media:group>\n </entry>\n")
                    .arg(i)
                    .arg(i + 10)
                    .arg(QStringLiteral("説明文です。").repeated(20));
    }
    feed += QStringLiteral("</feed>\n");
    for (auto _ : state) {
        XmlDocument document;
        benchmark::DoNotOptimize(FeedScan::latestDate(document, feed));
    }
    state.SetBytesProcessed(state.iterations() * feed.toUtf8().size());
}
BENCHMARK(BM_FeedLatestDate)->Unit(benchmark::kMicrosecond);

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
