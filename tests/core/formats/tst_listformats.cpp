#include "base/apperror.h"
#include "base/csvreader.h"
#include "base/httpclient.h"
#include "formats/listformats.h"
#include "formats/sitelists.h"
#include "site/siteaddress.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(FIXTURES) + u'/' + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return f.readAll();
}

QString shown(const VideoRow& r)
{
    return QStringList{r.title, r.videoId, r.channelName, r.channelId, r.duration}.join(u'|');
}

QStringList shown(const QList<ListEntry>& entries)
{
    QStringList out;
    for (const ListEntry& e : entries)
        out << shown(e.row);
    return out;
}

const SiteAddress kSite(u"www.youtube.com"_s, u"youtube.com"_s, u"api.example"_s);

QString videoId(int i)
{
    return u"vid%1"_s.arg(i, 8, 10, QLatin1Char('0'));
}

QString apiError(int code, const QString& reason)
{
    const QJsonObject error{
        {u"code"_s, code},
        {u"message"_s, u"refused"_s},
        {u"errors"_s, QJsonArray{QJsonObject{{u"domain"_s, u"x"_s}, {u"reason"_s, reason}}}}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"error"_s, error}}).toJson());
}

// The Data API as far as the import asks it: a list of `count` videos;
// those whose number is in `deleted` or `privateOnes` are such entries, those
// in `unknown` are listed but the videos reply lacks them.
struct FakeApi
{
    int count = 0;
    QList<int> deleted, privateOnes, unknown;
    QStringList requests;
    int maxIdsAsked = 0;
    int perPage = 50;
    // Servers gone wrong: one that serves the first page whatever the token,
    // one that names the second page's token on every page.
    bool ignoresToken = false;
    bool stuckToken = false;
    // The request of this number (counted per resource, from 1) fails: "quota"
    // and "key" as the API refuses, "network" without a reply, "html" with a
    // reply that is no API reply.
    int failingPage = 0;
    int failingVideos = 0;
    QString failure = {};
    int pages = 0;
    int videoRequests = 0;

    QString fail() const
    {
        if (failure == u"quota")
            throw HttpError(u"HTTP 403"_s, 403, apiError(403, u"quotaExceeded"_s));
        if (failure == u"key")
            throw HttpError(u"HTTP 400"_s, 400, apiError(400, u"keyInvalid"_s));
        if (failure == u"network")
            throw HttpError(u"no connection"_s, 0);
        return u"<html>"_s;
    }

    QString operator()(const QString& url)
    {
        requests << url;
        const QUrl u(url);
        const QUrlQuery q(u);
        if (q.queryItemValue(u"key"_s).isEmpty())
            throw AppError(u"no key"_s);
        QJsonArray items;
        QJsonObject root;
        if (u.path() == u"/youtube/v3/playlistItems") {
            if (q.queryItemValue(u"playlistId"_s) != u"PLtest000000"_s)
                throw AppError(u"not found"_s);
            if (++pages == failingPage)
                return fail();
            const int from = ignoresToken ? 0 : q.queryItemValue(u"pageToken"_s).toInt();
            const int size = std::min(perPage, 50);
            for (int i = from; i < std::min(count, from + size); ++i) {
                const QString privacy = deleted.contains(i)       ? u"privacyStatusUnspecified"_s
                                        : privateOnes.contains(i) ? u"private"_s
                                                                  : u"public"_s;
                items.append(
                    QJsonObject{{u"id"_s, u"item%1"_s.arg(i)},
                                {u"snippet"_s, QJsonObject{{u"title"_s, u"t"_s}}},
                                {u"contentDetails"_s, QJsonObject{{u"videoId"_s, videoId(i)}}},
                                {u"status"_s, QJsonObject{{u"privacyStatus"_s, privacy}}}});
            }
            if (from + size < count)
                root.insert(u"nextPageToken"_s, QString::number(stuckToken ? size : from + size));
        } else {
            if (++videoRequests == failingVideos)
                return fail();
            const QStringList ids = q.queryItemValue(u"id"_s, QUrl::FullyDecoded).split(u',');
            maxIdsAsked = std::max(maxIdsAsked, int(ids.size()));
            for (const QString& id : ids) {
                if (unknown.contains(id.mid(3).toInt()))
                    continue;
                items.append(QJsonObject{
                    {u"id"_s, id},
                    {u"snippet"_s, QJsonObject{{u"title"_s, u"題 "_s + id},
                                               {u"channelTitle"_s, u"ch"_s},
                                               {u"channelId"_s, u"UCx"_s}}},
                    {u"contentDetails"_s, QJsonObject{{u"duration"_s, u"PT4M13S"_s}}}});
            }
        }
        root.insert(u"items"_s, items);
        return QString::fromUtf8(QJsonDocument(root).toJson());
    }
};

} // namespace

using Format = ListFile::Format;
Q_DECLARE_METATYPE(ListFile::Format)

class TestListFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEachFormat_data();
    void readsEachFormat();
    void videoAddresses_data();
    void videoAddresses();
    void hostileAddressLists_data();
    void hostileAddressLists();
    void severalListsGoToTheirCategories_data();
    void severalListsGoToTheirCategories();
    void unreadableFiles_data();
    void unreadableFiles();
    void largeCsvStopsWithANote();
    void lengths_data();
    void lengths();
    void mergeSkipsWhatIsThere();
    void exportFreeTube();
    void exportCsv();
    void exportAddressList();
    void everyExportReadsBack_data();
    void everyExportReadsBack();
    void playlistAddress_data();
    void playlistAddress();
    void sitePlaylist_data();
    void sitePlaylist();
    void sitePlaylistFailures();
    void sitePlaylistStops_data();
    void sitePlaylistStops();
    void siteDetailsStop_data();
    void siteDetailsStop();
};

