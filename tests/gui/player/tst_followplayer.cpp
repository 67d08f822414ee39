// The player page hears the site's player: a row that ends when the video
// does, a video that cannot play skipped, seeks through the player's API.
#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "desktop/mediacontrol.h"
#include "player/playerarea.h"
#include "fakesite.h"
#include "guitest.h"
#include "ui/messages.h"
#include "base/pendinganswer.h"
#include "base/textfile.h"
#include "rules/playbackplan.h"
#include "config/playlistfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr int kTickMs = 250;
// A row's stored length: its slot (63 ticks, 15.75 s) is far longer than
// any video of the stand-in player here, so a row that ends sooner was
// ended by what the player said.
const QString kLongLength = u"60"_s;
constexpr qint64 kSlotMs = (60 + 3) * kTickMs;

// A pause held for twenty ticks, five seconds of a page that would play on:
// where the time bar stood when it began and where it stands after.
struct PauseHold
{
    int heldAt = -1;
    int heldTick = 0;
    int afterHold = -1;

    bool begun() const { return heldAt >= 0; }
    void begin(const PlayerArea& player)
    {
        heldAt = player.timeBarPosition();
        heldTick = player.ticksPlayed();
    }
    // True once the twenty ticks have passed, with the time bar read then.
    bool over(const PlayerArea& player)
    {
        if (player.ticksPlayed() < heldTick + 20)
            return false;
        afterHold = player.timeBarPosition();
        return true;
    }
    // The page's time stood still once the pause reached it (a busy machine
    // may pass it a second late); unpaused it would have run on five seconds.
    bool stoodStill() const { return afterHold - heldAt <= 2; }
    QString said() const { return QStringLiteral("%1 %2").arg(heldAt).arg(afterHold); }
};
} // namespace

class TestFollowPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void rowEndsWhenThePlayerSaysSo();
    void unplayableVideoIsSkipped_data();
    void unplayableVideoIsSkipped();
    void silentPlayerKeepsTheSlot();
    void seekGoesThroughThePlayersApi();
    void seekIsNotTakenByTheOutgoingPage();
    void aListPlaysInOnePlayerPage_data();
    void aListPlaysInOnePlayerPage();
    void everyRowHearsItsOwnPlayer_data();
    void everyRowHearsItsOwnPlayer();
    void thePagesOwnPauseHoldsTheRow_data();
    void thePagesOwnPauseHoldsTheRow();
    void keysPauseAndGoOn_data();
    void keysPauseAndGoOn();
    void pauseButtonFollowsThePause_data();
    void pauseButtonFollowsThePause();
    void followedLabelNamesThePlayersLength();
    void pauseReachesAPageStillLoading_data();
    void pauseReachesAPageStillLoading();
    void aPauseNoPlayerTakesEnds();
    void aDragKeepsThePause_data();
    void aDragKeepsThePause();
    void stopBetweenRowsLeavesTheNextRow_data();
    void stopBetweenRowsLeavesTheNextRow();
    void aListThatCannotPlayStops_data();
    void aListThatCannotPlayStops();
    void blockedAutoplayHoldsTheRow();

private:
    void loadRows(const QList<std::pair<QString, QString>>& idAndLength);
    // Runs b1Click; `during` runs from a timer inside the loop. The time it took.
    qint64 play(const std::function<void()>& during = {});
    QStringList embedRequests() const;

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    QString m_savedCwd;
};

void TestFollowPlayer::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    m_window = startWindow(*m_folder);
    m_window->player().playbackTickMs = kTickMs;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestFollowPlayer::cleanupTestCase()
{
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

void TestFollowPlayer::init()
{
    control<QRadioButton>(*m_window, "rdo1")->setChecked(true);
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(false);
    m_window->context().CancelF = false;
    m_window->context().settings = AppSettings{};
    m_window->player().playbackTickMs = kTickMs;
    Messages::clearHistory();
    m_site->clearRequests();
}

void TestFollowPlayer::loadRows(const QList<std::pair<QString, QString>>& idAndLength)
{
    showPlayRows(*m_window, *m_folder, idAndLength);
}

qint64 TestFollowPlayer::play(const std::function<void()>& during)
{
    QTimer poll;
    if (during) {
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, during);
        poll.start();
    }
    QElapsedTimer clock;
    clock.start();
    m_window->player().b1Click();
    const qint64 took = clock.elapsed();
    poll.stop();
    return took;
}

QStringList TestFollowPlayer::embedRequests() const
{
    QStringList ids;
    for (const FakeRequest& r : m_site->requests()) {
        if (r.path.startsWith(u"/embed/"_s))
            ids << r.path.mid(7) + (r.query.hasQueryItem(u"start"_s) ? u"@"_s + r.query.queryItemValue(u"start"_s) : QString());
    }
    return ids;
}

