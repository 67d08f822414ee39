// What comes in the middle of a step as the world brings it: a close while
// the step sits in one of its waits, a box the program opens by itself
// when the close has come, another step that the same window starts.
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "config/playlistfile.h"
#include "context/windowcontext.h"
#include "distributor/bannerbar.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "stepfixture.h"
#include "base/textfile.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"
#include "settings/settingswindow.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kWelcome = u"このたびは"_s;
const QString kNewVersion = u"新しいバージョンがあります. 更新しますか？"_s;
// The offer's question names the channel.
QString offerOf(const QString& name)
{
    return u"「"_s + name + u"」をお気に入りに登録しますか？"_s;
}
const QString kFeeds = u"/feeds/videos.xml"_s;
const QString kUpdateList = u"/pocoplay/up/uplist.html"_s;
// Long enough that a close held by the wait could never pass for one that ended it.
constexpr int kLongWaitMs = 45000;
constexpr int kCloseWithinMs = 10000;
} // namespace

class TestInterleavings : public StepFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void aCloseEndsTheWaitItComesIn_data();
    void aCloseEndsTheWaitItComesIn();
    void nothingOpensAfterACloseDuringTheStartsBoxes_data();
    void nothingOpensAfterACloseDuringTheStartsBoxes();
    void anUpdateCheckWaitsForTheOfferUnderWay();
    void aCloseDuringAnUpdateCheckWaitsOnlyForItsEnd();
    void aCloseTakesDownTheBoxItFinds_data();
    void aCloseTakesDownTheBoxItFinds();
    void aListPlaysOnBehindAnAddressToCopy_data();
    void aListPlaysOnBehindAnAddressToCopy();

private:
    // Each row's date by channel ID, as the favourite list holds it.
    QHash<QString, QString> favouriteDates() const;

    int m_settingsRuns = 0;
};

void TestInterleavings::initTestCase()
{
    QVERIFY(m_site->port() != 0);
}

void TestInterleavings::init()
{
    resetSiteAndBoxes();
    m_settingsRuns = 0;
    SettingsWindow::setRunner([this](SettingsWindow&) { ++m_settingsRuns; });
    setFirstMark(u"1"_s);
}

void TestInterleavings::cleanup()
{
    closeWindow();
}

void TestInterleavings::cleanupTestCase()
{
    Messages::setResponder({});
    SettingsWindow::setRunner([](SettingsWindow&) {});
}

QHash<QString, QString> TestInterleavings::favouriteDates() const
{
    QHash<QString, QString> dates;
    for (int i = 0; i < m_fav->lvItiran->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_fav->lvItiran->topLevelItem(i);
        dates.insert(row->text(2), row->text(0));
    }
    return dates;
}

void TestInterleavings::aCloseEndsTheWaitItComesIn_data()
{
    QTest::addColumn<QString>("step");
    // The page wait's settle after its page came (the favourites' channel page).
    QTest::newRow("page settle") << u"page"_s;
    // The download button's wait before it looks at the field it filled.
    QTest::newRow("download check") << u"download"_s;
    // Its fill of the field, on a page whose script never answers.
    QTest::newRow("download, page script hung") << u"hung page"_s;
    // A tick of the list that plays.
    QTest::newRow("playback tick") << u"playback"_s;
    // The wait after a watch page reached for the first time is loaded
    // again, which runs in no step (a search's first result opens one).
    QTest::newRow("watch page reload") << u"reload"_s;
}

