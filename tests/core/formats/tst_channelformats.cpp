#include "formats/importsummary.h"
#include "formats/importtext.h"
#include "formats/channelformats.h"
#include "base/zipentries.h"
#include "site/siteaddress.h"

#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString A = u"UCaaaaaaaaaaaaaaaaaaaaaa"_s;
const QString B = u"UCbbbbbbbbbbbbbbbbbbbbbb"_s;
const QString C = u"UCcccccccccccccccccccccc"_s;
const QString D = u"UCdddddddddddddddddddddd"_s;

QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(FIXTURES) + u'/' + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return f.readAll();
}

QStringList shown(const QList<ChannelEntry>& channels)
{
    QStringList out;
    for (const ChannelEntry& c : channels)
        out << c.id + u'|' + c.name;
    return out;
}

const SiteAddress kSite(u"www.youtube.com"_s, u"youtube.com"_s, u"www.googleapis.com"_s);
} // namespace

using Format = ChannelFile::Format;
Q_DECLARE_METATYPE(ChannelFile::Format)
Q_DECLARE_METATYPE(ChannelFormats::ExportFormat)

class TestChannelFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEachFormat_data();
    void readsEachFormat();
    void feedAddresses_data();
    void feedAddresses();
    void unreadableFiles_data();
    void unreadableFiles();
    void mergeAddsEachChannelOnce();
    void repeatsInOneFileCountOnce_data();
    void repeatsInOneFileCountOnce();
    void exportReadsBack_data();
    void exportReadsBack();
    void exportFormatFollowsTheExtension_data();
    void exportFormatFollowsTheExtension();
    void zipLimits();
    void encodingsAreTold_data();
    void encodingsAreTold();
    void longJsonStrings();
    void largeFilesAreBounded_data();
    void largeFilesAreBounded();
    void namesFitEveryFormat_data();
    void namesFitEveryFormat();
};

void TestChannelFormats::readsEachFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<int>("problems");
    QTest::addColumn<QString>("firstProblem");

    QTest::newRow("site OPML, one line, character references")
        << "site.opml" << Format::Opml << QStringList{A + u"|李先生"_s, B + u"|Cooking & more"_s} << 0 << "";
    QTest::newRow("reader OPML, indented, raw UTF-8, folders, a blog")
        << "reader.opml" << Format::Opml << QStringList{C + u"|ゲーム実況"_s, A + u"|旅🚃"_s} << 2
        << u"9 行目: YouTube のチャンネルではありません"_s;
    QTest::newRow("Invidious OPML, the instance's own feeds, sorted by name")
        << "invidious.opml" << Format::Opml
        << QStringList{B + u"|Cooking & more"_s, C + u"|ゲーム実況"_s, A + u"|李先生"_s} << 0 << "";
    QTest::newRow("NewPipe, another service and a user address")
        << "newpipe.json" << Format::NewPipe << QStringList{A + u"|ポコポコ"_s, B + u"|Tab here"_s} << 2
        << u"2 件目: YouTube のチャンネルではありません"_s;
    QTest::newRow("takeout CSV, Japanese header, quotes, blank end")
        << "takeout.csv" << Format::TakeoutCsv << QStringList{A + u"|音楽, ピアノ"_s, B + u"|\"引用\" チャンネル"_s}
        << 1 << u"3 行目: チャンネル ID がありません"_s;
    QTest::newRow("takeout CSV, older header, mark, LF, a repeat")
        << "takeout-old.csv" << Format::TakeoutCsv << QStringList{C + u"|Games"_s, C + u"|Games again"_s} << 0 << "";
    QTest::newRow("takeout CSV, a quote inside the first name")
        << "takeout-quote.csv" << Format::TakeoutCsv
        << QStringList{A + u"|12\" Club"_s, B + u"|Beta"_s, C + u"|Gamma"_s} << 0 << "";
    QTest::newRow("takeout CSV, a quote left open")
        << "takeout-open.csv" << Format::TakeoutCsv << QStringList{A + u"|Alpha"_s} << 1
        << u"3 行目: 引用符が閉じていません"_s;
    QTest::newRow("takeout CSV without subscriptions") << "takeout-empty.csv" << Format::TakeoutCsv << QStringList{}
                                                       << 0 << "";
    QTest::newRow("takeout zip, localized names, a play list beside")
        << "takeout-ja.zip" << Format::TakeoutZip << QStringList{A + u"|音楽"_s, D + u"|料理"_s} << 0 << "";
    // Of the archive's CSVs only the list of subscriptions counts: the
    // account's own channel, its play lists and their videos are no
    // subscriptions, and none of their rows is a problem.
    QTest::newRow("takeout zip, the account's own lists beside")
        << "takeout-en.zip" << Format::TakeoutZip
        << QStringList{A + u"|Alpha"_s, B + u"|Beta"_s, C + u"|Gamma, live"_s} << 0 << "";
    QTest::newRow("takeout zip, a header in a language not known here")
        << "takeout-ko.zip" << Format::TakeoutZip << QStringList{D + u"|요리"_s, A + u"|음악"_s} << 1
        << u"구독정보.csv 3 行目: チャンネル ID がありません"_s;
    QTest::newRow("takeout zip whose list of subscriptions is empty")
        << "takeout-nosubs.zip" << Format::TakeoutZip << QStringList{} << 0 << "";
    QTest::newRow("older takeout JSON") << "takeout-old.json" << Format::TakeoutJson
                                        << QStringList{D + u"|料理 & くらし"_s} << 1
                                        << u"2 件目: チャンネル ID がありません"_s;
    // Its channels are bare IDs, beside the account's history, settings and lists.
    QTest::newRow("Invidious's JSON export") << "invidious.json" << Format::Invidious
                                            << QStringList{A + u'|', D + u'|', B + u'|'} << 0 << "";
    QTest::newRow("FreeTube profiles, an edited one, no last line break")
        << "freetube-profiles.db" << Format::FreeTubeProfiles
        << QStringList{A + u"|A"_s, C + u"|C"_s, B + u"|B"_s} << 1 << u"3 行目: チャンネル ID がありません"_s;
    QTest::newRow("FreeTube profiles, a sub-profile's channel under All Channels too")
        << "freetube-subprofile.db" << Format::FreeTubeProfiles
        << QStringList{A + u"|Alpha"_s, B + u"|Beta"_s, C + u"|Gamma"_s, B + u"|Beta"_s} << 0 << "";
    QTest::newRow("FreeTube's older per-channel lines")
        << "freetube-channels.db" << Format::FreeTubeChannels << QStringList{A + u"|Old A"_s, D + u"|Old D"_s} << 0
        << "";
}

