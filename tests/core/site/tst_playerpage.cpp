#include "site/playerpage.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestPlayerPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void embedOf_data();
    void embedOf();
    void iframeAddress();
    void pageHoldsTheFrameAndNothingOfTheId();
    void loadScript_data();
    void loadScript();
};

void TestPlayerPage::embedOf_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("videoId"); // empty: no player address
    QTest::addColumn<int>("start");
    QTest::newRow("the player address") << u"http://www.example.com:8443/embed/fsMusic0001?rel=0&autoplay=1"_s
                                        << u"fsMusic0001"_s << -1;
    QTest::newRow("after a seek") << u"http://www.example.com:8443/embed/abc?rel=0&autoplay=1&start=42"_s << u"abc"_s
                                  << 42;
    QTest::newRow("over https, host in capitals") << u"https://WWW.example.com:8443/embed/abc"_s << u"abc"_s << -1;
    QTest::newRow("another host") << u"http://other.example.com/embed/abc"_s << QString() << -1;
    QTest::newRow("another port") << u"http://www.example.com/embed/abc"_s << QString() << -1;
    QTest::newRow("a watch page") << u"http://www.example.com:8443/watch?v=abc"_s << QString() << -1;
    QTest::newRow("no ID") << u"http://www.example.com:8443/embed/"_s << QString() << -1;
    QTest::newRow("a deeper path") << u"http://www.example.com:8443/embed/a/b"_s << QString() << -1;
    QTest::newRow("a start that is no number") << u"http://www.example.com:8443/embed/abc?start=x"_s << u"abc"_s << -1;
}

void TestPlayerPage::embedOf()
{
    QFETCH(QString, address);
    QFETCH(QString, videoId);
    QFETCH(int, start);
    const auto e = PlayerPage::embedOf(address, u"www.example.com:8443"_s);
    QCOMPARE(bool(e), !videoId.isEmpty());
    if (!e)
        return;
    QCOMPARE(e->videoId, videoId);
    QCOMPARE(e->startSeconds, start);
}

void TestPlayerPage::iframeAddress()
{
    QCOMPARE(PlayerPage::iframeAddress(u"www.example.com"_s, {u"fsMusic0001"_s, -1}),
             u"https://www.example.com/embed/fsMusic0001?rel=0&autoplay=1&enablejsapi=1&origin=https://io.github.pocoplay"_s);
    QCOMPARE(PlayerPage::iframeAddress(u"h:1"_s, {u"abc"_s, 30}),
             u"https://h:1/embed/abc?rel=0&autoplay=1&enablejsapi=1&origin=https://io.github.pocoplay&start=30"_s);
}

// A video ID comes from a list file: whatever it holds stays inside the
// frame's address and cannot become markup or another address.
void TestPlayerPage::pageHoldsTheFrameAndNothingOfTheId()
{
    const QString page = PlayerPage::html(u"h"_s, {u"a\"><script>x()</script>?x=1&y"_s, -1}, u"7'</script>"_s);
    QCOMPARE(page.count(u"<iframe"_s), 1);
    QCOMPARE(page.count(u"<script"_s), 2); // ours, and the site's API
    QCOMPARE(page.count(u"</script>"_s), 2);
    // The report names the ID and the mark as strings of plain characters.
    QVERIFY(page.contains(u"videoId: \"a\\u0022\\u003e\\u003cscript\\u003ex\\u0028\\u0029\\u003c\\u002fscript"_s));
    QVERIFY(page.contains(u"token: \"7\\u0027\\u003c\\u002fscript\\u003e\""_s));
    QVERIFY(page.contains(u"src=\"https://h/embed/a%22%3E%3Cscript%3Ex%28%29%3C%2Fscript%3E%3Fx%3D1%26y?rel=0&amp;autoplay=1"_s));
    QVERIFY(page.contains(u"referrerpolicy=\"strict-origin-when-cross-origin\""_s));
    QVERIFY(page.contains(u"allow=\"autoplay; encrypted-media; fullscreen; picture-in-picture\" allowfullscreen"_s));
    QVERIFY(page.contains(u"<script src=\"https://h/iframe_api\"></script>"_s));
}

// The script that hands the next row to a shown page's player: the ID and
// the mark as plain strings, whatever they hold, and the start second.
void TestPlayerPage::loadScript_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("script");
    QTest::newRow("from the start") << u"fsMusic0001"_s << -1
                                    << u"typeof pocoplayLoad === 'function' && pocoplayLoad(\"fsMusic0001\", -1, \"9\")"_s;
    QTest::newRow("after a seek") << u"v_1-x"_s << 42
                                  << u"typeof pocoplayLoad === 'function' && pocoplayLoad(\"v_1-x\", 42, \"9\")"_s;
    QTest::newRow("an ID that would end the string")
        << u"a\"); x('"_s << 0
        << u"typeof pocoplayLoad === 'function' && pocoplayLoad(\"a\\u0022\\u0029\\u003b\\u0020x\\u0028\\u0027\", 0, \"9\")"_s;
}

void TestPlayerPage::loadScript()
{
    QFETCH(QString, id);
    QFETCH(int, start);
    QFETCH(QString, script);
    QCOMPARE(PlayerPage::loadScript({id, start}, u"9"_s), script);
}

QTEST_GUILESS_MAIN(TestPlayerPage)
#include "tst_playerpage.moc"
