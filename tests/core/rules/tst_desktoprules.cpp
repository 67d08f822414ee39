#include "config/deploysettings.h"
#include "rules/mpristrack.h"
#include "rules/newuploads.h"
#include "site/siteaddress.h"

#include <QRegularExpression>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
// A D-Bus object path: "/" and elements of [A-Za-z0-9_], none empty.
bool isObjectPath(const QString& path)
{
    static const QRegularExpression form(u"^(/[A-Za-z0-9_]+)+$"_s);
    return form.match(path).hasMatch();
}

QList<NewUploads::Channel> channels(const QStringList& rows)
{
    // "id:name:date"
    QList<NewUploads::Channel> list;
    for (const QString& row : rows) {
        const QStringList f = row.split(u':');
        list.append({f.value(0), f.value(1), f.value(2)});
    }
    return list;
}
} // namespace

class TestDesktopRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trackIdsArePathsAndTellRowsApart_data();
    void trackIdsArePathsAndTellRowsApart();
    void metadataOfARow_data();
    void metadataOfARow();
    void pictureOfARow_data();
    void pictureOfARow();
    void loopStatus_data();
    void loopStatus();
    void loopWrite_data();
    void loopWrite();
    void volumeBothWays_data();
    void volumeBothWays();
    void seekTarget_data();
    void seekTarget();
    void positionTarget_data();
    void positionTarget();
    void shownPosition_data();
    void shownPosition();
    void newerChannels_data();
    void newerChannels();
    void notificationBody_data();
    void notificationBody();
};

void TestDesktopRules::trackIdsArePathsAndTellRowsApart_data()
{
    QTest::addColumn<QString>("videoId");
    QTest::newRow("plain") << u"dQw4w9WgXcQ"_s;
    QTest::newRow("dash and underscore") << u"a-b_c-_-"_s;
    QTest::newRow("empty (hand-edited list)") << QString();
    QTest::newRow("Japanese and a slash") << u"動画/../x y"_s;
}

void TestDesktopRules::trackIdsArePathsAndTellRowsApart()
{
    QFETCH(QString, videoId);
    const QString first = MprisTrack::trackIdOf(0, videoId);
    const QString again = MprisTrack::trackIdOf(3, videoId);
    QVERIFY2(isObjectPath(first), qPrintable(first));
    QVERIFY2(isObjectPath(again), qPrintable(again));
    QVERIFY(!first.startsWith(u"/org/mpris"_s));
    // The same video twice in a list is two tracks; a row is always the same one.
    QVERIFY(first != again);
    QCOMPARE(MprisTrack::trackIdOf(0, videoId), first);
    // Escaping keeps different IDs apart: "_" is not a stand-in for "-".
    QVERIFY(MprisTrack::trackIdOf(0, videoId + u'-') != MprisTrack::trackIdOf(0, videoId + u'_'));
}

void TestDesktopRules::metadataOfARow_data()
{
    QTest::addColumn<QString>("duration");
    QTest::addColumn<qint64>("lengthUs"); // -1: none
    QTest::newRow("seconds") << u"253"_s << qint64(253'000'000);
    QTest::newRow("blanks around") << u" 10 "_s << qint64(10'000'000);
    QTest::newRow("zero") << u"0"_s << qint64(0);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("not a number") << u"4:13"_s << qint64(-1);
    QTest::newRow("negative, hand-edited") << u"-20"_s << qint64(-1);
    QTest::newRow("largest, no overflow") << u"2147483647"_s << qint64(2147483647) * 1'000'000;
}

void TestDesktopRules::metadataOfARow()
{
    QFETCH(QString, duration);
    QFETCH(qint64, lengthUs);
    const SiteAddress site(u"www.example.test"_s, u"example.test"_s, u"api.example.test"_s);
    const VideoRow row{u"春の歌 & <ピアノ>"_s, u"vid-1"_s, u"チャンネル"_s, u"UC1"_s, duration};
    const MprisTrack::Metadata m = MprisTrack::metadataOf(4, row, site);
    QCOMPARE(m.trackId, MprisTrack::trackIdOf(4, u"vid-1"_s));
    QCOMPARE(m.title, row.title);
    QCOMPARE(m.artists, QStringList{u"チャンネル"_s});
    QCOMPARE(m.url, site.watchPage(u"vid-1"_s));
    QCOMPARE(m.lengthUs.value_or(-1), lengthUs);
    // Without a picture host the shells get no picture address.
    QVERIFY(m.artUrl.isEmpty());
}