void TestListFormats::readsEachFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("problems");
    QTest::addColumn<QString>("firstProblem");
    QTest::newRow("FreeTube, an edited list counts last, lengths as numbers and texts")
        << "freetube-playlists.db" << Format::FreeTube
        << QStringList{u"春の歌|fsMusic0001|ポコポコ|UCfakesiteMusic000000001|253"_s,
                       u"🎮 まとめ タブ|fsGames0002|ゲーム|UCfakesiteGames000000002|45"_s,
                       u"京都|fsTrip00001|旅|UCfakesiteTravel00000004|3723"_s,
                       u"卵焼き|fsCook00003|料理|UCfakesiteCooking0000003|"_s,
                       u"春の歌 again|fsMusic0001|ポコポコ|UCfakesiteMusic000000001|253"_s}
        << 2 << u"2 行目: 動画 ID がありません"_s;
    QTest::newRow("FreeTube, a deleted list is gone")
        << "freetube-deleted.db" << Format::FreeTube << QStringList{u"北海道|fsTrip00002|旅|UCfakesiteTravel00000004|"_s}
        << 0 << "";
    QTest::newRow("older takeout CSV, list block first, Japanese headers")
        << "takeout-old.csv" << Format::TakeoutCsv
        << QStringList{u"|fsMusic0001|||"_s, u"|fsMissing01|||"_s, u"|fsGames0002|||"_s} << 1
        << u"8 行目: 動画 ID がありません"_s;
    QTest::newRow("newer takeout CSV, IDs after a blank")
        << "takeout-new.csv" << Format::TakeoutCsv
        << QStringList{u"|fsCook00001|||"_s, u"|fsMusic0002|||"_s, u"|fsCook00001|||"_s} << 0 << "";
    QTest::newRow("takeout CSV, a quote inside a field, one left open")
        << "takeout-quote.csv" << Format::TakeoutCsv << QStringList{u"|fsCook00001|||"_s, u"|fsMusic0002|||"_s} << 1
        << u"4 行目: 引用符が閉じていません"_s;
    // FreeTube's live videos and its own unknown lengths are 0.
    QTest::newRow("FreeTube 0.19.1 and before: one array of lists")
        << "freetube-0.19.1.db" << Format::FreeTube
        << QStringList{u"マリオ & ルイージ|fsGames0001|ゲーム|UCfakesiteGames000000002|1500"_s,
                       u"北海道 ライブ配信|fsTrip00002|旅|UCfakesiteTravel00000004|"_s}
        << 1 << u"1 件目の再生リスト: 動画 ID がありません"_s;
    QTest::newRow("FreeTube, several lists")
        << "freetube-several.db" << Format::FreeTube
        << QStringList{u"春の歌|fsMusic0001|ポコポコ|UCfakesiteMusic000000001|253"_s,
                       u"北海道 ライブ|fsTrip00002|旅|UCfakesiteTravel00000004|"_s,
                       u"作業用BGM|fsMusic0003|ポコポコ|UCfakesiteMusic000000001|10800"_s,
                       u"月光|fsMusic0004|ポコポコ|UCfakesiteMusic000000001|902"_s,
                       u"カレー|fsCook00001|料理|UCfakesiteCooking0000003|750"_s}
        << 1 << u"3 行目: 動画 ID が正しくありません"_s;
    // Its lists by title, their videos as bare IDs; the account's channels,
    // history and settings beside them are no list.
    QTest::newRow("Invidious's JSON export")
        << "invidious.json" << Format::Invidious
        << QStringList{u"|fsMusic0003|||"_s, u"|fsMusic0004|||"_s, u"|fsTrip00001|||"_s, u"|fsCook00001|||"_s,
                       u"|fsTrip00002|||"_s}
        << 0 << "";
    QTest::newRow("FreeTube's list of URLs")
        << "freetube-urls.txt" << Format::AddressList
        << QStringList{u"|fsMusic0002|||"_s, u"|fsGames0002|||"_s, u"|fsCook00003|||"_s} << 0 << "";
    QTest::newRow("LibreTube's addresses, no line end after the last")
        << "libretube-urls.txt" << Format::AddressList << QStringList{u"|fsTrip00003|||"_s, u"|fsCook00001|||"_s} << 0
        << "";
    QTest::newRow("addresses of every form, CR LF, a blank line")
        << "addresses.txt" << Format::AddressList
        << QStringList{u"|fsMusic0001|||"_s, u"|fsGames0004|||"_s, u"|fsCook00002|||"_s, u"|fsTrip00001|||"_s,
                       u"|fsMusic0001|||"_s}
        << 2 << u"6 行目: 動画のアドレスではありません"_s;
    // Written by this program before the takeout's form: the rows whole.
    QTest::newRow("our own titled CSV")
        << "pocoplay-titled.csv" << Format::OwnCsv
        << QStringList{u"春の歌, ピアノ \"A\"|fsMusic0001|ポコポコ|UCfakesiteMusic000000001|253"_s,
                       u"=HYPERLINK(\"x\")|-bcdefghijk|@ch|UCx|"_s,
                       u"北海道|fsTrip00002|旅|UCfakesiteTravel00000004|0"_s,
                       u"長い|_bcdefghijk|||2147483644"_s, u"前に 0|_bcdefghijl|||253"_s}
        << 1 << u"5 行目: 動画 ID が正しくありません"_s;
}

