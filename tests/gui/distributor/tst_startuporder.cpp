// The start-up's requests as the entry routine starts the window: off the
// window's thread, one after another, and what they bring shown in the
// order the window has always shown it, however slowly the servers answer.
#include "app/mainwindow.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "context/windowcontext.h"
#include "distributor/bannerbar.h"
#include "fakesite.h"
#include "guitest.h"
#include "ui/clicklabel.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kAdvert = u"/pocoplay/ad/adimg.gif"_s;
const QString kWarmUp = u"/warmup"_s;
const QString kReport = u"/pocoplay/hozon/uselog.php"_s;
const QString kUpdateList = u"/pocoplay/up/uplist.html"_s;
const QString kNewVersion = u"新しいバージョンがあります. 更新しますか？"_s;

// What a message box saw of the window when it came up.
struct Seen
{
    QString text;
    bool advertShown = false;
    bool windowShown = false;
    int pageRequests = 0;
};
} // namespace

class TestStartupOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void slowAdvertDoesNotHoldTheWindow();
    void requestsKeepTheirOrder_data();
    void requestsKeepTheirOrder();
    void shownInTheOrderOfOld_data();
    void shownInTheOrderOfOld();
    void stoppedSupportShowsNothing();
    void relativeRootsFileFromAnotherWorkingFolder();

private:
    std::unique_ptr<TfrmMain> startInBackground();
    int pageRequests() const;

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    QList<Seen> m_seen;
    QString m_savedCwd;
};

void TestStartupOrder::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    QCOMPARE(QUrl(m_site->adImageUrl()).path(), kAdvert);
}

void TestStartupOrder::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
    m_seen.clear();
    // Every box says what the window showed then, and answers No.
    Messages::setResponder([this](const Messages::Request& r) {
        Seen s;
        s.text = r.text;
        if (m_window) {
            s.advertShown = m_window->banner().ImgKokoku1()->isVisibleTo(m_window.get());
            s.windowShown = m_window->isVisible();
        }
        s.pageRequests = pageRequests();
        m_seen.append(s);
        return Messages::Reply{false, {}};
    });
    setFirstMark(u"1"_s);
}

void TestStartupOrder::cleanup()
{
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

std::unique_ptr<TfrmMain> TestStartupOrder::startInBackground()
{
    TfrmMain::Options o;
    o.programFolder = m_folder->path();
    o.requestsInBackground = true;
    auto w = std::make_unique<TfrmMain>(o);
    w->FormCreate();
    return w;
}

int TestStartupOrder::pageRequests() const
{
    // The home page or the subscribe page, whichever the run opens.
    int n = m_site->requestsTo(u"/"_s).size();
    for (const FakeRequest& r : m_site->requests())
        n += r.path.startsWith(u"/channel/"_s) ? 1 : 0;
    return n;
}

void TestStartupOrder::slowAdvertDoesNotHoldTheWindow()
{
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = 8000;
    m_site->setBehaviour(kAdvert, slow);
    m_window = startInBackground();
    // FormCreate came back with the advertisement still on its way.
    QVERIFY(!m_window->startRefused());
    QVERIFY(m_window->banner().backgroundBusy());
    QVERIFY(m_window->banner().supportPending());
    QVERIFY(!m_window->banner().ImgKokoku1()->isVisibleTo(m_window.get()));
    QVERIFY(m_site->requestsTo(kWarmUp).isEmpty());
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->banner().ImgKokoku1()->isVisibleTo(m_window.get()), 60000);
    QCOMPARE(m_window->banner().ImgKokoku1()->size(), QSize(234, 60));
    QTRY_VERIFY_WITH_TIMEOUT(pageRequests() > 0, 60000);
    QVERIFY(!m_window->banner().backgroundBusy());
    QVERIFY(!m_window->banner().supportPending());
    QCOMPARE(QDir(m_folder->file(u"etc"_s)).entryList({u"adimg*"_s}, QDir::Files), QStringList());
    // Each request once, as before.
    for (const QString& path : {kAdvert, kWarmUp, kReport, kUpdateList})
        QCOMPARE(m_site->requestsTo(path).size(), 1);
    QVERIFY(m_seen.isEmpty());
}

void TestStartupOrder::requestsKeepTheirOrder_data()
{
    QTest::addColumn<QString>("slow");
    for (const QString& path : {kAdvert, kWarmUp, kReport})
        QTest::newRow(qPrintable(path)) << path;
}