void TestDesktopRules::pictureOfARow_data()
{
    QTest::addColumn<QString>("videoId");
    QTest::addColumn<QString>("artUrl");
    QTest::newRow("the site's own form")
        << u"dQw4w9WgXcQ"_s << u"https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"_s;
    QTest::newRow("a hand-edited ID stays one segment")
        << u"a/b?c#d"_s << u"https://i.ytimg.com/vi/a%2Fb%3Fc%23d/hqdefault.jpg"_s;
}

void TestDesktopRules::pictureOfARow()
{
    QFETCH(QString, videoId);
    QFETCH(QString, artUrl);
    DeploySettings deploy = DeploySettings::defaults();
    const VideoRow row{u"題"_s, videoId, u"チャンネル"_s, u"UC1"_s, u"10"_s};
    QCOMPARE(MprisTrack::metadataOf(0, row, SiteAddress(deploy)).artUrl, artUrl);
    // A test points the picture host elsewhere, over https still.
    deploy.siteImageHost = u"127.0.0.1:8443"_s;
    QVERIFY(MprisTrack::metadataOf(0, row, SiteAddress(deploy))
                .artUrl.startsWith(u"https://127.0.0.1:8443/vi/"_s));
}

void TestDesktopRules::loopStatus_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QString>("status");
    QTest::newRow("全動画再生, once") << 1 << false << u"None"_s;
    QTest::newRow("全動画再生, repeated") << 1 << true << u"Playlist"_s;
    QTest::newRow("選択動画から再生, repeated: later passes play the whole list") << 2 << true << u"Playlist"_s;
    QTest::newRow("選択動画のみ再生, once") << 3 << false << u"None"_s;
    QTest::newRow("選択動画のみ再生, repeated: the one row again") << 3 << true << u"Track"_s;
}

void TestDesktopRules::loopStatus()
{
    QFETCH(int, mode);
    QFETCH(bool, repeat);
    QFETCH(QString, status);
    QCOMPARE(MprisTrack::loopStatus(mode, repeat), status);
}

void TestDesktopRules::loopWrite_data()
{
    QTest::addColumn<int>("ownMode"); // the mode the user chose
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("newMode"); // -1: the write is refused
    QTest::addColumn<bool>("newRepeat");
    QTest::newRow("None: the user's mode") << 3 << u"None"_s << 3 << false;
    QTest::newRow("Playlist keeps a list mode") << 2 << u"Playlist"_s << 2 << true;
    QTest::newRow("Playlist from the one row: on from that row") << 3 << u"Playlist"_s << 2 << true;
    QTest::newRow("Track: the selected row only") << 1 << u"Track"_s << 3 << true;
    QTest::newRow("not a loop status") << 1 << u"track"_s << -1 << false;
    QTest::newRow("empty") << 1 << QString() << -1 << false;
}

void TestDesktopRules::loopWrite()
{
    QFETCH(int, ownMode);
    QFETCH(QString, written);
    QFETCH(int, newMode);
    QFETCH(bool, newRepeat);
    const std::optional<MprisTrack::LoopChoice> c = MprisTrack::loopChoice(written, ownMode);
    QCOMPARE(c.has_value(), newMode != -1);
    if (!c)
        return;
    QCOMPARE(c->mode, newMode);
    QCOMPARE(c->repeat, newRepeat);
    // What was written reads back.
    QCOMPARE(MprisTrack::loopStatus(c->mode, c->repeat), written);
}

void TestDesktopRules::volumeBothWays_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<int>("level"); // -1: none
    QTest::newRow("playerctl volume 0.3") << 0.3 << 30;
    QTest::newRow("rounded to the nearest") << 0.456 << 46;
    QTest::newRow("silence") << 0.0 << 0;
    QTest::newRow("full") << 1.0 << 100;
    QTest::newRow("negative: silence") << -0.5 << 0;
    QTest::newRow("above full: the player's most") << 1.7 << 100;
    QTest::newRow("huge") << 1e300 << 100;
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << 0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << -1;
}

