#include "site/resultline.h"
#include "site/searchscan.h"
#include "site/siteaddress.h"

#include "config/playlistfile.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// One result block in the API's own layout.
QString item(const QString& id, const QString& title)
{
    return uR"(  {
   "kind": "youtube#searchResult",
   "etag": "e",
   "id": {
    "kind": "youtube#video",
    "videoId": "%1"
   },
   "snippet": {
    "publishedAt": "2026-01-01T00:00:00Z",
    "title": "%2",
    "description": "d"
   }
  },
)"_s.arg(id, title);
}

QString reply(const QString& items, const QString& token = {})
{
    QString r = u"{\n \"kind\": \"youtube#searchListResponse\",\n"_s;
    if (!token.isEmpty())
        r += u" \"nextPageToken\": \"%1\",\n"_s.arg(token);
    return r + u" \"items\": [\n"_s + items + u" ]\n}\n"_s;
}
} // namespace

class TestSearchScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyword_data();
    void keyword();
    void boxValues();
    void query();
    void scan_data();
    void scan();
    void stopsAtTheLimitInsideAPage();
    void pageToken_data();
    void pageToken();
    void addresses();
    void resultSnippets();
    void resultLengths_data();
    void resultLengths();
    void secondLine_data();
    void secondLine();
    void outcome();
};

void TestSearchScan::keyword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("joined");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("full-width blank joins like a half-width one")
        << u"  春の歌　ピアノ "_s << u"春の歌+ピアノ"_s
        << "%E6%98%A5%E3%81%AE%E6%AD%8C%2B%E3%83%94%E3%82%A2%E3%83%8E";
    QTest::newRow("blanks in a row give several pluses") << "a  b" << "a++b" << "a%2B%2Bb";
    QTest::newRow("kept set") << "*@._-$!'()~&=" << "*@._-$!'()~&=" << "*@._-$!'()%7E%26%3D";
    QTest::newRow("plain") << "Ab9" << "Ab9" << "Ab9";
}

void TestSearchScan::keyword()
{
    QFETCH(QString, text);
    QFETCH(QString, joined);
    QFETCH(QString, encoded);
    QCOMPARE(SearchScan::joinKeyword(text), joined);
    QCOMPARE(SearchScan::encodeKeyword(joined), encoded);
}

void TestSearchScan::boxValues()
{
    const QStringList orders{"relevance", "relevance", "viewCount", "rating", "date"};
    for (int i = -1; i < 4; ++i)
        QCOMPARE(SearchScan::orderValue(i), orders.at(i + 1));
    const QStringList durations{"any", "any", "short", "long"};
    for (int i = -1; i < 3; ++i)
        QCOMPARE(SearchScan::durationValue(i), durations.at(i + 1));
}

void TestSearchScan::query()
{
    QCOMPARE(SearchScan::searchQuery(u"a+b"_s, u" key1 "_s, u"date"_s, u"long"_s),
             u"part=id%2Csnippet&q=a%2Bb&key=key1&order=date&videoDuration=long&type=video&maxResults=50"_s);
    QCOMPARE(SearchScan::searchQuery(u"x"_s, u"k"_s, u"relevance"_s, u"any"_s, u"CDIQAA"_s),
             u"part=id%2Csnippet&q=x&key=k&order=relevance&videoDuration=any&type=video&maxResults=50&pageToken=CDIQAA"_s);
    // A token from a reply cannot add or replace a parameter.
    QCOMPARE(SearchScan::searchQuery(u"x"_s, u"k"_s, u"relevance"_s, u"any"_s, u"a&key=other#x y"_s),
             u"part=id%2Csnippet&q=x&key=k&order=relevance&videoDuration=any&type=video&maxResults=50&pageToken=a%26key%3Dother%23x%20y"_s);
}