void TestListFormats::readsEachFormat()
{
    QFETCH(QString, file);
    QFETCH(Format, format);
    QFETCH(QStringList, rows);
    QFETCH(int, problems);
    QFETCH(QString, firstProblem);
    const ListFile read = ListFormats::read(fixture(file));
    QCOMPARE(read.error, QString());
    QCOMPARE(read.format, format);
    QCOMPARE(read.needsDetails,
             format == Format::TakeoutCsv || format == Format::AddressList || format == Format::Invidious);
    QCOMPARE(shown(read.entries), rows);
    QCOMPARE(read.problems.count, problems);
    QCOMPARE(read.problems.first, firstProblem);
}

void TestListFormats::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << u"ファイルが空です."_s;
    QTest::newRow("blank lines only") << "\r\n\r\n"_ba << u"ファイルが空です."_s;
    QTest::newRow("plain text") << "hello\n"_ba << u"対応していない形式です."_s;
    QTest::newRow("JSON of channels") << "{\"name\":\"All Channels\",\"subscriptions\":[]}"_ba
                                      << u"対応していない形式です."_s;
    QTest::newRow("JSON cut short") << "{\"videos\": ["_ba << u"JSON の書式が正しくありません."_s;
    QTest::newRow("Invidious's export before it kept play lists")
        << "{\"subscriptions\":[\"UCfakesiteMusic000000001\"],\"watch_history\":[],\"preferences\":{}}"_ba
        << u"再生リストがありません."_s;
    QTest::newRow("binary bytes that split into lines")
        << QByteArray("PK\x03\x04\x14\x00\x08\x00\nfsCook00001\n", 21) << u"対応していない形式です."_s;
    // Nothing of the format in the first 1,000 lines: the rest is not read.
    QTest::newRow("CSV whose first 1,000 rows name no video")
        << "Video ID,Time\n"_ba + QByteArray("x,y\n").repeated(1000) + "fsCook00001,t\n" << u"対応していない形式です."_s;
    QTest::newRow("JSON lines whose first 1,000 hold no list")
        << QByteArray("{\"a\":1}\n").repeated(1000) + "{\"videos\":[{\"videoId\":\"fsCook00001\"}]}\n"
        << u"対応していない形式です."_s;
    QTest::newRow("JSON with a title over 1 MiB")
        << "{\"videos\":[{\"videoId\":\"fsCook00001\",\"title\":\"" + QByteArray(1024 * 1024 + 1, 't') + "\"}]}"
        << u"JSON に長すぎる項目があります."_s;
    QTest::newRow("JSON too large to be parsed whole")
        << "{\"videos\":[" + QByteArray("{},").repeated(700000) + "{}]}" << u"JSON の項目が多すぎます."_s;
}

void TestListFormats::unreadableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const ListFile read = ListFormats::read(bytes);
    QCOMPARE(read.error, error);
    QVERIFY(read.entries.isEmpty());
}

void TestListFormats::largeCsvStopsWithANote()
{
    const QByteArray bytes = "Video ID,Time\n" + QByteArray("fsCook00001,t\n").repeated(100004);
    const ListFile read = ListFormats::read(bytes);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.entries.size(), 99999);
    QCOMPARE(read.stopped, u"件数が多すぎるため, 100001 行目から先は読み込みませんでした."_s);
}

void TestListFormats::lengths_data()
{
    QTest::addColumn<QJsonValue>("length");
    QTest::addColumn<QString>("seconds");
    QTest::newRow("number") << QJsonValue(253) << "253";
    QTest::newRow("fraction") << QJsonValue(59.6) << "60";
    QTest::newRow("digits") << QJsonValue(u"253"_s) << "253";
    QTest::newRow("m:ss") << QJsonValue(u"4:13"_s) << "253";
    QTest::newRow("h:mm:ss") << QJsonValue(u"1:02:03"_s) << "3723";
    // FreeTube and LibreTube write 0 for a length they do not know.
    QTest::newRow("0:00") << QJsonValue(u"0:00"_s) << "";
    QTest::newRow("zero") << QJsonValue(0) << "";
    QTest::newRow("zero as text") << QJsonValue(u"0"_s) << "";
    QTest::newRow("under half a second") << QJsonValue(0.4) << "";
    QTest::newRow("one second") << QJsonValue(1) << "1";
    QTest::newRow("negative") << QJsonValue(-5) << "";
    QTest::newRow("words") << QJsonValue(u"live"_s) << "";
    QTest::newRow("missing") << QJsonValue() << "";
    // A length too large is held at the longest, never unreadable: an empty
    // length would play as a 6-second slot.
    QTest::newRow("the longest") << QJsonValue(u"2147483644"_s) << "2147483644";
    QTest::newRow("one past the longest") << QJsonValue(u"2147483645"_s) << "2147483644";
    QTest::newRow("hours past 64 bits") << QJsonValue(u"9999999999999999:9:9"_s) << "2147483644";
    QTest::newRow("minutes past 32 bits") << QJsonValue(u"35791395:00"_s) << "2147483644";
    QTest::newRow("digits past 64 bits") << QJsonValue(u"99999999999999999999"_s) << "2147483644";
    QTest::newRow("leading zeros, long text")
        << QJsonValue(u"0000000000000000000000253"_s) << "253";
    QTest::newRow("a huge number") << QJsonValue(1e15) << "2147483644";
    QTest::newRow("sign inside") << QJsonValue(u"4:-13"_s) << "";
    QTest::newRow("blank inside") << QJsonValue(u"4: 13"_s) << "";
    QTest::newRow("empty part") << QJsonValue(u"4::13"_s) << "";
}