void TestDesktopRules::volumeBothWays()
{
    QFETCH(double, volume);
    QFETCH(int, level);
    QCOMPARE(MprisTrack::levelOf(volume).value_or(-1), level);
    if (level >= 0)
        QCOMPARE(MprisTrack::levelOf(MprisTrack::volumeOf(level)), level);
    QCOMPARE(MprisTrack::volumeOf(30), 0.3);
    QCOMPARE(MprisTrack::volumeOf(-1), 0.0);
    QCOMPARE(MprisTrack::volumeOf(250), 1.0);
}

void TestDesktopRules::seekTarget_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<qint64>("offsetUs");
    QTest::addColumn<int>("target");
    QTest::newRow("ten seconds on") << 5 << 103 << qint64(10'000'000) << 15;
    QTest::newRow("back") << 50 << 103 << qint64(-20'000'000) << 30;
    QTest::newRow("before the start stops at 0") << 5 << 103 << qint64(-60'000'000) << 0;
    QTest::newRow("past the end stops at the end") << 100 << 103 << qint64(60'000'000) << 103;
    QTest::newRow("half a second rounds up") << 5 << 103 << qint64(1'500'000) << 7;
    QTest::newRow("less than half stays") << 5 << 103 << qint64(400'000) << 5;
    QTest::newRow("half back rounds away from 0") << 5 << 103 << qint64(-1'500'000) << 3;
    QTest::newRow("largest offset") << 5 << 103 << std::numeric_limits<qint64>::max() << 103;
    QTest::newRow("smallest offset") << 5 << 103 << std::numeric_limits<qint64>::min() << 0;
}

void TestDesktopRules::seekTarget()
{
    QFETCH(int, position);
    QFETCH(int, maximum);
    QFETCH(qint64, offsetUs);
    QFETCH(int, target);
    QCOMPARE(MprisTrack::seekTarget(position, maximum, offsetUs), target);
}

void TestDesktopRules::positionTarget_data()
{
    // A bar of 103 s: a row of 100 s, or a row without a length (-1).
    QTest::addColumn<qint64>("lengthUs");
    QTest::addColumn<qint64>("positionUs");
    QTest::addColumn<int>("target"); // -1: ignored
    QTest::newRow("start") << qint64(100'000'000) << qint64(0) << 0;
    QTest::newRow("whole seconds") << qint64(100'000'000) << qint64(42'000'000) << 42;
    QTest::newRow("part of a second stays in it") << qint64(100'000'000) << qint64(42'999'999) << 42;
    QTest::newRow("the length") << qint64(100'000'000) << qint64(100'000'000) << 100;
    QTest::newRow("past the length, in the slot's extra seconds, is ignored")
        << qint64(100'000'000) << qint64(102'000'000) << -1;
    QTest::newRow("a microsecond past the length is ignored") << qint64(100'000'000) << qint64(100'000'001) << -1;
    QTest::newRow("no length: the bar's end") << qint64(-1) << qint64(103'000'000) << 103;
    QTest::newRow("no length: past the bar's end is ignored") << qint64(-1) << qint64(104'000'000) << -1;
    QTest::newRow("negative is ignored") << qint64(100'000'000) << qint64(-1) << -1;
    QTest::newRow("largest") << qint64(-1) << std::numeric_limits<qint64>::max() << -1;
}

void TestDesktopRules::positionTarget()
{
    QFETCH(qint64, lengthUs);
    QFETCH(qint64, positionUs);
    QFETCH(int, target);
    const std::optional<qint64> length = lengthUs >= 0 ? std::optional<qint64>(lengthUs) : std::nullopt;
    QCOMPARE(MprisTrack::positionTarget(103, length, positionUs).value_or(-1), target);
}

void TestDesktopRules::shownPosition_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<qint64>("lengthUs"); // -1: none
    QTest::addColumn<qint64>("shown");
    QTest::newRow("within the video") << 42 << qint64(253'000'000) << qint64(42'000'000);
    QTest::newRow("at its end") << 253 << qint64(253'000'000) << qint64(253'000'000);
    QTest::newRow("the slot's extra seconds show the end") << 255 << qint64(253'000'000) << qint64(253'000'000);
    QTest::newRow("a length of 0") << 2 << qint64(0) << qint64(0);
    QTest::newRow("no length: the bar") << 5 << qint64(-1) << qint64(5'000'000);
}