void TestSearchScan::scan_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("records");
    QTest::newRow("two results in order")
        << reply(item("id1", "一つ目") + item("id2", "二つ目"))
        << QStringList{u"一つ目\tid1"_s, u"二つ目\tid2"_s};
    QTest::newRow("escaped quotes; one before a comma ends the title")
        << reply(item("id1", R"(say \"hi\", ok)") + item("id2", R"(名曲 \"ふるさと\" を)"))
        << QStringList{u"say \"hi\\\tid1"_s, u"名曲 \"ふるさと\" を\tid2"_s};
    QTest::newRow("missing ID skipped, order kept")
        << reply(item("id1", "a") + QString(item("id2", "b")).replace(u"\"videoId\""_s, u"\"channelId\""_s) +
                 item("id3", "c"))
        << QStringList{u"a\tid1"_s, u"c\tid3"_s};
    QTest::newRow("missing title skipped")
        << reply(QString(item("id1", "a")).replace(u"\"title\""_s, u"\"name\""_s) + item("id2", "b"))
        << QStringList{u"b\tid2"_s};
    QTest::newRow("title without its terminator in the block skipped")
        << reply(QString(item("id1", "a")).replace(u"\"a\","_s, u"\"a\"\n"_s) + item("id2", "b"))
        << QStringList{u"b\tid2"_s};
    QTest::newRow("line breaks and tabs removed")
        << reply(item("i\td1", "a\r\nb\tc"))
        << QStringList{u"abc\tid1"_s};
    QTest::newRow("entities and other escapes stay") << reply(item("id1", R"(A &amp; B \u00e9)"))
                                                     << QStringList{u"A &amp; B \\u00e9\tid1"_s};
    QTest::newRow("error document")
        << uR"({ "error": { "code": 403, "message": "quotaExceeded" } })"_s << QStringList();
    QTest::newRow("HTML") << u"<html><body>502 Bad Gateway</body></html>"_s << QStringList();
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("cut off in the middle")
        << reply(item("id1", "a")).left(reply(item("id1", "a")).indexOf(u"\"title\""_s) + 12)
        << QStringList();
    QTest::newRow("unbalanced quotes in ID") << reply(item("id\"1", "a")) << QStringList{u"a\tid"_s};
}

void TestSearchScan::scan()
{
    QFETCH(QString, text);
    QFETCH(QStringList, records);
    QStringList found;
    QCOMPARE(SearchScan::scanReply(text, found), records.size());
    QCOMPARE(found, records);
}

void TestSearchScan::stopsAtTheLimitInsideAPage()
{
    QString items;
    for (int i = 0; i < 50; ++i)
        items += item(u"id%1"_s.arg(i), u"t%1"_s.arg(i));
    QStringList records(180, u"old\tx"_s);
    QCOMPARE(SearchScan::scanReply(reply(items, u"NEXT"_s), records), 20);
    QCOMPARE(records.size(), 200);
    QCOMPARE(records.last(), u"t19\tid19"_s);
}

void TestSearchScan::pageToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("token");
    QTest::newRow("present") << reply(item("a", "b"), u" CDIQAA "_s) << "CDIQAA";
    QTest::newRow("last page") << reply(item("a", "b")) << "";
    QTest::newRow("without the blank after the colon") << u"{\"nextPageToken\":\"X\"}"_s << "";
}

void TestSearchScan::pageToken()
{
    QFETCH(QString, text);
    QFETCH(QString, token);
    QCOMPARE(SearchScan::nextPageToken(text), token);
}

