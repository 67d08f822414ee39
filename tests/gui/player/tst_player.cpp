/*
 * Plays lists of rows through a real main window against a fake site and checks which player pages
 * are requested, how the seek bar and the time label move, and which controls are locked
 * meanwhile. The tests share one window, built once and brought back to a known list and settings
 * before each test. Playback blocks inside b1Click, so a test acts on it from a short timer that
 * fires within that loop and judges the outcome after the call returns. The evidence is the list
 * of addresses the browser pane was asked to show, reduced to video ids with an optional start
 * position.
 */
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "ui/keyedit.h"
#include "ui/messages.h"
#include "ui/overlay.h"
#include "base/textfile.h"
#include "config/playlistfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Milliseconds per playback tick. A slot is the row's length plus 3, so a row of length 0 lasts 3
// ticks, about 240 ms, while one of length 100 lasts 103 ticks, about 8 s, which leaves a test
// time to act in the middle of it.
constexpr int kTickMs = 80;
}

class TestPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void playsInOrder_data();
    void playsInOrder();
    void stopWithinOneTick();
    void skipOnTheLastRow_data();
    void skipOnTheLastRow();
    void seekReloadsAtTheChosenPositionPlusOne();
    void dragToTheEndMovesOn();
    void clickOnTheGrooveJumpsThere();
    void timeBesideTheBar();
    void programChangesOfTheBarAreNoSeek();
    void controlsWhilePlayingAndAfter();
    void refusals_data();
    void refusals();
    void closeDuringPlaybackEndsAfterTheLoop();
    void playerModeCheck();

private:
    QStringList playedIds() const;
    void loadRows(const QStringList& lengths);
    void select(int row);
    // Runs b1Click; `during` runs from a timer inside the loop.
    void play(const std::function<void()>& during = {});

    // Members are destroyed in reverse order, so the window goes before the folder and the site it
    // was started with. Keep this order.
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    QString m_savedCwd;
    // What the program asked the pane to show: a slot of a few ticks can end
    // on a loaded machine before the page has asked the site for its player.
    QStringList m_navigations;
};

// The order matters: the folder is pointed at the site before the window starts from it, and the
// navigation signal is connected before any test can cause a request.
void TestPlayer::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    // Saved before the program folder and the window exist, so cleanupTestCase can return to the
    // directory the test was started in.
    m_savedCwd = QDir::currentPath();
    // Every message gets a default-built reply, so no test has to answer one; what was shown is
    // read back from Messages::history().
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    m_window = startWindow(*m_folder);
    m_window->player().playbackTickMs = kTickMs;
    connect(m_window->navigator().WebBrowser1(), &BrowserPane::navigationRequested, this,
            [this](const QString& url) { m_navigations.append(url); });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The window is destroyed while the folder and the site still exist, and before the working
// directory changes back.
void TestPlayer::cleanupTestCase()
{
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

// Undoes what an earlier test may have left in the shared window: five rows of length 0, mode 1,
// no repeat. The records of messages, requests and navigations are emptied last, so that they hold
// only what the test itself causes. A test that depends on the selection sets it itself.
void TestPlayer::init()
{
    loadRows({u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s});
    control<QRadioButton>(*m_window, "rdo1")->setChecked(true);
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(false);
    m_window->context().CancelF = false;
    Messages::clearHistory();
    m_site->clearRequests();
    m_navigations.clear();
}

// Turns the recorded addresses into short ids and skips those that are not player pages, such as
// the home page at the end. A path of /embed/v1 gives "v1", since "/embed/" is 7 characters long;
// with start=41 in the query it gives "v1@41". A seek can thus be told from a plain start.
QStringList TestPlayer::playedIds() const
{
    QStringList ids;
    for (const QString& address : m_navigations) {
        const QUrl url(address);
        const QUrlQuery query(url);
        if (url.path().startsWith(u"/embed/"_s))
            ids << url.path().mid(7) + (query.hasQueryItem(u"start"_s) ? u"@"_s + query.queryItemValue(u"start"_s) : QString());
    }
    return ids;
}

// Writes one tab-separated line per entry and has the window read the list again. The ids and
// titles count from 1, so lengths {100, 0} become v1 with length 100 and v2 with length 0. An
// empty argument leaves an empty list.
void TestPlayer::loadRows(const QStringList& lengths)
{
    QStringList lines;
    for (int i = 0; i < lengths.size(); ++i)
        lines << u"動画%1\tv%1\tch\tUC\t%2"_s.arg(i + 1).arg(lengths[i]);
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)), lines);
    m_window->playlist().Read_MovieList();
}

