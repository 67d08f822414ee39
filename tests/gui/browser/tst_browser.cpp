#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "fakesite.h"
#include "guitest.h"
#include "peers.h"
#include "ui/keyedit.h"
#include "ui/messages.h"
#include "base/pendinganswer.h"
#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "rules/playbackplan.h"
#include "base/glrenderer.h"
#include "ui/viewdrawing.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QWebEngineProfile>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool anyDialogVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QDialog*>(w))
            return true;
    }
    return false;
}

// A named pipe given as the roots file. Nothing should ever wait on it for a
// writer; should something do, a writer comes and goes after a deadline, so
// that the test fails rather than hangs, and says so.
class RootsPipe
{
public:
    RootsPipe() : m_path(m_dir.filePath(u"roots.pem"_s))
    {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        m_release = std::thread([this] {
            QDeadlineTimer deadline(20000);
            while (!m_done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!deadline.hasExpired())
                    continue;
                const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_waitedOn = true;
                    ::close(fd);
                }
            }
        });
    }
    ~RootsPipe()
    {
        m_done = true;
        m_release.join();
    }
    bool made() const { return m_made; }
    const QString& path() const { return m_path; }
    bool waitedOn() const { return m_waitedOn; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_waitedOn{false};
    std::thread m_release;
};
// The desktop's browser got `page` alone, and the status bar says so.
void handedToTheDesktop(const StandInBrowser& desktop, const QLabel& status, const QString& page)
{
    QCOMPARE(desktop.opened(), QStringList{QUrl(page).toString()});
    QVERIFY(status.text().startsWith(u"ブラウザで開きました: "_s));
}
} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void navigateCompleteOncePerNavigation_data();
    void navigateCompleteOncePerNavigation();
    void waitNavigateArrives();
    void waitNavigateTimesOut();
    void waitNavigateWithStopRequestSet();
    void arrivalComesBeforeAStalledImage();
    void stopOrAFailedLoadIsNoArrival_data();
    void stopOrAFailedLoadIsNoArrival();
    void addressBoxFollowsInPageChanges();
    void watchPageReloadedOncePerAddress();
    void noReloadAfterWaitNavigateButAddressFollows();
    void enterInAddressBoxReloadsAndBackWithoutHistoryIsQuiet();
    void silentModeAnswersDialogs();
    void playerPageEnclosesTheEmbed();
    void nextPlayerAddressGoesToTheSamePage();
    void playerPageLoadedAgainWhenItCrashed();
    void newWindowOpensInThePane();
    void certificateTrustedOnlyThroughExtraRoots();
    void rootsThatAreNoFileHoldNothingUp();
    void pagesGetNoPermissions();
    void pageOutsideTheSiteGoesToTheDesktop_data();
    void pageOutsideTheSiteGoesToTheDesktop();
    void aPageAskingAgainAndAgainHandsOutOne();
    void noBoxOverTheAddressAPageAskedFor();
    void framesOfOtherHostsLoadInThePage();
    void consentChoiceKeptAcrossStarts();
    void shownPageOpensInTheDesktop_data();
    void shownPageOpensInTheDesktop();
    void windowStaysRasterOnSoftwareOpenGl();

private:
    int loadsOf(const QString& path, const QString& v = {}) const;
    // The player page's report, when it says its player is ready and it
    // carries the mark of the page last handed over.
    std::optional<PlaybackPlan::PlayerReport> readyReport() const;
    void serveStalledImagePage();

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    QString m_savedCwd;
};

// /pages/withimage: a page whose one image never comes.
void TestBrowser::serveStalledImagePage()
{
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(u"/pages/stalled.png"_s, stall);
    FakeBehaviour page;
    page.body = "<html><body><p id=\"here\">here</p><img src=\"/pages/stalled.png\"></body></html>";
    m_site->setBehaviour(u"/pages/withimage"_s, page);
}

int TestBrowser::loadsOf(const QString& path, const QString& v) const
{
    int n = 0;
    for (const FakeRequest& r : m_site->requestsTo(path)) {
        if (v.isEmpty() || r.query.queryItemValue(u"v"_s) == v)
            ++n;
    }
    return n;
}