void TestListFormats::lengths()
{
    QFETCH(QJsonValue, length);
    QFETCH(QString, seconds);
    QCOMPARE(ListFormats::secondsOf(length), seconds);
}

void TestListFormats::mergeSkipsWhatIsThere()
{
    const ListFile read = ListFormats::read(fixture(u"freetube-playlists.db"_s));
    const ListFormats::Merge m = ListFormats::merge({u"fsTrip00001"_s}, read.entries);
    QStringList ids;
    for (const ListEntry& e : m.fresh)
        ids << e.row.videoId;
    QCOMPARE(ids, (QStringList{u"fsMusic0001"_s, u"fsGames0002"_s, u"fsCook00003"_s}));
    QCOMPARE(m.already, 2); // one in the category, one twice in the file
}

void TestListFormats::exportFreeTube()
{
    const QList<VideoRow> rows{{u"春の歌 \"x\""_s, u"fsMusic0001"_s, u"ポコポコ"_s, u"UCfakesiteMusic000000001"_s, u"253"_s},
                               {u"長さ不明"_s, u"fsTrip00002"_s, u"旅"_s, u"UCfakesiteTravel00000004"_s, u""_s}};
    const QByteArray bytes = ListFormats::writeFreeTube(u"音楽"_s, rows, 1700000000000);
    QVERIFY(bytes.endsWith('\n'));
    QCOMPARE(bytes.count('\n'), 1);
    const QJsonObject list = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(list.value(u"playlistName").toString(), u"音楽"_s);
    QCOMPARE(list.value(u"protected"), QJsonValue(false));
    const QJsonArray videos = list.value(u"videos").toArray();
    QCOMPARE(videos.size(), 2);
    QSet<QString> itemIds;
    for (qsizetype i = 0; i < videos.size(); ++i) {
        const QJsonObject v = videos.at(i).toObject();
        QCOMPARE(v.value(u"videoId").toString(), rows.at(i).videoId);
        QCOMPARE(v.value(u"title").toString(), rows.at(i).title);
        QCOMPARE(v.value(u"author").toString(), rows.at(i).channelName);
        QCOMPARE(v.value(u"authorId").toString(), rows.at(i).channelId);
        QVERIFY(v.value(u"lengthSeconds").isDouble());
        QCOMPARE(v.value(u"lengthSeconds").toInteger(), rows.at(i).duration.toLongLong());
        QCOMPARE(v.value(u"timeAdded").toInteger(), 1700000000000 + i);
        QCOMPARE(v.value(u"type").toString(), u"video"_s);
        itemIds.insert(v.value(u"playlistItemId").toString());
    }
    QCOMPARE(itemIds.size(), 2);
    // Our own reader takes it back as it was.
    const ListFile back = ListFormats::read(bytes);
    // Our unknown length goes out as FreeTube's 0 and comes back unknown.
    QCOMPARE(shown(back.entries), (QStringList{shown(rows.at(0)), shown(rows.at(1))}));
}

void TestListFormats::exportCsv()
{
    const QList<VideoRow> rows{{u"歌, その1 \"A\""_s, u"fsMusic0001"_s, u"ポコポコ"_s, u"UCfakesiteMusic000000001"_s, u"253"_s},
                               {u"=HYPERLINK(\"x\")"_s, u"-bcdefghijk"_s, u"@ch"_s, u"UCx"_s, u""_s},
                               {u"x"_s, u"fsTrip00002"_s, u"旅"_s, u"UCx"_s, u"0"_s}};
    // 2023-11-14 22:13:20 UTC, a second a row up to it, in the list's order.
    const QByteArray bytes = ListFormats::writeCsv(rows, 1700000000999);
    QCOMPARE(bytes, "Video ID,Playlist Video Creation Timestamp\n"
                    "fsMusic0001,2023-11-14T22:13:18+00:00\n"
                    "-bcdefghijk,2023-11-14T22:13:19+00:00\n"
                    "fsTrip00002,2023-11-14T22:13:20+00:00\n"_ba);
    const ListFile back = ListFormats::read(bytes);
    QCOMPARE(back.error, QString());
    QCOMPARE(back.format, Format::TakeoutCsv);
    QCOMPARE(shown(back.entries), (QStringList{u"|fsMusic0001|||"_s, u"|-bcdefghijk|||"_s, u"|fsTrip00002|||"_s}));
    QVERIFY(back.needsDetails);
}

