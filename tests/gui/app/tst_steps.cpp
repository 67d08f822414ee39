// What may run inside a step that waits: a close, a play, the program's own
// boxes. Each step waits in the event loop, so every handler can run in it.
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "config/playlistfile.h"
#include "context/windowcontext.h"
#include "desktop/mediacontrol.h"
#include "distributor/bannerbar.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "stepfixture.h"
#include "base/requestservice.h"
#include "base/textfile.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"
#include "search/searchbox.h"
#include "ui/keyedit.h"
#include "ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The offer's question names the channel.
QString offerOf(const QString& name)
{
    return u"「"_s + name + u"」をお気に入りに登録しますか？"_s;
}
const QString kWelcome = u"このたびは"_s;
const QString kUpdateList = u"/pocoplay/up/uplist.html"_s;
} // namespace

class TestSteps : public StepFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void aCloseDuringASearchEndsItWhateverTheSiteDoes();
    void aPlayDuringASearchIsRefused();
    void aCloseDuringThePlayerCheckEndsItSilently();
    void anOfferWaitsForTheListsEnd();
    void theWelcomeWaitsForTheListsEnd();
    void aStartAskedAsTheWelcomeComesDoesNotPlayBehindIt();

private:
    // Runs b1Click with `during` called from a timer inside the playback.
    void play(const std::function<void()>& during);
};

void TestSteps::initTestCase()
{
    QVERIFY(m_site->port() != 0);
}

void TestSteps::init()
{
    resetSiteAndBoxes();
    openWindow(u"[api]\nkeys=testkey"_s);
}

void TestSteps::cleanup()
{
    closeWindow();
}

void TestSteps::cleanupTestCase()
{
    Messages::setResponder({});
}

void TestSteps::play(const std::function<void()>& during)
{
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, during);
    poll.start();
    m_window->player().b1Click();
}

void TestSteps::aCloseDuringASearchEndsItWhateverTheSiteDoes()
{
    // The site takes the request and never answers.
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(u"/youtube/v3/search"_s, stall);
    control<KeyEdit>(*m_window, "eKwd")->setText(FakeSite::pagingWord());
    // "終了" once the first page has been asked, from inside the search's wait.
    bool clicked = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (clicked || m_site->requestsTo(u"/youtube/v3/search"_s).isEmpty())
            return;
        clicked = true;
        m_site->clearRequests();
        QTest::mouseClick(control<QPushButton>(*m_window, "bEnd"), Qt::LeftButton);
    });
    poll.start();
    m_window->searchBox().bYkensakuClick();
    poll.stop();
    QVERIFY(clicked);
    // The close waits only for the search to see its stop: the request is
    // given up, not waited for until its time-out.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 10000);
    QVERIFY(!m_window->context().gate.anyRuns());
    // The search has returned: nothing more was asked or opened, and nothing was said.
    QCOMPARE(m_site->requests().size(), 0);
    QVERIFY(m_navigations.filter(u"watch"_s).isEmpty());
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 0);
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
}

void TestSteps::aPlayDuringASearchIsRefused()
{
    loadRows(2);
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = 300;
    m_site->setBehaviour(u"/youtube/v3/search"_s, slow);
    control<KeyEdit>(*m_window, "eKwd")->setText(FakeSite::pagingWord());
    bool startTookInput = false;
    bool desktopCouldPlay = false;
    bool played = false;
    int asks = 0;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!m_window->context().gate.running(StepGate::Step::Search))
            return;
        startTookInput = startTookInput || m_window->player().startEnabled();
        desktopCouldPlay = desktopCouldPlay || m_window->media().canPlay();
        // The button, the desktop's Play and Enter on a row, as users do.
        QTest::mouseClick(control<QPushButton>(*m_window, "b1"), Qt::LeftButton);
        m_window->media().play();
        m_window->player().playFromRow(0);
        ++asks;
    });
    connect(m_window->navigator().WebBrowser1(), &BrowserPane::navigationRequested, this, [&](const QString& url) {
        played = played || url.contains(u"/embed/"_s);
    });
    poll.start();
    m_window->searchBox().bYkensakuClick();
    poll.stop();
    QVERIFY(asks > 0);
    QVERIFY(!startTookInput);
    QVERIFY(!desktopCouldPlay);
    // The whole search ran, none of it inside a list, and no list started after.
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 4);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 200);
    // A play taken and queued during the search would start from here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!played);
    QVERIFY(!m_window->player().mblnMoveing());
    QVERIFY(m_window->player().startEnabled());
    QVERIFY(control<QPushButton>(*m_window, "bYkensaku")->isEnabled());
}