void TestFollowPlayer::rowEndsWhenThePlayerSaysSo()
{
    m_window->context().settings.followEnd = true;
    loadRows({{u"fsPlayEnd02"_s, kLongLength}, {u"fsPlayEnd01"_s, kLongLength}});
    auto* bar = control<QSlider>(*m_window, "TrackBar1");
    int firstRowMaximum = 0;
    const qint64 took = play([&] {
        if (control<QLabel>(*m_window, "StatusPanel0")->text() == u"動画1"_s)
            firstRowMaximum = std::max(firstRowMaximum, bar->maximum() == 63 ? 0 : bar->maximum());
    });
    QCOMPARE(embedRequests(), (QStringList{u"fsPlayEnd02"_s, u"fsPlayEnd01"_s}));
    QCOMPARE(firstRowMaximum, 2); // the bar took the reported duration
    QVERIFY2(took < kSlotMs, qPrintable(QString::number(took))); // both rows within one slot
}

void TestFollowPlayer::unplayableVideoIsSkipped_data()
{
    QTest::addColumn<QString>("videoId");
    QTest::addColumn<bool>("skipErrors");
    QTest::addColumn<bool>("followEnd");
    QTest::addColumn<int>("error"); // 0: plays its slot
    QTest::newRow("embedding refused (150)") << u"fsPlayErr50"_s << true << false << 150;
    QTest::newRow("removed or private (100), following") << u"fsPlayErr00"_s << true << true << 100;
    QTest::newRow("owner forbids embedding (101)") << u"fsPlayErr01"_s << true << false << 101;
    QTest::newRow("errors not skipped") << u"fsPlayErr50"_s << false << false << 0;
}

void TestFollowPlayer::unplayableVideoIsSkipped()
{
    QFETCH(QString, videoId);
    QFETCH(bool, skipErrors);
    QFETCH(bool, followEnd);
    QFETCH(int, error);
    m_window->context().settings.skipErrors = skipErrors;
    m_window->context().settings.followEnd = followEnd;
    // Not skipped, the row plays its whole slot: a short one then.
    loadRows({{videoId, error ? kLongLength : u"3"_s}, {u"fsPlayEnd01"_s, u"1"_s}});
    QStringList statuses;
    const qint64 took = play([&] {
        const QString s = control<QLabel>(*m_window, "StatusPanel0")->text();
        if (!s.isEmpty() && (statuses.isEmpty() || statuses.last() != s))
            statuses << s;
    });
    const QTreeWidgetItem* row = control<QTreeWidget>(*m_window, "lvItiran")->topLevelItem(0);
    if (error) {
        QVERIFY2(statuses.contains(u"再生できない動画をスキップしました: 動画1"_s), qPrintable(statuses.join(u'|')));
        QCOMPARE(row->toolTip(0), PlaybackPlan::errorText(error));
        QVERIFY(row->toolTip(0).contains(QString::number(error)));
        QVERIFY2(took < kSlotMs, qPrintable(QString::number(took)));
    } else {
        QCOMPARE(statuses, (QStringList{u"動画1"_s, u"動画2"_s}));
        QVERIFY(row->toolTip(0).isEmpty());
    }
    QCOMPARE(embedRequests(), (QStringList{videoId, u"fsPlayEnd01"_s}));
}

// A player that never says a word leaves the row to its slot.
void TestFollowPlayer::silentPlayerKeepsTheSlot()
{
    m_window->context().settings.followEnd = true;
    loadRows({{u"fsPlaySilnt"_s, u"2"_s}});
    int maximum = 0;
    play([&] { maximum = std::max(maximum, control<QSlider>(*m_window, "TrackBar1")->maximum()); });
    QCOMPARE(maximum, 5);
    QCOMPARE(embedRequests(), QStringList{u"fsPlaySilnt"_s});
}

// Followed, a move of the bar reaches the player through its API: no page
// is loaded again, and the bar then shows where the player is.
void TestFollowPlayer::seekGoesThroughThePlayersApi()
{
    m_window->context().settings.followEnd = true;
    loadRows({{u"fsMusic0001"_s, kLongLength}});
    auto* bar = control<QSlider>(*m_window, "TrackBar1");
    bool sought = false;
    int after = -1;
    QElapsedTimer since;
    play([&] {
        if (!sought && bar->maximum() != 63 && bar->maximum() > 200) { // the player's duration arrived
            bar->setValue(150); // as the user's drag
            sought = true;
            since.start();
        } else if (sought && since.elapsed() > 6 * kTickMs && bar->value() != 150 && after < 0) {
            // The player's own report after the move, however slow the ticks.
            after = bar->value();
            m_window->player().b2Click();
        }
    });
    QVERIFY(sought);
    QVERIFY2(after >= 150 && after < 160, qPrintable(QString::number(after)));
    QCOMPARE(embedRequests(), QStringList{u"fsMusic0001"_s});
}