void TestInterleavings::aCloseEndsTheWaitItComesIn()
{
    QFETCH(QString, step);
    openWindow(u"[api]\nkeys=testkey"_s);
    Navigator& n = m_window->navigator();
    n.navigateSettleMs = 0;
    const FakeChannel channel = FakeSite::catalogChannels().first();
    std::function<void()> start;
    std::function<bool()> waits;
    // The step's waits are over (by default: the window is gone).
    std::function<bool()> ended = [&] { return !m_window->isVisible(); };
    bool closed = false;
    if (step == u"page") {
        n.navigateSettleMs = kLongWaitMs;
        m_fav->addChannel(u"2016/01/01"_s, channel.name, channel.id);
        m_fav->lvItiran->setCurrentItem(m_fav->lvItiran->topLevelItem(0));
        m_fav->lvItiran->topLevelItem(0)->setSelected(true);
        start = [&] { m_fav->bChVeiwClick(); };
        waits = [&] { return n.blnNaviOk() && n.waiting(); };
    } else if (step == u"download" || step == u"hung page") {
        QVERIFY(n.WaitNavigate(m_site->httpsBase() + u"/watch?v="_s + FakeSite::catalogVideos().first().id));
        if (step == u"download") {
            n.autoInputCheckWaitMs = kLongWaitMs;
        } else {
            n.pageScriptWaitMs = kLongWaitMs;
            FakeBehaviour hung;
            hung.body = "<html><body><input type=\"text\" name=\"track\" value=\"\">"
                        "<script>for (;;) {}</script></body></html>";
            m_site->setBehaviour(QUrl(m_site->downloadServiceUrl()).path(), hung);
        }
        start = [&] { n.bMP3Click(); };
        waits = [&] {
            return !m_site->requestsTo(QUrl(m_site->downloadServiceUrl()).path()).isEmpty() && !n.waiting() &&
                   m_window->context().gate.running(StepGate::Step::PageWait);
        };
    } else if (step == u"reload") {
        n.watchReloadWaitMs = kLongWaitMs;
        const QString watch = m_site->httpsBase() + u"/watch?v="_s + FakeSite::catalogVideos().first().id;
        // Its handler runs from the pane's event: this waits until it is over.
        start = [&, watch] {
            n.showAndNavigate(watch);
            waitUntil([&] { return closed && n.mstrNowURL() == n.LocationURL(); }, kLongWaitMs + kCloseWithinMs);
        };
        // The page came and was asked again; it is not yet the one reloaded.
        waits = [&, watch] { return n.blnNaviOk() && n.LocationURL() == watch && n.mstrNowURL() != watch; };
        // Its wait is over once it has taken the page as the one reloaded.
        ended = [&] { return n.mstrNowURL() == n.LocationURL(); };
    } else {
        loadRows(2);
        m_window->player().playbackTickMs = kLongWaitMs;
        start = [&] { m_window->player().b1Click(); };
        waits = [&] { return m_window->player().mblnMoveing() && !m_navigations.filter(u"/embed/"_s).isEmpty(); };
    }
    m_site->clearRequests();
    bool notOver = false;
    QTimer poll;
    poll.setInterval(10);
    // The step runs inside this call until it ends: what the window did
    // after the close is looked at from in there.
    QTimer late;
    late.setSingleShot(true);
    late.setInterval(kCloseWithinMs);
    connect(&late, &QTimer::timeout, this, [&] { notOver = !ended(); });
    connect(&poll, &QTimer::timeout, this, [&] {
        if (closed || !waits())
            return;
        closed = true;
        // A moment into the wait, as a user's click comes.
        QTimer::singleShot(100, this, [&] {
            QTest::mouseClick(control<QPushButton>(*m_window, "bEnd"), Qt::LeftButton);
            late.start();
        });
    });
    poll.start();
    start();
    poll.stop();
    // The step ended at the close, not at the end of its wait: it returned
    // before the window could still be seen long after the close.
    QVERIFY(closed);
    late.stop();
    QVERIFY(!notOver);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kCloseWithinMs);
    QVERIFY(!m_window->context().gate.anyRuns());
}

void TestInterleavings::nothingOpensAfterACloseDuringTheStartsBoxes_data()
{
    QTest::addColumn<bool>("inBackground");
    QTest::addColumn<QString>("closeOn");
    // The start-up routine on its timer, and as the entry routine runs it,
    // with its answers from the requests made aside.
    QTest::newRow("greeting") << false << kWelcome;
    QTest::newRow("greeting, aside") << true << kWelcome;
    QTest::newRow("version question, aside") << true << kNewVersion;
}