// The check waits for a player that never says a word; "終了" meanwhile
// ends it at its next look, with nothing said of the video.
void TestSteps::aCloseDuringThePlayerCheckEndsItSilently()
{
    const QString watch = m_site->httpsBase() + u"/watch?v=fsPlaySilnt"_s;
    m_window->navigator().WebBrowser1()->Navigate(watch);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().mstrNowURL(), watch, 60000);
    bool clicked = false;
    bool checkRan = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (clicked || m_site->requestsTo(u"/embed/fsPlaySilnt"_s).isEmpty())
            return;
        clicked = true;
        checkRan = m_window->context().gate.running(StepGate::Step::PlayerCheck);
        QTest::mouseClick(control<QPushButton>(*m_window, "bEnd"), Qt::LeftButton);
    });
    poll.start();
    QElapsedTimer clock;
    clock.start();
    m_window->player().bMvCeckClick();
    const qint64 took = clock.elapsed();
    poll.stop();
    QVERIFY(clicked);
    QVERIFY(checkRan);
    // Well before the check's own wait of 20 s.
    QVERIFY2(took < 10000, qPrintable(QString::number(took)));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 10000);
    QVERIFY(!m_window->context().gate.anyRuns());
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
}

void TestSteps::anOfferWaitsForTheListsEnd()
{
    loadRows(2);
    const FakeChannel channel = FakeSite::catalogChannels().first();
    // A check runs when the list starts and ends while it plays.
    m_fav->addChannel(u"2016/01/01"_s, channel.name, channel.id);
    m_fav->Save_List();
    FakeBehaviour slowFeed;
    slowFeed.useBuiltIn = true;
    slowFeed.delayMs = 600;
    m_site->setBehaviour(u"/feeds/videos.xml"_s, slowFeed);
    m_fav->bChRefreshClick();
    QVERIFY(m_fav->updateCheckBusy());
    const FakeChannel other = FakeSite::catalogChannels().last();
    bool offeredWhilePlaying = false;
    bool pageButtonWhilePlaying = false;
    bool checkEndedWhilePlaying = false;
    bool offered = false;
    int pollsAfterTheCheck = 0;
    // The list plays on until the check has ended inside it and a while after.
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(true);
    play([&] {
        if (!m_window->player().mblnMoveing())
            return;
        if (!std::exchange(offered, true))
            m_fav->offerChannelRegistration(other.name, other.id);
        offeredWhilePlaying = offeredWhilePlaying || asked(offerOf(other.name));
        checkEndedWhilePlaying = checkEndedWhilePlaying || !m_fav->updateCheckBusy();
        // Its page wait would take the player's page.
        pageButtonWhilePlaying = pageButtonWhilePlaying || m_fav->bChVeiw->isEnabled();
        if (checkEndedWhilePlaying && ++pollsAfterTheCheck == 40)
            m_window->player().b2Click();
    });
    QVERIFY(checkEndedWhilePlaying);
    QVERIFY(offered);
    QVERIFY(!offeredWhilePlaying);
    QVERIFY(!pageButtonWhilePlaying);
    // Should it not come, what still held it says why.
    const StepGate& gate = m_window->context().gate;
    QTRY_VERIFY2_WITH_TIMEOUT(asked(offerOf(other.name)),
                              qPrintable(u"waiting %1, a step %2, the check %3, playing %4"_s.arg(gate.waitingActions())
                                             .arg(gate.windowStepRuns())
                                             .arg(gate.running(StepGate::Step::UpdateCheck))
                                             .arg(m_window->player().mblnMoveing())),
                              30000);
    QTRY_VERIFY(m_fav->bChVeiw->isEnabled());
}