void TestListFormats::exportAddressList()
{
    const QList<VideoRow> rows{{u"歌"_s, u"fsMusic0001"_s, u"ポコポコ"_s, u"UCx"_s, u"253"_s},
                               {u"x"_s, u"-bcdefghijk"_s, u""_s, u""_s, u""_s}};
    QCOMPARE(ListFormats::writeAddressList(rows, kSite), "https://www.youtube.com/watch?v=fsMusic0001\n"
                                                         "https://www.youtube.com/watch?v=-bcdefghijk\n"_ba);
}

void TestListFormats::everyExportReadsBack_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("FreeTube") << "db";
    QTest::newRow("takeout CSV") << "csv";
    QTest::newRow("list of addresses") << "txt";
}

void TestListFormats::everyExportReadsBack()
{
    QFETCH(QString, format);
    // Every kind of row a category holds: emoji, a tab-less odd title,
    // an unknown length, the longest length, an ID that starts with "-".
    const QList<VideoRow> rows{{u"春の歌 🎹"_s, u"fsMusic0001"_s, u"ポコポコ"_s, u"UCfakesiteMusic000000001"_s, u"253"_s},
                               {u"=1+1, \"x\""_s, u"-bcdefghijk"_s, u"@ch"_s, u"UCx"_s, u""_s},
                               {u"長い"_s, u"_bcdefghijk"_s, u"旅"_s, u"UCy"_s, QString::number(kLongestLength)}};
    const QByteArray bytes = format == u"db"_s    ? ListFormats::writeFreeTube(u"音楽"_s, rows, 1700000000000)
                             : format == u"csv"_s ? ListFormats::writeCsv(rows, 1700000000000)
                                                  : ListFormats::writeAddressList(rows, kSite);
    const ListFile back = ListFormats::read(bytes);
    QCOMPARE(back.error, QString());
    QCOMPARE(back.problems.count, 0);
    QStringList ids;
    for (const ListEntry& e : back.entries)
        ids << e.row.videoId;
    QCOMPARE(ids, (QStringList{u"fsMusic0001"_s, u"-bcdefghijk"_s, u"_bcdefghijk"_s}));
    if (format == u"db"_s) {
        QVERIFY(!back.needsDetails);
        QCOMPARE(shown(back.entries), (QStringList{shown(rows.at(0)), shown(rows.at(1)), shown(rows.at(2))}));
    } else {
        // The IDs alone: the rest comes from the videos request.
        QVERIFY(back.needsDetails);
    }
    // One list, of no name the import would use: all of it to the category chosen.
    const QList<ListFormats::Destination> to = ListFormats::destinations(back, u"未分類"_s, {u"未分類"_s, u"音楽"_s});
    QCOMPARE(to.size(), 1);
    QCOMPARE(to.first().category, u"未分類"_s);
    QCOMPARE(to.first().entries.size(), 3);
}

void TestListFormats::videoAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id"); // empty: none
    QTest::newRow("watch") << "https://www.youtube.com/watch?v=fsMusic0001" << "fsMusic0001";
    QTest::newRow("watch, more after") << "https://www.youtube.com/watch?v=fsMusic0001&list=PLx&t=5s" << "fsMusic0001";
    QTest::newRow("watch, v not first") << "https://m.youtube.com/watch?feature=share&v=-bcdefghijk" << "-bcdefghijk";
    QTest::newRow("no scheme") << "www.youtube.com/watch?v=fsMusic0001" << "fsMusic0001";
    QTest::newRow("http, music") << "http://music.youtube.com/watch?v=fsMusic0001" << "fsMusic0001";
    QTest::newRow("short") << "https://youtu.be/fsMusic0001" << "fsMusic0001";
    QTest::newRow("short, with time") << "https://youtu.be/fsMusic0001?t=42&si=x" << "fsMusic0001";
    QTest::newRow("shorts") << "https://www.youtube.com/shorts/fsMusic0001" << "fsMusic0001";
    QTest::newRow("embed") << "https://www.youtube-nocookie.com/embed/fsMusic0001?rel=0" << "fsMusic0001";
    QTest::newRow("live") << "https://www.youtube.com/live/fsMusic0001?si=x" << "fsMusic0001";
    QTest::newRow("bare ID, blanks around") << "  fsMusic0001 \t" << "fsMusic0001";
    QTest::newRow("an instance of another front end") << "https://invidious.example/watch?v=fsMusic0001"
                                                      << "fsMusic0001";
    QTest::newRow("ID one short") << "https://www.youtube.com/watch?v=fsMusic001" << "";
    QTest::newRow("ID one long") << "https://youtu.be/fsMusic00011" << "";
    QTest::newRow("ID with a sign") << "https://www.youtube.com/watch?v=fsMusic%2F001" << "";
    QTest::newRow("a play list") << "https://www.youtube.com/playlist?list=PLabcdefGHIJ" << "";
    QTest::newRow("a channel") << "https://www.youtube.com/channel/UCfakesiteMusic000000001" << "";
    QTest::newRow("short address, deeper path") << "https://youtu.be/fsMusic0001/x" << "";
    QTest::newRow("another scheme") << "file:///watch?v=fsMusic0001" << "";
    QTest::newRow("words") << "おすすめの動画" << "";
    QTest::newRow("bare ID and more") << "fsMusic0001 ピアノ" << "";
}

void TestListFormats::videoAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, id);
    QCOMPARE(ListFormats::videoIdOfAddress(text), id);
}