void TestChannelFormats::readsEachFormat()
{
    QFETCH(QString, file);
    QFETCH(Format, format);
    QFETCH(QStringList, channels);
    QFETCH(int, problems);
    QFETCH(QString, firstProblem);
    const ChannelFile read = ChannelFormats::read(fixture(file));
    QCOMPARE(read.error, QString());
    QCOMPARE(read.format, format);
    QCOMPARE(shown(read.channels), channels);
    QCOMPARE(read.problems.count, problems);
    QCOMPARE(read.problems.first, firstProblem);
}

void TestChannelFormats::feedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("read"); // the channel, or the problem
    QTest::newRow("the site's feed") << u"https://www.youtube.com/feeds/videos.xml?channel_id="_s + A << A;
    QTest::newRow("an instance's feed") << u"https://yewtu.be/feed/channel/"_s + A << A;
    QTest::newRow("an instance on plain http, a port and a folder")
        << u" http://192.168.1.5:3000/invidious/feed/channel/"_s + A + u" "_s << A;
    QTest::newRow("an instance's feed, the ID cut short")
        << u"https://yewtu.be/feed/channel/UCaaaa"_s << u"1 行目: YouTube のチャンネルではありません"_s;
    QTest::newRow("another site's channel feed")
        << u"https://news.example/feed/channel/politics/"_s << u"1 行目: YouTube のチャンネルではありません"_s;
    QTest::newRow("an instance's channel page, no feed")
        << u"https://yewtu.be/channel/"_s + A << u"1 行目: YouTube のチャンネルではありません"_s;
}

// Invidious's own OPML names each channel by its feed on the instance.
void TestChannelFormats::feedAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, read);
    const ChannelFile file = ChannelFormats::read(
        u"<opml version=\"1.1\"><body><outline text=\"x\" type=\"rss\" xmlUrl=\"%1\"/></body></opml>"_s.arg(address)
            .toUtf8());
    QCOMPARE(file.error, QString());
    QStringList got;
    for (const ChannelEntry& c : file.channels)
        got << c.id;
    if (!file.problems.first.isEmpty())
        got << file.problems.first;
    QCOMPARE(got, QStringList{read});
}