// Leaves exactly one row selected and also makes it the current one. The row counts from 0 and
// must exist, because topLevelItem returns null for any other number; callers handle "no
// selection" themselves.
void TestPlayer::select(int row)
{
    control<QTreeWidget>(*m_window, "lvItiran")->clearSelection();
    control<QTreeWidget>(*m_window, "lvItiran")->topLevelItem(row)->setSelected(true);
    control<QTreeWidget>(*m_window, "lvItiran")->setCurrentItem(control<QTreeWidget>(*m_window, "lvItiran")->topLevelItem(row));
}

void TestPlayer::play(const std::function<void()>& during)
{
    // The timer is local and ends with this call, so `during` may capture the test's locals by
    // reference.
    QTimer poll;
    if (during) {
        // 5 ms is about 16 looks per 80 ms tick, so a condition is noticed well within the tick
        // where it first holds. It also means `during` runs again and again, hence the one-shot
        // flags in the tests.
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, during);
        poll.start();
    }
    // Returns only when playback has ended. With repeat on, `during` has to end it, or the test
    // hangs here.
    m_window->player().b1Click();
    poll.stop();
    // Give a request that should not come the time to show; what should come
    // is waited for by each test.
    QTest::qWait(300);
}

void TestPlayer::playsInOrder_data()
{
    // Mode picks rdo1, rdo2 or rdo3. The selected row counts from 0, with -1 for none, so "row 3"
    // is 2. With repeat, ids is only the beginning of what is played.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("all once") << 1 << -1 << false << QStringList{"v1", "v2", "v3", "v4", "v5"};
    // A row is selected here although mode 1 plays from the top, which shows that the selection
    // has no influence in that mode.
    QTest::newRow("all, repeated") << 1 << 2 << true
                                   << QStringList{"v1", "v2", "v3", "v4", "v5", "v1", "v2"};
    QTest::newRow("from row 3 once") << 2 << 2 << false << QStringList{"v3", "v4", "v5"};
    // Nine pages cover the partial first pass (3), a whole second pass (5) and the first page of
    // the third, so the return to the top is seen twice.
    QTest::newRow("from row 3, then every pass from the top")
        << 2 << 2 << true << QStringList{"v3", "v4", "v5", "v1", "v2", "v3", "v4", "v5", "v1"};
    QTest::newRow("from the top without a selection") << 2 << -1 << false
                                                      << QStringList{"v1", "v2", "v3", "v4", "v5"};
    QTest::newRow("selected only once") << 3 << 1 << false << QStringList{"v2"};
    QTest::newRow("selected only, repeated") << 3 << 1 << true << QStringList{"v2", "v2", "v2"};
}

void TestPlayer::playsInOrder()
{
    QFETCH(int, mode);
    QFETCH(int, selected);
    QFETCH(bool, repeat);
    QFETCH(QStringList, ids);
    (mode == 1 ? control<QRadioButton>(*m_window, "rdo1") : mode == 2 ? control<QRadioButton>(*m_window, "rdo2") : control<QRadioButton>(*m_window, "rdo3"))->setChecked(true);
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(repeat);
    if (selected >= 0)
        select(selected);
    else
        control<QTreeWidget>(*m_window, "lvItiran")->clearSelection();
    // Repeated playback has no end of its own, so it is stopped once the expected number of pages
    // has been requested.
    play([&] {
        if (repeat && playedIds().size() >= ids.size())
            m_window->player().b2Click();
    });
    // Only the beginning is compared, because another page may be requested before the stop takes
    // effect. Without repeat the full comparison below also rules out extra pages.
    QTRY_COMPARE_WITH_TIMEOUT(playedIds().mid(0, ids.size()), ids, 60000);
    if (!repeat)
        QCOMPARE(playedIds(), ids); // each page once, no seek
    QTRY_VERIFY_WITH_TIMEOUT(!m_site->requestsTo(u"/"_s).isEmpty(), 60000); // the home page at the end
    // The request reaches the site before the pane has taken the page.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL().section(u'/', 0, 2),
                              m_site->httpsBase(), 60000);
}