void TestSearchScan::addresses()
{
    const SiteAddress a(u"www.example.jp"_s, u"example.jp"_s, u"api.example.jp"_s);
    QCOMPARE(a.homePage(), u"https://www.example.jp"_s);
    QCOMPARE(a.watchPage(u"abc"_s), u"https://www.example.jp/watch?v=abc"_s);
    QCOMPARE(a.embedPage(u"abc"_s), u"http://www.example.jp/embed/abc?rel=0&autoplay=1"_s);
    QCOMPARE(a.embedPage(u"abc"_s, 42), u"http://www.example.jp/embed/abc?rel=0&autoplay=1&start=42"_s);
    QCOMPARE(a.channelVideos(u"UC1"_s), u"https://www.example.jp/channel/UC1/videos"_s);
    QCOMPARE(a.subscribePrompt(u"UC1"_s), u"https://www.example.jp/channel/UC1?sub_confirmation=1"_s);
    QCOMPARE(a.channelFeed(u"UC1"_s), u"https://www.example.jp/feeds/videos.xml?channel_id=UC1"_s);
    QCOMPARE(a.apiSearch(u"q=x"_s), u"https://api.example.jp/youtube/v3/search?q=x"_s);
    QCOMPARE(a.apiVideos(u"abc"_s, u"K"_s),
             u"https://api.example.jp/youtube/v3/videos?part=id%2Csnippet%2CcontentDetails%2Cstatistics%2Cstatus&id=abc&key=K"_s);
    QCOMPARE(a.apiVideoLengths({u"abc"_s, u"d-e_F"_s}, u"K"_s),
             u"https://api.example.jp/youtube/v3/videos?part=contentDetails&id=abc%2Cd-e_F&key=K"_s);
    // An odd ID from an odd reply cannot add a parameter.
    QCOMPARE(a.apiVideoLengths({u"a&key=x"_s}, u"K"_s),
             u"https://api.example.jp/youtube/v3/videos?part=contentDetails&id=a%26key%3Dx&key=K"_s);
}

void TestSearchScan::resultSnippets()
{
    const QString text = uR"({
 "kind": "youtube#searchListResponse",
 "items": [
  {
   "kind": "youtube#searchResult",
   "id": { "kind": "youtube#video", "videoId": " id1 " },
   "snippet": {
    "publishedAt": "2026-11-30T09:00:01Z",
    "channelId": "UC1",
    "title": "Tom &amp; Jerry &quot;1&quot;",
    "channelTitle": "料理 &amp; くらし &#39;1&#x27; &lt;b&gt; &bogus; &#0;"
   }
  },
  {
   "kind": "youtube#searchResult",
   "id": { "kind": "youtube#video", "videoId": "id2" },
   "snippet": { "title": "b", "channelTitle": "line\nbreak\tand tab " }
  },
  { "kind": "youtube#searchResult", "id": { "kind": "youtube#channel", "channelId": "UC9" } }
 ]
})"_s;
    const auto found = ResultLine::readSearchReply(text);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.value(u"id1"_s).title, u"Tom & Jerry \"1\""_s);
    QCOMPARE(found.value(u"id1"_s).channel, u"料理 & くらし '1' <b> &bogus; &#0;"_s);
    QCOMPARE(found.value(u"id1"_s).published, QDateTime(QDate(2026, 11, 30), QTime(9, 0, 1), Qt::UTC));
    QCOMPARE(found.value(u"id2"_s).channel, u"line break and tab"_s);
    QVERIFY(!found.value(u"id2"_s).published.isValid());

    // Replies the marker scan may still take something from give nothing here.
    QVERIFY(ResultLine::readSearchReply(u"{ \"items\": [ { \"id\": { \"videoId\": \"x\" "_s).isEmpty());
    QVERIFY(ResultLine::readSearchReply(u"<html>maintenance</html>"_s).isEmpty());
    QVERIFY(ResultLine::readSearchReply(u"{ \"error\": { \"code\": 403 } }"_s).isEmpty());
    const QString one = uR"({ "items": [ { "id": { "videoId": "x" }, "snippet": { "channelTitle": "c" } } ], "pad": "%1" })"_s;
    QCOMPARE(ResultLine::readSearchReply(one.arg(u"a"_s)).size(), 1);
    QVERIFY(ResultLine::readSearchReply(one.arg(QString(ResultLine::kMaxReplyChars, u'a'))).isEmpty());
}

