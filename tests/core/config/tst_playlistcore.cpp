#include "base/apperror.h"
#include "base/textfile.h"
#include "site/displayedvideo.h"
#include "config/playlistfile.h"
#include "site/videodetails.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPlaylistCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listFileRoundTrip_data();
    void listFileRoundTrip();
    void listPathOfCategory_data();
    void listPathOfCategory();
    void newCategoryName_data();
    void newCategoryName();
    void categoryListFile_data();
    void categoryListFile();
    void moveRule_data();
    void moveRule();
    void removalRule_data();
    void removalRule();
    void startCategory_data();
    void startCategory();
    void shownLength_data();
    void shownLength();
    void displayedVideo_data();
    void displayedVideo();
    void duration_data();
    void duration();
    void videosReplyScan_data();
    void videosReplyScan();
};

void TestPlaylistCore::listFileRoundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("fewer than five fields get all four tabs")
        << "title\tid1\r\nonly\r\n"_ba << 2 << "title\tid1\t\t\t\r\nonly\t\t\t\t\r\n"_ba;
    QTest::newRow("empty duration keeps its trailing tab")
        << "t\tid\tch\tUC\t\r\n"_ba << 1 << "t\tid\tch\tUC\t\r\n"_ba;
    QTest::newRow("anything after a fifth tab is dropped")
        << "t\tid\tch\tUC\t9\textra\r\n"_ba << 1 << "t\tid\tch\tUC\t9\r\n"_ba;
    QTest::newRow("0-byte file") << QByteArray() << 0 << QByteArray();
    QTest::newRow("empty line is a row of empty cells") << "\r\n"_ba << 1 << "\t\t\t\t\r\n"_ba;
    QTest::newRow("UTF-8 with a mark is saved back in code page 932")
        << "\xEF\xBB\xBF\xE6\x9C\xAA\tid\tch\tUC\t5\n"_ba << 1
        << QByteArray::fromHex("96a2") + "\tid\tch\tUC\t5\r\n"_ba;
    QTest::newRow("emoji title stays UTF-8 with a mark")
        << "\xEF\xBB\xBF\xF0\x9F\x98\xBA\tid\tch\tUC\t5\r\n"_ba << 1
        << "\xEF\xBB\xBF\xF0\x9F\x98\xBA\tid\tch\tUC\t5\r\n"_ba;
}

void TestPlaylistCore::listFileRoundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(int, rows);
    QFETCH(QByteArray, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.lst"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    const QList<VideoRow> read = PlaylistFile::readRows(path);
    QCOMPARE(read.size(), rows);
    PlaylistFile::writeRows(path, read);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);
    QVERIFY(PlaylistFile::readRows(dir.filePath(u"missing.lst"_s)).isEmpty());
}

void TestPlaylistCore::listPathOfCategory_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("collides");
    QTest::newRow("blank becomes _") << "a b" << "etc/list/a_b.lst" << false;
    QTest::newRow("shares the file") << "a_b" << "etc/list/a_b.lst" << false;
    QTest::newRow("slash and colon") << "x/y:z" << u"etc/list/x／y：z.lst"_s << false;
    QTest::newRow("default") << u"未分類"_s << u"etc/list/未分類.lst"_s << false;
    QTest::newRow("the category list itself") << "category" << "etc/list/category.lst" << true;
    QTest::newRow("any letter case") << "CateGory" << "etc/list/CateGory.lst" << true;
    QTest::newRow("near but not the same") << "category " << "etc/list/category_.lst" << false;
}

void TestPlaylistCore::listPathOfCategory()
{
    QFETCH(QString, category);
    QFETCH(QString, path);
    QFETCH(bool, collides);
    QCOMPARE(PlaylistFile::listPathOf(category), path);
    QCOMPARE(PlaylistFile::collidesWithCategoryList(category), collides);
}