void TestPlayer::stopWithinOneTick()
{
    // The first row is long enough to be stopped in the middle; the second is there to show that a
    // stop does not move on to it.
    loadRows({u"100"_s, u"0"_s});
    QElapsedTimer clock;
    int ticksAtStop = -1;
    play([&] {
        // ticksAtStop is also the one-shot flag: it stays -1 until stop has been pressed.
        if (ticksAtStop < 0 && control<QSlider>(*m_window, "TrackBar1")->value() >= 2) {
            ticksAtStop = control<QSlider>(*m_window, "TrackBar1")->value();
            clock.start();
            m_window->player().b2Click();
        }
    });
    // The clock is started only where stop is pressed, so this fails if the bar never reached 2
    // and the video simply ran out.
    QVERIFY(clock.isValid());
    QTRY_COMPARE_WITH_TIMEOUT(playedIds(), QStringList{u"v1"_s}, 60000); // no further video
    QCOMPARE(control<QSlider>(*m_window, "TrackBar1")->maximum(), 0);
    QCOMPARE(control<QSlider>(*m_window, "TrackBar1")->value(), 0);
    QVERIFY(control<QLabel>(*m_window, "StatusPanel0")->text().isEmpty());
    QVERIFY(control<QPushButton>(*m_window, "b1")->isEnabled());
}

void TestPlayer::skipOnTheLastRow_data()
{
    QTest::addColumn<bool>("repeat");
    QTest::newRow("repeat off ends playback") << false;
    QTest::newRow("repeat on starts the next pass") << true;
}

void TestPlayer::skipOnTheLastRow()
{
    QFETCH(bool, repeat);
    // The lengths differ so that the bar tells the rows apart: its maximum is 3 on the first row
    // and 103 on the second.
    loadRows({u"0"_s, u"100"_s});
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(repeat);
    bool skipped = false;
    play([&] {
        const QStringList ids = playedIds();
        // The page request alone does not prove that the second slot is running. A maximum of 103
        // with a value of at least 1 does, so the skip surely hits the last row.
        if (!skipped && ids.size() == 2 && control<QSlider>(*m_window, "TrackBar1")->maximum() == 103 && control<QSlider>(*m_window, "TrackBar1")->value() >= 1) {
            skipped = true;
            m_window->player().bSKIPClick();
        }
        // A third page means the next pass has begun; stopping there keeps the list at v1, v2, v1.
        if (repeat && ids.size() >= 3)
            m_window->player().b2Click();
    });
    QVERIFY(skipped);
    QTRY_COMPARE_WITH_TIMEOUT(playedIds(), repeat ? (QStringList{u"v1"_s, u"v2"_s, u"v1"_s}) : (QStringList{u"v1"_s, u"v2"_s}), 60000);
}

void TestPlayer::seekReloadsAtTheChosenPositionPlusOne()
{
    loadRows({u"100"_s});
    bool moved = false;
    play([&] {
        if (!moved && control<QSlider>(*m_window, "TrackBar1")->value() >= 1) {
            moved = true;
            // A value set from outside the player counts as a seek. Position 40 must reload the
            // same video with a start of 41.
            control<QSlider>(*m_window, "TrackBar1")->setValue(40); // as the user's drag does
        }
        // Stops only after the reload has been requested; stopping right after the move could end
        // playback before the seek is acted on.
        if (moved && playedIds().size() >= 2)
            m_window->player().b2Click();
    });
    QCOMPARE(playedIds(), (QStringList{u"v1"_s, u"v1@41"_s}));
}

void TestPlayer::dragToTheEndMovesOn()
{
    loadRows({u"100"_s, u"0"_s});
    bool moved = false;
    play([&] {
        if (!moved && control<QSlider>(*m_window, "TrackBar1")->maximum() == 103 && control<QSlider>(*m_window, "TrackBar1")->value() >= 1) {
            moved = true;
            // 103 is the bar's maximum for a length of 100. The start stays 103 here instead of
            // becoming 104.
            control<QSlider>(*m_window, "TrackBar1")->setValue(103);
        }
    });
    // The reload at the end may be overtaken by the next video's page before
    // the engine sends it; what counts is that the loop moves on at once.
    const QStringList ids = playedIds();
    QVERIFY2(ids == (QStringList{u"v1"_s, u"v1@103"_s, u"v2"_s}) || ids == (QStringList{u"v1"_s, u"v2"_s}),
             qPrintable(ids.join(u',')));
}