void TestSteps::theWelcomeWaitsForTheListsEnd()
{
    loadRows(2);
    setFirstMark(QVariant()); // a first start: the greeting and the subscribe page
    bool greetedWhilePlaying = false;
    bool subscribeWhilePlaying = false;
    bool routineRan = false;
    play([&] {
        if (!m_window->player().mblnMoveing())
            return;
        if (!std::exchange(routineRan, true))
            m_window->banner().timerSupTimer();
        greetedWhilePlaying = greetedWhilePlaying || asked(kWelcome);
        subscribeWhilePlaying =
            subscribeWhilePlaying || m_navigations.filter(u"sub_confirmation"_s).size() > 0;
    });
    QVERIFY(routineRan);
    QVERIFY(!greetedWhilePlaying);
    QVERIFY(!subscribeWhilePlaying);
    QTRY_VERIFY_WITH_TIMEOUT(asked(kWelcome), 30000);
    QTRY_VERIFY(!m_navigations.filter(u"sub_confirmation"_s).isEmpty());
}

// The greeting of a first start waited for a list's end; a row's start
// asked right then (Enter on a row) comes after it, behind its box, where
// nothing may start: the box comes first, and its subscribe page after it.
void TestSteps::aStartAskedAsTheWelcomeComesDoesNotPlayBehindIt()
{
    closeWindow();
    setFirstMark(QVariant());
    // The start's answers, taken aside, come once a list plays.
    FakeBehaviour held;
    held.useBuiltIn = true;
    held.hold = true;
    m_site->setBehaviour(kUpdateList, held);
    openWindow(u"[api]\nkeys=testkey"_s, true);
    loadRows(1);
    PlayerArea& player = m_window->player();
    const StepGate& gate = m_window->context().gate;
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(true);
    bool released = false;
    play([&] {
        if (!player.mblnMoveing())
            return;
        if (!std::exchange(released, true))
            m_site->release(kUpdateList);
        if (!m_window->banner().backgroundBusy() && gate.waitingActions() > 0)
            player.b2Click();
    });
    QVERIFY(released);
    QVERIFY(!asked(kWelcome));
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(false);
    // Real boxes, each in its own loop (the next test's set-up answers them again).
    Messages::setResponder(nullptr);
    QSignalSpy started(&player, &PlayerArea::playbackStarting);
    player.playFromRow(0);
    struct Seen
    {
        bool done = false;
        bool playedBehind = false;
    } seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (seen.done || !box)
            return;
        seen.done = true;
        // What was queued before the box has run by now.
        bool flushed = false;
        QTimer::singleShot(0, this, [&flushed] { flushed = true; });
        waitUntil([&flushed] { return flushed; }, 30000);
        seen.playedBehind = started.count() > 0 || player.mblnMoveing();
        box->close();
    });
    poll.start();
    QTRY_VERIFY_WITH_TIMEOUT(seen.done && !QApplication::activeModalWidget(), 30000);
    poll.stop();
    QVERIFY(asked(kWelcome));
    QVERIFY(!seen.playedBehind);
    QTRY_VERIFY(!m_navigations.filter(u"sub_confirmation"_s).isEmpty());
    QTRY_VERIFY(!player.mblnMoveing());
    QCOMPARE(started.count(), 0);
}

POCOPLAY_GUI_TEST_MAIN(TestSteps)
#include "tst_steps.moc"