void TestListFormats::hostileAddressLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("problems");
    QTest::addColumn<QString>("firstProblem");
    // A typo on the first line is that line's problem, not the file's.
    QTest::newRow("first line an ID one short")
        << "https://www.youtube.com/watch?v=fsMusic001\nhttps://youtu.be/fsMusic0002\n"_ba
        << QStringList{u"fsMusic0002"_s} << 1 << u"1 行目: 動画のアドレスではありません"_s;
    QTest::newRow("first lines words, then addresses")
        << "おすすめ\nメモ\nfsMusic0001\n"_ba << QStringList{u"fsMusic0001"_s} << 2
        << u"1 行目: 動画のアドレスではありません"_s;
    // A line of full-width or no-break blanks is as blank as an empty one.
    QTest::newRow("mark, CR alone, blanks of other widths, list and time parts")
        << "\xEF\xBB\xBF\xE3\x80\x80https://www.youtube.com/watch?v=fsMusic0001&list=PLx&t=30s\r"
           "\xE3\x80\x80\r\xC2\xA0\r"
           "https://youtu.be/fsGames0002?t=1\r\r fsMusic0001\r"_ba
        << QStringList{u"fsMusic0001"_s, u"fsGames0002"_s, u"fsMusic0001"_s} << 0 << QString();
}

void TestListFormats::hostileAddressLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, ids);
    QFETCH(int, problems);
    QFETCH(QString, firstProblem);
    const ListFile read = ListFormats::read(bytes);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.format, Format::AddressList);
    QStringList got;
    for (const ListEntry& e : read.entries)
        got << e.row.videoId;
    QCOMPARE(got, ids);
    QCOMPARE(read.problems.count, problems);
    QCOMPARE(read.problems.first, firstProblem);
}

void TestListFormats::severalListsGoToTheirCategories_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: the fixture of several lists
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("expected"); // "category|new|IDs"
    QTest::newRow("each list to its own, made when missing")
        << QByteArray() << u"未分類"_s << QStringList{u"未分類"_s, u" 作業用 "_s}
        << QStringList{u"Favorites|new|fsMusic0001 fsTrip00002"_s, u"Watch Later|new|"_s,
                       u" 作業用 |there|fsMusic0003 fsMusic0004"_s, u"未分類|there|fsCook00001"_s};
    QTest::newRow("another category selected")
        << QByteArray() << u"Favorites"_s << QStringList{u"未分類"_s, u"Favorites"_s}
        << QStringList{u"Favorites|there|fsMusic0001 fsTrip00002"_s, u"Watch Later|new|"_s,
                       u"作業用|new|fsMusic0003 fsMusic0004"_s, u"未分類|there|fsCook00001"_s};
    QTest::newRow("Invidious's lists by their titles")
        << fixture(u"invidious.json"_s) << u"未分類"_s << QStringList{u"未分類"_s, u"作業用"_s}
        << QStringList{u"作業用|there|fsMusic0003 fsMusic0004"_s, u"旅 & 食|new|fsTrip00001 fsCook00001 fsTrip00002"_s,
                       u"あとで見る|new|"_s};
    // A name whose list would be category.lst, a blank one, one too long
    // for a file name: the category selected takes them.
    const QByteArray lines = "{\"playlistName\":\"Category\",\"videos\":[{\"videoId\":\"fsMusic0001\"}]}\n"
                             "{\"playlistName\":\" \",\"videos\":[{\"videoId\":\"fsMusic0002\"}]}\n"
                             "{\"playlistName\":\"旅\",\"videos\":[{\"videoId\":\"fsTrip00001\"}]}\n"
                             "{\"playlistName\":\"" + QByteArray("名").repeated(200) +
                             "\",\"videos\":[{\"videoId\":\"fsTrip00003\"}]}\n";
    QTest::newRow("names no category can have")
        << lines << u"未分類"_s << QStringList{u"未分類"_s}
        << QStringList{u"未分類|there|fsMusic0001 fsMusic0002 fsTrip00003"_s, u"旅|new|fsTrip00001"_s};
    // The same names as categories written into category.lst by hand: they
    // keep no list of their own, so their lists go to the one selected.
    QTest::newRow("names of categories that keep no list")
        << lines << u"未分類"_s << QStringList{u"未分類"_s, u"Category"_s, u"名"_s.repeated(200)}
        << QStringList{u"未分類|there|fsMusic0001 fsMusic0002 fsTrip00003"_s, u"旅|new|fsTrip00001"_s};
}

void TestListFormats::severalListsGoToTheirCategories()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, selected);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, expected);
    const ListFile file = ListFormats::read(bytes.isEmpty() ? fixture(u"freetube-several.db"_s) : bytes);
    QCOMPARE(file.error, QString());
    if (bytes.isEmpty())
        QCOMPARE(file.lists, (QStringList{u"Favorites"_s, u"Watch Later"_s, u"作業用"_s, u"未分類"_s}));
    QStringList got;
    for (const ListFormats::Destination& d : ListFormats::destinations(file, selected, categories)) {
        QStringList ids;
        for (const ListEntry& e : d.entries)
            ids << e.row.videoId;
        got << d.category + (d.isNew ? u"|new|"_s : u"|there|"_s) + ids.join(u' ');
    }
    QCOMPARE(got, expected);
}