// A click on the groove of a long video's bar goes where it points, as a
// drag there does; a page of the bar would be a few seconds of it.
void TestPlayer::clickOnTheGrooveJumpsThere()
{
    // 10800 s is 3 hours, so the bar's maximum is 10803 and a small error in the click position
    // shifts the start by many seconds.
    loadRows({u"10800"_s});
    auto* bar = control<QSlider>(*m_window, "TrackBar1");
    // On the groove's line, as the style draws it (the ticks lie below).
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.tickPosition = bar->tickPosition();
    option.subControls = QStyle::SC_All;
    const int grooveY = bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, bar).center().y();
    bool clicked = false;
    QString timeAfterClick;
    int lastValue = -1, ticksAfterClick = 0;
    play([&] {
        if (!clicked && bar->maximum() == 10803 && bar->value() >= 1) {
            clicked = true;
            // 84 % of the width points at about 0.84 * 10803 = 9074, which is 2:31:14. Label and
            // value are read straight after the click, before another tick can change them.
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(qRound(bar->width() * 0.84), grooveY));
            timeAfterClick = control<QLabel>(*m_window, "lblTime")->text();
            lastValue = bar->value();
        }
        // Counts changes of the bar since the click. Five without a reload end playback, so a
        // missing seek fails the size check below instead of playing on for the rest of the slot.
        if (clicked && bar->value() != lastValue) {
            lastValue = bar->value();
            ++ticksAfterClick;
        }
        // The seek is due at the end of the click's tick.
        if (clicked && (playedIds().size() >= 2 || ticksAfterClick >= 5))
            m_window->player().b2Click();
    });
    QVERIFY(clicked);
    const QStringList ids = playedIds();
    QCOMPARE(ids.size(), 2);
    QVERIFY2(ids.at(1).startsWith(u"v1@"_s), qPrintable(ids.join(u',')));
    // mid(3) drops "v1@" and leaves the start in seconds.
    const int start = ids.at(1).mid(3).toInt();
    // The bounds are about 8642 and 9507 s, wide enough for the handle's width and the style's
    // margins. Both lie between 2:24 and 2:39, which is why the label must begin with "2:".
    QVERIFY2(start > 10803 * 0.80 && start < 10803 * 0.88, qPrintable(ids.at(1)));
    // The label shows the chosen time at once, before the tick takes it.
    QVERIFY2(timeAfterClick.startsWith(u"2:"_s) && timeAfterClick.endsWith(u" / 3:00:00"_s),
             qPrintable(timeAfterClick));
}

// Elapsed and total time of each row beside the bar, and none after. The
// total is the video's own length, not the slot's 3 s more.
void TestPlayer::timeBesideTheBar()
{
    loadRows({u"600"_s, u"3600"_s});
    auto* bar = control<QSlider>(*m_window, "TrackBar1");
    auto* time = control<QLabel>(*m_window, "lblTime");
    QMap<int, QPair<int, QString>> seen; // the bar's maximum: its first moving second and the text then
    play([&] {
        // The maximum serves as the row's key: 603 for the first, 3603 for the second. Bar and
        // label are read in the same callback, so they belong to the same moment, and only the
        // first reading of a row is kept.
        if (bar->value() >= 1 && !seen.contains(bar->maximum()))
            seen.insert(bar->maximum(), {bar->value(), time->text()});
        if (seen.contains(3603))
            m_window->player().b2Click();
    });
    // QMap returns its keys sorted, so the order here does not depend on which row was seen first.
    QCOMPARE(seen.keys(), (QList<int>{603, 3603}));
    const auto [short1, shortText] = seen.value(603);
    // The value is padded to two digits: 1 gives "0:01 / 10:00". This form holds for readings
    // below 60, which the first one after the start is.
    QCOMPARE(shortText, u"0:%1 / 10:00"_s.arg(short1, 2, 10, QLatin1Char('0')));
    const auto [long1, longText] = seen.value(3603);
    QCOMPARE(longText, u"0:%1 / 1:00:00"_s.arg(long1, 2, 10, QLatin1Char('0')));
    QCOMPARE(time->text(), u"0:00 / 0:00"_s);
}