// A page handed over replaces its document only later: a seek asked
// meanwhile reaches the outgoing one, which must refuse it (the caller
// then opens the page at that second) rather than take it and lose it.
void TestFollowPlayer::seekIsNotTakenByTheOutgoingPage()
{
    Navigator& nav = m_window->navigator();
    auto readyReport = [&nav] {
        PendingAnswer answer;
        nav.askPlayer(answer);
        const std::optional<QVariant> got = answer.wait(5000);
        const std::optional<PlaybackPlan::PlayerReport> r =
            got ? PlaybackPlan::parsePlayerReport(got->toString()) : std::nullopt;
        return r && r->ready && r->token == nav.playerPageToken();
    };
    nav.Navigate(m_window->context().site().embedPage(u"fsMusic0001"_s));
    QTRY_VERIFY_WITH_TIMEOUT(readyReport(), 30000);
    QVERIFY(nav.playerSeek(20)); // its own page takes it

    nav.Navigate(m_window->context().site().embedPage(u"fsMusic0001"_s, 30));
    QVERIFY(!nav.playerSeek(150));
    QTRY_VERIFY_WITH_TIMEOUT(readyReport(), 30000);
    QVERIFY(nav.playerSeek(150));
    nav.Navigate(m_window->context().site().homePage());
}

// The enclosing page is loaded once for a whole list; each next row goes to
// its player, and those who wait on the pane still see one arrival of the
// row's own player address. A player that never spoke gets a page anew.
void TestFollowPlayer::aListPlaysInOnePlayerPage_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("pageLoads");
    QTest::newRow("players that speak")
        << QStringList{u"fsPlayEnd02"_s, u"fsPlayEnd03"_s, u"fsPlayEnd02"_s} << 1;
    QTest::newRow("a player that never spoke")
        << QStringList{u"fsPlayEnd02"_s, u"fsPlaySilnt"_s, u"fsPlayEnd02"_s} << 2;
}

void TestFollowPlayer::aListPlaysInOnePlayerPage()
{
    QFETCH(QStringList, rows);
    QFETCH(int, pageLoads);
    m_window->context().settings.followEnd = true;
    QList<std::pair<QString, QString>> idAndLength;
    QStringList addresses;
    for (const QString& id : rows) {
        // The silent player's slot is short; the others end when their player says so.
        idAndLength.append({id, id == u"fsPlaySilnt"_s ? u"1"_s : kLongLength});
        addresses << m_window->context().site().embedPage(id);
    }
    loadRows(idAndLength);
    QStringList arrived;
    QObject scope;
    connect(m_window->navigator().WebBrowser1(), &BrowserPane::navigateComplete, &scope,
            [&](const QString& url, bool ok) {
                if (ok && url.contains(u"/embed/"_s))
                    arrived << url;
            });
    const qint64 took = play();
    QCOMPARE(arrived, addresses);
    QCOMPARE(embedRequests(), rows);
    QCOMPARE(m_site->requestsTo(u"/iframe_api"_s).size(), pageLoads);
    for (const FakeRequest& r : m_site->requests()) {
        if (r.path.startsWith(u"/embed/"_s))
            QCOMPARE(r.header("Referer"), QByteArray("https://io.github.pocoplay/"));
    }
    QVERIFY2(took < 3 * kSlotMs, qPrintable(QString::number(took))); // every row ended by its player
}

// Rows as "ID length outcome": "slot" plays the row's whole slot (length+3
// ticks); "endsN" follows its own player to its end after N seconds (two
// or more, so that the bar shows the player's duration before its end);
// "skipN" is skipped for the error N of its own player.
void TestFollowPlayer::everyRowHearsItsOwnPlayer_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("skipErrors");
    QTest::addColumn<bool>("followEnd");
    QTest::newRow("error then playable")
        << QStringList{u"fsPlayErr50 60 skip150"_s, u"fsMusic0001 3 slot"_s} << true << false;
    QTest::newRow("error then playable, following")
        << QStringList{u"fsPlayErr50 60 skip150"_s, u"fsPlayEnd03 60 ends3"_s} << true << true;
    QTest::newRow("ended then playable, following")
        << QStringList{u"fsPlayEnd02 60 ends2"_s, u"fsPlayEnd03 60 ends3"_s} << true << true;
    QTest::newRow("ended then the same video, errors not skipped")
        << QStringList{u"fsPlayEnd02 60 ends2"_s, u"fsPlayEnd02 60 ends2"_s} << false << true;
    QTest::newRow("playable then error")
        << QStringList{u"fsMusic0001 3 slot"_s, u"fsPlayErr00 60 skip100"_s} << true << false;
    QTest::newRow("ended then error, following")
        << QStringList{u"fsPlayEnd02 60 ends2"_s, u"fsPlayErr50 60 skip150"_s} << true << true;
    QTest::newRow("four rows")
        << QStringList{u"fsPlayErr50 60 skip150"_s, u"fsMusic0001 3 slot"_s, u"fsPlayErr01 60 skip101"_s,
                       u"fsMusic0002 3 slot"_s}
        << true << false;
    QTest::newRow("four rows, following")
        << QStringList{u"fsPlayEnd02 60 ends2"_s, u"fsPlayEnd03 60 ends3"_s, u"fsPlayErr50 60 skip150"_s,
                       u"fsPlayEnd02 60 ends2"_s}
        << true << true;
}