void TestPlaylistCore::newCategoryName_data()
{
    using Fault = PlaylistFile::NameFault;
    QTest::addColumn<QString>("name");
    QTest::addColumn<Fault>("fault");
    QTest::newRow("plain") << u"音楽"_s << Fault::None;
    QTest::newRow("blanks around are kept") << u" 音楽 "_s << Fault::None;
    QTest::newRow("full-width blank") << u"音\u3000楽"_s << Fault::None;
    QTest::newRow("LF") << u"音\n楽"_s << Fault::ControlCharacter;
    QTest::newRow("CR at the end") << u"音楽\r"_s << Fault::ControlCharacter;
    QTest::newRow("tab") << u"a\tb"_s << Fault::ControlCharacter;
    QTest::newRow("NUL") << u"a"_s + QChar(0) + u"b"_s << Fault::ControlCharacter;
    QTest::newRow("U+001F") << u"a\x1F"_s << Fault::ControlCharacter;
    QTest::newRow("DEL") << u"a\x7F"_s << Fault::ControlCharacter;
    QTest::newRow("a taken name with a tab is still a bad name")
        << u"music\t"_s << Fault::ControlCharacter;
    QTest::newRow("taken, trimmed") << u" music"_s << Fault::Taken;
    QTest::newRow("other letter case") << u"Music"_s << Fault::None;
    QTest::newRow("the category list") << u"CATEGORY"_s << Fault::Taken;
    // "<name>.lst" in UTF-8 plus the save's seven bytes within 255.
    QTest::newRow("244 letters, 248 bytes") << QString(244, u'a') << Fault::None;
    QTest::newRow("245 letters") << QString(245, u'a') << Fault::TooLong;
    QTest::newRow("81 kanji") << QString(81, u'曲') << Fault::None;
    QTest::newRow("82 kanji") << QString(82, u'曲') << Fault::TooLong;
    QTest::newRow("counted after the file name mapping") << QString(82, u'/') << Fault::TooLong;
    QTest::newRow("emoji are four bytes")
        << QString(61, u'a') + u"😺"_s.repeated(46) << Fault::TooLong;
}

void TestPlaylistCore::newCategoryName()
{
    QFETCH(QString, name);
    QFETCH(PlaylistFile::NameFault, fault);
    QCOMPARE(PlaylistFile::faultOfNewCategory(name, {u"未分類"_s, u"music "_s}), fault);
}

void TestPlaylistCore::categoryListFile_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("file"); // empty: refused
    QTest::newRow("named") << u"音楽"_s << u"etc/list/音楽.lst"_s;
    QTest::newRow("blank line of category.lst") << QString() << u"etc/list/.lst"_s;
    QTest::newRow("the category list") << u"category"_s << QString();
    QTest::newRow("the category list in capitals") << u"CATEGORY"_s << QString();
    QTest::newRow("too long to save") << QString(245, u'a') << QString();
}

void TestPlaylistCore::categoryListFile()
{
    QFETCH(QString, category);
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    auto restore = qScopeGuard([&] { QDir::setCurrent(cwd); });
    QVERIFY(QDir().mkpath(u"etc/list"_s));
    const QString categoryList = QString::fromLatin1(kCategoryListPath);
    TextFile::writeLines(categoryList, {u"未分類"_s, category});
    const QByteArray categories = TextFile::encode({u"未分類"_s, category});

    const QList<VideoRow> rows{{u"t"_s, u"id"_s, u"ch"_s, u"UC"_s, u"5"_s}};
    try {
        PlaylistFile::writeCategory(category, rows);
        QVERIFY2(!file.isEmpty(), "saved");
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(PlaylistFile::readCategory(category), rows);
    } catch (const AppError& e) {
        QVERIFY2(file.isEmpty(), qPrintable(e.message()));
        QVERIFY(PlaylistFile::readCategory(category).isEmpty()); // never category.lst's lines
    }
    QFile f(categoryList);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), categories);
}

void TestPlaylistCore::moveRule_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("result");
    QTest::newRow("up from the middle") << "ABC" << 1 << true << "BAC";
    QTest::newRow("up from the bottom") << "ABC" << 2 << true << "ACB";
    QTest::newRow("up from the top goes to the bottom") << "ABC" << 0 << true << "BCA";
    QTest::newRow("down from the top") << "ABC" << 0 << false << "BAC";
    QTest::newRow("down from the middle") << "ABC" << 1 << false << "ACB";
    QTest::newRow("down from the bottom stays") << "ABC" << 2 << false << "ABC";
    QTest::newRow("only row, up") << "A" << 0 << true << "A";
    QTest::newRow("only row, down") << "A" << 0 << false << "A";
}

void TestPlaylistCore::moveRule()
{
    QFETCH(QString, rows);
    QFETCH(int, selected);
    QFETCH(bool, up);
    QFETCH(QString, result);
    const int to = PlaylistFile::movedIndex(selected, int(rows.size()), up);
    QString moved = rows;
    const QChar c = moved.at(selected);
    moved.remove(selected, 1);
    moved.insert(to, c);
    QCOMPARE(moved, result);
    QCOMPARE(moved.at(to), c); // the moved row is the one selected afterwards
}