void TestListFormats::playlistAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("id"); // empty: none
    QTest::newRow("play list page") << "https://www.youtube.com/playlist?list=PLabcdefGHIJ_-12" << "PLabcdefGHIJ_-12";
    QTest::newRow("watch page with a list") << "https://www.youtube.com/watch?v=fsMusic0001&list=PLabcdefGHIJ&index=3"
                                            << "PLabcdefGHIJ";
    QTest::newRow("without a scheme, blanks around") << "  www.youtube.com/playlist?list=PLabcdefGHIJ \n"
                                                     << "PLabcdefGHIJ";
    QTest::newRow("the ID alone") << "PLabcdefGHIJKLMN" << "PLabcdefGHIJKLMN";
    QTest::newRow("watch page without a list") << "https://www.youtube.com/watch?v=fsMusic0001" << "";
    QTest::newRow("a list that could change the request") << "https://www.youtube.com/playlist?list=PL%26key%3Dx" << "";
    QTest::newRow("another scheme") << "file:///etc/passwd?list=PLabcdefGHIJ" << "";
    QTest::newRow("words") << "おすすめ" << "";
}

void TestListFormats::playlistAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, id);
    QCOMPARE(SiteLists::playlistIdOf(address).value_or(QString()), id);
}

void TestListFormats::sitePlaylist_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QList<int>>("privateOnes");
    QTest::addColumn<QList<int>>("unknown");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("firstProblem");
    QTest::newRow("500 videos cost 20 requests") << 500 << QList<int>{} << QList<int>{} << QList<int>{} << 20 << "";
    QTest::newRow("deleted, private and unknown entries")
        << 120 << QList<int>{3, 60} << QList<int>{7} << QList<int>{100} << 6 << u"4 件目: 削除されたか非公開の動画です"_s;
    QTest::newRow("an empty list") << 0 << QList<int>{} << QList<int>{} << QList<int>{} << 1 << "";
}

void TestListFormats::sitePlaylist()
{
    QFETCH(int, count);
    QFETCH(QList<int>, deleted);
    QFETCH(QList<int>, privateOnes);
    QFETCH(QList<int>, unknown);
    QFETCH(int, requests);
    QFETCH(QString, firstProblem);
    FakeApi api{count, deleted, privateOnes, unknown, {}, 0};
    const SiteLists::Get get = [&api](const QString& url) { return api(url); };
    const ListFile list = SiteLists::readPlaylist(u"PLtest000000"_s, kSite, u"k"_s, get);
    QCOMPARE(list.error, QString());
    QCOMPARE(list.entries.size(), count - deleted.size() - privateOnes.size());
    const SiteLists::Filled filled = SiteLists::fillDetails(list.entries, kSite, u"k"_s, get);
    QCOMPARE(filled.error, QString());
    QCOMPARE(api.requests.size(), requests);
    QVERIFY(api.maxIdsAsked <= 50);
    for (const QString& r : std::as_const(api.requests)) {
        QVERIFY(r.startsWith(u"https://api.example/youtube/v3/"_s));
        if (r.contains(u"playlistItems"_s))
            QVERIFY(r.contains(u"part=snippet%2CcontentDetails%2Cstatus&maxResults=50&playlistId=PLtest000000"_s));
    }
    // In the list's order, with the details of the videos reply.
    QList<int> expected;
    for (int i = 0; i < count; ++i) {
        if (!deleted.contains(i) && !privateOnes.contains(i) && !unknown.contains(i))
            expected << i;
    }
    QCOMPARE(filled.rows.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(shown(filled.rows.at(i)), u"題 %1|%1|ch|UCx|253"_s.arg(videoId(expected.at(i))));
    ImportProblems all = list.problems;
    all.add(filled.problems);
    QCOMPARE(all.count, int(deleted.size() + privateOnes.size() + unknown.size()));
    QCOMPARE(all.first, firstProblem);
    if (!unknown.isEmpty())
        QCOMPARE(filled.problems.first, u"101 件目: 動画情報がありません"_s);
}

void TestListFormats::sitePlaylistFailures()
{
    FakeApi api{10, {}, {}, {}, {}, 0};
    const SiteLists::Get get = [&api](const QString& url) { return api(url); };
    QCOMPARE(SiteLists::readPlaylist(u"PLother000000"_s, kSite, u"k"_s, get).error,
             u"再生リストを読み込めませんでした."_s);
    const SiteLists::Get notJson = [](const QString&) { return u"<html>"_s; };
    QCOMPARE(SiteLists::readPlaylist(u"PLtest000000"_s, kSite, u"k"_s, notJson).error,
             u"再生リストを読み込めませんでした."_s);
    QVERIFY(!SiteLists::readPlaylist(u"PL&key=x"_s, kSite, u"k"_s, get).error.isEmpty());
    // A reply that names its own next page again ends the walk.
    int calls = 0;
    const SiteLists::Get loop = [&calls](const QString&) {
        ++calls;
        return u"{\"items\": [], \"nextPageToken\": \"same\"}"_s;
    };
    QCOMPARE(SiteLists::readPlaylist(u"PLtest000000"_s, kSite, u"k"_s, loop).error, QString());
    QCOMPARE(calls, 2);
    ListFile rows = ListFormats::read("Video ID\nfsMusic0001\n"_ba);
    QCOMPARE(SiteLists::fillDetails(rows.entries, kSite, u"k"_s, notJson).error, u"動画情報を読み込めませんでした."_s);
}

const QString kQuotaNote = u"本日の API の利用回数の上限に達しました"_s;
const QString kRepeated = u"サイトが同じページをくり返したため、そこで打ち切りました."_s;

void TestListFormats::sitePlaylistStops_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<bool>("ignoresToken");
    QTest::addColumn<bool>("stuckToken");
    QTest::addColumn<int>("failingPage");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("entries"); // the first ones of the list
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("stopped");
    QTest::addColumn<QString>("error");
    const QString limit =
        u"%1 ページを超えたため、そこで打ち切りました."_s.arg(SiteLists::kMaxPages);
    const int max = SiteLists::kMaxPages;
    QTest::newRow("300 pages: cut at the limit, and said")
        << 300 << 1 << false << false << 0 << "" << max << max << limit << "";
    QTest::newRow("the limit exactly: no word")
        << max << 1 << false << false << 0 << "" << max << max << "" << "";
    QTest::newRow("the first page served again: said, not counted as there already")
        << 120 << 50 << true << false << 0 << "" << 50 << 2 << kRepeated << "";
    QTest::newRow("a token named again")
        << 120 << 50 << false << true << 0 << "" << 100 << 2 << kRepeated << "";
    QTest::newRow("quota refused on page 4: the first 3 pages kept")
        << 300 << 50 << false << false << 4 << "quota" << 150 << 4
        << u"4 ページ目を読み込めなかったため、そこで打ち切りました.\r"_s + kQuotaNote << "";
    QTest::newRow("key refused on page 2")
        << 300 << 50 << false << false << 2 << "key" << 50 << 2
        << u"2 ページ目を読み込めなかったため、そこで打ち切りました.\rAPIキーが無効です"_s << "";
    QTest::newRow("no connection on page 3")
        << 300 << 50 << false << false << 3 << "network" << 100 << 3
        << u"3 ページ目を読み込めなかったため、そこで打ち切りました."_s << "";
    QTest::newRow("no reply on page 3")
        << 300 << 50 << false << false << 3 << "html" << 100 << 3
        << u"3 ページ目を読み込めなかったため、そこで打ち切りました."_s << "";
    QTest::newRow("quota refused on page 1: nothing, and why")
        << 300 << 50 << false << false << 1 << "quota" << 0 << 1 << ""
        << u"再生リストを読み込めませんでした.\r"_s + kQuotaNote;
}

