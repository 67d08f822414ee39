#include "site/feedscan.h"
#include "base/textfile.h"
#include "base/xmldocument.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QString feed(const QString& entries)
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           u"<feed xmlns:yt=\"http://www.youtube.com/xml/schemas/2015\" xmlns=\"http://www.w3.org/2005/Atom\">\n"
           u" <title>ch</title>\n"
           u" <published>2030-01-01T00:00:00+00:00</published>\n"_s +
           entries + u"</feed>"_s;
}

QString entry(const QString& title, const QString& href, const QString& published)
{
    return u" <entry>\n  <yt:videoId>x</yt:videoId>\n  <title>%1</title>\n"
           u"  <link rel=\"alternate\" href=\"%2\"/>\n  <published>%3</published>\n </entry>\n"_s.arg(title, href, published);
}
} // namespace

class TestFeedScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void latestDate_data();
    void latestDate();
    void sortsLikeTheList();
    void feedPageWhole();
    void feedPageEncoding();
    void feedTextIsNeverMarkup_data();
    void feedTextIsNeverMarkup();
};

void TestFeedScan::latestDate_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("date"); // empty: none
    QTest::newRow("newest is not first")
        << feed(entry("a", "w", "2016-02-28T10:00:00+00:00") + entry("b", "w", "2016-03-20T23:30:00+00:00") +
                entry("c", "w", "2016-03-05T04:47:09+00:00"))
        << "2016/03/20";
    QTest::newRow("calendar date as written, no time zone")
        << feed(entry("a", "w", "2016-03-20T23:30:00-09:00")) << "2016/03/20";
    QTest::newRow("nesting far deeper than a feed's counts as not a feed")
        << feed(entry("a", "w", "2016-03-20T23:30:00Z") + u"<x>"_s.repeated(100) + u"</x>"_s.repeated(100))
        << "";
    QTest::newRow("the nesting of a real feed is read")
        << feed(u" <entry><published>2016-03-20T0</published><media:group xmlns:media=\"m\"><media:community>"
                u"<media:starRating count=\"1\"/></media:community></media:group></entry>\n"_s)
        << "2016/03/20";
    QTest::newRow("published without a T") << feed(entry("a", "w", "2016-03-20")) << "";
    QTest::newRow("entries without published")
        << feed(u" <entry><title>t</title></entry>\n"_s) << "";
    QTest::newRow("the feed's own date and nested entries do not count")
        << feed(u" <group><entry><published>2029-01-01T00:00:00Z</published></entry></group>\n"_s +
                entry("a", "w", "2016-01-01T00:00:00Z"))
        << "2016/01/01";
    QTest::newRow("prefixed entry is another name")
        << u"<a:feed xmlns:a=\"http://www.w3.org/2005/Atom\"><a:entry><a:published>2016-01-01T0</a:published></a:entry></a:feed>"_s
        << "";
    QTest::newRow("later published replaces the earlier")
        << feed(u" <entry><published>2017-01-01T0</published><published>bad</published></entry>\n"_s
                u" <entry><published>2015-05-05T0</published></entry>\n"_s)
        << "2015/05/05";
    QTest::newRow("not a single text") << feed(u" <entry><published><b>2016-01-01T0</b></published></entry>\n"_s)
                                       << "";
    QTest::newRow("malformed XML") << u"<feed><entry>"_s << "";
    QTest::newRow("HTML") << u"<html><body><p>503<br></body></html>"_s << "";
    QTest::newRow("empty body") << QString() << "";
}

void TestFeedScan::latestDate()
{
    QFETCH(QString, reply);
    QFETCH(QString, date);
    XmlDocument doc;
    QCOMPARE(FeedScan::latestDate(doc, reply).value_or(QString()), date);
}

void TestFeedScan::sortsLikeTheList()
{
    QStringList lines{u"2016/03/01\tA\ta"_s, u"2016/03/20\tB\tb"_s, u"2016/03/20\tC\tc"_s, u"2016/03/20\tb\tb2"_s};
    FeedScan::sortLines(lines);
    QCOMPARE(lines.first(), u"2016/03/01\tA\ta"_s);
    QCOMPARE(lines.last(), u"2016/03/20\tC\tc"_s);
    // b and B sort together, ignoring case.
    QVERIFY(lines.indexOf(u"2016/03/20\tb\tb2"_s) >= 1 && lines.indexOf(u"2016/03/20\tb\tb2"_s) <= 2);
}