void TestPlaylistCore::removalRule_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("selected"); // "-": none
    QTest::newRow("the top: the next") << "ABC" << 0 << "B";
    QTest::newRow("the middle: the next") << "ABC" << 1 << "C";
    QTest::newRow("the bottom: the new bottom") << "ABC" << 2 << "B";
    QTest::newRow("the only one: none") << "A" << 0 << "-";
}

void TestPlaylistCore::removalRule()
{
    QFETCH(QString, rows);
    QFETCH(int, removed);
    QFETCH(QString, selected);
    const int at = PlaylistFile::indexAfterRemoval(removed, int(rows.size()));
    const QString left = QString(rows).remove(removed, 1);
    QCOMPARE(at < 0 ? u"-"_s : left.mid(at, 1), selected);
}

void TestPlaylistCore::startCategory_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("kept"); // "-": none kept
    QTest::addColumn<int>("index");
    const QStringList names{u"未分類"_s, QString(), u" 猫 "_s, u"猫"_s};
    QTest::newRow("kept") << names << u"猫"_s << 3;
    QTest::newRow("blanks count") << names << u" 猫 "_s << 2;
    QTest::newRow("the empty name of a blank line") << names << QString() << 1;
    QTest::newRow("none kept: the first") << names << u"-"_s << 0;
    QTest::newRow("gone: the first") << names << u"犬"_s << 0;
    QTest::newRow("no categories") << QStringList() << u"猫"_s << -1;
}

void TestPlaylistCore::startCategory()
{
    QFETCH(QStringList, names);
    QFETCH(QString, kept);
    QFETCH(int, index);
    const std::optional<QString> k = kept == u"-"_s ? std::nullopt : std::optional<QString>(kept);
    QCOMPARE(PlaylistFile::startCategoryIndex(names, k), index);
}

void TestPlaylistCore::shownLength_data()
{
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << u"0"_s << u"0:00:00"_s;
    QTest::newRow("seconds") << u"59"_s << u"0:00:59"_s;
    QTest::newRow("minutes") << u"253"_s << u"0:04:13"_s;
    QTest::newRow("hours") << u"3723"_s << u"1:02:03"_s;
    QTest::newRow("past a day") << u"93784"_s << u"26:03:04"_s;
    QTest::newRow("the longest held") << QString::number(kLongestLength) << u"596523:14:04"_s;
    QTest::newRow("blanks around, as the player reads it") << u" 253 "_s << u"0:04:13"_s;
    QTest::newRow("empty") << QString() << QString();
    // Hand-edited: shown as it stands, so what the file holds is seen.
    QTest::newRow("a sign") << u"-5"_s << u"-5"_s;
    QTest::newRow("a word") << u"4分"_s << u"4分"_s;
    QTest::newRow("past 64 bits") << u"99999999999999999999"_s << u"99999999999999999999"_s;
}

void TestPlaylistCore::shownLength()
{
    QFETCH(QString, duration);
    QFETCH(QString, shown);
    QCOMPARE(PlaylistFile::shownLength(duration), shown);
}

void TestPlaylistCore::displayedVideo_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("watchOnly");
    QTest::addColumn<QString>("id"); // "-": no video
    const QString site = u"https://www.youtube.com"_s;
    QTest::newRow("watch, more parameters") << site + "/watch?v=abc123&list=PL1" << false << "abc123";
    QTest::newRow("watch, v last") << site + "/watch?feature=x&v=abc123" << false << "abc123";
    QTest::newRow("player page") << "http://www.youtube.com/embed/abc123?rel=0&autoplay=1" << false << "abc123";
    QTest::newRow("player page with start") << "http://www.youtube.com/embed/abc123?rel=0&autoplay=1&start=30"
                                            << false << "abc123";
    QTest::newRow("embed without autoplay") << "http://www.youtube.com/embed/abc123?rel=0" << false << "-";
    QTest::newRow("player page, watch only") << "http://www.youtube.com/embed/abc123?rel=0&autoplay=1" << true << "-";
    QTest::newRow("another site") << "https://example.com/watch?v=abc123" << false << "-";
    QTest::newRow("site home") << site + "/" << false << "-";
    QTest::newRow("case-sensitive") << site + "/Watch?V=abc" << false << "-";
}