void TestBrowser::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    m_window = startWindow(*m_folder);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestBrowser::cleanupTestCase()
{
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

void TestBrowser::init()
{
    m_site->clearBehaviours();
    m_site->clearRequests();
    m_window->context().CancelF = false;
    m_window->navigator().handOutPaceMs = 0;
    Messages::clearHistory();
}

void TestBrowser::navigateCompleteOncePerNavigation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("new address") << "new";
    QTest::newRow("same address again") << "same";
    QTest::newRow("reload") << "reload";
    QTest::newRow("failed load") << "failed";
    QTest::newRow("address change inside the page") << "push";
    QTest::newRow("reload while an image still loads") << "reload-stalled";
}

void TestBrowser::navigateCompleteOncePerNavigation()
{
    QFETCH(QString, kind);
    QWebEngineProfile profile;
    BrowserPane pane(&profile, nullptr);
    pane.browserPage()->trustExtraRoots(FakeSite::caFile());
    pane.resize(800, 600);
    pane.show();
    QSignalSpy complete(&pane, &BrowserPane::navigateComplete);
    QSignalSpy finished(&pane, &BrowserPane::downloadComplete);

    serveStalledImagePage();
    const bool stalled = kind == u"reload-stalled"_s;
    const QString first = m_site->httpsBase() + (stalled ? u"/pages/withimage"_s : u"/pages/slow?ms=10"_s);
    pane.Navigate(first);
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 60000);
    if (!stalled)
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    complete.clear();
    finished.clear();

    if (kind == u"new"_s)
        pane.Navigate(m_site->httpsBase() + u"/"_s);
    else if (kind == u"same"_s)
        pane.Navigate(first);
    else if (kind == u"reload"_s || stalled)
        pane.Refresh();
    else if (kind == u"failed"_s)
        pane.Navigate(u"http://127.0.0.1:%1/"_s.arg(FakeSite::closedPort()));
    else
        pane.page()->runJavaScript(u"history.pushState(null, '', '/watch?v=pushed0001')"_s);

    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 60000);
    // No second event for the same navigation.
    QTest::qWait(1000);
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.first().at(1).toBool(), kind != u"failed"_s);
    if (kind == u"push"_s)
        QVERIFY(pane.LocationURL().endsWith(u"/watch?v=pushed0001"_s));
    else if (!stalled)
        QCOMPARE(finished.count(), 1);
}

void TestBrowser::waitNavigateArrives()
{
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/slow?ms=1000"_s));
    // The page's arrival, then three more seconds for it to finish.
    QVERIFY(clock.elapsed() >= 4000);
    QVERIFY(m_window->navigator().blnNaviOk());
    QVERIFY(!m_window->navigator().TimerTimeout()->isActive());
    QVERIFY(control<KeyEdit>(*m_window, "eURL")->text().contains(u"/pages/slow"_s));
}

void TestBrowser::waitNavigateTimesOut()
{
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(u"/pages/never"_s, stall);
    m_window->navigator().TimerTimeout()->setInterval(1500);
    QElapsedTimer clock;
    clock.start();
    const bool arrived = m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/never"_s);
    m_window->navigator().TimerTimeout()->setInterval(60000);
    QVERIFY(!arrived);
    QVERIFY(m_window->navigator().blnTimeOut());
    QVERIFY(clock.elapsed() >= 1500);
    QVERIFY(!m_window->navigator().TimerTimeout()->isActive());
    m_window->navigator().WebBrowser1()->Stop();
}

void TestBrowser::waitNavigateWithStopRequestSet()
{
    m_window->context().CancelF = true;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/slow?ms=8000"_s));
    QVERIFY(clock.elapsed() < 8000); // it did not wait for the page, which comes only then
    QVERIFY(m_window->context().CancelF);      // and left the request set
    // The pane still shows the page when it arrives.
    QTRY_VERIFY_WITH_TIMEOUT(control<KeyEdit>(*m_window, "eURL")->text().contains(u"/pages/slow"_s), 60000);
    m_window->context().CancelF = false;
}

// The page is there as soon as its document is: an image that never comes
// neither holds the wait nor delays the event.
void TestBrowser::arrivalComesBeforeAStalledImage()
{
    serveStalledImagePage();
    m_window->navigator().TimerTimeout()->setInterval(20000);
    m_window->navigator().navigateSettleMs = 100;
    QElapsedTimer clock;
    clock.start();
    const bool arrived = m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/withimage"_s);
    const qint64 took = clock.elapsed();
    m_window->navigator().TimerTimeout()->setInterval(60000);
    m_window->navigator().navigateSettleMs = 3000;
    QVERIFY(arrived);
    QVERIFY2(took < 15000, qPrintable(QString::number(took))); // not the wait's limit
    QVERIFY(m_site->waitForRequest(u"/pages/stalled.png"_s, 15000)); // the image is still on its way
    m_window->navigator().WebBrowser1()->Stop();
}