void TestListFormats::sitePlaylistStops()
{
    QFETCH(int, count);
    QFETCH(int, perPage);
    QFETCH(bool, ignoresToken);
    QFETCH(bool, stuckToken);
    QFETCH(int, failingPage);
    QFETCH(QString, failure);
    QFETCH(int, entries);
    QFETCH(int, pages);
    QFETCH(QString, stopped);
    QFETCH(QString, error);
    FakeApi api;
    api.count = count;
    api.perPage = perPage;
    api.ignoresToken = ignoresToken;
    api.stuckToken = stuckToken;
    api.failingPage = failingPage;
    api.failure = failure;
    const SiteLists::Get get = [&api](const QString& url) { return api(url); };
    const ListFile list = SiteLists::readPlaylist(u"PLtest000000"_s, kSite, u"k"_s, get);
    QCOMPARE(list.error, error);
    QCOMPARE(list.stopped, stopped);
    QCOMPARE(api.pages, pages);
    QCOMPARE(list.entries.size(), entries);
    for (int i = 0; i < entries; ++i)
        QCOMPARE(list.entries.at(i).row.videoId, videoId(i));
    // Nothing was read twice, so nothing counts as there already.
    QCOMPARE(ListFormats::merge({}, list.entries).already, 0);
    QCOMPARE(list.problems.count, 0);
}

void TestListFormats::siteDetailsStop_data()
{
    QTest::addColumn<int>("failingRequest");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("stopped");
    QTest::addColumn<QString>("error");
    QTest::newRow("quota refused on the third request: the first 100 kept")
        << 3 << "quota" << 100
        << u"動画情報を読み込めなかったため、20 件は追加していません.\r"_s + kQuotaNote << "";
    QTest::newRow("no reply on the second")
        << 2 << "html" << 50 << u"動画情報を読み込めなかったため、70 件は追加していません."_s << "";
    QTest::newRow("quota refused on the first: nothing, and why")
        << 1 << "quota" << 0 << "" << u"動画情報を読み込めませんでした.\r"_s + kQuotaNote;
}

void TestListFormats::siteDetailsStop()
{
    QFETCH(int, failingRequest);
    QFETCH(QString, failure);
    QFETCH(int, rows);
    QFETCH(QString, stopped);
    QFETCH(QString, error);
    FakeApi api;
    api.count = 120;
    const SiteLists::Get get = [&api](const QString& url) { return api(url); };
    const ListFile list = SiteLists::readPlaylist(u"PLtest000000"_s, kSite, u"k"_s, get);
    QCOMPARE(list.entries.size(), 120);
    api.failingVideos = failingRequest;
    api.failure = failure;
    const SiteLists::Filled filled = SiteLists::fillDetails(list.entries, kSite, u"k"_s, get);
    QCOMPARE(filled.error, error);
    QCOMPARE(filled.stopped, stopped);
    QCOMPARE(filled.rows.size(), rows);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(filled.rows.at(i).videoId, videoId(i));
}

QTEST_GUILESS_MAIN(TestListFormats)
#include "tst_listformats.moc"