void TestChannelFormats::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray("\xEF\xBB\xBF \r\n") << u"ファイルが空です."_s;
    QTest::newRow("plain text") << "hello world\n"_ba << u"対応していない形式です."_s;
    QTest::newRow("a feed, not OPML") << "<feed><entry/></feed>"_ba << u"対応していない形式です."_s;
    QTest::newRow("OPML cut short") << "<opml>\n<body>\n<outline text=\"a\""_ba
                                    << u"XML の書式が正しくありません (3 行目)."_s;
    QTest::newRow("JSON cut short") << "{\"subscriptions\": ["_ba << u"JSON の書式が正しくありません."_s;
    QTest::newRow("JSON of something else") << "{\"playlistName\":\"x\",\"videos\":[]}"_ba
                                            << u"対応していない形式です."_s;
    QTest::newRow("array of something else") << "[1, 2]"_ba << u"対応していない形式です."_s;
    QTest::newRow("zip without subscriptions") << fixture(u"takeout-none.zip"_s)
                                               << u"zip ファイルの中に登録チャンネルの一覧がありません."_s;
    QTest::newRow("broken zip") << fixture(u"broken.zip"_s) << u"zip ファイルを読み込めません ("_s;
}

void TestChannelFormats::unreadableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const ChannelFile read = ChannelFormats::read(bytes);
    // A broken archive says why in libarchive's words after the prefix.
    QVERIFY2(read.error == error || (error.endsWith(u'(') && read.error.startsWith(error)), qPrintable(read.error));
    QVERIFY(read.channels.isEmpty());
}

void TestChannelFormats::mergeAddsEachChannelOnce()
{
    ChannelFile file;
    file.channels = {{A, u"a"_s}, {B, u""_s}, {C, u"c"_s}, {B, u"b again"_s}, {D, u"d"_s}};
    file.problems.add(u"4 行目"_s, u"チャンネル ID がありません"_s);
    const ChannelFormats::Merge m = ChannelFormats::merge({C, u"ucaaaaaaaaaaaaaaaaaaaaaa"_s}, file);
    // An empty name shows as the ID; IDs differing in case are other
    // channels; the second B is no channel the list held.
    QCOMPARE(shown(m.added), (QStringList{A + u"|a"_s, B + u'|' + B, D + u"|d"_s}));
    QCOMPARE(m.counts.added, 3);
    QCOMPARE(m.counts.already, 1);
    QCOMPARE(m.counts.problems.count, 1);
    QCOMPARE(m.counts.problems.first, u"4 行目: チャンネル ID がありません"_s);
}

void TestChannelFormats::repeatsInOneFileCountOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<int>("already");
    QTest::newRow("FreeTube sub-profile, into an empty list")
        << "freetube-subprofile.db" << QStringList{} << QStringList{A + u"|Alpha"_s, B + u"|Beta"_s, C + u"|Gamma"_s}
        << 0;
    QTest::newRow("FreeTube sub-profile, its channel there before")
        << "freetube-subprofile.db" << QStringList{B} << QStringList{A + u"|Alpha"_s, C + u"|Gamma"_s} << 1;
    QTest::newRow("Invidious, no names: each shown by its ID")
        << "invidious.json" << QStringList{D} << QStringList{A + u'|' + A, B + u'|' + B} << 1;
    QTest::newRow("takeout CSV naming one channel twice, there before")
        << "takeout-old.csv" << QStringList{C} << QStringList{} << 1;
    QTest::newRow("takeout CSV naming one channel twice, new")
        << "takeout-old.csv" << QStringList{A} << QStringList{C + u"|Games"_s} << 0;
}

// "すでにありました" counts the channels the list held before, each once.
void TestChannelFormats::repeatsInOneFileCountOnce()
{
    QFETCH(QString, file);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, added);
    QFETCH(int, already);
    const ChannelFormats::Merge m = ChannelFormats::merge(existing, ChannelFormats::read(fixture(file)));
    QCOMPARE(shown(m.added), added);
    QCOMPARE(m.counts.added, added.size());
    QCOMPARE(m.counts.already, already);
    QCOMPARE(ImportSummary::text(m.counts),
             u"%1 件を追加しました.\r%2 件はすでにありました.\r0 件は読み込めませんでした."_s.arg(added.size()).arg(already));
}

