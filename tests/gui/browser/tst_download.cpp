#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "fakesite.h"
#include "guitest.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "config/playlistfile.h"
#include "text/toolstd.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fillsEveryMatchingFieldAtOnce_data();
    void fillsEveryMatchingFieldAtOnce();
    void refusingPageGetsTwentyPasses();
    void notAVideoPage();
    void noServiceConfigured();
    void valuesReachThePageAsData();
    void noDocumentMatchesNothing();
    void lateAnswerOfABusyPageIsDropped();
    void attributesComparedAsWritten();
    void afterAStoppedPlayback();

private:
    void show(const QString& address);

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    QString m_savedCwd;
};

void TestDownload::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
}

void TestDownload::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
    m_window = startWindow(*m_folder);
    m_window->navigator().navigateSettleMs = 1000; // the page is committed, not yet loaded, when it arrives
    m_window->navigator().autoInputCheckWaitMs = 100;
    m_window->navigator().autoInputRetryWaitMs = 50;
    m_window->show();
}

void TestDownload::cleanup()
{
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

void TestDownload::show(const QString& address)
{
    m_window->navigator().WebBrowser1()->Navigate(address);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL(), address, 60000);
    // A watch page reached anew is loaded once more; on a slow machine that
    // reload would still be due when the download page is opened.
    if (address.contains(u"/watch?"_s))
        QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().mstrNowURL(), address, 60000);
}

void TestDownload::fillsEveryMatchingFieldAtOnce_data()
{
    QTest::addColumn<QString>("shown");
    QTest::newRow("watch page") << "https://%1/watch?v=fsMusic0001&t=30";
    QTest::newRow("player page hands over its watch address") << "http://%1/embed/fsMusic0001?rel=0&autoplay=1";
}

void TestDownload::fillsEveryMatchingFieldAtOnce()
{
    QFETCH(QString, shown);
    show(shown.arg(m_site->hostPort()));
    m_site->clearRequests();
    m_window->navigator().bMP3Click();
    const QString watch = m_site->httpsBase() + u"/watch?v=fsMusic0001"_s;
    QCOMPARE(m_site->requestsTo(QUrl(m_site->downloadServiceUrl()).path()).size(), 1); // no reload
    const QString values = evaluateInPage(m_window->navigator().WebBrowser1(),
                                    u"['track1','track2','trackHidden','other'].map(function (i) {"
                                    u" return document.getElementById(i).value; }).join('|')"_s).toString();
    QCOMPARE(values, watch + u'|' + watch + u"||"_s);
    QVERIFY(Messages::history().isEmpty());
}

void TestDownload::refusingPageGetsTwentyPasses()
{
    m_folder->pointAt(*m_site, u"[download]\nservice_url="_s + m_site->httpBase() + u"/download/stubborn"_s);
    m_window = startWindow(*m_folder);
    m_window->navigator().navigateSettleMs = 100;
    m_window->navigator().autoInputCheckWaitMs = 150;
    m_window->navigator().autoInputRetryWaitMs = 10;
    m_window->show();
    show(m_site->httpsBase() + u"/watch?v=fsCook00001"_s);
    m_site->clearRequests();
    m_window->navigator().bMP3Click();
    // The first load, then one reload after each of the twenty failed checks.
    QCOMPARE(m_site->requestsTo(u"/download/stubborn"_s).size(), 21);
    QVERIFY(Messages::history().isEmpty());
}

void TestDownload::notAVideoPage()
{
    show(m_site->httpsBase() + u"/channel/UCfakesiteMusic000000001/videos"_s);
    m_site->clearRequests();
    m_window->navigator().bMP3Click();
    QCOMPARE(Messages::history().value(0).text, u"現在表示されているページは Youtube動画ページではありません"_s);
    QVERIFY(m_site->requestsTo(QUrl(m_site->downloadServiceUrl()).path()).isEmpty());
}

void TestDownload::noServiceConfigured()
{
    m_folder->pointAt(*m_site, u"[download]\nservice_url="_s);
    m_window = startWindow(*m_folder);
    m_window->show();
    show(m_site->httpsBase() + u"/watch?v=fsCook00001"_s);
    m_window->navigator().bMP3Click();
    QCOMPARE(Messages::history().value(0).text, u"ダウンロードサービスが設定されていません."_s);
}

void TestDownload::valuesReachThePageAsData()
{
    QVERIFY(m_window->navigator().WaitNavigate(m_site->downloadServiceUrl()));
    const QString hostile = u"x\"); window.pwned = 1; (\"\\ </script><script>window.pwned=2</script>"_s;
    m_window->navigator().AutoInput(u"input"_s, u"text"_s, u"track"_s, hostile);
    QVERIFY(m_window->navigator().AutoInputCheck(u"input"_s, u"text"_s, u"track"_s, hostile));
    QVERIFY(!m_window->navigator().AutoInputCheck(u"input"_s, u"text"_s, u"track"_s, u"x"_s));
    QVERIFY(!m_window->navigator().AutoInputCheck(u"input"_s, u"hidden"_s, u"other"_s, hostile));
    QCOMPARE(evaluateInPage(m_window->navigator().WebBrowser1(), u"String(window.pwned)"_s).toString(), u"undefined"_s);
}