// A slow answer holds the requests after it: none starts before the one
// before it has ended.
void TestStartupOrder::requestsKeepTheirOrder()
{
    QFETCH(QString, slow);
    FakeBehaviour b;
    b.useBuiltIn = true;
    b.delayMs = 1500;
    m_site->setBehaviour(slow, b);
    m_window = startInBackground();
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(pageRequests() > 0, 60000);
    QStringList order;
    const QList<QString> startup{kAdvert, kWarmUp, kReport, kUpdateList};
    for (const FakeRequest& r : m_site->requests()) {
        if (startup.contains(r.path))
            order << r.path;
    }
    QCOMPARE(order, QStringList(startup));
    const qsizetype next = startup.indexOf(slow) + 1;
    const qint64 gap = m_site->requestsTo(slow).first().time.msecsTo(m_site->requestsTo(startup[next]).first().time);
    QVERIFY2(gap >= 1400, qPrintable(u"the next request came %1 ms after"_s.arg(gap)));
}

void TestStartupOrder::shownInTheOrderOfOld_data()
{
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<QString>("slow");
    for (bool first : {false, true}) {
        for (const QString& path : {QString(), kAdvert, kWarmUp, kReport, kUpdateList})
            QTest::addRow("%s, slow %s", first ? "first run" : "later run",
                          path.isEmpty() ? "nothing" : qPrintable(path))
                << first << path;
    }
}

// The advertisement, then the version question, then the greeting (on a
// first run), then the first page: a slow server moves when each comes,
// never which comes first.
void TestStartupOrder::shownInTheOrderOfOld()
{
    QFETCH(bool, firstRun);
    QFETCH(QString, slow);
    if (firstRun)
        setFirstMark({});
    FakeBehaviour newer;
    newer.body = "101\r\n";
    newer.headers = {{"Content-Type", "text/html"}};
    m_site->setBehaviour(kUpdateList, newer);
    if (!slow.isEmpty()) {
        FakeBehaviour b = slow == kUpdateList ? newer : FakeBehaviour{};
        b.useBuiltIn = slow != kUpdateList;
        b.delayMs = 1500;
        m_site->setBehaviour(slow, b);
    }
    m_window = startInBackground();
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(pageRequests() > 0, 60000);
    QCOMPARE(m_seen.size(), firstRun ? 2 : 1);
    // A question or the greeting comes once the window is up, never while it is made.
    for (const Seen& seen : m_seen)
        QVERIFY(seen.windowShown);
    QCOMPARE(m_seen[0].text, kNewVersion);
    QVERIFY(m_seen[0].advertShown);
    QCOMPARE(m_seen[0].pageRequests, 0);
    if (firstRun) {
        QVERIFY(m_seen[1].text.startsWith(u"このたびは"_s));
        QCOMPARE(m_seen[1].pageRequests, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_site->requestsTo(u"/channel/"_s + m_window->context().mstrChId).isEmpty(),
                                 60000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!m_site->requestsTo(u"/"_s).isEmpty(), 60000);
    }
    QVERIFY(!m_window->banner().mblnUDCheck());
    // The window's own client waits for the maker's server as after a check.
    QCOMPARE(m_window->context().IdHTTP2->options().readTimeoutMs, 30000);
}

void TestStartupOrder::stoppedSupportShowsNothing()
{
    FakeBehaviour newer;
    newer.body = "101\r\n";
    newer.delayMs = 1500;
    m_site->setBehaviour(kUpdateList, newer);
    m_window = startInBackground();
    m_window->banner().stopSupport();
    QVERIFY(!m_window->banner().supportPending());
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->banner().backgroundBusy(), 60000);
    QTest::qWait(200); // time for a wrong question or page to come
    QVERIFY(m_seen.isEmpty());
    QCOMPARE(pageRequests(), 0);
}

// The start-up's requests and the pane read the extra roots before the
// window makes the program's folder the working folder.
void TestStartupOrder::relativeRootsFileFromAnotherWorkingFolder()
{
    QVERIFY(QDir(m_folder->path()).mkpath(u"etc/roots"_s));
    QVERIFY(QFile::copy(FakeSite::caFile(), m_folder->file(u"etc/roots/test-ca.pem"_s)));
    m_folder->pointAt(*m_site, u"[tls]\nextra_ca_file=etc/roots/test-ca.pem"_s);
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    m_window = startInBackground();
    m_window->show();
    // The first page comes over https, into the pane, after the warm-up.
    QTRY_VERIFY_WITH_TIMEOUT(!m_site->requestsTo(u"/"_s).isEmpty(), 60000);
    const auto warmups = m_site->requestsTo(kWarmUp);
    QCOMPARE(warmups.size(), 1);
    QVERIFY(warmups[0].tls);
}

POCOPLAY_GUI_TEST_MAIN(TestStartupOrder)
#include "tst_startuporder.moc"