void TestChannelFormats::exportReadsBack_data()
{
    QTest::addColumn<ChannelFormats::ExportFormat>("format");
    QTest::newRow("OPML") << ChannelFormats::ExportFormat::Opml;
    QTest::newRow("NewPipe") << ChannelFormats::ExportFormat::NewPipe;
    QTest::newRow("FreeTube") << ChannelFormats::ExportFormat::FreeTube;
}

void TestChannelFormats::exportReadsBack()
{
    QFETCH(ChannelFormats::ExportFormat, format);
    // A name goes out as the list holds it, blanks at either end too; our
    // own import trims them.
    const QList<ChannelEntry> channels{
        {A, u"李先生 & <友達> \"x\""_s}, {B, u"🎮 ゲーム"_s}, {C, u""_s}, {D, u" \u3000前後に空白  "_s}};
    const QStringList expected{A + u"|李先生 & <友達> \"x\""_s, B + u"|🎮 ゲーム"_s, C + u'|' + C,
                               D + u"| \u3000前後に空白  "_s};
    const QByteArray bytes = ChannelFormats::write(format, channels, kSite);

    const ChannelFile back = ChannelFormats::read(bytes);
    QCOMPARE(back.error, QString());
    QStringList trimmed = expected;
    trimmed.last() = D + u"|前後に空白"_s;
    QCOMPARE(shown(back.channels), trimmed);
    QCOMPARE(back.problems.count, 0);

    // What other apps read, checked with plain parsers.
    QStringList plain;
    switch (format) {
    case ChannelFormats::ExportFormat::Opml: {
        QDomDocument doc;
        QVERIFY(doc.setContent(bytes));
        const QDomElement opml = doc.documentElement();
        QCOMPARE(opml.tagName(), u"opml"_s);
        QCOMPARE(opml.attribute(u"version"_s), u"1.1"_s);
        const QDomElement body = opml.firstChildElement();
        QCOMPARE(body.tagName(), u"body"_s);
        const QDomElement group = body.firstChildElement();
        QCOMPARE(group.tagName(), u"outline"_s);
        QCOMPARE(group.attribute(u"text"_s), u"YouTube Subscriptions"_s);
        QCOMPARE(group.attribute(u"title"_s), u"YouTube Subscriptions"_s);
        QVERIFY(group.nextSiblingElement().isNull());
        for (QDomElement o = group.firstChildElement(); !o.isNull(); o = o.nextSiblingElement()) {
            QCOMPARE(o.tagName(), u"outline"_s);
            QCOMPARE(o.attribute(u"type"_s), u"rss"_s);
            QCOMPARE(o.attribute(u"title"_s), o.attribute(u"text"_s));
            QVERIFY(o.firstChildElement().isNull());
            const QString url = o.attribute(u"xmlUrl"_s);
            QVERIFY(url.startsWith(u"https://www.youtube.com/feeds/videos.xml?channel_id="_s));
            plain << url.mid(url.indexOf(u'=') + 1) + u'|' + o.attribute(u"text"_s);
        }
        break;
    }
    case ChannelFormats::ExportFormat::NewPipe: {
        const QJsonObject root = QJsonDocument::fromJson(bytes).object();
        QVERIFY(root.value(u"app_version").isString());
        QVERIFY(root.value(u"app_version_int").isDouble());
        for (const QJsonValue& v : root.value(u"subscriptions").toArray()) {
            QCOMPARE(v[u"service_id"].toInt(-1), 0);
            const QString url = v[u"url"].toString();
            QVERIFY(url.startsWith(u"https://www.youtube.com/channel/"_s));
            plain << url.section(u'/', -1) + u'|' + v[u"name"].toString();
        }
        break;
    }
    case ChannelFormats::ExportFormat::FreeTube: {
        QVERIFY(bytes.endsWith('\n'));
        QCOMPARE(bytes.count('\n'), 1);
        const QJsonObject profile = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(profile.value(u"name").toString(), u"All Channels"_s);
        QVERIFY(!profile.value(u"_id").toString().isEmpty());
        QVERIFY(profile.contains(u"bgColor") && profile.contains(u"textColor"));
        for (const QJsonValue& v : profile.value(u"subscriptions").toArray()) {
            // FreeTube draws a thumbnail that is not null; we know none.
            QVERIFY(v.toObject().contains(u"thumbnail"));
            QVERIFY(v[u"thumbnail"].isNull());
            plain << v[u"id"].toString() + u'|' + v[u"name"].toString();
        }
        break;
    }
    }
    QCOMPARE(plain, expected);
}