// Each row's first question reaches the pane right after the row's page was
// handed to it, while the row before still answers: what that one says of
// its own video must not end, skip or cut the row.
void TestFollowPlayer::everyRowHearsItsOwnPlayer()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, skipErrors);
    QFETCH(bool, followEnd);
    m_window->context().settings.skipErrors = skipErrors;
    m_window->context().settings.followEnd = followEnd;
    // Long enough for a page to load and its player to be heard in time
    // (10 ticks) on a busy machine.
    m_window->player().playbackTickMs = 500;
    QList<std::pair<QString, QString>> idAndLength;
    for (const QString& r : rows)
        idAndLength.append({r.section(u' ', 0, 0), r.section(u' ', 1, 1)});
    loadRows(idAndLength);

    struct Seen
    {
        int top = -1; // the highest the bar showed
        QSet<int> maxima;
    };
    QList<Seen> seen(rows.size());
    int current = -1;
    QObject scope;
    connect(&m_window->player(), &PlayerArea::rowStarted, &scope, [&](int index) { current = index; });
    QStringList statuses;
    auto* bar = control<QSlider>(*m_window, "TrackBar1");
    play([&] {
        if (current >= 0) {
            seen[current].top = std::max(seen[current].top, bar->value());
            seen[current].maxima.insert(bar->maximum());
        }
        const QString s = control<QLabel>(*m_window, "StatusPanel0")->text();
        if (!s.isEmpty() && (statuses.isEmpty() || statuses.last() != s))
            statuses << s;
    });

    QStringList ids;
    for (const auto& [id, length] : idAndLength)
        ids << id;
    QCOMPARE(embedRequests(), ids);
    auto* list = control<QTreeWidget>(*m_window, "lvItiran");
    for (int i = 0; i < rows.size(); ++i) {
        const QString what = rows[i].section(u' ', 2, 2);
        const QString title = u"動画%1"_s.arg(i + 1);
        const QString skipped = u"再生できない動画をスキップしました: "_s + title;
        const QByteArray where = (title + u": "_s + statuses.join(u'|')).toUtf8();
        if (what.startsWith(u"skip"_s)) {
            QVERIFY2(statuses.contains(skipped), where.constData());
            QCOMPARE(list->topLevelItem(i)->toolTip(0), PlaybackPlan::errorText(what.mid(4).toInt()));
            continue;
        }
        QVERIFY2(!statuses.contains(skipped), where.constData());
        QVERIFY2(list->topLevelItem(i)->toolTip(0).isEmpty(), where.constData());
        if (what == u"slot"_s) {
            // Its whole slot: the bar went up to its last step.
            const int slot = idAndLength[i].second.toInt() + 3;
            QVERIFY2(seen[i].top >= slot - 1, qPrintable(u"%1: %2"_s.arg(title).arg(seen[i].top)));
        } else {
            // Its own player was heard: the bar took its duration and time.
            const int seconds = what.mid(4).toInt();
            QVERIFY2(seen[i].maxima.contains(seconds), where.constData());
            QVERIFY2(seen[i].top >= seconds - 1, qPrintable(u"%1: %2"_s.arg(title).arg(seen[i].top)));
        }
    }
}


// The video stands paused inside the page: the row holds its slot and bar,
// followed or not, until it plays again (here: going on from the window).
void TestFollowPlayer::thePagesOwnPauseHoldsTheRow_data()
{
    QTest::addColumn<bool>("follow");
    QTest::newRow("fixed slot") << false;
    QTest::newRow("following") << true;
}

void TestFollowPlayer::thePagesOwnPauseHoldsTheRow()
{
    QFETCH(bool, follow);
    m_window->context().settings.followEnd = follow;
    loadRows({{u"fsPlayPaus00"_s, u"3"_s}});
    PlayerArea& player = m_window->player();
    auto* status = control<QLabel>(*m_window, "StatusPanel0");
    int step = 0, heldTick = 0, heldAt = -1, afterHold = -1;
    play([&] {
        switch (step) {
        case 0:
            if (status->text() != u"一時停止中"_s)
                return;
            heldAt = player.timeBarPosition();
            heldTick = player.ticksPlayed();
            step = 1;
            return;
        case 1: // longer than the row's whole slot of 6 ticks
            if (player.ticksPlayed() < heldTick + 10)
                return;
            afterHold = player.timeBarPosition();
            QVERIFY(player.paused());
            player.togglePause(); // the page's video plays on
            step = 2;
            return;
        case 2:
            if (player.timeBarPosition() <= afterHold || status->text() != u"動画1"_s)
                return;
            step = 3;
            player.b2Click();
            return;
        }
    });
    QCOMPARE(step, 3);
    QCOMPARE(afterHold, heldAt);
    QCOMPARE(embedRequests(), QStringList{u"fsPlayPaus00"_s});
}