void TestInterleavings::nothingOpensAfterACloseDuringTheStartsBoxes()
{
    QFETCH(bool, inBackground);
    QFETCH(QString, closeOn);
    // A copy's first start without a key: the question of a newer version,
    // the greeting, the subscribe page and the settings at the keys, in turn.
    setFirstMark({});
    FakeBehaviour newer;
    newer.body = "101\r\n";
    newer.headers = {{"Content-Type", "text/html"}};
    m_site->setBehaviour(kUpdateList, newer);
    QList<Messages::Request> afterClose;
    bool closeAsked = false;
    Messages::setResponder([&](const Messages::Request& r) {
        if (closeAsked)
            afterClose.append(r);
        // The desktop's Quit, or the window's close box, while the box is up.
        if (!closeAsked && r.text.startsWith(closeOn)) {
            closeAsked = true;
            m_window->close();
        }
        return Messages::Reply{false, {}};
    });
    openWindow(QString(), inBackground);
    const int settingsRunsBefore = m_settingsRuns;
    if (!inBackground)
        m_window->banner().timerSupTimer();
    QTRY_VERIFY_WITH_TIMEOUT(closeAsked, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kCloseWithinMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->context().gate.anyRuns() && m_window->context().gate.waitingActions() == 0,
                             kCloseWithinMs);
    // Time for anything queued to come up.
    QTest::qWait(300);
    QVERIFY2(afterClose.isEmpty(), qPrintable(afterClose.value(0).text));
    QCOMPARE(m_settingsRuns, settingsRunsBefore);
    QVERIFY(m_navigations.filter(u"sub_confirmation"_s).isEmpty());
}

void TestInterleavings::anUpdateCheckWaitsForTheOfferUnderWay()
{
    openWindow(u"[api]\nkeys=testkey"_s);
    const QList<FakeChannel> channels = FakeSite::catalogChannels();
    // Two channels with dates of long ago, and a third offered after an add.
    m_fav->addChannel(u"2016/01/02"_s, channels.at(0).name, channels.at(0).id);
    m_fav->addChannel(u"2016/01/01"_s, channels.at(1).name, channels.at(1).id);
    m_fav->Save_List();
    m_fav->Load_List();
    FakeBehaviour slowFeed;
    slowFeed.useBuiltIn = true;
    slowFeed.delayMs = 500;
    m_site->setBehaviour(kFeeds, slowFeed);
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{true, {}}; });
    // The user asks for a check while the offer reads the new channel's feed.
    bool clicked = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (clicked || !asked(offerOf(channels.at(2).name)) || m_site->requestsTo(kFeeds).isEmpty())
            return;
        clicked = true;
        QTest::mouseClick(m_fav->bChRefresh, Qt::LeftButton);
    });
    poll.start();
    m_fav->offerChannelRegistration(channels.at(2).name, channels.at(2).id);
    poll.stop();
    QVERIFY(clicked);
    QVERIFY(m_fav->containsChannel(channels.at(2).id));
    QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy() && !m_window->context().gate.anyRuns(), 30000);
    const QHash<QString, QString> after = favouriteDates();
    // A check of its own, from a list that holds still, says each channel's date.
    m_site->clearBehaviours();
    m_fav->bChRefreshClick();
    QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy() && !m_window->context().gate.anyRuns(), 30000);
    const QHash<QString, QString> truth = favouriteDates();
    // Each row has its own channel's date, or the one it had before: never another's.
    const QHash<QString, QString> before{{channels.at(0).id, u"2016/01/02"_s}, {channels.at(1).id, u"2016/01/01"_s}};
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        QVERIFY2(it.value() == truth.value(it.key()) || it.value() == before.value(it.key()),
                 qPrintable(u"%1: %2, its feed says %3"_s.arg(it.key(), it.value(), truth.value(it.key()))));
    }
}

void TestInterleavings::aCloseDuringAnUpdateCheckWaitsOnlyForItsEnd()
{
    openWindow(u"[api]\nkeys=testkey"_s);
    const QList<FakeChannel> channels = FakeSite::catalogChannels();
    for (int i = 0; i < 3; ++i)
        m_fav->addChannel(u"2016/01/01"_s, channels.at(i).name, channels.at(i).id);
    // The pause that lets the user see the last rows change, which a
    // closing window has no one to show to.
    m_fav->endPauseMs = kLongWaitMs;
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(kFeeds, stall);
    m_fav->bChRefreshClick();
    QVERIFY(m_site->waitForRequest(kFeeds, 10000));
    QTest::mouseClick(control<QPushButton>(*m_window, "bEnd"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kCloseWithinMs);
    QVERIFY(!m_fav->updateCheckBusy());
    // The rows it could not check keep their dates, and the list was saved.
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)).size(), 3);
}

void TestInterleavings::aCloseTakesDownTheBoxItFinds_data()
{
    QTest::addColumn<QString>("box");
    // Boxes of handlers that run no step: only the desktop's Quit reaches
    // the window behind them. A box left up behind the closed window would
    // keep the program from ending.
    QTest::newRow("category name") << u"input"_s;
    QTest::newRow("clear question") << u"question"_s;
    QTest::newRow("export file dialog") << u"file"_s;
}