void TestChannelFormats::exportFormatFollowsTheExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format"); // -1: none
    QTest::newRow(".opml") << "/tmp/subs.opml" << int(ChannelFormats::ExportFormat::Opml);
    QTest::newRow(".XML") << "subs.XML" << int(ChannelFormats::ExportFormat::Opml);
    QTest::newRow(".json") << "newpipe.json" << int(ChannelFormats::ExportFormat::NewPipe);
    QTest::newRow(".db") << "profiles.db" << int(ChannelFormats::ExportFormat::FreeTube);
    QTest::newRow(".csv") << "subs.csv" << -1;
    QTest::newRow("none") << "subs" << -1;
}

void TestChannelFormats::exportFormatFollowsTheExtension()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    const auto f = ChannelFormats::exportFormatOf(name);
    QCOMPARE(f ? int(*f) : -1, format);
}

void TestChannelFormats::zipLimits()
{
    const QByteArray zip = fixture(u"takeout-ja.zip"_s);
    const auto all = ZipEntries::read(zip);
    QVERIFY(all);
    QCOMPARE(all->size(), 3);
    QVERIFY(all->at(2).name.endsWith(u"登録チャンネル/登録チャンネル.csv"_s));
    // A member larger than allowed is passed over; the others are read.
    const auto small = ZipEntries::read(zip, nullptr, 100);
    QVERIFY(small);
    QCOMPARE(small->size(), 2);
    for (const ZipEntries::Entry& e : *small)
        QVERIFY(e.data.size() <= 100);
    // Past the total nothing more is taken.
    const auto budget = ZipEntries::read(zip, nullptr, 1000, 100);
    QVERIFY(budget);
    qint64 total = 0;
    for (const ZipEntries::Entry& e : *budget)
        total += e.data.size();
    QVERIFY(total <= 100);
    // The stop is said, so the import can tell what was left.
    QString over;
    QVERIFY(ZipEntries::read(zip, &over, 1000, 100));
    QVERIFY(!over.isEmpty());
    // Members not asked for are never unpacked, so they take nothing of the total.
    QStringList names;
    QString none;
    QVERIFY(ZipEntries::forEach(
        zip, &none, 1000, 265, [](const QString& name) { return name.endsWith(u"登録チャンネル.csv"_s); },
        [&names](ZipEntries::Entry& e) { names << e.name + u' ' + QString::number(e.data.size()); }));
    QCOMPARE(names, QStringList{u"Takeout/YouTube と YouTube Music/登録チャンネル/登録チャンネル.csv 249"_s});
    QCOMPARE(none, QString());
    QCOMPARE(ZipEntries::read(zip, nullptr, 1000, 265)->size(), 2);
    // A damaged member after a good one: the good one is kept, the loss said.
    const ChannelFile damaged = ChannelFormats::read(fixture(u"takeout-damaged.zip"_s));
    QCOMPARE(damaged.error, QString());
    QCOMPARE(shown(damaged.channels), QStringList{A + u"|音楽"_s});
    QCOMPARE(damaged.problems.count, 1);
    QVERIFY2(damaged.problems.first.startsWith(u"zip ファイルの一部を読み込めません ("_s), qPrintable(damaged.problems.first));
    QString why;
    QVERIFY(!ZipEntries::read("PK\x03\x04 not really"_ba, &why));
    QVERIFY(!why.isEmpty());
}

namespace {
QByteArray times(const QByteArray& line, int count)
{
    QByteArray out;
    out.reserve(line.size() * count);
    for (int i = 0; i < count; ++i)
        out += line;
    return out;
}
} // namespace