// Ctrl+P anywhere, Space on the play list or the time bar: the row pauses
// in the page (its followed time stands still) and plays on from there.
void TestFollowPlayer::keysPauseAndGoOn_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+P") << u"lblTime"_s << int(Qt::Key_P) << int(Qt::ControlModifier);
    QTest::newRow("Space on the play list") << u"lvItiran"_s << int(Qt::Key_Space) << 0;
    QTest::newRow("Space on the time bar") << u"TrackBar1"_s << int(Qt::Key_Space) << 0;
}

void TestFollowPlayer::keysPauseAndGoOn()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), 60000));
    m_window->context().settings.followEnd = true;
    loadRows({{u"fsMusic0001"_s, kLongLength}});
    PlayerArea& player = m_window->player();
    auto* target = m_window->findChild<QWidget*>(where);
    QVERIFY(target);
    auto press = [&] {
        if (target->focusPolicy() != Qt::NoFocus)
            target->setFocus();
        QTest::keyClick(key == Qt::Key_Space ? target : static_cast<QWidget*>(m_window.get()),
                        Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    };
    int step = 0;
    PauseHold hold;
    play([&] {
        switch (step) {
        case 0: // the followed player's own time
            if (player.timeBarMaximum() == 63 || player.timeBarPosition() < 2)
                return;
            press();
            QVERIFY(player.paused());
            step = 1;
            return;
        case 1:
            if (!hold.begun())
                hold.begin(player);
            if (!hold.over(player))
                return;
            press();
            QVERIFY(!player.paused());
            step = 2;
            return;
        case 2:
            if (player.timeBarPosition() <= hold.afterHold)
                return;
            step = 3;
            player.b2Click();
            return;
        }
    });
    QCOMPARE(step, 3);
    QVERIFY2(hold.stoodStill(), qPrintable(hold.said()));
    QCOMPARE(embedRequests(), QStringList{u"fsMusic0001"_s});
}

// "一時停止" pauses the row that plays in its page and "再開" plays it on;
// the caption says which however the row came to stand paused: the button,
// Ctrl+P, the desktop's Pause, or the page's own player. Only a list that
// plays unlocks it.
void TestFollowPlayer::pauseButtonFollowsThePause_data()
{
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("video");
    QTest::newRow("its click") << u"click"_s << u"fsMusic0001"_s;
    QTest::newRow("Ctrl+P") << u"keys"_s << u"fsMusic0001"_s;
    QTest::newRow("the desktop's Pause") << u"desktop"_s << u"fsMusic0001"_s;
    QTest::newRow("the page's own pause") << u"page"_s << u"fsPlayPaus00"_s;
}

void TestFollowPlayer::pauseButtonFollowsThePause()
{
    QFETCH(QString, by);
    QFETCH(QString, video);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), 60000));
    m_window->context().settings.followEnd = true;
    loadRows({{video, kLongLength}});
    PlayerArea& player = m_window->player();
    auto* button = m_window->findChild<QPushButton*>(u"bPause"_s);
    QVERIFY(button);
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), u"一時停止"_s);
    QString failed;
    auto fail = [&](const QString& why) {
        failed = why;
        player.b2Click();
    };
    int step = 0;
    PauseHold hold;
    play([&] {
        switch (step) {
        case 0: // the followed player's own time, or its own pause
            if (player.timeBarMaximum() == 63 || (by == u"page"_s ? !player.paused() : player.timeBarPosition() < 2))
                return;
            if (!button->isEnabled())
                return fail(u"locked while a row plays"_s);
            if (by == u"click"_s)
                QTest::mouseClick(button, Qt::LeftButton);
            else if (by == u"keys"_s)
                QTest::keyClick(m_window.get(), Qt::Key_P, Qt::ControlModifier);
            else if (by == u"desktop"_s)
                m_window->media().pause();
            step = 1;
            return;
        case 1:
            if (!hold.begun()) {
                if (!player.paused() || button->text() != u"再開"_s)
                    return fail(u"paused %1, shows %2"_s.arg(player.paused()).arg(button->text()));
                hold.begin(player);
            }
            if (!hold.over(player))
                return;
            if (button->text() != u"再開"_s)
                return fail(u"shows %1 while paused"_s.arg(button->text()));
            QTest::mouseClick(button, Qt::LeftButton);
            if (player.paused() || button->text() != u"一時停止"_s)
                return fail(u"goes on: paused %1, shows %2"_s.arg(player.paused()).arg(button->text()));
            step = 2;
            return;
        case 2:
            if (player.timeBarPosition() <= hold.afterHold)
                return;
            step = 3;
            player.b2Click();
            return;
        }
    });
    QVERIFY2(step == 3, qPrintable(failed));
    QVERIFY2(hold.stoodStill(), qPrintable(hold.said()));
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), u"一時停止"_s);
    QCOMPARE(embedRequests(), QStringList{video});
}