void TestFeedScan::feedPageWhole()
{
    XmlDocument doc;
    doc.load(feed(entry(u"春 &amp; &lt;夏&gt;"_s, u"https://h/watch?v=a&amp;x=&quot;1&quot;"_s, u"2016-03-24T04:47:09+00:00"_s) +
                  entry(u"no link"_s, u"https://h/channel/x"_s, u"2016-03-25"_s)));
    const QString page = FeedScan::feedPage(u"料理 & くらし"_s, doc);
    const QStringList expected{
        u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"_s,
        u"<html lang=\"ja\">"_s,
        u"<head>"_s,
        u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"_s,
        u"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">"_s,
        u"</head>"_s,
        u"<body>"_s,
        u"<br>"_s,
        u"<br>"_s,
        u"<p><b><font size=\"+1\">料理 &amp; くらし</font></b></p>"_s,
        u"<hr>"_s,
        u"<br>"_s,
        u"<p><b><font size=\"+1\"><a href=\"https://h/watch?v=a&amp;x=&quot;1&quot;\">春 &amp; &lt;夏&gt;</a></font></b><br>2016/03/24</p><br>"_s,
        u"<p><b><font size=\"+1\"><a href=\"\">no link</a></font></b><br></p><br>"_s,
        u"</body>"_s,
        u"</html>"_s,
    };
    QCOMPARE(page, expected.join(u"\r\n"_s) + u"\r\n"_s);
}

void TestFeedScan::feedPageEncoding()
{
    XmlDocument doc;
    doc.load(feed(QString()));
    const FeedScan::EncodedPage sjis = FeedScan::encodeFeedPage(FeedScan::feedPage(u"音楽"_s, doc));
    QCOMPARE(sjis.charset, QByteArray("Shift_JIS"));
    QVERIFY(sjis.bytes.contains("charset=Shift_JIS"));
    QVERIFY(sjis.bytes.contains(QByteArray::fromHex("89b98a79"))); // 音楽 in code page 932
    const FeedScan::EncodedPage utf8 = FeedScan::encodeFeedPage(FeedScan::feedPage(u"旅するチャンネル🚃"_s, doc));
    QCOMPARE(utf8.charset, QByteArray("UTF-8"));
    QVERIFY(utf8.bytes.contains("charset=UTF-8"));
    QVERIFY(utf8.bytes.contains(u"🚃"_s.toUtf8()));
    // A title that reads like the declaration decides nothing.
    const FeedScan::EncodedPage titled = FeedScan::encodeFeedPage(FeedScan::feedPage(u"charset=UTF-8 の設定方法"_s, doc));
    QCOMPARE(titled.charset, QByteArray("Shift_JIS"));
    QCOMPARE(TextFile::fromCp932(titled.bytes), FeedScan::feedPage(u"charset=UTF-8 の設定方法"_s, doc));
}

// A feed is outside text: whatever it holds, the page shows it and runs nothing.
void TestFeedScan::feedTextIsNeverMarkup_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("shownLine");
    QTest::newRow("markup in the date")
        << entry(u"t"_s, u"https://h/watch?v=a"_s, u"&lt;img src=x onerror=alert(1)&gt;T00:00"_s)
        << u"<p><b><font size=\"+1\"><a href=\"https://h/watch?v=a\">t</a></font></b><br>&lt;img src=x onerror=alert(1)&gt;</p><br>"_s;
    QTest::newRow("a script address as the link")
        << entry(u"t"_s, u"javascript:alert(1)//watch?v=a"_s, u"2016-03-24T04:47:09+00:00"_s)
        << u"<p><b><font size=\"+1\"><a href=\"\">t</a></font></b><br>2016/03/24</p><br>"_s;
    QTest::newRow("an upper-case web address stays")
        << entry(u"t"_s, u"HTTPS://h/watch?v=a"_s, u"2016-03-24T04:47:09+00:00"_s)
        << u"<p><b><font size=\"+1\"><a href=\"HTTPS://h/watch?v=a\">t</a></font></b><br>2016/03/24</p><br>"_s;
}

void TestFeedScan::feedTextIsNeverMarkup()
{
    QFETCH(QString, entries);
    QFETCH(QString, shownLine);
    XmlDocument doc;
    doc.load(feed(entries));
    const QStringList lines = FeedScan::feedPage(u"ch"_s, doc).split(u"\r\n"_s);
    QVERIFY2(lines.contains(shownLine), qPrintable(lines.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestFeedScan)
#include "tst_feedscan.moc"