void TestPlayer::programChangesOfTheBarAreNoSeek()
{
    // Lengths 0 and 1 give maxima of 3 and 4, so the program has to change the bar's range between
    // the rows as well as its value.
    loadRows({u"0"_s, u"1"_s});
    int maxSeen = -1;
    play([&] {
        maxSeen = std::max(maxSeen, control<QSlider>(*m_window, "TrackBar1")->maximum());
        // Polled throughout playback, since a flag set only briefly would be gone by the end. A
        // failing QVERIFY leaves just the lambda, but the test is still marked as failed.
        QVERIFY(!m_window->player().mblnMoveFlg());
    });
    // 1 + 3: proves that the second row's range was really seen while polling.
    QCOMPARE(maxSeen, 4);
    QTRY_COMPARE_WITH_TIMEOUT(playedIds(), (QStringList{u"v1"_s, u"v2"_s}), 60000);
    QVERIFY(!m_window->player().mblnMoveFlg());
}

// Looks at the controls once during the first video and again after playback. The findings are
// kept in locals and checked afterwards, because a failing check inside the lambda would not leave
// the test function.
void TestPlayer::controlsWhilePlayingAndAfter()
{
    auto* fav = new TfrmFevChannel(m_window->context(), m_window->navigator());
    fav->show();
    m_window->setFavouriteWindow(fav);
    // Must be disabled during playback and enabled again after it.
    QList<QWidget*> locked{control<QPushButton>(*m_window, "bYkensaku"), control<QPushButton>(*m_window, "b1"), control<QComboBox>(*m_window, "cboMv"), control<QGroupBox>(*m_window, "GroupBox1"),
                           control<QCheckBox>(*m_window, "chkRepeat"), control<QPushButton>(*m_window, "bDel"), control<QPushButton>(*m_window, "bCLS"), control<QPushButton>(*m_window, "bUP"),
                           control<QPushButton>(*m_window, "bDown"), control<QPushButton>(*m_window, "bMP3"), control<QPushButton>(*m_window, "bMvCeck"), control<QComboBox>(*m_window, "cboOrder"),
                           control<QComboBox>(*m_window, "cboLength"), control<QPushButton>(*m_window, "bAddList"), control<QComboBox>(*m_window, "cboCate"), control<QPushButton>(*m_window, "bCateAdd"),
                           control<QPushButton>(*m_window, "bCateDel"), control<QToolButton>(*m_window, "bBack"), control<QToolButton>(*m_window, "bGo"), control<QToolButton>(*m_window, "bRef"),
                           control<QToolButton>(*m_window, "bStop"), control<QPushButton>(*m_window, "bFevCh"),
                           control<QPushButton>(*m_window, "bSettei"), control<QPushButton>(*m_window, "bHaifuCh")};
    // The reverse of the list above: usable during playback, disabled once it has ended.
    QList<QWidget*> unlocked{control<QPushButton>(*m_window, "b2"), control<QPushButton>(*m_window, "bSKIP"), control<QSlider>(*m_window, "TrackBar1")};
    // Must stay usable while a video plays.
    QList<QWidget*> untouched{control<KeyEdit>(*m_window, "eKwd"), control<QTreeWidget>(*m_window, "lvItiran"), control<KeyEdit>(*m_window, "eURL"), control<QPushButton>(*m_window, "bEnd")};
    bool checked = false;
    bool overlayOnPane = false;
    bool favHidden = false;
    bool listHasFocus = false;
    QString status;
    play([&] {
        // Once the first video is under way.
        if (checked || control<QLabel>(*m_window, "StatusPanel0")->text().isEmpty())
            return;
        checked = true;
        for (QWidget* w : locked)
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        for (QWidget* w : unlocked + untouched)
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        overlayOnPane = control<QWidget>(*m_window, "NkTransparent1")->isVisible() &&
                        control<QWidget>(*m_window, "NkTransparent1")->geometry() == m_window->navigator().WebBrowser1()->geometry();
        favHidden = !fav->isVisible();
        listHasFocus = m_window->focusWidget() == control<QTreeWidget>(*m_window, "lvItiran");
        status = control<QLabel>(*m_window, "StatusPanel0")->text();
        QVERIFY(m_window->player().mblnMoveing());
    });
    // Withdrawn before the delete so that the window keeps no dangling pointer, and both come
    // before the checks, because a failing check returns at once and would skip them.
    m_window->setFavouriteWindow(nullptr);
    delete fav;
    QVERIFY(checked);
    QVERIFY(overlayOnPane);
    QVERIFY(favHidden);
    QVERIFY(listHasFocus);
    QCOMPARE(status, u"動画1"_s);
    for (QWidget* w : locked)
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    for (QWidget* w : unlocked)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(control<QWidget>(*m_window, "NkTransparent1")->isHidden());
    QVERIFY(!m_window->player().mblnMoveing());
}