// Followed, the bar spans the player's own length, and so does its label,
// even where the list's length plus the slot's 3 s happens to match it.
void TestFollowPlayer::followedLabelNamesThePlayersLength()
{
    m_window->context().settings.followEnd = true;
    loadRows({{u"fsPlayEnd12"_s, u"9"_s}});
    PlayerArea& player = m_window->player();
    auto* time = control<QLabel>(*m_window, "lblTime");
    QString late;
    play([&] {
        if (player.timeBarPosition() >= 10 && late.isEmpty())
            late = time->text();
    });
    QVERIFY2(late.endsWith(u" / 0:12"_s), qPrintable(late));
}

// A pause asked while the row's page is still to come (the row just
// started, or between two rows) reaches its video once its player is
// there: the player's own time stands still, and going on plays it on.
void TestFollowPlayer::pauseReachesAPageStillLoading_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("as the row starts") << u"start"_s;
    QTest::newRow("between two rows") << u"between"_s;
}

void TestFollowPlayer::pauseReachesAPageStillLoading()
{
    QFETCH(QString, when);
    m_window->context().settings.followEnd = true;
    // A page that loads slowly on a busy machine still gets there in time.
    m_window->player().playbackTickMs = 500;
    const bool between = when == u"between"_s;
    if (between)
        loadRows({{u"fsPlayEnd01"_s, kLongLength}, {u"fsMusic0001"_s, kLongLength}});
    else
        loadRows({{u"fsMusic0001"_s, kLongLength}});
    PlayerArea& player = m_window->player();
    auto* status = control<QLabel>(*m_window, "StatusPanel0");
    QObject scope;
    // Right where the loop says so, before its next look at the events.
    bool asked = false;
    if (between) {
        connect(&player, &PlayerArea::statusChanged, &scope, [&](const QString& text) {
            if (!asked && text.isEmpty()) {
                asked = true;
                player.pause();
            }
        });
    } else {
        connect(&player, &PlayerArea::rowStarted, &scope, [&] {
            if (!asked) {
                asked = true;
                player.pause();
            }
        });
    }
    const int pausedRow = between ? 1 : 0;
    int current = -1;
    connect(&player, &PlayerArea::rowStarted, &scope, [&](int index) { current = index; });
    int step = 0, heardTick = 0, heldAt = -1, afterHold = -1;
    QStringList statuses;
    play([&] {
        if (statuses.isEmpty() || statuses.last() != status->text())
            statuses << status->text();
        switch (step) {
        case 0: // the paused row's player is heard: the bar takes its duration
            if (current != pausedRow || player.timeBarMaximum() == 63)
                return;
            if (!player.paused()) {
                step = -1;
                player.b2Click();
                return;
            }
            heldAt = player.timeBarPosition();
            heardTick = player.ticksPlayed();
            step = 1;
            return;
        case 1: // twelve ticks: six seconds of a video that would play on
            if (player.ticksPlayed() < heardTick + 12)
                return;
            afterHold = player.timeBarPosition();
            if (!player.paused() || status->text() != u"一時停止中"_s) {
                step = -2;
                player.b2Click();
                return;
            }
            player.togglePause();
            step = 2;
            return;
        case 2:
            if (player.timeBarPosition() <= afterHold)
                return;
            step = 3;
            player.b2Click();
            return;
        }
    });
    QVERIFY(asked);
    QVERIFY2(step == 3, qPrintable(u"%1: %2"_s.arg(step).arg(statuses.join(u'|'))));
    // The video stood at its start (a busy machine may hear it a second in).
    QVERIFY2(afterHold <= 2, qPrintable(u"%1 %2 %3"_s.arg(heldAt).arg(afterHold).arg(statuses.join(u'|'))));
    QVERIFY2(!statuses.contains(u"動画%1"_s.arg(pausedRow + 1)) || statuses.indexOf(u"動画%1"_s.arg(pausedRow + 1)) >
                 statuses.indexOf(u"一時停止中"_s),
             qPrintable(statuses.join(u'|')));
    QCOMPARE(embedRequests().size(), pausedRow + 1);
}