void TestBrowser::stopOrAFailedLoadIsNoArrival_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("stop button during the wait") << "stop";
    QTest::newRow("connection refused") << "refused";
}

// Stop ends the loading, not the wait; an error page is no page that came.
void TestBrowser::stopOrAFailedLoadIsNoArrival()
{
    QFETCH(QString, kind);
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(u"/pages/never"_s, stall);
    const QString address = kind == u"stop"_s ? m_site->httpsBase() + u"/pages/never"_s
                                               : u"http://127.0.0.1:%1/"_s.arg(FakeSite::closedPort());
    if (kind == u"stop"_s)
        QTimer::singleShot(500, m_window.get(), [this] { m_window->navigator().bStopClick(); });
    m_window->navigator().TimerTimeout()->setInterval(2500);
    const bool arrived = m_window->navigator().WaitNavigate(address);
    m_window->navigator().TimerTimeout()->setInterval(60000);
    QVERIFY(!arrived);
    QVERIFY(m_window->navigator().blnTimeOut());
    QVERIFY(!m_window->navigator().blnNaviOk());
}

// The site changes its address without loading a page; the box follows,
// also after a page wait has left the handler disconnected.
void TestBrowser::addressBoxFollowsInPageChanges()
{
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/slow?ms=1"_s));
    m_window->navigator().WebBrowser1()->page()->runJavaScript(u"history.pushState(null, '', '/watch?v=pushed0002')"_s);
    QTRY_COMPARE_WITH_TIMEOUT(control<KeyEdit>(*m_window, "eURL")->text(), m_site->httpsBase() + u"/watch?v=pushed0002"_s, 60000);
    m_window->navigator().WebBrowser1()->page()->runJavaScript(u"history.back()"_s);
    QTRY_COMPARE_WITH_TIMEOUT(control<KeyEdit>(*m_window, "eURL")->text(), m_site->httpsBase() + u"/pages/slow?ms=1"_s, 60000);
}