void TestSearchScan::resultLengths_data()
{
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("seconds"); // -1: left out
    const QString item = uR"({ "kind": "youtube#video", "id": "v1", "contentDetails": { "duration": "%1" } })"_s;
    QTest::newRow("minutes and seconds") << item.arg(u"PT4M13S"_s) << "v1" << qint64(253);
    QTest::newRow("days count") << item.arg(u"P1DT2H3M4S"_s) << "v1" << qint64(93784);
    QTest::newRow("a live stream") << item.arg(u"P0D"_s) << "v1" << qint64(0);
    QTest::newRow("unreadable length") << item.arg(u"PTM5S"_s) << "v1" << qint64(-1);
    QTest::newRow("no contentDetails") << uR"({ "kind": "youtube#video", "id": "v1" })"_s << "v1" << qint64(-1);
    QTest::newRow("the second of two")
        << item.arg(u"PT1S"_s) + u", "_s + QString(item).replace(u"v1"_s, u"v2"_s).arg(u"PT3H"_s) << "v2"
        << qint64(10800);
    QTest::newRow("held at the longest") << item.arg(u"PT99999999999S"_s) << "v1" << qint64(kLongestLength);
}

void TestSearchScan::resultLengths()
{
    QFETCH(QString, items);
    QFETCH(QString, id);
    QFETCH(qint64, seconds);
    const auto found = ResultLine::readLengths(u"{ \"kind\": \"youtube#videoListResponse\", \"items\": [ "_s + items + u" ] }"_s);
    QCOMPARE(found.value(id, -1), seconds);
}

void TestSearchScan::secondLine_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QDateTime>("published");
    QTest::addColumn<QString>("line");
    const QDateTime day(QDate(2026, 11, 30), QTime(9, 0), Qt::LocalTime);
    QTest::newRow("all three") << u"ポコポコ音楽チャンネル"_s << qint64(253) << day
                               << u"ポコポコ音楽チャンネル・0:04:13・2026/11/30"_s;
    QTest::newRow("hours") << u"c"_s << qint64(3723) << day << u"c・1:02:03・2026/11/30"_s;
    QTest::newRow("past a day") << u"c"_s << qint64(93784) << day << u"c・26:03:04・2026/11/30"_s;
    QTest::newRow("just under an hour") << u"c"_s << qint64(3599) << day << u"c・0:59:59・2026/11/30"_s;
    QTest::newRow("length not known") << u"c"_s << qint64(-1) << day << u"c・2026/11/30"_s;
    QTest::newRow("nothing to count") << u"c"_s << qint64(0) << day << u"c・2026/11/30"_s;
    QTest::newRow("no channel") << QString() << qint64(45) << day << u"0:00:45・2026/11/30"_s;
    QTest::newRow("no date") << u"c"_s << qint64(45) << QDateTime() << u"c・0:00:45"_s;
    QTest::newRow("nothing") << QString() << qint64(-1) << QDateTime() << QString();
    // The user's own day: a UTC time shows as the local date.
    const QDateTime utc(QDate(2026, 11, 30), QTime(23, 30), Qt::UTC);
    QTest::newRow("a UTC time") << u"c"_s << qint64(-1) << utc
                                << u"c・"_s + utc.toLocalTime().date().toString(u"yyyy/MM/dd"_s);
}

void TestSearchScan::secondLine()
{
    QFETCH(QString, channel);
    QFETCH(qint64, seconds);
    QFETCH(QDateTime, published);
    QFETCH(QString, line);
    QCOMPARE(ResultLine::secondLine(channel, seconds, published), line);
}

void TestSearchScan::outcome()
{
    QCOMPARE(ResultLine::outcome(200, u"ピアノ"_s), u"200 件"_s);
    QCOMPARE(ResultLine::outcome(1, u"ピアノ"_s), u"1 件"_s);
    QCOMPARE(ResultLine::outcome(0, u"春の歌　ピアノ"_s), u"見つかりませんでした: 春の歌　ピアノ"_s);
}

QTEST_GUILESS_MAIN(TestSearchScan)
#include "tst_searchscan.moc"