void TestDesktopRules::shownPosition()
{
    QFETCH(int, bar);
    QFETCH(qint64, lengthUs);
    QFETCH(qint64, shown);
    const std::optional<qint64> length = lengthUs >= 0 ? std::optional<qint64>(lengthUs) : std::nullopt;
    QCOMPARE(MprisTrack::shownPositionUs(bar, length), shown);
}

void TestDesktopRules::newerChannels_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("firstCheck");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("nothing changed")
        << QStringList{u"a:A:2016/03/01"_s} << QStringList{u"a:A:2016/03/01"_s} << QStringList{}
        << QStringList{};
    QTest::newRow("one newer, in the order after the check")
        << QStringList{u"a:A:2016/03/01"_s, u"b:B:2016/03/05"_s, u"c:C:2016/03/09"_s}
        << QStringList{u"c:C:2016/03/20"_s, u"b:B:2016/03/05"_s, u"a:A:2016/03/02"_s}
        << QStringList{} << QStringList{u"C"_s, u"A"_s};
    QTest::newRow("an older date (a removed video) is no upload")
        << QStringList{u"a:A:2016/03/20"_s} << QStringList{u"a:A:2016/03/01"_s} << QStringList{}
        << QStringList{};
    QTest::newRow("no date before: imported or just registered")
        << QStringList{u"a:A:"_s} << QStringList{u"a:A:2016/03/20"_s} << QStringList{}
        << QStringList{};
    QTest::newRow("a date edited by hand into something else")
        << QStringList{u"a:A:2016-03-01"_s, u"b:B:2016/13/01"_s}
        << QStringList{u"a:A:2016/03/20"_s, u"b:B:2016/03/20"_s} << QStringList{} << QStringList{};
    QTest::newRow("registered since the last check")
        << QStringList{u"a:A:2016/03/01"_s, u"b:B:2016/03/01"_s}
        << QStringList{u"a:A:2016/03/20"_s, u"b:B:2016/03/20"_s} << QStringList{u"a"_s}
        << QStringList{u"B"_s};
    QTest::newRow("not listed before")
        << QStringList{} << QStringList{u"a:A:2016/03/20"_s} << QStringList{} << QStringList{};
    QTest::newRow("a channel listed twice counts once")
        << QStringList{u"a:A:2016/03/01"_s} << QStringList{u"a:A:2016/03/20"_s, u"a:A:2016/03/20"_s}
        << QStringList{} << QStringList{u"A"_s};
    QTest::newRow("two channels of one name are two")
        << QStringList{u"a:同名:2016/03/01"_s, u"b:同名:2016/03/01"_s}
        << QStringList{u"a:同名:2016/03/20"_s, u"b:同名:2016/03/21"_s} << QStringList{}
        << QStringList{u"同名"_s, u"同名"_s};
}

void TestDesktopRules::newerChannels()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, firstCheck);
    QFETCH(QStringList, names);
    const QSet<QString> first(firstCheck.begin(), firstCheck.end());
    QCOMPARE(NewUploads::newerChannels(channels(before), channels(after), first), names);
}

void TestDesktopRules::notificationBody_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    QTest::newRow("one") << QStringList{u"音楽"_s} << false << u"音楽"_s;
    QTest::newRow("five, all shown")
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s} << false << u"1\n2\n3\n4\n5"_s;
    QTest::newRow("six: five and the rest counted")
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s} << false
        << u"1\n2\n3\n4\n5\nほか 1 チャンネル"_s;
    QTest::newRow("eight") << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s,
                                          u"5"_s, u"6"_s, u"7"_s, u"8"_s}
                           << false << u"1\n2\n3\n4\n5\nほか 3 チャンネル"_s;
    QTest::newRow("plain text keeps the name as it is")
        << QStringList{u"Tom & <b>Jerry</b>"_s} << false << u"Tom & <b>Jerry</b>"_s;
    QTest::newRow("markup: a name is text, never markup")
        << QStringList{u"Tom & <b>Jerry</b>"_s} << true << u"Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;"_s;
}

void TestDesktopRules::notificationBody()
{
    QFETCH(QStringList, names);
    QFETCH(bool, markup);
    QFETCH(QString, body);
    QCOMPARE(NewUploads::notificationBody(names, markup), body);
}

QTEST_GUILESS_MAIN(TestDesktopRules)
#include "tst_desktoprules.moc"