void TestPlaylistCore::displayedVideo()
{
    QFETCH(QString, address);
    QFETCH(bool, watchOnly);
    QFETCH(QString, id);
    const auto found = DisplayedVideo::videoId(address, u"youtube.com"_s,
                                               watchOnly ? DisplayedVideo::Pages::WatchOnly
                                                         : DisplayedVideo::Pages::WatchOrEmbed);
    QCOMPARE(found.value_or(u"-"_s), id);
}

void TestPlaylistCore::duration_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("seconds");
    QTest::newRow("PT4M13S") << "PT4M13S" << "253";
    QTest::newRow("PT1H2M3S") << "PT1H2M3S" << "3723";
    QTest::newRow("PT45S") << "PT45S" << "45";
    QTest::newRow("PT2H") << "PT2H" << "7200";
    QTest::newRow("PT0S") << "PT0S" << "0";
    QTest::newRow("days counted") << "P1DT2H3M4S" << "93784";
    QTest::newRow("a whole day") << "P1D" << "86400";
    QTest::newRow("days and seconds") << "P3DT0S" << "259200";
    QTest::newRow("days, blanks between") << " P 2 D T 1 S " << "172801";
    QTest::newRow("days, held at the longest") << "P99999999999DT5S" << "2147483644";
    // Every other form reads as it always has.
    QTest::newRow("weeks not counted") << "P1W" << "0";
    QTest::newRow("weeks and days not counted") << "P1W2D" << "0";
    QTest::newRow("D after the T") << "PT5D" << "0";
    QTest::newRow("D without digits") << "PDT5S" << "5";
    QTest::newRow("days, a letter without digits") << "P1DTM5S" << "";
    QTest::newRow("none given") << "" << "0";
    QTest::newRow("letter without digits") << "PTM5S" << "";
    // Too long for a real video, yet a length: held at the longest, so it
    // plays as a very long slot instead of a 6-second one.
    QTest::newRow("absurd run, held") << "PT99999999999999999999S" << "2147483644";
    QTest::newRow("hours past the longest") << "PT999999999H" << "2147483644";
    QTest::newRow("the longest") << "PT596523H14M4S" << "2147483644";
}

void TestPlaylistCore::duration()
{
    QFETCH(QString, iso);
    QFETCH(QString, seconds);
    QCOMPARE(VideoDetailsScan::durationSeconds(iso), seconds);
}

void TestPlaylistCore::videosReplyScan_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored");
    QTest::newRow("entities decoded") << "Tom &amp; Jerry &quot;1&quot;" << "Tom & Jerry \"1\"";
    QTest::newRow("escaped quotes kept") << R"(名曲 \"ふるさと\")" << u"名曲 \"ふるさと\""_s;
    QTest::newRow("quotes then a comma") << R"(Say \"Hi\", then go)" << u"Say \"Hi\", then go"_s;
    QTest::newRow("an ampersand before quotes") << R"(Rock & Roll \"live\")" << u"Rock & Roll \"live\""_s;
    // A tab or line break would break the list file's line.
    QTest::newRow("escaped tab and line break") << R"(一\t二\n三)" << u"一 二 三"_s;
    QTest::newRow("escaped code point") << R"(\u3042\u3044)" << u"あい"_s;
    QTest::newRow("blanks trimmed") << "  春  " << u"春"_s;
}

void TestPlaylistCore::videosReplyScan()
{
    QFETCH(QString, title);
    QFETCH(QString, stored);
    const QString reply = uR"({
  "kind": "youtube#videoListResponse",
  "items": [
    {
      "kind": "youtube#video",
      "id": " vid0001 ",
      "snippet": {
        "channelId": "UCch",
        "title": "%1",
        "channelTitle": "チャンネル"
      },
      "contentDetails": {
        "duration": "PT4M13S"
      }
    }
  ]
})"_s.arg(title);
    const VideoDetails d = VideoDetailsScan::scanReply(reply);
    QCOMPARE(d.title, stored);
    QCOMPARE(d.videoId, u"vid0001"_s);
    QCOMPARE(d.channelTitle, u"チャンネル"_s);
    QCOMPARE(d.channelId, u"UCch"_s);
    QCOMPARE(d.duration, u"253"_s);
    const VideoDetails none = VideoDetailsScan::scanReply(u"{ \"items\": [] }"_s);
    QVERIFY(none.videoId.isEmpty());
    QCOMPARE(none.duration, u"0"_s);
}

QTEST_GUILESS_MAIN(TestPlaylistCore)
#include "tst_playlistcore.moc"