void TestInterleavings::aCloseTakesDownTheBoxItFinds()
{
    QFETCH(QString, box);
    openWindow(u"[api]\nkeys=testkey"_s);
    loadRows(2);
    Messages::setResponder({});
    PlaylistArea& list = m_window->playlist();
    // What was up when the window went.
    bool hidden = false;
    bool boxUpAtHide = false;
    QTimer poll;
    poll.setInterval(10);
    bool closeAsked = false;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!hidden && !m_window->isVisible()) {
            hidden = true;
            boxUpAtHide = QApplication::activeModalWidget() != nullptr;
        }
        // Left up, it is taken down here, so the test can go on to say so.
        if (hidden && boxUpAtHide)
            Messages::closeOpenBoxes();
        if (!closeAsked && QApplication::activeModalWidget() && QApplication::activeModalWidget()->isVisible()) {
            closeAsked = true;
            m_window->close();
            if (!m_window->isVisible()) {
                hidden = true;
                boxUpAtHide = QApplication::activeModalWidget() != nullptr;
            }
        }
    });
    poll.start();
    if (box == u"input")
        list.bCateAddClick();
    else if (box == u"question")
        list.bCLSClick();
    else
        list.exportCategory();
    QVERIFY(closeAsked);
    QTRY_VERIFY_WITH_TIMEOUT(hidden, kCloseWithinMs);
    poll.stop();
    QVERIFY(!boxUpAtHide);
    QVERIFY(!QApplication::activeModalWidget());
    // Taken down as its Escape would: nothing was done.
    QCOMPARE(control<QTreeWidget>(*m_window, "lvItiran")->topLevelItemCount(), 2);
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/list/category.lst"_s)), QStringList{u"未分類"_s});
}

void TestInterleavings::aListPlaysOnBehindAnAddressToCopy_data()
{
    QTest::addColumn<QString>("how");
    // Both open a watch page in the desktop's browser while a list plays.
    QTest::newRow("the row's menu") << u"row"_s;
    QTest::newRow("the button over the pane") << u"pane"_s;
}

// A desktop without a browser gets the address to copy; the list that
// plays goes on behind its box, row after row.
void TestInterleavings::aListPlaysOnBehindAnAddressToCopy()
{
    QFETCH(QString, how);
    openWindow(u"[api]\nkeys=testkey"_s);
    loadRows(3);
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(true);
    const NoWebBrowser none;
    Messages::setResponder({});
    PlayerArea& player = m_window->player();
    int rows = 0;
    connect(&player, &PlayerArea::rowStarted, this, [&] { ++rows; });
    bool asked = false;
    int rowsAtBox = -1;
    int rowsBehindBox = -1;
    QDeadlineTimer giveUp;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!player.mblnMoveing() || rowsBehindBox >= 0)
            return;
        // Once the row's player page is what the pane shows.
        if (!asked && !m_window->navigator().WebBrowser1()->showsPlayerPage())
            return;
        if (!std::exchange(asked, true)) {
            giveUp = QDeadlineTimer(30000);
            // From a handler of its own, as the user's click comes.
            QTimer::singleShot(0, this, [&] {
                if (how == u"row"_s)
                    control<QAction>(*m_window, "actRowOutside")->trigger();
                else
                    control<QToolButton>(*m_window, "bOutside")->click();
            });
            return;
        }
        QWidget* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == u"addressBox"_s)
                box = w;
        }
        if (box && rowsAtBox < 0) {
            rowsAtBox = rows;
            giveUp = QDeadlineTimer(30000);
        }
        if ((!box || rows < rowsAtBox + 2) && !giveUp.hasExpired())
            return;
        rowsBehindBox = box ? rows - rowsAtBox : 0;
        if (box)
            static_cast<QDialog*>(box)->reject();
        player.b2Click();
    });
    poll.start();
    player.b1Click();
    poll.stop();
    QVERIFY(rowsAtBox >= 0);
    QVERIFY2(rowsBehindBox >= 2, qPrintable(QString::number(rowsBehindBox)));
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

POCOPLAY_GUI_TEST_MAIN(TestInterleavings)
#include "tst_interleavings.moc"