void TestChannelFormats::encodingsAreTold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString csv = u"チャンネル ID,URL,タイトル\r\n"_s + A + u",,\"ソフト, 表\"\r\n"_s + B + u",,Beta\r\n"_s;
    const QString db = u"{\"channelId\":\""_s + A + u"\",\"channelName\":\"ソフト, 表\"}\n{\"channelId\":\""_s + B +
                       u"\",\"channelName\":\"Beta\"}\n"_s;
    auto utf16 = [](const QString& text, bool little) {
        QByteArray out = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            out += little ? lo : hi;
            out += little ? hi : lo;
        }
        return out;
    };
    for (const auto& [name, text] : {std::pair{"CSV", csv}, std::pair{"FreeTube lines", db}}) {
        QTest::newRow(qPrintable(name + u" UTF-8"_s)) << text.toUtf8();
        QTest::newRow(qPrintable(name + u" UTF-8 with a mark"_s)) << "\xEF\xBB\xBF" + text.toUtf8();
        QTest::newRow(qPrintable(name + u" UTF-16 LE"_s)) << utf16(text, true);
        QTest::newRow(qPrintable(name + u" UTF-16 BE"_s)) << utf16(text, false);
        QTest::newRow(qPrintable(name + u" code page 932"_s)) << QByteArray(QStringEncoder("windows-31j").encode(text));
    }
}

void TestChannelFormats::encodingsAreTold()
{
    QFETCH(QByteArray, bytes);
    const ChannelFile read = ChannelFormats::read(bytes);
    QCOMPARE(read.error, QString());
    QCOMPARE(shown(read.channels), (QStringList{A + u"|ソフト, 表"_s, B + u"|Beta"_s}));
    QCOMPARE(read.problems.count, 0);
}

void TestChannelFormats::longJsonStrings()
{
    // Each string taken is copied twice more: one longer than 1 MiB is not taken.
    const QByteArray longName(1024 * 1024 + 1, 'x');
    const ChannelFile whole = ChannelFormats::read(
        "{\"app_version\":\"0.24.1\",\"subscriptions\":[{\"service_id\":0,\"url\":\"https://www.youtube.com/channel/" +
        A.toUtf8() + "\",\"name\":\"" + longName + "\"}]}");
    QCOMPARE(whole.error, u"JSON に長すぎる項目があります."_s);
    QVERIFY(whole.channels.isEmpty());
    // In lines, only that line is left.
    const QByteArray line = "{\"channelId\":\"" + A.toUtf8() + "\",\"channelName\":\"";
    const ChannelFile lines =
        ChannelFormats::read(line + "a\"}\n" + line + longName + "\"}\n" + line + QByteArray(1024 * 1024, 'y') + "\"}\n");
    QCOMPARE(lines.error, QString());
    QCOMPARE(lines.channels.size(), 2);
    // A name is kept to its first 1,000 characters.
    QCOMPARE(lines.channels.at(1).name, QString(1000, u'y'));
    QCOMPARE(lines.problems.count, 1);
    QCOMPARE(lines.problems.first, u"2 行目: 長すぎる項目があります"_s);
}