void TestPlayer::refusals_data()
{
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list") << true << u"動画再生リストが0件です."_s;
    QTest::newRow("selected only without a selection") << false << u"選択されていません."_s;
}

void TestPlayer::refusals()
{
    QFETCH(bool, emptyList);
    QFETCH(QString, message);
    // The selected-only mode is set in both cases, so with an empty list both reasons to refuse
    // apply. The message about the empty list must win, and only one message may appear.
    if (emptyList)
        loadRows({});
    control<QRadioButton>(*m_window, "rdo3")->setChecked(true);
    control<QTreeWidget>(*m_window, "lvItiran")->clearSelection();
    // Called directly instead of through play(), as a refusal returns without entering the loop.
    m_window->player().b1Click();
    QCOMPARE(Messages::history().size(), 1);
    QCOMPARE(Messages::history()[0].text, message);
    QCOMPARE(Messages::history()[0].icon, Messages::Icon::None);
    QVERIFY(playedIds().isEmpty());
    QVERIFY(control<QPushButton>(*m_window, "b1")->isEnabled());
}

void TestPlayer::closeDuringPlaybackEndsAfterTheLoop()
{
    loadRows({u"100"_s});
    // With repeat on, the only row would start over for ever, so the return of play() itself shows
    // that closing ended the loop.
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(true);
    bool asked = false;
    bool stillPlaying = false;
    play([&] {
        if (!asked && control<QSlider>(*m_window, "TrackBar1")->value() >= 1) {
            asked = true;
            m_window->close();
            stillPlaying = m_window->isVisible();
        }
    });
    QVERIFY(asked);
    QVERIFY(stillPlaying);         // not closed under the running loop
    QVERIFY(!m_window->isVisible()); // closed once it returned
    // The window is shared, so it is shown again for the tests that follow.
    m_window->show();
}

void TestPlayer::playerModeCheck()
{
    const QString watch = m_site->httpsBase() + u"/watch?v=fsMusic0001"_s;
    m_window->navigator().WebBrowser1()->Navigate(watch);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL(), watch, 60000);
    // A watch page reached anew is loaded once more; that reload would undo
    // the player's page on a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().mstrNowURL(), watch, 60000);
    // Switches the watch page to the player page of the same video: the id from v= moves into the
    // /embed/ path, and the address bar shows the new address at once, before the pane has loaded
    // it.
    m_window->player().bMvCeckClick();
    const QString player = u"http://%1/embed/fsMusic0001?rel=0&autoplay=1"_s.arg(m_site->hostPort());
    QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(), player);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL(), player, 60000);
    QVERIFY(Messages::history().isEmpty());

    // The player page is already showing, so a second press must only give a message. value(0)
    // yields an empty message if none was shown, so the comparison fails instead of reading past
    // the end.
    m_window->player().bMvCeckClick();
    QCOMPARE(Messages::history().value(0).text, u"現在プレイヤーモード再生中です."_s);

    // Emptied so that value(0) below is the message of the next press and not the one just
    // checked.
    Messages::clearHistory();
    const QString channel = m_site->httpsBase() + u"/channel/UCfakesiteMusic000000001/videos"_s;
    m_window->navigator().WebBrowser1()->Navigate(channel);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL(), channel, 60000);
    m_site->clearRequests();
    // Emptied after the channel page has arrived, because the player page from the first press
    // would otherwise still be listed by playedIds().
    m_navigations.clear();
    m_window->player().bMvCeckClick();
    QCOMPARE(Messages::history().value(0).text, u"現在表示されているページは Youtube動画ページではありません"_s);
    // Gives an unwanted player request time to show before its absence is checked.
    QTest::qWait(200);
    QVERIFY(playedIds().isEmpty());
}

POCOPLAY_GUI_TEST_MAIN(TestPlayer)
#include "tst_player.moc"