void TestBrowser::watchPageReloadedOncePerAddress()
{
    // A fresh window has the handler connected and has reloaded nothing yet.
    ProgramFolder folder;
    folder.pointAt(*m_site);
    const auto window = startWindow(folder);
    TfrmMain& w = *window;
    w.show();
    const QString a = m_site->httpsBase() + u"/watch?v=fsMusic0001"_s;
    const QString b = m_site->httpsBase() + u"/watch?v=fsCook00001"_s;

    w.navigator().WebBrowser1()->Navigate(a);
    QTRY_COMPARE_WITH_TIMEOUT(loadsOf(u"/watch"_s, u"fsMusic0001"_s), 2, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(w.navigator().mstrNowURL(), a, 60000);

    w.navigator().WebBrowser1()->Navigate(a);
    QTRY_COMPARE_WITH_TIMEOUT(loadsOf(u"/watch"_s, u"fsMusic0001"_s), 3, 60000);
    QTest::qWait(3000);
    QCOMPARE(loadsOf(u"/watch"_s, u"fsMusic0001"_s), 3);

    w.navigator().WebBrowser1()->Navigate(b);
    QTRY_COMPARE_WITH_TIMEOUT(loadsOf(u"/watch"_s, u"fsCook00001"_s), 2, 60000);
    QDir::setCurrent(m_savedCwd);
}

void TestBrowser::noReloadAfterWaitNavigateButAddressFollows()
{
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/"_s));
    const QString c = m_site->httpsBase() + u"/watch?v=fsTrip00001"_s;
    m_window->navigator().WebBrowser1()->Navigate(c);
    QTRY_COMPARE_WITH_TIMEOUT(control<KeyEdit>(*m_window, "eURL")->text(), c, 60000);
    QTest::qWait(3000);
    QCOMPARE(loadsOf(u"/watch"_s, u"fsTrip00001"_s), 1);
}

void TestBrowser::enterInAddressBoxReloadsAndBackWithoutHistoryIsQuiet()
{
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/slow?ms=1"_s));
    m_site->clearRequests();
    control<KeyEdit>(*m_window, "eURL")->setFocus();
    QTest::keyClick(control<KeyEdit>(*m_window, "eURL"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_site->requestsTo(u"/pages/slow"_s).size(), 1, 60000);

    QWebEngineProfile profile;
    BrowserPane fresh(&profile, nullptr);
    fresh.GoBack();
    fresh.GoForward();
    fresh.Stop();
    fresh.Refresh();
    QTest::qWait(200);
    QVERIFY(Messages::history().isEmpty());
    QVERIFY(!anyDialogVisible());
}

void TestBrowser::silentModeAnswersDialogs()
{
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/dialogs"_s));
    QVERIFY(!anyDialogVisible());
    // The page's scripts went on after every dialog and after the error.
    QTRY_VERIFY_WITH_TIMEOUT(!evaluateInPage(m_window->navigator().WebBrowser1(), u"document.title"_s).toString().isEmpty(), 60000);
    const QString report = evaluateInPage(m_window->navigator().WebBrowser1(), u"document.title"_s).toString();
    QVERIFY2(report.contains(u"done"_s), qPrintable(report));
    QVERIFY(Messages::history().isEmpty());
}

// The site plays an embed only inside a page that encloses it: the pane
// shows the program's own player page, the engine names it in the Referer,
// and the rest of the program still sees the player address.
void TestBrowser::playerPageEnclosesTheEmbed()
{
    const QString embed = u"http://%1/embed/fsMusic0001?rel=0&autoplay=1&start=42"_s.arg(m_site->hostPort());
    BrowserPane* pane = m_window->navigator().WebBrowser1();
    QSignalSpy complete(pane, &BrowserPane::navigateComplete);
    QVERIFY(m_window->navigator().WaitNavigate(embed));
    QVERIFY(m_site->waitForRequest(u"/embed/fsMusic0001"_s, 10000));
    const FakeRequest frame = m_site->requestsTo(u"/embed/fsMusic0001"_s).first();
    QVERIFY(frame.tls);
    QCOMPARE(frame.header("Referer"), QByteArray("https://io.github.pocoplay/"));
    QCOMPARE(frame.query.queryItemValue(u"enablejsapi"_s), u"1"_s);
    QCOMPARE(frame.query.queryItemValue(u"origin"_s, QUrl::FullyDecoded), u"https://io.github.pocoplay"_s);
    QCOMPARE(frame.query.queryItemValue(u"autoplay"_s), u"1"_s);
    QCOMPARE(frame.query.queryItemValue(u"rel"_s), u"0"_s);
    QCOMPARE(frame.query.queryItemValue(u"start"_s), u"42"_s);
    QVERIFY(m_site->waitForRequest(u"/iframe_api"_s, 10000)); // the site's API script, from the site
    QCOMPARE(pane->url(), QUrl(u"https://io.github.pocoplay/player"_s));
    QCOMPARE(pane->LocationURL(), embed);
    QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(), embed);
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.first().at(0).toString(), embed);
    // The player-mode check still knows the player page.
    m_window->player().bMvCeckClick();
    QCOMPARE(Messages::history().value(0).text, u"現在プレイヤーモード再生中です."_s);

    // A page of the site itself is shown as it is.
    const QString watch = m_site->httpsBase() + u"/watch?v=fsCook00001"_s;
    QVERIFY(m_window->navigator().WaitNavigate(watch));
    QCOMPARE(pane->url(), QUrl(watch));
    QCOMPARE(pane->LocationURL(), watch);
}

std::optional<PlaybackPlan::PlayerReport> TestBrowser::readyReport() const
{
    Navigator& nav = m_window->navigator();
    PendingAnswer answer;
    nav.askPlayer(answer);
    const std::optional<QVariant> got = answer.wait(5000);
    std::optional<PlaybackPlan::PlayerReport> r = got ? PlaybackPlan::parsePlayerReport(got->toString()) : std::nullopt;
    if (!r || !r->ready || r->token != nav.playerPageToken())
        return std::nullopt;
    return r;
}