void TestChannelFormats::largeFilesAreBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("note"); // "*": any note of where reading stopped

    const QByteArray header = "チャンネル ID,チャンネルの URL,チャンネルのタイトル\n";
    const QByteArray row = A.toUtf8() + ",,Alpha\n";
    const QByteArray line = "{\"channelId\":\"" + A.toUtf8() + "\",\"channelName\":\"Alpha\"}\n";
    const QString cut = u"件数が多すぎるため, 100001 行目から先は読み込みませんでした."_s;
    // Past 100,000 lines the rest is left, and the summary says so.
    QTest::newRow("takeout CSV of 100,005 lines") << header + times(row, 100004) << 99999 << QString() << cut;
    QTest::newRow("FreeTube lines, 100,005 of them") << times(line, 100005) << 100000 << QString() << cut;
    QTest::newRow("OPML of 100,005 channels")
        << "<opml version=\"1.1\"><body>\n" +
               times("<outline title=\"a\" xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" + A.toUtf8() +
                         "\"/>\n",
                     100005) +
               "</body></opml>\n"
        << 100000 << QString() << u"件数が多すぎるため, 100002 行目から先は読み込みませんでした."_s;
    // Elements that are no channel count too, and folders nest only so far:
    // a file of millions of them took seconds and hundreds of MiB.
    QTest::newRow("OPML of 200,005 elements that are no channel")
        << "<opml version=\"1.1\"><body>\n" + times("<x/>\n", 200005) +
               "<outline xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" + A.toUtf8() +
               "\"/>\n</body></opml>\n"
        << 0 << QString() << u"件数が多すぎるため, 200000 行目から先は読み込みませんでした."_s;
    QTest::newRow("OPML folders 1,000 deep")
        << "<opml version=\"1.1\"><body>\n" + times("<outline text=\"f\">", 1000) +
               "<outline xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" + A.toUtf8() + "\"/>" +
               times("</outline>", 1000) + "\n</body></opml>\n"
        << 0 << u"XML の入れ子が深すぎます (2 行目)."_s << QString();
    // Nothing of the format in the first 1,000 lines: the rest is not read.
    QTest::newRow("CSV whose first 1,000 rows name no channel")
        << header + times("x,y,z\n", 1000) + row << 0 << u"対応していない形式です."_s << QString();
    QTest::newRow("JSON lines whose first 1,000 name no channel")
        << times("{\"a\":1}\n", 1000) + line << 0 << u"対応していない形式です."_s << QString();
    // One JSON value too large to be parsed whole.
    QTest::newRow("JSON array of 700,000 objects") << "[" + times("{},", 700000) + "{}]" << 0
                                                   << u"JSON の項目が多すぎます."_s << QString();
    // Lines that are small each but too large together.
    const QByteArray profile =
        "{\"subscriptions\":[" + times("{\"id\":\"" + A.toUtf8() + "\",\"name\":\"a\"},", 2999) + "{\"id\":\"" +
        A.toUtf8() + "\",\"name\":\"a\"}]}\n";
    QTest::newRow("FreeTube profiles too large together") << times(profile, 300) << -1 << QString() << u"*"_s;
}

void TestChannelFormats::largeFilesAreBounded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, channels);
    QFETCH(QString, error);
    QFETCH(QString, note);
    const ChannelFile read = ChannelFormats::read(bytes);
    QCOMPARE(read.error, error);
    if (channels >= 0)
        QCOMPARE(read.channels.size(), channels);
    if (note == u"*") {
        QVERIFY2(read.stopped.startsWith(u"件数が多すぎるため, "_s), qPrintable(read.stopped));
        QVERIFY(read.channels.size() > 0 && read.channels.size() < 300 * 3000);
        QCOMPARE(read.channels.size() % 3000, 0);
    } else {
        QCOMPARE(read.stopped, note);
    }
    // The summary ends with it.
    const ChannelFormats::Merge merged = ChannelFormats::merge({}, read);
    if (!note.isEmpty())
        QVERIFY(ImportSummary::text(merged.counts).endsWith(u'\r' + read.stopped));
}

void TestChannelFormats::namesFitEveryFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");
    QTest::newRow("a mark left by a second file") << u"\uFEFFChannel Id"_s << u"Channel Id"_s;
    QTest::newRow("a non-character") << u"a\uFFFFb\uFDD0c"_s << u"abc"_s;
    QTest::newRow("half a surrogate pair") << (u"x"_s + QChar(0xD800) + u"y"_s) << u"x\uFFFDy"_s;
    QTest::newRow("a whole pair stays") << u"旅🚃"_s << u"旅🚃"_s;
    QTest::newRow("a tab and a line break") << u"a\tb\nc"_s << u"a b c"_s;
}

// A name that came in through one format can go out through every other:
// what XML cannot hold, or a reader would drop, never enters the list.
void TestChannelFormats::namesFitEveryFormat()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);
    QCOMPARE(ImportText::clean(name), kept);
    const QList<ChannelEntry> channels{ChannelEntry{u"UCaaaaaaaaaaaaaaaaaaaaaa"_s, kept}};
    const SiteAddress site(u"www.youtube.com"_s, u"youtube.com"_s, u"api"_s);
    for (auto format : {ChannelFormats::ExportFormat::Opml, ChannelFormats::ExportFormat::NewPipe,
                        ChannelFormats::ExportFormat::FreeTube})
        QCOMPARE(ChannelFormats::read(ChannelFormats::write(format, channels, site)).channels, channels);
}

QTEST_GUILESS_MAIN(TestChannelFormats)
#include "tst_channelformats.moc"