// A stop right after a row ended leaves the row about to start: Play of the
// desktop starts there, not again at the row that had just ended.
void TestFollowPlayer::stopBetweenRowsLeavesTheNextRow_data()
{
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("stopAfter"); // the row whose end the stop follows
    QTest::addColumn<int>("restartsAt");
    QTest::newRow("after the first row") << false << 0 << 1;
    QTest::newRow("after the last row, repeating") << true << 1 << 0;
}

void TestFollowPlayer::stopBetweenRowsLeavesTheNextRow()
{
    QFETCH(bool, repeat);
    QFETCH(int, stopAfter);
    QFETCH(int, restartsAt);
    m_window->context().settings.followEnd = true;
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(repeat);
    loadRows({{u"fsPlayEnd01"_s, kLongLength}, {u"fsPlayEnd01"_s, kLongLength}});
    PlayerArea& player = m_window->player();
    QObject scope;
    int current = -1, ended = 0;
    QList<int> started;
    connect(&player, &PlayerArea::rowStarted, &scope, [&](int index) {
        current = index;
        started << index;
    });
    // Each row's end empties the status; the stop comes right there.
    connect(&player, &PlayerArea::statusChanged, &scope, [&](const QString& text) {
        if (text.isEmpty() && current == stopAfter && ++ended == 1)
            player.b2Click();
    });
    play();
    QCOMPARE(ended, 1);
    QCOMPARE(started.last(), stopAfter);
    QTRY_VERIFY_WITH_TIMEOUT(player.startEnabled(), 30000);

    started.clear();
    connect(&player, &PlayerArea::rowStarted, &scope, [&] { player.b2Click(); });
    player.playFromDesktop();
    QCOMPARE(started, QList<int>{restartsAt});
}


// A pause that no player takes (this one never says a word, so it is never
// ready for it) does not stand for good while the video plays on: the row
// goes on, and the status bar says so.
void TestFollowPlayer::aPauseNoPlayerTakesEnds()
{
    loadRows({{u"fsPlaySilnt"_s, kLongLength}});
    PlayerArea& player = m_window->player();
    auto* status = control<QLabel>(*m_window, "StatusPanel0");
    int step = 0, pausedTick = 0, held = -1;
    QString statusAfter;
    play([&] {
        switch (step) {
        case 0:
            if (player.timeBarPosition() < 1)
                return;
            player.pause();
            pausedTick = player.ticksPlayed();
            step = 1;
            return;
        case 1:
            if (player.paused() && player.ticksPlayed() < pausedTick + 60)
                return;
            held = player.ticksPlayed() - pausedTick;
            statusAfter = status->text();
            step = 2;
            player.b2Click();
            return;
        }
    });
    QCOMPARE(step, 2);
    QVERIFY2(held >= 29 && held < 60, qPrintable(QString::number(held)));
    QCOMPARE(statusAfter, u"動画1"_s);
}

// A move of the bar while the user paused the row keeps the pause, whether
// the page opens again at that second or the player seeks there: the row
// stands at the new second until the user goes on.
void TestFollowPlayer::aDragKeepsThePause_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("fixed slot: the page opens again") << false << QStringList{u"fsMusic0001"_s, u"fsMusic0001@20"_s};
    QTest::newRow("following: the player seeks") << true << QStringList{u"fsMusic0001"_s};
}

void TestFollowPlayer::aDragKeepsThePause()
{
    QFETCH(bool, follow);
    QFETCH(QStringList, pages);
    m_window->context().settings.followEnd = follow;
    loadRows({{u"fsMusic0001"_s, kLongLength}});
    PlayerArea& player = m_window->player();
    auto* status = control<QLabel>(*m_window, "StatusPanel0");
    int step = 0, tick = 0;
    // What the page shown says of its video's time, twice, when it answers;
    // shared with the answer, which may come after the test.
    const auto times = std::make_shared<std::array<double, 2>>(std::array<double, 2>{-1, -1});
    double& first = (*times)[0];
    double& second = (*times)[1];
    auto askTime = [this, times](double& into) {
        const int which = &into == &(*times)[0] ? 0 : 1;
        m_window->navigator().WebBrowser1()->page()->runJavaScript(
            u"typeof pocoplayState === 'function' ? pocoplayState() : ''"_s, [times, which](const QVariant& v) {
                const auto r = PlaybackPlan::parsePlayerReport(v.toString());
                (*times)[which] = r ? r->currentTime : -2;
            });
    };
    QString failed;
    auto fail = [&](const QString& why) {
        failed = why;
        step = -1;
        player.b2Click();
    };
    play([&] {
        switch (step) {
        case 0: // playing, its player heard when followed
            if (player.timeBarPosition() < 2 || (follow && player.timeBarMaximum() == 63))
                return;
            player.pause();
            tick = player.ticksPlayed();
            step = 1;
            return;
        case 1:
            if (player.ticksPlayed() < tick + 2)
                return;
            player.dragTimeBar(20);
            tick = player.ticksPlayed();
            step = 2;
            return;
        case 2: // ten ticks after the move
            if (player.ticksPlayed() < tick + 10)
                return;
            if (!player.paused() || status->text() != u"一時停止中"_s || player.timeBarPosition() != 20)
                return fail(u"%1 %2 %3"_s.arg(player.paused()).arg(status->text()).arg(player.timeBarPosition()));
            askTime(first);
            tick = player.ticksPlayed();
            step = 10;
            return;
        case 10: // the page's own time, twice, eight ticks apart
            if (first < 0 || player.ticksPlayed() < tick + 8)
                return;
            askTime(second);
            step = 11;
            return;
        case 11:
            if (second < 0)
                return;
            if (first > 21 || second != first)
                return fail(u"the page's video ran on: %1 %2"_s.arg(first).arg(second));
            player.resume();
            step = 3;
            return;
        case 3:
            if (player.timeBarPosition() <= 20)
                return;
            if (status->text() != u"動画1"_s)
                return fail(status->text());
            step = 4;
            player.b2Click();
            return;
        }
    });
    QVERIFY2(step == 4, qPrintable(failed));
    QCOMPARE(embedRequests(), pages);
}