// While the player page is shown, the next player address is handed to its
// player: the page is not loaded again, yet the rest of the program sees the
// new address arrive once, as a page of its own.
void TestBrowser::nextPlayerAddressGoesToTheSamePage()
{
    const QString first = u"http://%1/embed/fsMusic0001?rel=0&autoplay=1"_s.arg(m_site->hostPort());
    const QString next = u"http://%1/embed/fsMusic0002?rel=0&autoplay=1&start=30"_s.arg(m_site->hostPort());
    BrowserPane* pane = m_window->navigator().WebBrowser1();
    QVERIFY(m_window->navigator().WaitNavigate(first));
    QTRY_VERIFY_WITH_TIMEOUT(readyReport(), 30000);
    m_site->clearRequests();

    QSignalSpy complete(pane, &BrowserPane::navigateComplete);
    QVERIFY(m_window->navigator().WaitNavigate(next));
    QVERIFY(m_site->waitForRequest(u"/embed/fsMusic0002"_s, 10000));
    const FakeRequest frame = m_site->requestsTo(u"/embed/fsMusic0002"_s).first();
    QCOMPARE(frame.header("Referer"), QByteArray("https://io.github.pocoplay/"));
    QCOMPARE(frame.query.queryItemValue(u"enablejsapi"_s), u"1"_s);
    QCOMPARE(frame.query.queryItemValue(u"start"_s), u"30"_s);
    QTRY_VERIFY_WITH_TIMEOUT(readyReport(), 30000);
    QCOMPARE(readyReport()->videoId, u"fsMusic0002"_s);
    QVERIFY(readyReport()->currentTime >= 30);
    QCOMPARE(m_site->requestsTo(u"/iframe_api"_s).size(), 0); // the same page
    QCOMPARE(pane->url(), QUrl(u"https://io.github.pocoplay/player"_s));
    QCOMPARE(pane->LocationURL(), next);
    QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(), next);
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.first().at(0).toString(), next);
    QCOMPARE(complete.first().at(1).toBool(), true);
    m_window->player().bMvCeckClick();
    QCOMPARE(Messages::history().value(0).text, u"現在プレイヤーモード再生中です."_s);

    // Another page, then a player address: the player page is loaded anew.
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/watch?v=fsCook00001"_s));
    m_site->clearRequests();
    QVERIFY(m_window->navigator().WaitNavigate(first));
    QVERIFY(m_site->waitForRequest(u"/iframe_api"_s, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(readyReport(), 30000);
    QCOMPARE(readyReport()->videoId, u"fsMusic0001"_s);
    QCOMPARE(pane->LocationURL(), first);
}

// A player page whose renderer is gone has no player to take the next
// address: the page is loaded again, and its player answers for that address.
void TestBrowser::playerPageLoadedAgainWhenItCrashed()
{
    const QString first = u"http://%1/embed/fsMusic0001?rel=0&autoplay=1"_s.arg(m_site->hostPort());
    const QString next = u"http://%1/embed/fsMusic0002?rel=0&autoplay=1"_s.arg(m_site->hostPort());
    BrowserPane* pane = m_window->navigator().WebBrowser1();
    QVERIFY(m_window->navigator().WaitNavigate(first));
    QTRY_VERIFY_WITH_TIMEOUT(readyReport(), 30000);
    QSignalSpy ended(pane->page(), &QWebEnginePage::renderProcessTerminated);
    QVERIFY(pane->page()->renderProcessPid() > 0);
    ::kill(static_cast<pid_t>(pane->page()->renderProcessPid()), SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    m_site->clearRequests();

    QSignalSpy complete(pane, &BrowserPane::navigateComplete);
    QVERIFY(m_window->navigator().WaitNavigate(next));
    QVERIFY(m_site->waitForRequest(u"/iframe_api"_s, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(readyReport(), 30000);
    QCOMPARE(readyReport()->videoId, u"fsMusic0002"_s);
    QCOMPARE(pane->LocationURL(), next);
    QCOMPARE(complete.count(), 1);
}

void TestBrowser::newWindowOpensInThePane()
{
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/newwindow"_s));
    const QString before = m_window->navigator().WebBrowser1()->LocationURL();
    m_window->navigator().WebBrowser1()->page()->runJavaScript(
        u"window.open('/watch?v=fsCook00002', '_blank')"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL().contains(u"fsCook00002"_s), 60000);
    QVERIFY(before != m_window->navigator().WebBrowser1()->LocationURL());
}

void TestBrowser::certificateTrustedOnlyThroughExtraRoots()
{
    QWebEngineProfile profile;
    BrowserPane pane(&profile, nullptr);
    // This page was not told about the test CA: the load must fail.
    QSignalSpy finished(pane.page(), &QWebEnginePage::loadFinished);
    pane.Navigate(m_site->httpsBase() + u"/"_s);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QVERIFY(m_site->requestsTo(u"/"_s).isEmpty());
}

void TestBrowser::rootsThatAreNoFileHoldNothingUp()
{
    // A pipe named as the roots: a page that goes at once (a refused start)
    // does not wait for its read, and a certificate is answered, refused.
    RootsPipe pipe;
    QVERIFY(pipe.made());
    QWebEngineProfile profile;
    {
        BrowserPane gone(&profile, nullptr);
        gone.browserPage()->trustExtraRoots(pipe.path());
    }
    BrowserPane pane(&profile, nullptr);
    pane.browserPage()->trustExtraRoots(pipe.path());
    QSignalSpy finished(pane.page(), &QWebEnginePage::loadFinished);
    pane.Navigate(m_site->httpsBase() + u"/"_s);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QVERIFY(m_site->requestsTo(u"/"_s).isEmpty());
    QVERIFY(!pipe.waitedOn());
}

// The site needs none of them: each is denied without a word.
void TestBrowser::pagesGetNoPermissions()
{
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/newwindow"_s));
    m_window->navigator().WebBrowser1()->page()->runJavaScript(
        u"window.__asked = {};"
        u"Notification.requestPermission().then(function (p) { window.__asked.notify = p; });"
        u"navigator.clipboard.readText().then(function () { window.__asked.clip = 'read'; },"
        u"  function () { window.__asked.clip = 'refused'; });"
        u"navigator.geolocation.getCurrentPosition(function () { window.__asked.geo = 'given'; },"
        u"  function () { window.__asked.geo = 'refused'; });"_s);
    const QString asked = u"[window.__asked.notify, window.__asked.clip, window.__asked.geo].join('|')"_s;
    QTRY_VERIFY_WITH_TIMEOUT(!evaluateInPage(m_window->navigator().WebBrowser1(), asked).toString().contains(u"||"_s) &&
                                 !evaluateInPage(m_window->navigator().WebBrowser1(), asked).toString().endsWith(u'|'),
                             60000);
    QCOMPARE(evaluateInPage(m_window->navigator().WebBrowser1(), asked).toString(), u"denied|refused|refused"_s);
    QCOMPARE(evaluateInPage(m_window->navigator().WebBrowser1(), u"Notification.permission"_s).toString(), u"denied"_s);
    QVERIFY(!anyDialogVisible());
}

// Another host (the test service under the name "localhost") stands for
// every page off the site: the pane stays where it was and the desktop's
// browser gets the page, whichever way it was asked for.
void TestBrowser::pageOutsideTheSiteGoesToTheDesktop_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("handedOut");
    QTest::newRow("typed in the address box") << u"typed"_s << true;
    QTest::newRow("a link followed") << u"link"_s << true;
    QTest::newRow("a new window") << u"window"_s << true;
    QTest::newRow("the site's redirect") << u"redirect"_s << true;
    QTest::newRow("a local file typed") << u"file"_s << false;
}

void TestBrowser::pageOutsideTheSiteGoesToTheDesktop()
{
    QFETCH(QString, how);
    QFETCH(bool, handedOut);
    StandInBrowser desktop;
    const QString outside = u"https://localhost:%1/pages/outside?from=%2"_s.arg(m_site->port()).arg(how);
    FakeBehaviour links;
    links.body = u"<html><body><a id=\"out\" href=\"%1\">out</a></body></html>"_s.arg(outside).toUtf8();
    m_site->setBehaviour(u"/pages/links"_s, links);
    FakeBehaviour redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", outside.toUtf8()}};
    m_site->setBehaviour(u"/pages/away"_s, redirect);
    Navigator& nav = m_window->navigator();
    QVERIFY(nav.WaitNavigate(m_site->httpsBase() + u"/pages/links"_s));
    const QString before = nav.WebBrowser1()->LocationURL();
    auto* status = control<QLabel>(*m_window, "StatusPanel0");
    status->clear();

    if (how == u"typed"_s)
        nav.showAndNavigate(outside);
    else if (how == u"link"_s)
        nav.WebBrowser1()->page()->runJavaScript(u"document.getElementById('out').click()"_s);
    else if (how == u"window"_s)
        nav.WebBrowser1()->page()->runJavaScript(u"window.open('%1', '_blank')"_s.arg(outside));
    else if (how == u"redirect"_s)
        nav.Navigate(m_site->httpsBase() + u"/pages/away"_s);
    else
        nav.showAndNavigate(u"file:///etc/hostname"_s);

    QTRY_VERIFY_WITH_TIMEOUT(!status->text().isEmpty(), 30000);
    if (handedOut) {
        handedToTheDesktop(desktop, *status, outside);
    } else {
        QVERIFY(desktop.opened().isEmpty());
        QVERIFY(status->text().startsWith(u"このページは開けません: "_s));
    }
    QVERIFY(m_site->requestsTo(u"/pages/outside"_s).isEmpty());
    QCOMPARE(nav.WebBrowser1()->LocationURL(), before);
    QTRY_COMPARE(control<KeyEdit>(*m_window, "eURL")->text(), before);
}

// A page that sends itself off the site again and again opens one page of
// the desktop's browser, not one each time.
void TestBrowser::aPageAskingAgainAndAgainHandsOutOne()
{
    StandInBrowser desktop;
    Navigator& nav = m_window->navigator();
    nav.handOutPaceMs = 600000;
    NavigatorPeer::forgetHandOuts(nav);
    QSignalSpy refused(nav.WebBrowser1()->browserPage(), &BrowserPage::leftReach);
    FakeBehaviour page;
    page.body = u"<html><body><script>var n = 0; setInterval(function () {"
                u" location.href = 'https://localhost:%1/pages/outside?n=' + (n++); }, 50);"
                u"</script></body></html>"_s.arg(m_site->port()).toUtf8();
    m_site->setBehaviour(u"/pages/pushy"_s, page);
    nav.Navigate(m_site->httpsBase() + u"/pages/pushy"_s);
    QTRY_VERIFY_WITH_TIMEOUT(refused.count() >= 10, 60000);
    QCOMPARE(desktop.opened().size(), 1);
    nav.WaitNavigate(m_site->httpsBase() + u"/"_s);
}

// Without a browser the address a page asked for is shown to copy; the
// page asking on while the user reads it piles no box over that one.
void TestBrowser::noBoxOverTheAddressAPageAskedFor()
{
    const NoWebBrowser none;
    Navigator& nav = m_window->navigator();
    nav.handOutPaceMs = 200;
    NavigatorPeer::forgetHandOuts(nav);
    QSignalSpy refused(nav.WebBrowser1()->browserPage(), &BrowserPage::leftReach);
    Messages::setResponder(nullptr);
    const auto restore = qScopeGuard([] { Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; }); });
    auto addressBoxes = [] {
        QList<QDialog*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == u"addressBox"_s)
                boxes.append(static_cast<QDialog*>(w));
        }
        return boxes;
    };
    // The user reads the box while the page asks thirty times, then closes it.
    qsizetype most = 0;
    bool read = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        const QList<QDialog*> boxes = addressBoxes();
        most = std::max(most, boxes.size());
        read = read || refused.count() >= 30;
        if (read) {
            for (QDialog* box : boxes)
                box->reject();
        }
    });
    poll.start();
    FakeBehaviour page;
    page.body = u"<html><body><script>var n = 0; setInterval(function () {"
                u" location.href = 'https://localhost:%1/pages/outside?n=' + (n++); }, 50);"
                u"</script></body></html>"_s.arg(m_site->port()).toUtf8();
    m_site->setBehaviour(u"/pages/pushy"_s, page);
    nav.Navigate(m_site->httpsBase() + u"/pages/pushy"_s);
    QTRY_VERIFY_WITH_TIMEOUT(read && addressBoxes().isEmpty(), 60000);
    nav.WaitNavigate(m_site->httpsBase() + u"/"_s);
    QTRY_VERIFY(addressBoxes().isEmpty());
    poll.stop();
    QCOMPARE(most, 1);
    QVERIFY(m_site->requestsTo(u"/pages/outside"_s).isEmpty());
}

