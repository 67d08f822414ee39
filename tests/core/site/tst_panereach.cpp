#include "site/panereach.h"

#include "config/deploysettings.h"

#include <QUrl>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPaneReach : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inPane_data();
    void inPane();
    void handedOut_data();
    void handedOut();
    void unsetPagesWidenNothing();
};

namespace {

DeploySettings settings()
{
    DeploySettings s;
    s.siteHost = u"www.youtube.com"_s;
    s.siteDomain = u"youtube.com"_s;
    s.downloadServiceUrl = u"https://dl.example.net/convert?x=1"_s;
    s.adLinkUrl = u"http://ads.example.org/"_s;
    s.updateFolderUrl = u"https://maker.example.jp/pocoplay/"_s;
    return s;
}

} // namespace

void TestPaneReach::inPane_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("inPane");
    QTest::newRow("the site's host") << u"https://www.youtube.com/watch?v=abc"_s << true;
    QTest::newRow("host in capitals, trailing dot") << u"https://WWW.YouTube.com./"_s << true;
    QTest::newRow("the bare domain") << u"https://youtube.com/"_s << true;
    QTest::newRow("mobile pages") << u"https://m.youtube.com/watch?v=abc"_s << true;
    QTest::newRow("consent page") << u"https://consent.youtube.com/m?continue=x"_s << true;
    QTest::newRow("short link") << u"https://youtu.be/abc"_s << true;
    QTest::newRow("player page") << u"https://io.github.pocoplay/player"_s << true;
    QTest::newRow("download service") << u"https://dl.example.net/other"_s << true;
    QTest::newRow("advertisement link") << u"http://ads.example.org/x"_s << true;
    QTest::newRow("version page") << u"https://maker.example.jp/pocoplay/news.html"_s << true;
    QTest::newRow("engine's blank page") << u"about:blank"_s << true;
    QTest::newRow("a document of the program's") << u"data:text/html,<p>feed</p>"_s << true;
    QTest::newRow("another site") << u"https://example.com/"_s << false;
    QTest::newRow("sign-in") << u"https://accounts.google.com/ServiceLogin"_s << false;
    QTest::newRow("a name ending like the site") << u"https://evilyoutube.com/"_s << false;
    QTest::newRow("the site's name as a subdomain") << u"https://www.youtube.com.evil.example/"_s << false;
    QTest::newRow("the site's name as user info") << u"https://www.youtube.com@evil.example/"_s << false;
    QTest::newRow("another subdomain") << u"https://studio.youtube.com/"_s << false;
    QTest::newRow("a local file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("ftp") << u"ftp://www.youtube.com/"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
}

void TestPaneReach::inPane()
{
    QFETCH(QString, address);
    QFETCH(bool, inPane);
    QCOMPARE(PaneReach(settings()).inPane(QUrl(address)), inPane);
}

void TestPaneReach::handedOut_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("handedOut");
    QTest::newRow("https") << u"https://example.com/a"_s << true;
    QTest::newRow("http") << u"http://example.com/a"_s << true;
    QTest::newRow("mail") << u"mailto:someone@example.com"_s << true;
    QTest::newRow("a local file") << u"file:///home/user/x.html"_s << false;
    QTest::newRow("an app's scheme") << u"vnd.youtube:abc"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("no host") << u"https:///path"_s << false;
}

void TestPaneReach::handedOut()
{
    QFETCH(QString, address);
    QFETCH(bool, handedOut);
    QCOMPARE(PaneReach::handedOut(QUrl(address)), handedOut);
}

// The test service's site host carries a port; empty pages (the built-in
// settings name none) must not let in an empty host.
void TestPaneReach::unsetPagesWidenNothing()
{
    DeploySettings s;
    s.siteHost = u"127.0.0.1:8443"_s;
    const PaneReach reach(s);
    QCOMPARE(reach.hosts(), QStringList({u"127.0.0.1"_s, u"io.github.pocoplay"_s}));
    QVERIFY(reach.inPane(QUrl(u"https://127.0.0.1:8443/watch?v=x"_s)));
    QVERIFY(!reach.inPane(QUrl(u"https://localhost:8443/"_s)));
    QVERIFY(!reach.inPane(QUrl(u"https:///x"_s)));
}

QTEST_GUILESS_MAIN(TestPaneReach)
#include "tst_panereach.moc"