// A list the site refuses row after row stops after one pass (or five in a
// row) and says why once; one row that plays between keeps it going.
void TestFollowPlayer::aListThatCannotPlayStops_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("loads");   // rows asked of the site before the end
    QTest::addColumn<QString>("said"); // the box's start, empty for none
    QTest::newRow("every row of a pass, repeat on")
        << QStringList{u"fsPlayErr50"_s, u"fsPlayErr52"_s, u"fsPlayErr53"_s} << true << 3
        << u"再生できない動画が続いたため停止しました (エラー 150, 152, 153)"_s;
    QTest::newRow("one row, repeat on") << QStringList{u"fsPlayErr50"_s} << true << 1
                                        << u"再生できない動画が続いたため停止しました (エラー 150)"_s;
    QTest::newRow("five in a row of a longer list")
        << QStringList(7, u"fsPlayErr50"_s) << false << 5 << u"再生できない動画が続いたため停止しました (エラー 150)"_s;
    QTest::newRow("a row that plays between")
        << QStringList{u"fsPlayErr50"_s, u"fsPlayEnd01"_s, u"fsPlayErr50"_s} << false << 3 << QString();
}

void TestFollowPlayer::aListThatCannotPlayStops()
{
    QFETCH(QStringList, ids);
    QFETCH(bool, repeat);
    QFETCH(int, loads);
    QFETCH(QString, said);
    m_window->context().settings.followEnd = true;
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(repeat);
    QList<std::pair<QString, QString>> rows;
    for (const QString& id : ids)
        rows.append({id, kLongLength});
    loadRows(rows);
    // Cycled for ever, the test stops it and fails on the count.
    play([&] {
        if (embedRequests().size() > loads + 3)
            m_window->player().b2Click();
    });
    QCOMPARE(embedRequests().size(), loads);
    const QList<Messages::Request> boxes = Messages::history();
    if (said.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.startsWith(said), qPrintable(boxes.first().text));
    QVERIFY(boxes.first().text.contains(u"拒否"_s));
    QVERIFY(control<QLabel>(*m_window, "StatusPanel0")->text().startsWith(said));
}

// A player the site would not start by itself holds its row, as a player
// not yet started, and says so; a click in the player (its play) goes on.
void TestFollowPlayer::blockedAutoplayHoldsTheRow()
{
    loadRows({{u"fsPlayBlckd"_s, u"2"_s}});
    auto* bar = control<QSlider>(*m_window, "TrackBar1");
    auto* status = control<QLabel>(*m_window, "StatusPanel0");
    // The count runs on from the suite's earlier rows.
    const int base = m_window->player().ticksPlayed();
    auto ticks = [&] { return m_window->player().ticksPlayed() - base; };
    int toldAtTick = -1;
    int toldBar = -1;
    int heldBar = -1;
    bool playedOn = false;
    play([&] {
        if (toldAtTick < 0 && status->text().startsWith(u"YouTube が自動再生を止めました"_s)) {
            toldAtTick = ticks();
            toldBar = bar->value();
        }
        // Its slot is 5 ticks: held past them, the row still stands where it was.
        if (toldAtTick >= 0 && !playedOn && ticks() >= toldAtTick + 8) {
            heldBar = bar->value();
            playedOn = true;
            m_window->navigator().playerPause(false);
        }
        if (ticks() > 200)
            m_window->player().b2Click();
    });
    QVERIFY(toldAtTick >= 0);
    QCOMPARE(heldBar, toldBar);
    QVERIFY(playedOn);
    QVERIFY(ticks() < 200);
}

POCOPLAY_GUI_TEST_MAIN(TestFollowPlayer)
#include "tst_followplayer.moc"