// The pane holds only what it shows to the reach: a page's frames from
// other hosts load as they always did.
void TestBrowser::framesOfOtherHostsLoadInThePage()
{
    StandInBrowser desktop;
    FakeBehaviour page;
    page.body = u"<html><body><iframe src=\"https://localhost:%1/pages/framed\"></iframe></body></html>"_s
                    .arg(m_site->port())
                    .toUtf8();
    m_site->setBehaviour(u"/pages/withframe"_s, page);
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/withframe"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!m_site->requestsTo(u"/pages/framed"_s).isEmpty(), 30000);
    QVERIFY(desktop.opened().isEmpty());
}

// The site's cookie consent is a cookie of the pane's profile: made once, it
// is there at the next start.
void TestBrowser::consentChoiceKeptAcrossStarts()
{
    FakeBehaviour consent;
    consent.body = "<html><body>ok</body></html>";
    consent.headers = {{"Set-Cookie", "SOCS=CAESEwgDEgk; Path=/; Max-Age=31536000; Secure; SameSite=Lax"}};
    m_site->setBehaviour(u"/pages/consent"_s, consent);
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/consent"_s));

    m_window.reset();
    m_window = startWindow(*m_folder);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_site->clearRequests();
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/after"_s));
    const QList<FakeRequest> after = m_site->requestsTo(u"/pages/after"_s);
    QVERIFY(!after.isEmpty());
    QVERIFY2(after.last().header("Cookie").contains("SOCS=CAESEwgDEgk"), after.last().header("Cookie").constData());
}