void TestDownload::noDocumentMatchesNothing()
{
    m_window->navigator().AutoInput(u"input"_s, u"text"_s, u"track"_s, u"v"_s);
    QVERIFY(!m_window->navigator().AutoInputCheck(u"input"_s, u"text"_s, u"track"_s, u"v"_s));
}

// A page that keeps its script thread busy answers after the wait gave up;
// that answer must not land in the finished call.
void TestDownload::lateAnswerOfABusyPageIsDropped()
{
    QVERIFY(m_window->navigator().WaitNavigate(m_site->downloadServiceUrl()));
    m_window->navigator().pageScriptWaitMs = 300;
    m_window->navigator().WebBrowser1()->page()->runJavaScript(
        u"setTimeout(function () { var t = Date.now(); while (Date.now() - t < 4000) {} }, 0);"_s);
    // Busy for long after the check's 300 ms, even on a slow machine.
    QTest::qWait(100);
    QVERIFY(!m_window->navigator().AutoInputCheck(u"input"_s, u"text"_s, u"track"_s, u""_s));
    // The answer comes meanwhile, into state of its own; the page answers again after.
    QTest::qWait(4500);
    m_window->navigator().pageScriptWaitMs = 5000;
    QVERIFY(m_window->navigator().AutoInputCheck(u"input"_s, u"text"_s, u"track"_s, u""_s));
}

// An input without a type, or of type "TEXT", is a text field to the engine
// but not to the comparison, which takes the attributes as written.
void TestDownload::attributesComparedAsWritten()
{
    FakeBehaviour fields;
    fields.body = "<html><body><form>"
                  "<input name=\"track\" id=\"untyped\">"
                  "<input type=\"TEXT\" name=\"track\" id=\"upper\">"
                  "<input type=\"text\" name=\"track\" id=\"exact\">"
                  "</form></body></html>";
    m_site->setBehaviour(u"/download/fields"_s, fields);
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpBase() + u"/download/fields"_s));
    m_window->navigator().AutoInput(u"input"_s, u"text"_s, u"track"_s, u"v"_s);
    QCOMPARE(evaluateInPage(m_window->navigator().WebBrowser1(), u"['untyped','upper','exact'].map(function (i) {"
                                                  u" return document.getElementById(i).value; }).join('|')"_s)
                 .toString(),
             u"||v"_s);
    QVERIFY(m_window->navigator().AutoInputCheck(u"input"_s, u"text"_s, u"track"_s, u"v"_s));
    QVERIFY(!m_window->navigator().AutoInputCheck(u"input"_s, u"TEXT"_s, u"track"_s, u"v"_s));
    // A missing type reads as empty text.
    QVERIFY(m_window->navigator().AutoInputCheck(u"input"_s, u""_s, u"track"_s, u""_s));
}

// A stop ends its playback and nothing after it: another result picked
// then is handed over as after a fresh start. The service's page comes
// later than a pass's check, so a wait that gives up at once shows.
void TestDownload::afterAStoppedPlayback()
{
    m_window->context().mstrGApiKey = u"testkey"_s;
    control<KeyEdit>(*m_window, "eKwd")->setText(u"ゲーム"_s);
    m_window->searchBox().bYkensakuClick();
    auto* results = control<QComboBox>(*m_window, "cboMv");
    QVERIFY(results->count() >= 2);
    const auto watchOf = [&](int result) {
        return m_site->httpsBase() + u"/watch?v="_s + GetTabItem(m_window->searchBox().mlstVideoList().at(result), 2);
    };
    // The first result's page settles (it is loaded once more) before the list plays.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().mstrNowURL(), watchOf(0), 60000);

    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)), {u"動画1\tv1\tch\tUC\t100"_s});
    m_window->playlist().Read_MovieList();
    m_window->player().playbackTickMs = 50;
    QTimer stop;
    stop.setInterval(5);
    connect(&stop, &QTimer::timeout, this, [&] {
        if (control<QSlider>(*m_window, "TrackBar1")->value() >= 1)
            control<QPushButton>(*m_window, "b2")->click();
    });
    stop.start();
    control<QPushButton>(*m_window, "b1")->click();
    stop.stop();
    QVERIFY(control<QPushButton>(*m_window, "b1")->isEnabled());

    results->setCurrentIndex(1);
    Q_EMIT results->activated(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL(), watchOf(1), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().mstrNowURL(), watchOf(1), 60000);

    const QString service = QUrl(m_site->downloadServiceUrl()).path();
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = 3000;
    m_site->setBehaviour(service, slow);
    m_site->clearRequests();
    Messages::clearHistory();
    m_window->navigator().bMP3Click();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL(), m_site->downloadServiceUrl(), 60000);
    const QString values = evaluateInPage(m_window->navigator().WebBrowser1(),
                                          u"['track1','track2'].map(function (i) {"
                                          u" return document.getElementById(i).value; }).join('|')"_s)
                               .toString();
    const QString watch = watchOf(1);
    QCOMPARE(values, watch + u'|' + watch);
    QCOMPARE(m_site->requestsTo(service).size(), 1); // no reload
    QVERIFY(Messages::history().isEmpty());
}

POCOPLAY_GUI_TEST_MAIN(TestDownload)
#include "tst_download.moc"