// The button (and its key) hands the page shown to the desktop's browser;
// the player page hands its video's watch page, a document of the
// program's own nothing.
void TestBrowser::shownPageOpensInTheDesktop_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("a page of the site, the button") << u"page"_s << false;
    QTest::newRow("a page of the site, Ctrl+Shift+O") << u"page"_s << true;
    QTest::newRow("the player page") << u"player"_s << false;
    QTest::newRow("a channel's feed, shown by the program") << u"feed"_s << false;
}

void TestBrowser::shownPageOpensInTheDesktop()
{
    QFETCH(QString, shown);
    QFETCH(bool, byKey);
    StandInBrowser desktop;
    Navigator& nav = m_window->navigator();
    const WindowContext& context = m_window->context();
    QString expected;
    if (shown == u"page"_s) {
        expected = m_site->httpsBase() + u"/watch?v=fsMusic0001"_s;
        QVERIFY(nav.WaitNavigate(expected));
    } else if (shown == u"player"_s) {
        nav.Navigate(context.site().embedPage(u"fsMusic0001"_s));
        QTRY_VERIFY_WITH_TIMEOUT(nav.WebBrowser1()->showsPlayerPage(), 30000);
        expected = context.site().watchPage(u"fsMusic0001"_s);
    } else {
        nav.ShowXml(context.site().channelFeed(u"UCfakesiteMusic000000001"_s), u"ch"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!nav.WebBrowser1()->LocationURL().startsWith(u"http"_s), 30000);
    }
    auto* status = control<QLabel>(*m_window, "StatusPanel0");
    status->clear();
    if (byKey) {
        m_window->activateWindow();
        QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    } else {
        QTest::mouseClick(control<QToolButton>(*m_window, "bOutside"), Qt::LeftButton);
    }
    QTRY_VERIFY(!status->text().isEmpty());
    if (expected.isEmpty()) {
        QVERIFY(desktop.opened().isEmpty());
        QCOMPARE(status->text(), u"ブラウザで開くページがありません"_s);
    } else {
        handedToTheDesktop(desktop, *status, expected);
    }
}

void TestBrowser::windowStaysRasterOnSoftwareOpenGl()
{
    // Only a display whose OpenGL draws on the processor has the choice:
    // the offscreen platform has no OpenGL, and a graphics processor composes
    // the window cheaply.
    if (!GlRenderer::drawsInSoftware(displayGlRenderer()))
        QSKIP("the display's OpenGL is not a software renderer");
    FakeBehaviour red;
    red.body = "<html><body style=\"margin: 0; background: #ff0000\"></body></html>";
    m_site->setBehaviour(u"/pages/red"_s, red);
    BrowserPane* pane = m_window->navigator().WebBrowser1();
    QVERIFY(m_window->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/red"_s));
    // The view's own widget is in the window, and the page is on the screen,
    // flushed there as the rest of the window is.
    QVERIFY(pane->focusProxy());
    const QPoint middle = pane->mapTo(m_window.get(), pane->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(
        m_window->screen()->grabWindow(m_window->winId(), middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0),
        QColor(Qt::red), 20000);
    // The window was never made anew to be composed through OpenGL.
    QCOMPARE(m_window->windowHandle()->surfaceType(), QSurface::RasterSurface);
}

POCOPLAY_GUI_TEST_MAIN(TestBrowser)
#include "tst_browser.moc"
