/*
 * Drives the favourites window and the main window together against a local fake site, and
 * compares rows, saved files, message boxes and requests with what is expected. A test usually
 * writes its channel list and settings, calls start() to build both windows, sets the site's
 * delays or failures, then clicks or types and waits for the update check to go idle. Files come
 * before start(), because the list is read while the favourites window is created. Boxes are
 * answered from a queue that the test fills beforehand. The site lives through the whole run,
 * while folder, windows, answers and history start afresh for each test.
 */
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "favourites/fevchannel.h"
#include "player/playerarea.h"
#include "fakesite.h"
#include "guitest.h"
#include "config/deploysettings.h"
#include "config/profile.h"
#include "ui/keyedit.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "config/playlistfile.h"
#include "text/drawncolours.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// The ids stand in the third column of channel.lst and are also what the site answers for. kEmpty
// has a feed without entries, so a check of it succeeds and still finds no date to write.
const QString kMusic = u"UCfakesiteMusic000000001"_s;
const QString kGames = u"UCfakesiteGames000000002"_s;
const QString kCooking = u"UCfakesiteCooking0000003"_s;
const QString kTravel = u"UCfakesiteTravel00000004"_s;
const QString kEmpty = u"UCfakesiteEmpty000000005"_s;
// Builds the whole text of the offer box, so tests compare it character by character. The \r are
// part of the text as the box receives it.
QString offerText(const QString& name)
{
    return u"「"_s + name +
           u"」をお気に入りに登録しますか？\rチャンネル更新状況が確認できるようになります.\r実際のYouTube上でのチャンネル登録は行いません."_s;
}
const QString kMusicName = u"ポコポコ音楽チャンネル"_s;

// Where a picture of a window, or of the whole screen the program shows
// its windows on, goes for a person to look at.
void keepPicture(QWidget* window, const QString& name, bool wholeScreen = false)
{
    // Without the variable no picture is made and the wait below is skipped too, so an ordinary
    // run loses no time here.
    const QString folder = qEnvironmentVariable("POCOPLAY_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // This is the window as it paints itself, whatever may cover it. With wholeScreen it serves as
    // the pattern to look for on the screen.
    QPixmap picture = window->grab();
    if (wholeScreen) {
        // Once the screen shows the window as it draws itself, on top.
        const QImage own = picture.toImage().convertToFormat(QImage::Format_RGB32);
        // Window positions are in logical pixels and the image in device pixels, so only the
        // corner is scaled. At a ratio of 2, a window at (100, 50) is looked for from pixel (200,
        // 100), with the size the grabbed image already has.
        const QRect at(window->geometry().topLeft() * picture.devicePixelRatio(), own.size());
        // Each try overwrites the picture with a fresh grab. The result of the wait is not
        // checked: if the two never match, the last grab is still the one saved.
        waitUntil([&] {
            picture = window->screen()->grabWindow(0);
            return picture.toImage().copy(at).convertToFormat(QImage::Format_RGB32) == own;
        }, 10000);
    }
    picture.save(QDir(folder).filePath(name + u".png"_s));
}
// Must stay below kMusicName: objects of one source file are initialised in the order they are
// defined, and this one reads that name while it is built.
const QString kQuestion = offerText(kMusicName);
} // namespace

// Holds one fake site for all tests, and one program folder and pair of windows per test. The
// private helpers are the steps the tests share; the slots ending in _data supply rows to the slot
// of the same name.
class TestFavourites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listShownNewestFirst();
    void registrationOffer_data();
    void registrationOffer();
    void windowMadeWhenFirstWanted_data();
    void windowMadeWhenFirstWanted();
    void aWindowThatCannotBeMadeIsNotAskedAgain();
    void alreadyListedChannelIsNotOffered();
    void deleteSelectedRows();
    void firstOpeningChecksLaterOnesOnlyShow();
    void updateCheckSkipsFailuresAndEndsIdle();
    void cancelOnTheThirdOfFive();
    void feedPageShownInThePane_data();
    void feedPageShownInThePane();
    void feedPageFailures();
    void channelPageOpens();
    void captionIsExactlyItsOwn();
    void closeDuringTheUpdateCheckWaitsForIt();
    void closeDuringAPageWaitEndsItThenCloses();
    void rowsChangeTopToBottom();
    void sameListAsOneAtATime_data();
    void sameListAsOneAtATime();
    void feedOutage_data();
    void feedOutage();
    void searchDuringTheCheckGoesOutAtOnce();
    void offerDuringTheCheckWaitsForIt();
    void closeDuringTheCheckAsksNoHeldOffer();
    void playbackHidesTheWindowAndTheCheckGoesOn();
    void tabOrder_data();
    void tabOrder();
    void keysOfTheWindow_data();
    void keysOfTheWindow();
    void opensBesideTheMainWindow_data();
    void opensBesideTheMainWindow();
    void placeKeptForTheNextRun();
    void boxesBelongToTheWindow_data();
    void boxesBelongToTheWindow();
    void declinedChannelIsAskedOnceARun();
    void deleteAsksAndCtrlZTakesItBack_data();
    void deleteAsksAndCtrlZTakesItBack();
    void focusGoesBackWhereTheUserWas_data();
    void focusGoesBackWhereTheUserWas();
    void checkEndsWithAWord_data();
    void checkEndsWithAWord();

private:
    void start();
    void writeChannels(const QStringList& lines) const;
    void startWithFiveSlowChannels(int delayMs);
    QStringList shownRows() const;
    // Opens the video's page, then adds it to the play list as the user would. An offer to
    // register its channel comes up inside this call, so the answer must be queued before it.
    void addShownVideo(const QString& videoId);
    // Starts a check and waits until it is idle again.
    void runCheck();
    void waitIdle();
    QByteArray savedList() const;
    void writeManyChannels(int count);
    // The boxes are answered from m_answers, No when it is empty.
    void answerBoxes();
    QString mainStatus() const;
    // Shows the window and waits until it has the focus.
    void showActive();

    // Made once in initTestCase(), since init() only has to clear its behaviours and its request
    // log.
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_main;
    // Declared after m_main so that it is destroyed first: it is constructed with the main
    // window's context and navigator.
    std::unique_ptr<TfrmFevChannel> m_fav;
    // Answers are taken from the front, one per box. A test queues them before the action that
    // brings the box up.
    QList<Messages::Reply> m_answers;
    QString m_savedCwd;
};

void TestFavourites::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    // Kept because starting a window can change the working folder; cleanup() goes back to this
    // one after each test.
    m_savedCwd = QDir::currentPath();
    answerBoxes();
}

// The queue is read when a box comes up, not when the responder is set, so a test can fill it at
// any time before. With one Yes queued, the first box gets Yes and a second one gets No. Tests
// that remove the responder call this again to put it back.
void TestFavourites::answerBoxes()
{
    Messages::setResponder([this](const Messages::Request&) {
        return m_answers.isEmpty() ? Messages::Reply{false, {}} : m_answers.takeFirst();
    });
}

void TestFavourites::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    // The key makes the fallback for failing feeds available by default. Tests that need the feeds
    // alone clear mstrGApiKey after start().
    m_folder->pointAt(*m_site, u"[api]\nkeys=testkey"_s);
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
    // A test may end with an answer nobody asked for, such as the Yes of an offer dropped at
    // closing. Left in the queue, it would answer the next test's first box.
    m_answers.clear();
}

void TestFavourites::cleanup()
{
    // The main window has to let go of its pointer before the favourites window is destroyed. A
    // test that failed early, or already took its windows down, may have no main window here.
    if (m_main)
        m_main->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_main.reset();
    QDir::setCurrent(m_savedCwd);
}

// Builds the pair in the order it depends on: the main window first, because the other is
// constructed from its context and navigator, then the link between them, then FormCreate(), which
// reads channel.lst. The favourites window stays hidden until a test shows it.
void TestFavourites::start()
{
    m_main = startWindow(*m_folder);
    m_fav = std::make_unique<TfrmFevChannel>(m_main->context(), m_main->navigator());
    m_main->setFavouriteWindow(m_fav.get());
    m_fav->FormCreate();
    m_main->show();
}

// Five channels, each feed answered after `delayMs`.
void TestFavourites::startWithFiveSlowChannels(int delayMs)
{
    // Fields are date, name and channel id, parted by tabs. The dates fall from A to E, so the
    // rows show in this order and the first request belongs to A.
    writeChannels({u"2000/01/05\tA\t"_s + kMusic, u"2000/01/04\tB\t"_s + kGames, u"2000/01/03\tC\t"_s + kCooking,
                   u"2000/01/02\tD\t"_s + kTravel, u"2000/01/01\tE\tUCfakesiteMany0000000006"_s});
    start();
    // useBuiltIn keeps the site's normal feed as the answer; the delay only makes it come later.
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = delayMs;
    m_site->setBehaviour(u"/feeds/videos.xml"_s, slow);
}

// Replaces the whole list. Once the window exists it does not see the new file until Load_List()
// is called.
void TestFavourites::writeChannels(const QStringList& lines) const
{
    QDir(m_folder->path()).mkpath(u"etc/channel"_s);
    TextFile::writeLines(m_folder->file(u"etc/channel/channel.lst"_s), lines);
}

// Joins date, name and id with bars, from the top row down, for example "2016/03/20|C|c". One
// comparison then covers both the contents and the order of the list.
QStringList TestFavourites::shownRows() const
{
    QStringList rows;
    for (int i = 0; i < m_fav->lvItiran->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = m_fav->lvItiran->topLevelItem(i);
        rows << r->text(0) + u'|' + r->text(1) + u'|' + r->text(2);
    }
    return rows;
}

void TestFavourites::addShownVideo(const QString& videoId)
{
    const QString watch = m_site->httpsBase() + u"/watch?v="_s + videoId;
    m_main->navigator().WebBrowser1()->Navigate(watch);
    // The add takes whatever video the pane shows, so it has to wait until the pane reports the
    // new address.
    QTRY_COMPARE_WITH_TIMEOUT(m_main->navigator().WebBrowser1()->LocationURL(), watch, 60000);
    m_main->playlist().bAddListClick();
}

// Call it only while no check runs: the same button click cancels a running check instead of
// starting one.
void TestFavourites::runCheck()
{
    m_fav->bChRefreshClick();
    waitIdle();
}

void TestFavourites::waitIdle()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy(), 120000);
}

// Raw bytes, for tests that need the file to be identical and not merely equal line by line.
QByteArray TestFavourites::savedList() const
{
    return m_folder->read(u"etc/channel/channel.lst"_s);
}

// The catalog's channels over and over, all dated long ago, then two that
// have no feed.
void TestFavourites::writeManyChannels(int count)
{
    const QList<FakeChannel> catalog = FakeSite::catalogChannels();
    QStringList lines;
    // The number is padded to three digits, so i = 7 gives "ch007". Ids repeat once i passes the
    // catalog's size, which means several rows can share one channel and its feed.
    for (int i = 0; i < count; ++i)
        lines << u"2000/01/01\tch%1\t"_s.arg(i, 3, 10, QLatin1Char('0')) + catalog.at(i % catalog.size()).id;
    // These two lines come on top of `count`: 24 channels make a list of 26 rows, 12 make 14.
    // Totals in the tests include them.
    lines << u"1999/01/01\tgone\tUCgone"_s << u"1999/01/02\tnot a channel\tXX"_s;
    writeChannels(lines);
}

QString TestFavourites::mainStatus() const
{
    return control<QLabel>(*m_main, "StatusPanel0")->text();
}

// Keys are sent to the application's focus widget, so tests that type wait here until the window
// is really active.
void TestFavourites::showActive()
{
    m_fav->showBeside();
    QVERIFY(QTest::qWaitForWindowActive(m_fav.get(), 60000));
}

void TestFavourites::listShownNewestFirst()
{
    // B and C share a date, and the one later in the file comes out on top: the file order A, B, C
    // is shown as C, B, A.
    writeChannels({u"2016/03/01\tA\ta"_s, u"2016/03/20\tB\tb"_s, u"2016/03/20\tC\tc"_s});
    start();
    QCOMPARE(shownRows(), (QStringList{u"2016/03/20|C|c"_s, u"2016/03/20|B|b"_s, u"2016/03/01|A|a"_s}));
    // Loading selects the top row by itself. Tests that need an empty selection therefore clear it
    // first.
    QCOMPARE(m_fav->lvItiran->selectedItems().size(), 1);
    QCOMPARE(m_fav->lvItiran->selectedItems().first()->text(1), u"C"_s);
    QVERIFY(m_fav->isHidden());
    QCOMPARE(m_fav->windowTitle(), u"お気に入りチャンネルリスト"_s);
}

// `message` is the text of a second box after the offer, empty when none may come. `row` is the
// new top row, empty when the list must stay at its single line.
void TestFavourites::registrationOffer_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("feedStatus");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("row");
    QTest::newRow("registered") << "fsMusic0003" << kMusicName << true << 200 << QString()
                                << u"2026/11/30|ポコポコ音楽チャンネル|UCfakesiteMusic000000001"_s;
    QTest::newRow("declined") << "fsMusic0003" << kMusicName << false << 200 << QString() << QString();
    QTest::newRow("feed request fails") << "fsMusic0003" << kMusicName << true << 500
                                        << u"チャンネル情報が取得できませんでした."_s << QString();
    // No message is given here, because the test fills it in when it replaces this video's feed.
    QTest::newRow("feed without dates") << "fsTrip00002" << u"旅するチャンネル🚃"_s << true << 200 << QString()
                                        << QString();
}

// A Yes makes the program read the channel's feed to get a date for the new row. The test breaks
// that step in two ways, by a failing request and by a feed without dates, and checks that neither
// leaves a row behind.
void TestFavourites::registrationOffer()
{
    QFETCH(QString, video);
    QFETCH(QString, channel);
    QFETCH(bool, yes);
    QFETCH(int, feedStatus);
    QFETCH(QString, message);
    QFETCH(QString, row);
    writeChannels({u"2020/01/01\tother\tucfakesitemusic000000001"_s}); // another case: another channel
    start();
    if (feedStatus != 200) {
        FakeBehaviour fail;
        fail.status = feedStatus;
        m_site->setBehaviour(u"/feeds/videos.xml"_s, fail);
    }
    if (video == u"fsTrip00002"_s) {
        FakeBehaviour noDates;
        // Well-formed XML with an entry but no date in it, so the request and the parsing succeed
        // and only the search for a date fails.
        noDates.body = "<feed><entry><title>x</title></entry></feed>";
        noDates.headers = {{"Content-Type", "application/atom+xml; charset=UTF-8"}};
        m_site->setBehaviour(u"/feeds/videos.xml"_s, noDates);
        message = u"チャンネル情報が取得できませんでした. 2"_s;
    }
    // Covers the offer alone. An error box after it finds the queue empty and gets the default No.
    m_answers = {{yes, {}}};
    addShownVideo(video);
    const auto shown = Messages::history();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown[0].kind, Messages::Kind::YesNo);
    QCOMPARE(shown[0].icon, Messages::Icon::Question);
    QCOMPARE(shown[0].text, offerText(channel));
    // Without a second box this compares an empty text with `message`, so an unexpected box fails
    // the rows that leave `message` empty.
    QCOMPARE(shown.size() > 1 ? shown[1].text : QString(), message);
    // The video stays added whatever the offer did.
    QCOMPARE(control<QTreeWidget>(*m_main, "lvItiran")->topLevelItemCount(), 1);
    const QStringList lines = TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s));
    // The user is in the main window: the list is not opened over it; the
    // status bar says what came.
    QVERIFY(m_fav->isHidden());
    if (row.isEmpty()) {
        QCOMPARE(lines.size(), 1);
        QVERIFY(!mainStatus().contains(u"登録しました"_s));
    } else {
        QCOMPARE(shownRows().first(), row);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(mainStatus(), u"「ポコポコ音楽チャンネル」をお気に入りに登録しました"_s);
        QCOMPARE(m_main->favouriteWindow()->mintChUpdateCount(), 0); // a registration neither checks nor counts
    }
}

void TestFavourites::windowMadeWhenFirstWanted_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("its button") << true;
    QTest::newRow("an added video's channel") << false;
}

void TestFavourites::windowMadeWhenFirstWanted()
{
    // The program makes the window after its first paint; what wants it
    // before then has it made at once, once, with its list read.
    QFETCH(bool, byButton);
    writeChannels({u"2000/01/01\tC\t"_s + kCooking});
    m_main = startWindow(*m_folder);
    int made = 0;
    // start() is not used here, because it would hand the window over ready-made. The maker stores
    // it in m_fav, so cleanup() takes it down as usual.
    m_main->setFavouriteWindowMaker([this, &made] {
        ++made;
        m_fav = std::make_unique<TfrmFevChannel>(m_main->context(), m_main->navigator());
        m_fav->FormCreate();
        return m_fav.get();
    });
    m_main->show();
    QCOMPARE(made, 0);
    QVERIFY(!m_main->favouriteWindow());
    if (byButton) {
        control<QPushButton>(*m_main, "bFevCh")->click();
        QVERIFY(m_fav && m_fav->isVisible());
        // The date is cut off, "2000/01/01|C|id" becoming "C|id", because the first opening has
        // already started a check that may change it.
        QCOMPARE(shownRows().value(0).section(u'|', 1), u"C|"_s + kCooking);
        waitIdle();
    } else {
        m_answers = {{true, {}}};
        addShownVideo(u"fsMusic0003"_s);
        QCOMPARE(Messages::history().value(0).text, kQuestion);
        // Two lines show that the list was read before the new channel was saved: the cooking
        // channel from the file is still there beside the added one.
        QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)).size(), 2);
    }
    QCOMPARE(made, 1);
    QCOMPARE(m_main->favouriteWindow(), m_fav.get());
    m_fav->hide();
    control<QPushButton>(*m_main, "bFevCh")->click();
    QVERIFY(m_fav->isVisible());
    QCOMPARE(made, 1);
}

// A maker that returns null is tried once. Later clicks do nothing more and the main window goes
// on without a favourites window.
void TestFavourites::aWindowThatCannotBeMadeIsNotAskedAgain()
{
    m_main = startWindow(*m_folder);
    int asked = 0;
    m_main->setFavouriteWindowMaker([&asked]() -> TfrmFevChannel* {
        ++asked;
        return nullptr;
    });
    m_main->show();
    for (int i = 0; i < 3; ++i)
        control<QPushButton>(*m_main, "bFevCh")->click();
    QCOMPARE(asked, 1);
    QVERIFY(!m_main->favouriteWindow());
}

// The id decides. It is found in the list before anything is asked, so there is neither a box nor
// a feed request, while the video itself is still added.
void TestFavourites::alreadyListedChannelIsNotOffered()
{
    writeChannels({u"2020/01/01\tポコポコ音楽チャンネル\t"_s + kMusic});
    start();
    addShownVideo(u"fsMusic0001"_s);
    QVERIFY(Messages::history().isEmpty());
    QCOMPARE(control<QTreeWidget>(*m_main, "lvItiran")->topLevelItemCount(), 1);
    QVERIFY(m_site->requestsTo(u"/feeds/videos.xml"_s).isEmpty());
}

void TestFavourites::deleteSelectedRows()
{
    writeChannels({u"2016/01/01\tA\ta"_s, u"2016/01/02\tB\tb"_s, u"2016/01/03\tC\tc"_s, u"2016/01/04\tD\td"_s});
    start();
    // Needed because loading leaves the top row selected; otherwise the click would ask to delete
    // that row.
    m_fav->lvItiran->clearSelection();
    m_fav->bChDelClick();
    QCOMPARE(Messages::history().value(0).text, u"選択されていません."_s);
    // Rows are shown newest first as D, C, B, A, so the indexes 0, 1 and 3 pick D, C and A, and B
    // is left over.
    for (int i : {0, 1, 3})
        m_fav->lvItiran->topLevelItem(i)->setSelected(true);
    // Drops the box about the empty selection, so that value(0) below is the delete question.
    Messages::clearHistory();
    m_answers = {{true, {}}};
    m_fav->bChDelClick();
    QCOMPARE(Messages::history().value(0).text, u"選択した 3 チャンネルをお気に入りから削除しますか？"_s);
    QCOMPARE(Messages::history().value(0).kind, Messages::Kind::YesNo);
    QCOMPARE(shownRows(), QStringList{u"2016/01/02|B|b"_s});
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)), QStringList{u"2016/01/02\tB\tb"_s});
}

// The first opening starts a check by itself, one feed request for each of the two channels. The
// second opening must leave the request count at two.
void TestFavourites::firstOpeningChecksLaterOnesOnlyShow()
{
    writeChannels({u"2000/01/01\tM\t"_s + kMusic, u"2000/01/01\tC\t"_s + kCooking});
    start();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), 60000));
    m_main->favouriteWindow()->bFevChClick();
    QVERIFY(m_fav->isVisible());
    keepPicture(m_fav.get(), u"favourites-opened"_s, true);
    // Beside the main window, where the screen has room for it on one side
    // (the main window's own first place decides).
    const QRect screen = m_main->screen()->availableGeometry();
    const QRect main = m_main->frameGeometry();
    // The wider of the two gaps beside the main window. On a screen from 0 to 2559 with the window
    // from 100 to 1099, the gaps are 100 and 1460, so 1460 is compared with the width of the
    // favourites window.
    const int room = std::max(main.left() - screen.left(), screen.right() - main.right());
    if (room >= m_fav->frameGeometry().width())
        QVERIFY(!m_fav->frameGeometry().intersects(main));
    QCOMPARE(m_main->favouriteWindow()->mintChUpdateCount(), 1);
    waitIdle();
    QCOMPARE(m_site->requestsTo(u"/feeds/videos.xml"_s).size(), 2);
    // The music channel's feed is newer than the 2000/01/01 in the file, so its row gets the
    // feed's date and moves to the top.
    QCOMPARE(shownRows().first(), u"2026/11/30|M|"_s + kMusic);
    m_fav->hide();
    m_main->favouriteWindow()->bFevChClick();
    QVERIFY(m_fav->isVisible());
    QCOMPARE(m_site->requestsTo(u"/feeds/videos.xml"_s).size(), 2);
}

// Looks at the controls while the check runs and again after it. The refresh button must stay
// enabled throughout, because it doubles as the cancel button and changes its caption accordingly.
void TestFavourites::updateCheckSkipsFailuresAndEndsIdle()
{
    writeChannels({u"2000/01/03\tM\t"_s + kMusic, u"2000/01/02\tE\t"_s + kEmpty, u"2000/01/01\tX\tUCunknown"_s});
    start();
    m_fav->show();
    m_fav->bChRefreshClick();
    // Only the list's own buttons are held; the main window stays usable.
    QVERIFY(m_main->isEnabled());
    QVERIFY(!m_fav->bClose->isEnabled() && !m_fav->bChDel->isEnabled());
    QVERIFY(m_fav->bChRefresh->isEnabled());
    QCOMPARE(m_fav->bChRefresh->text(), u"-更新中断-"_s);
    QVERIFY(m_fav->lblIng->isVisible());
    waitIdle();
    // The unknown channel's 404 and the empty feed leave their rows as they were.
    QCOMPARE(shownRows(), (QStringList{u"2026/11/30|M|"_s + kMusic, u"2000/01/02|E|"_s + kEmpty,
                                       u"2000/01/01|X|UCunknown"_s}));
    QVERIFY(m_main->isEnabled());
    QCOMPARE(m_fav->bChRefresh->text(), u"チャンネル更新状況更新"_s);
    QVERIFY(m_fav->lblIng->isHidden());
    QCOMPARE(m_fav->ProgressBar1->value(), 0);
    QVERIFY(Messages::history().isEmpty());

    // A reply that is not XML counts as a feed without dates; the check ends Idle.
    FakeBehaviour html;
    html.body = "<html><body>oops</body>";
    m_site->setBehaviour(u"/feeds/videos.xml"_s, html);
    // The second check runs over the rows the first one left. It has to come back to idle and keep
    // all three, though no reply can be read as a feed.
    runCheck();
    QCOMPARE(shownRows().size(), 3);
    QVERIFY(m_main->isEnabled());
}

void TestFavourites::cancelOnTheThirdOfFive()
{
    // One at a time, as FEEDS=1 asks; each feed takes a while.
    QDir(m_folder->path()).mkpath(u"etc"_s);
    // Written before start(), so the windows come up with this setting. With one request at a
    // time, "the third" is certain to be the third row.
    TextFile::writeLines(m_folder->file(u"etc/config.ini"_s), {u"[pocoplay]"_s, u"FEEDS=1"_s});
    startWithFiveSlowChannels(30);
    // The third is still under way when the click comes.
    FakeBehaviour third;
    third.useBuiltIn = true;
    // The delays go to the requests in the order they arrive. A and B are answered after 30 ms; C
    // would take a minute, which leaves ample time to cancel during it.
    third.delaysMs = {30, 30, 60000, 30, 30};
    m_site->setBehaviour(u"/feeds/videos.xml"_s, third);
    QTimer poll;
    poll.setInterval(2);
    connect(&poll, &QTimer::timeout, this, [&] {
        // The poll fires every 2 ms, so CancelF is checked to keep it from clicking again once the
        // cancel has been taken.
        if (m_site->requestsTo(u"/feeds/videos.xml"_s).size() >= 3 && !m_fav->CancelF) {
            m_fav->bChRefreshClick(); // the button while it reads "-更新中断-"
        }
    });
    poll.start();
    runCheck();
    poll.stop();
    // The third, under way at the cancel, is ended and leaves its row alone.
    QCOMPARE(m_site->requestsTo(u"/feeds/videos.xml"_s).size(), 3);
    const QStringList rows = shownRows();
    QCOMPARE(rows.size(), 5);
    QVERIFY(rows.contains(u"2000/01/02|D|"_s + kTravel));
    QVERIFY(rows.contains(u"2000/01/01|E|UCfakesiteMany0000000006"_s));
    QVERIFY(!rows.contains(u"2000/01/05|A|"_s + kMusic)); // updated
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)).size(), 5);
    QCOMPARE(m_fav->bChRefresh->text(), u"チャンネル更新状況更新"_s);
}

// On X11 and Wayland Qt appends the application's display name to every
// caption that does not end with it; a distributor's title must not become
// one, nor may the product name.
void TestFavourites::captionIsExactlyItsOwn()
{
    // The settings file is enciphered with the default passphrase, which is the one in force when
    // the test changes no deployment setting. The fourth value is the title expected as the main
    // window's caption, and it has to be in place before start().
    TextFile::writeLines(m_folder->file(u"etc/init.tbx"_s),
                         {ProfileCodec::encipher({u"1"_s, u"d7emo"_s, u"7"_s, u"配布者の動画プレイヤー"_s,
                                                  u"UCpocoplayDemoChannel0001"_s, u"https://www.example.com/"_s},
                                                 DeploySettings::defaults().passphrase)});
    start();
    QVERIFY(!m_main->startRefused());
    QCOMPARE(m_main->windowTitle(), u"配布者の動画プレイヤー"_s);
    QCOMPARE(m_fav->windowTitle(), u"お気に入りチャンネルリスト"_s);
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName()); // none set
}

// A close during a check cancels it, ends the requests under way, saves the
// list, then closes the window.
void TestFavourites::closeDuringTheUpdateCheckWaitsForIt()
{
    // Oldest first, so the saved list (newest first) tells that it was saved.
    writeChannels({u"2000/01/01\tE\t"_s + kEmpty, u"2000/01/02\tD\t"_s + kTravel, u"2000/01/03\tC\t"_s + kCooking,
                   u"2000/01/04\tB\t"_s + kGames, u"2000/01/05\tA\t"_s + kMusic});
    start();
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = 40000; // longer than the whole test may take
    m_site->setBehaviour(u"/feeds/videos.xml"_s, slow);
    const QByteArray before = savedList();
    m_fav->bChRefreshClick();
    // Closing waits until all five feeds are under way, so that the close has running requests to
    // end and not just queued ones.
    QVERIFY(m_site->waitForRequests(u"/feeds/videos.xml"_s, 5, 60000));
    QElapsedTimer clock;
    clock.start();
    m_main->close();
    QVERIFY(m_main->isVisible()); // held until the check has saved
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->isVisible(), 30000);
    // The site holds the answers for 40 s. Closing in less than 30 s is possible only when the
    // requests are ended and not waited for.
    QVERIFY(clock.elapsed() < 30000); // the requests under way were ended
    QVERIFY(!m_fav->updateCheckBusy());
    const QByteArray after = savedList();
    // The file was written oldest first and is saved newest first, so it changes even when no
    // channel got a new date.
    QVERIFY(after != before);
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)).first(), u"2000/01/05\tA\t"_s + kMusic);
}

void TestFavourites::closeDuringAPageWaitEndsItThenCloses()
{
    start();
    // The navigator's own timeout is raised to 30 s, so a wait that ends in under 20 s was ended
    // by the close.
    m_main->navigator().TimerTimeout()->setInterval(30000);
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(u"/stalled"_s, stall);
    bool visibleWhileWaiting = false;
    // WaitNavigate() does not return while it waits but lets events run, so the close has to come
    // from a timer inside that wait. Visibility is read right after close() to show that the
    // closing is put off until the wait has ended.
    QTimer::singleShot(300, this, [&] {
        m_main->close();
        visibleWhileWaiting = m_main->isVisible();
    });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_main->navigator().WaitNavigate(m_site->httpsBase() + u"/stalled"_s));
    QVERIFY(clock.elapsed() < 20000); // ended by the close, not by its 30 s
    QVERIFY(visibleWhileWaiting);
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->isVisible(), 60000);
    // A page wait asked for while closing does not start.
    m_site->clearRequests();
    QVERIFY(!m_main->navigator().WaitNavigate(m_site->httpsBase() + u"/"_s));
    // Gives a request that should not exist time to reach the site before the log is checked.
    QTest::qWait(300);
    QVERIFY(m_site->requestsTo(u"/"_s).isEmpty());
}

void TestFavourites::feedPageShownInThePane_data()
{
    QTest::addColumn<QString>("name");
    // The name holds an ampersand, which must be escaped in the page that is built; the test then
    // expects the plain character in the page's text.
    QTest::newRow("markup characters") << u"料理 & くらし"_s;
    // Text that reads like the page's declaration chooses no encoding.
    QTest::newRow("a name like a charset") << u"charset=UTF-8 の設定方法"_s;
}

void TestFavourites::feedPageShownInThePane()
{
    QFETCH(QString, name);
    writeChannels({u"2000/01/01\t"_s + name + u"\t"_s + kCooking});
    start();
    m_fav->bChsyosai->click();
    QString text;
    // toPlainText() delivers the text later through a callback, so each attempt asks anew and
    // waits for its own answer. Attempts go on until the feed's video title is in the page.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        bool done = false;
        m_main->navigator().WebBrowser1()->page()->toPlainText([&](const QString& t) { text = t; done = true; });
        waitUntil([&] { return done; }, 5000);
        return text.contains(u"簡単カレーの作り方"_s);
    }()), 60000);
    QVERIFY(text.contains(name));
    QVERIFY(text.contains(u"2023/05/05"_s));
    // The page is put into the pane as content and not fetched from an address, so the pane
    // reports about:blank.
    QCOMPARE(m_main->navigator().WebBrowser1()->LocationURL(), u"about:blank"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->navigator().WebBrowser1()->LocationURL(), u"about:blank"_s, 60000);
    QVERIFY(Messages::history().isEmpty());
}

void TestFavourites::feedPageFailures()
{
    writeChannels({u"2000/01/01\tC\t"_s + kCooking});
    start();
    m_fav->lvItiran->clearSelection();
    m_fav->bChsyosai->click();
    QCOMPARE(Messages::history().value(0).text, u"選択されていません."_s);

    Messages::clearHistory();
    // Exactly one row has to be selected again, because the step before cleared the selection.
    m_fav->lvItiran->topLevelItem(0)->setSelected(true);
    FakeBehaviour fail;
    fail.status = 404;
    m_site->setBehaviour(u"/feeds/videos.xml"_s, fail);
    m_fav->bChsyosai->click();
    QVERIFY(Messages::history().isEmpty()); // a failed download shows nothing

    FakeBehaviour html;
    // The <br> is never closed, so this is not well-formed XML. The download succeeds and the
    // parsing fails, which brings a box, unlike the 404 above.
    html.body = "<html><body>maintenance<br></body></html>";
    m_site->setBehaviour(u"/feeds/videos.xml"_s, html);
    m_fav->bChsyosai->click();
    QCOMPARE(Messages::history().size(), 1); // not XML: the error box
    QCOMPARE(Messages::history()[0].icon, Messages::Icon::Error);
}

void TestFavourites::channelPageOpens()
{
    writeChannels({u"2000/01/01\tM\t"_s + kMusic});
    start();
    m_fav->bChVeiw->click();
    QCOMPARE(m_main->navigator().WebBrowser1()->LocationURL(), m_site->httpsBase() + u"/channel/"_s + kMusic + u"/videos"_s);

    // An empty list has its own message, different from the one for a list with nothing selected.
    // Load_List() is needed because the file changed behind the window's back.
    writeChannels({});
    m_fav->Load_List();
    m_fav->bChVeiw->click();
    QCOMPARE(Messages::history().value(0).text, u"お気に入りチャンネルがありません."_s);
}

// Later rows answer first; the rows still change from the top down.
void TestFavourites::rowsChangeTopToBottom()
{
    writeManyChannels(24);
    start();
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    // The first of these requests waits longest, 300 ms, and the seventh not at all, so answers
    // arrive in reverse. Rows changed on arrival would give falling indexes.
    slow.delaysMs = {300, 250, 200, 150, 100, 50, 0};
    m_site->setBehaviour(u"/feeds/videos.xml"_s, slow);
    m_main->context().mstrGApiKey.clear();
    QList<int> changed;
    // Column 0 is the date. The last condition leaves out the changes made once the bar is full,
    // when the list is rebuilt in date order and the indexes no longer tell the order of the
    // check.
    connect(m_fav->lvItiran, &QTreeWidget::itemChanged, this, [&](QTreeWidgetItem* item, int column) {
        // Until the last row: then the list is saved and shown anew, by date.
        if (column == 0 && m_fav->updateCheckBusy() && m_fav->ProgressBar1->value() < m_fav->ProgressBar1->maximum())
            changed << m_fav->lvItiran->indexOfTopLevelItem(item);
    });
    QStringList counts;
    // Takes the label's text at each step of the bar. Zero is left out because the bar goes back
    // to it when the check ends.
    connect(m_fav->ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        if (v > 0)
            counts << m_fav->lblCount->text();
    });
    m_fav->bChRefreshClick();
    QCOMPARE(m_fav->lblCount->text(), u"0 / 26"_s);
    waitIdle();
    QVERIFY(!changed.isEmpty());
    QList<int> sorted = changed;
    std::sort(sorted.begin(), sorted.end());
    // Equal to its own sorted copy means that no row changed after one further down.
    QCOMPARE(changed, sorted);
    QCOMPARE(counts.size(), 26);
    QCOMPARE(counts.first(), u"1 / 26"_s);
    QCOMPARE(counts.last(), u"26 / 26"_s);
    // No more than six requests run together, and more than one, so the rows kept their order
    // although the feeds were read in parallel.
    QVERIFY(m_site->mostAtOnce(u"/feeds/videos.xml"_s) <= 6);
    QVERIFY(m_site->mostAtOnce(u"/feeds/videos.xml"_s) > 1);
}

void TestFavourites::sameListAsOneAtATime_data()
{
    QTest::addColumn<bool>("key");
    QTest::addColumn<int>("cancelAt"); // 0: runs to its end
    // Without a key, a failed feed is simply a failure; with one, the channel's uploads list is
    // asked as well. Both ways have to give the same file at either speed.
    QTest::newRow("to the end, no key") << false << 0;
    QTest::newRow("to the end, with the key's fallback") << true << 0;
    QTest::newRow("cancelled after 9 rows") << true << 9;
}

// The same feeds, with failures and a cancel, checked one at a time and six
// at once: the saved lists are the same bytes.
void TestFavourites::sameListAsOneAtATime()
{
    QFETCH(bool, key);
    QFETCH(int, cancelAt);
    writeManyChannels(20);
    const QByteArray original = savedList();
    QByteArray saved[2];
    for (int run = 0; run < 2; ++run) {
        // The previous run has saved over the file, so it is written anew; both runs must start
        // from the same bytes.
        writeManyChannels(20);
        start();
        m_site->clearRequests();
        FakeBehaviour uneven;
        uneven.useBuiltIn = true;
        uneven.delaysMs = {40, 0, 20, 0, 60, 10};
        m_site->setBehaviour(u"/feeds/videos.xml"_s, uneven);
        // The first run sends one request at a time and the second up to six. It is set after
        // start() because the context belongs to the new window.
        m_main->context().settings.feeds = run == 0 ? 1 : 6;
        if (!key)
            m_main->context().mstrGApiKey.clear();
        // Stays empty when cancelAt is 0; disconnecting an empty connection does nothing.
        QMetaObject::Connection cancel;
        if (cancelAt > 0)
            cancel = connect(m_fav->ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
                // The bar counts finished rows from the top, so stopping at 9 leaves the same nine
                // rows done in both runs, whatever answers had already come for rows below.
                if (v == cancelAt)
                    m_fav->bChRefreshClick();
            });
        runCheck();
        disconnect(cancel);
        // Makes sure the two runs really differed: requests overlapped in the second one and not
        // in the first.
        QCOMPARE(m_site->mostAtOnce(u"/feeds/videos.xml"_s) > 1, run == 1);
        saved[run] = savedList();
        // Taken down by hand in the order cleanup() uses. start() replaces m_main first, which
        // would destroy the old main window while the old favourites window still exists.
        m_main->setFavouriteWindow(nullptr);
        m_fav.reset();
        m_main.reset();
    }
    // Guards the comparison below, which would also pass if neither run had saved anything new.
    QVERIFY(saved[0] != original);
    QCOMPARE(saved[1], saved[0]);
}

void TestFavourites::feedOutage_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tip"); // of every row with a channel; empty: none
    QTest::newRow("a key: the uploads lists") << "testkey" << "";
    QTest::newRow("no key") << "" << "更新を確認できませんでした: HTTP 404";
    QTest::newRow("the quota runs out") << "quotakey1" << "更新を確認できませんでした: 本日の API の利用回数の上限に達しました";
}

// Runs a healthy check first and keeps its rows and file as the measure. It then puts the old list
// back, breaks the feeds and checks again. With a working key the outcome must equal the healthy
// one; otherwise the dates stay and the rows are marked.
void TestFavourites::feedOutage()
{
    QFETCH(QString, key);
    QFETCH(QString, tip);
    writeManyChannels(12);
    start();
    // The dates the feeds give, to compare with.
    m_main->context().mstrGApiKey = u"testkey"_s;
    runCheck();
    const QStringList healthy = shownRows();
    const QByteArray healthyFile = savedList();
    // Undoes the healthy check, in the file and in the window, so the rows carry their old dates
    // again when the outage begins.
    writeManyChannels(12);
    m_fav->Load_List();
    const QStringList old = shownRows();

    m_site->setFeedOutage(404);
    m_site->clearRequests();
    m_main->context().mstrGApiKey = key;
    runCheck();
    // Each row's tool tip; the one that is no channel has no uploads list to ask.
    for (int i = 0; i < m_fav->lvItiran->topLevelItemCount(); ++i) {
        // The row with the id XX fails in all three cases, so it is tested for the start of a
        // message only. The others must show exactly `tip`, which is empty when the key's fallback
        // worked.
        const QTreeWidgetItem* row = m_fav->lvItiran->topLevelItem(i);
        if (row->text(2) == u"XX"_s)
            QVERIFY(row->toolTip(1).startsWith(u"更新を確認できませんでした: "_s));
        else
            QCOMPARE(row->toolTip(1), tip);
    }
    QVERIFY(!m_fav->lblCount->isHidden());
    if (tip.isEmpty()) {
        QCOMPARE(shownRows(), healthy);
        QCOMPARE(savedList(), healthyFile);
        QCOMPARE(m_fav->lblCount->text(), u"1 チャンネルの更新を確認できませんでした"_s);
    } else {
        QCOMPARE(shownRows(), old); // every row keeps its date
        // 14 is the twelve catalog rows plus the two extra ones: without a fallback that works, no
        // channel could be checked.
        QCOMPARE(m_fav->lblCount->text(), u"14 チャンネルの更新を確認できませんでした"_s);
        QCOMPARE(m_fav->lvItiran->topLevelItem(0)->foreground(0).color(), QColor(QLatin1String(DrawnColours::kUncheckedRow)));
    }
    // The quota's first refusal stops the asking: at most those under way then.
    if (key.startsWith(u"quota"_s))
        QVERIFY(m_site->requestsTo(u"/youtube/v3/playlistItems"_s).size() <= 6);

    // The next good check clears the marks.
    m_site->setFeedOutage(0);
    m_main->context().mstrGApiKey = u"testkey"_s;
    runCheck();
    QCOMPARE(m_fav->lblCount->text(), u"1 チャンネルの更新を確認できませんでした"_s);
    QCOMPARE(m_fav->lvItiran->topLevelItem(0)->toolTip(1), QString());
}

// The main window takes input while the channels are checked.
void TestFavourites::searchDuringTheCheckGoesOutAtOnce()
{
    writeManyChannels(18);
    start();
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    // Twenty seconds per answer keeps the check running well past the moment the search is sent.
    slow.delayMs = 20000;
    m_site->setBehaviour(u"/feeds/videos.xml"_s, slow);
    m_main->context().mstrGApiKey = u"testkey"_s;
    m_fav->bChRefreshClick();
    QVERIFY(m_site->waitForRequest(u"/feeds/videos.xml"_s, 60000));
    QVERIFY(m_main->isEnabled());
    // Whether the check still ran when the search's request had gone out.
    std::optional<bool> busyAtSearch;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!busyAtSearch && !m_site->requestsTo(u"/youtube/v3/search"_s).isEmpty())
            busyAtSearch = m_fav->updateCheckBusy();
    });
    poll.start();
    control<KeyEdit>(*m_main, "eKwd")->setText(u"料理"_s);
    control<QPushButton>(*m_main, "bYkensaku")->click();
    QTRY_VERIFY_WITH_TIMEOUT(busyAtSearch.has_value(), 60000);
    poll.stop();
    QVERIFY(*busyAtSearch); // the search did not wait for the check
    // A second click cancels, so the test does not sit through the 20 s answers.
    m_fav->bChRefreshClick(); // the cancel
    waitIdle();
}

// The offer after an add waits for the check's end, then asks.
void TestFavourites::offerDuringTheCheckWaitsForIt()
{
    writeChannels({u"2000/01/01\tC\t"_s + kCooking});
    start();
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = 3000;
    m_site->setBehaviour(u"/feeds/videos.xml"_s, slow);
    m_fav->bChRefreshClick();
    m_answers = {{true, {}}};
    // Called directly instead of adding a video, since the offer alone matters here. It returns at
    // once and keeps the question for later.
    m_fav->offerChannelRegistration(u"ポコポコ音楽チャンネル"_s, kMusic);
    QVERIFY(Messages::history().isEmpty()); // not asked yet
    QCOMPARE(m_fav->lvItiran->topLevelItemCount(), 1);
    // Registering reads the channel's feed as well, and that request should be answered without
    // the 3 s delay.
    m_site->clearBehaviours();
    waitIdle();
    // The question and the new row may come only after the check has gone idle, so the row count
    // is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(m_fav->lvItiran->topLevelItemCount(), 2, 60000);
    QCOMPARE(Messages::history().value(0).text, kQuestion);
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)).size(), 2);
}

// A close ends the check and then the program: an offer it held is not
// asked on the way out.
void TestFavourites::closeDuringTheCheckAsksNoHeldOffer()
{
    writeChannels({u"2000/01/01\tC\t"_s + kCooking});
    start();
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = 40000; // ended by the close
    m_site->setBehaviour(u"/feeds/videos.xml"_s, slow);
    m_fav->bChRefreshClick();
    // A Yes is queued on purpose: an offer asked by mistake would then add a channel, and the row
    // and line counts below would show it.
    m_answers = {{true, {}}};
    m_fav->offerChannelRegistration(u"ポコポコ音楽チャンネル"_s, kMusic);
    QVERIFY(m_site->waitForRequest(u"/feeds/videos.xml"_s, 60000));
    m_main->close();
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->isVisible(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy(), 60000);
    // Looks for the offer's text only, so other boxes that may come up while closing do not fail
    // the test.
    for (const auto& shown : Messages::history())
        QVERIFY2(shown.text != kQuestion, qPrintable(shown.text));
    QCOMPARE(m_fav->lvItiran->topLevelItemCount(), 1);
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)).size(), 1);
}

// Playback hides the favourite window; the check goes on and still saves.
void TestFavourites::playbackHidesTheWindowAndTheCheckGoesOn()
{
    writeChannels({u"2000/01/01\tC\t"_s + kCooking, u"2000/01/02\tM\t"_s + kMusic});
    start();
    m_fav->show();
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    slow.delayMs = 3000;
    m_site->setBehaviour(u"/feeds/videos.xml"_s, slow);
    m_fav->bChRefreshClick();
    QVERIFY(m_site->waitForRequest(u"/feeds/videos.xml"_s, 60000));
    // Sends the player's signal directly, so no video has to play. The window must hide at once
    // while the check stays busy.
    Q_EMIT m_main->player().playbackStarting();
    QVERIFY(m_fav->isHidden());
    QVERIFY(m_fav->updateCheckBusy());
    waitIdle();
    // The music channel's new date on the first saved line shows that the check finished and saved
    // with its window hidden.
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)).first(), u"2026/11/30\tM\t"_s + kMusic);
    Q_EMIT m_main->player().playbackEnded();
}

void TestFavourites::tabOrder_data()
{
    QTest::addColumn<bool>("back");
    QTest::addColumn<QStringList>("expected");
    // The list, its buttons from the left, then the close button at the
    // bottom, and round again.
    QTest::newRow("forward") << false
                             << QStringList{u"bChVeiw"_s, u"bChsyosai"_s, u"bChRefresh"_s, u"bChDel"_s, u"bClose"_s,
                                            u"lvItiran"_s};
    QTest::newRow("back") << true << QStringList{u"bClose"_s, u"bChDel"_s, u"bChRefresh"_s};
}

void TestFavourites::tabOrder()
{
    QFETCH(bool, back);
    QFETCH(QStringList, expected);
    writeChannels({u"2016/01/01\tA\ta"_s});
    start();
    m_fav->showBeside();
    QVERIFY(QTest::qWaitForWindowActive(m_fav.get(), 60000));
    m_fav->lvItiran->setFocus();
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        // The key goes to whatever has the focus now, because each press moves it on. Backtab is
        // what Shift+Tab produces.
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, expected);
}

// The tab counts follow the order checked in tabOrder(): from the list, 2 presses reach bChsyosai,
// 4 the delete button and 5 the close button.
void TestFavourites::keysOfTheWindow_data()
{
    QTest::addColumn<int>("tabs"); // from the list to the control that gets the key
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("rowsAfter");
    QTest::addColumn<bool>("shownAfter");
    QTest::addColumn<QString>("asked"); // answered Yes
    const QStringList both{u"2016/01/02|B|b"_s, u"2016/01/01|A|a"_s};
    // B is the newer channel, so it is the row selected at loading and the one deleted. For a
    // single row the question gives the name; for several it gives a number.
    const QString deleteB = u"「B」をお気に入りから削除しますか？"_s;
    QTest::newRow("Space on the delete button") << 4 << int(Qt::Key_Space) << QStringList{u"2016/01/01|A|a"_s} << true
                                                << deleteB;
    QTest::newRow("Delete in the list") << 0 << int(Qt::Key_Delete) << QStringList{u"2016/01/01|A|a"_s} << true
                                        << deleteB;
    QTest::newRow("Space on the close button") << 5 << int(Qt::Key_Space) << both << false << QString();
    QTest::newRow("Escape in the list") << 0 << int(Qt::Key_Escape) << both << false << QString();
    QTest::newRow("Escape on a button") << 2 << int(Qt::Key_Escape) << both << false << QString();
}

void TestFavourites::keysOfTheWindow()
{
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(QStringList, rowsAfter);
    QFETCH(bool, shownAfter);
    QFETCH(QString, asked);
    writeChannels({u"2016/01/01\tA\ta"_s, u"2016/01/02\tB\tb"_s});
    start();
    // Queued in all cases. Where no question is expected it stays unused, and the history count
    // below must be 0.
    m_answers = {{true, {}}};
    m_fav->showBeside();
    QVERIFY(QTest::qWaitForWindowActive(m_fav.get(), 60000));
    m_fav->lvItiran->setFocus();
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(m_fav->isVisible(), shownAfter, 60000);
    QCOMPARE(shownRows(), rowsAfter);
    QCOMPARE(Messages::history().size(), asked.isEmpty() ? 0 : 1);
    QCOMPARE(Messages::history().value(0).text, asked);
}

void TestFavourites::opensBesideTheMainWindow_data()
{
    QTest::addColumn<QString>("mainAt");
    QTest::newRow("room on the right") << u"left"_s;
    QTest::newRow("room on the left only") << u"right"_s;
    QTest::newRow("no room: at the edge away from the page") << u"wide"_s;
    QTest::newRow("where it was left in the last run") << u"kept"_s;
}

void TestFavourites::opensBesideTheMainWindow()
{
    QFETCH(QString, mainAt);
    writeChannels({u"2016/01/01\tA\ta"_s});
    // The stored place has to be in the file before start(), which is when the settings are read.
    if (mainAt == u"kept"_s)
        TextFile::writeLines(m_folder->file(u"etc/config.ini"_s),
                             {u"[pocoplay]"_s, u"FAVWINDOWLEFT=300"_s, u"FAVWINDOWTOP=200"_s, u"FAVWINDOWWIDTH=700"_s,
                              u"FAVWINDOWHEIGHT=600"_s});
    start();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), 60000));
    const QRect screen = m_main->screen()->availableGeometry();
    // What the window manager adds around a window, as the frame's size minus the inner size. It
    // is zero where windows have no frame.
    const QSize frame = m_main->frameGeometry().size() - m_main->geometry().size();
    if ((mainAt == u"left"_s || mainAt == u"right"_s) &&
        screen.width() < m_main->frameGeometry().width() + m_fav->width() + frame.width())
        QSKIP("This screen has no room beside the main window.");
    // Stays null for "wide" and "kept", which are handled otherwise. The 40 pixels below the
    // screen's top also keep the "left" position from being (0, 0), which would count as null and
    // skip the move.
    QPoint mainAt0;
    if (mainAt == u"left"_s)
        mainAt0 = screen.topLeft() + QPoint(0, 40);
    else if (mainAt == u"right"_s)
        mainAt0 = QPoint(screen.right() + 1 - m_main->frameGeometry().width(), screen.top() + 40);
    if (!mainAt0.isNull()) {
        m_main->move(mainAt0);
        QTRY_COMPARE_WITH_TIMEOUT(m_main->frameGeometry().topLeft(), mainAt0, 60000);
    } else if (mainAt == u"wide"_s) {
        // Fills the screen below the first 100 pixels, less the frame. On a 2560 by 1200 screen
        // without frames this is 2560 by 1100, with no room on either side.
        const QRect wide = screen.adjusted(0, 100, -frame.width(), -frame.height());
        m_main->setGeometry(wide);
        QTRY_COMPARE_WITH_TIMEOUT(m_main->geometry(), wide, 60000);
    }
    const QRect main = m_main->frameGeometry();
    control<QPushButton>(*m_main, "bFevCh")->click();
    QVERIFY(QTest::qWaitForWindowExposed(m_fav.get(), 60000));
    const QRect fav = m_fav->frameGeometry();
    // The windows must touch without a gap or overlap. QRect::right() is the last column inside
    // the rectangle, so a window ending at 1099 puts its neighbour at 1100.
    if (mainAt == u"left"_s)
        QCOMPARE(fav.topLeft(), QPoint(main.right() + 1, main.top()));
    else if (mainAt == u"right"_s)
        QCOMPARE(fav.topLeft(), QPoint(main.left() - fav.width(), main.top()));
    else if (mainAt == u"wide"_s)
        QCOMPARE(fav.topLeft(), QPoint(screen.left(), main.top())); // the page is on the right
    else
        QCOMPARE(m_fav->geometry(), QRect(300, 200, 700, 600));
    keepPicture(m_fav.get(), u"favourites-beside-"_s + mainAt, true);
    // Opening the window started a check; let it finish before the windows are taken down.
    waitIdle();
}

void TestFavourites::placeKeptForTheNextRun()
{
    writeChannels({u"2016/01/01\tA\ta"_s});
    QDir(m_folder->path()).mkpath(u"etc"_s);
    // A foreign section with one key, to show that saving the window's place keeps what else is in
    // the file.
    TextFile::writeLines(m_folder->file(u"etc/config.ini"_s), {u"[other]"_s, u"KEEP=1"_s});
    start();
    control<QPushButton>(*m_main, "bFevCh")->click();
    waitIdle();
    m_fav->move(400, 300);
    m_fav->resize(720, 640);
    QTRY_COMPARE_WITH_TIMEOUT(m_fav->pos(), QPoint(400, 300), 60000);
    m_fav->bClose->click();
    QVERIFY(m_fav->isHidden());
    // Opened again in this run: where the user left it.
    control<QPushButton>(*m_main, "bFevCh")->click();
    QVERIFY(m_fav->isVisible());
    QCOMPARE(m_fav->pos(), QPoint(400, 300));
    // The inner geometry and not the frame's position is what the file stores, so the expected
    // values are taken from it.
    const QRect left = m_fav->geometry();
    // The end of the program, as the entry routine runs it.
    m_main->FormDestroy();
    m_fav->FormDestroy();
    const QStringList lines = TextFile::readLines(m_folder->file(u"etc/config.ini"_s));
    // The four keys are built from the geometry read above, so for x = 400 the file must hold the
    // line FAVWINDOWLEFT=400.
    for (const QString& key : {u"KEEP=1"_s, u"FAVWINDOWLEFT=%1"_s.arg(left.x()), u"FAVWINDOWTOP=%1"_s.arg(left.y()),
                               u"FAVWINDOWWIDTH=%1"_s.arg(left.width()), u"FAVWINDOWHEIGHT=%1"_s.arg(left.height())})
        QVERIFY2(lines.contains(key), qPrintable(key));
    // The next run opens it there.
    m_main->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_main.reset();
    start();
    control<QPushButton>(*m_main, "bFevCh")->click();
    QCOMPARE(m_fav->geometry(), left);
    waitIdle();
}

void TestFavourites::boxesBelongToTheWindow_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("nothing selected") << u"nothing selected"_s;
    QTest::newRow("the delete question") << u"delete"_s;
    QTest::newRow("an export's result") << u"export"_s;
    QTest::newRow("an import's result") << u"import"_s;
}

// A box of the window comes up over it, not over the main window, which
// would then come up over the list.
void TestFavourites::boxesBelongToTheWindow()
{
    QFETCH(QString, what);
    writeChannels({u"2016/01/01\tA\t"_s + kMusic});
    start();
    showActive();
    const QString file = m_folder->file(u"subs.opml"_s);
    // Only an import needs an existing file. It names the cooking channel, which is not in the
    // list yet, so the import ends with two rows.
    if (what == u"import"_s) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<opml><body><outline text=\"C\" xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" +
                kCooking.toLatin1() + "\"/></body></opml>");
    }
    // The hooks answer with a fixed path in place of the file dialogs, which would otherwise wait
    // for a user.
    m_fav->openFileHook = [file](const FileOffer&) { return file; };
    m_fav->saveFileHook = [file](const FileOffer&) { return file; };
    // Without a responder the boxes really come up as windows, which is what gives them an owner
    // to check.
    Messages::setResponder({});
    // A failed check returns from the test at once; the guard puts the responder back even then,
    // so later tests are not left with boxes nobody answers.
    const auto answered = qScopeGuard([this] { answerBoxes(); });
    ShownBoxes boxes;
    if (what == u"nothing selected"_s) {
        m_fav->lvItiran->clearSelection();
        m_fav->bChVeiw->click();
    } else if (what == u"delete"_s) {
        m_fav->bChDel->click();
    } else if (what == u"export"_s) {
        m_fav->actExport->trigger();
    } else {
        m_fav->actImport->trigger();
    }
    QCOMPARE(boxes.owners().size(), 1);
    QCOMPARE(boxes.owners().first(), m_fav.get());
    // The import adds a channel. The other three cases leave the single row alone, the delete
    // question included, so its box did not count as a Yes.
    QCOMPARE(shownRows().size(), what == u"import"_s ? 2 : 1);
}

// The list starts empty, so both channels would be offered. A refusal is remembered per channel:
// the second music video adds no box, while the other channel brings the second one. Only refusals
// are given, so no feed is read.
void TestFavourites::declinedChannelIsAskedOnceARun()
{
    start();
    m_answers = {{false, {}}};
    addShownVideo(u"fsMusic0003"_s);
    QCOMPARE(Messages::history().size(), 1);
    QCOMPARE(Messages::history().first().text, kQuestion);
    // Another video of the channel declined a moment ago asks nothing.
    addShownVideo(u"fsMusic0001"_s);
    QCOMPARE(Messages::history().size(), 1);
    // Another channel is asked for.
    addShownVideo(u"fsTrip00001"_s);
    QCOMPARE(Messages::history().size(), 2);
    QCOMPARE(Messages::history().last().text, offerText(u"旅するチャンネル🚃"_s));
    QCOMPARE(control<QTreeWidget>(*m_main, "lvItiran")->topLevelItemCount(), 3);
    QVERIFY(m_site->requestsTo(u"/feeds/videos.xml"_s).isEmpty());
    QCOMPARE(m_fav->lvItiran->topLevelItemCount(), 0);
}

void TestFavourites::deleteAsksAndCtrlZTakesItBack_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("undo");
    QTest::newRow("No keeps every row") << false << false;
    QTest::newRow("Yes deletes them") << true << false;
    QTest::newRow("Ctrl+Z brings them back") << true << true;
}

void TestFavourites::deleteAsksAndCtrlZTakesItBack()
{
    QFETCH(bool, yes);
    QFETCH(bool, undo);
    writeChannels({u"2016/01/01\tA\ta"_s, u"2016/01/02\tB\tb"_s, u"2016/01/03\tC\tc"_s, u"2016/01/04\tD\td"_s});
    start();
    showActive();
    const QStringList all = shownRows();
    const QStringList lines = TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s));
    m_fav->lvItiran->clearSelection();
    // From the top the rows are D, C, B, A, so the indexes 0 and 2 take D and B and leave C and A,
    // which are all[1] and all[3].
    for (int i : {0, 2})
        m_fav->lvItiran->topLevelItem(i)->setSelected(true);
    m_answers = {{yes, {}}};
    m_fav->bChDel->click();
    QCOMPARE(Messages::history().size(), 1);
    QCOMPARE(Messages::history().first().kind, Messages::Kind::YesNo);
    QCOMPARE(Messages::history().first().text, u"選択した 2 チャンネルをお気に入りから削除しますか？"_s);
    if (!yes) {
        QCOMPARE(shownRows(), all);
        QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)), lines);
        return;
    }
    QCOMPARE(shownRows(), (QStringList{all[1], all[3]}));
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s)).size(), 2);
    if (!undo)
        return;
    QTest::keyClick(m_fav->lvItiran, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shownRows(), all);
    QStringList saved = TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s));
    // The saved order need not be that of the file the test wrote. Sorting puts the dates in
    // rising order, which is how those lines were written.
    saved.sort();
    QCOMPARE(saved, lines);
    // The rows that came back are the ones selected.
    QStringList selected;
    for (const QTreeWidgetItem* row : m_fav->lvItiran->selectedItems())
        selected << row->text(1);
    selected.sort();
    QCOMPARE(selected, (QStringList{u"B"_s, u"D"_s}));
    QCOMPARE(m_fav->StatusBar2->currentMessage(), u"元に戻しました: 削除 (2 件)"_s);
    // One step only.
    m_fav->lvItiran->topLevelItem(0)->setSelected(false);
    QTest::keyClick(m_fav->lvItiran, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shownRows(), all);
    // Still the one delete question: neither the undo nor the second Ctrl+Z asked anything.
    QCOMPARE(Messages::history().size(), 1);
}

void TestFavourites::focusGoesBackWhereTheUserWas_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("close");
    QTest::newRow("the keyword box, the close button") << u"eKwd"_s << u"bClose"_s;
    // The channel's page waits with the search locked: the toolkit moves
    // the main window's focus off the button meanwhile.
    QTest::newRow("the search button, Escape") << u"bYkensaku"_s << u"Escape"_s;
    QTest::newRow("the play list, the close box") << u"lvItiran"_s << u"close box"_s;
}

// Opens the favourites from a given control, loads a channel's page from there and closes the
// window in one of three ways. The focus must return to that very control, though the page load
// works on the main window in between.
void TestFavourites::focusGoesBackWhereTheUserWas()
{
    QFETCH(QString, control);
    QFETCH(QString, close);
    writeChannels({u"2016/01/01\tM\t"_s + kMusic});
    start();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get(), 60000));
    // The fetched parameter `control` hides the helper function of the same name, hence the
    // leading `::`.
    QWidget* where = ::control<QWidget>(*m_main, qPrintable(control));
    where->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), where, 60000);
    ::control<QPushButton>(*m_main, "bFevCh")->click();
    QVERIFY(QTest::qWaitForWindowActive(m_fav.get(), 60000));
    // The first opening started a check; its end is awaited so that nothing but the page load
    // happens between opening and closing.
    waitIdle();
    m_fav->bChVeiw->click();
    QCOMPARE(m_main->navigator().WebBrowser1()->LocationURL(),
             m_site->httpsBase() + u"/channel/"_s + kMusic + u"/videos"_s);
    QVERIFY(QTest::qWaitForWindowActive(m_fav.get(), 60000));
    if (close == u"bClose"_s)
        m_fav->bClose->click();
    else if (close == u"Escape"_s)
        QTest::keyClick(m_fav->lvItiran, Qt::Key_Escape);
    else
        m_fav->close();
    QVERIFY(m_fav->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), where, 60000);
    QVERIFY(m_main->isActiveWindow());
}

void TestFavourites::checkEndsWithAWord_data()
{
    QTest::addColumn<bool>("withUnknown"); // a channel the site does not know, and no key
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("failures");
    // Three channels are counted as checked, the one with the empty feed among them. Two are new:
    // the music and cooking feeds are later than the dates in the file.
    QTest::newRow("every channel checked") << false << u"3 チャンネルを確認しました (新着 2)"_s << QString();
    // The unknown channel is not part of the 3. It is reported apart, in the failures' own line.
    QTest::newRow("one could not be checked") << true << u"3 チャンネルを確認しました (新着 2)"_s
                                              << u"1 チャンネルの更新を確認できませんでした"_s;
}

void TestFavourites::checkEndsWithAWord()
{
    QFETCH(bool, withUnknown);
    QFETCH(QString, result);
    QFETCH(QString, failures);
    QStringList rows{u"2000/01/03\tM\t"_s + kMusic, u"2000/01/02\tE\t"_s + kEmpty, u"2000/01/01\tC\t"_s + kCooking};
    if (withUnknown)
        rows << u"1999/01/01\tX\tUCunknown"_s;
    writeChannels(rows);
    start();
    // Without the key there is no second way to ask for the unknown channel, so its failed feed
    // stays a failure.
    if (withUnknown)
        m_main->context().mstrGApiKey.clear();
    showActive();
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    // Long enough for the state during the check to be examined before the first answer changes
    // it.
    slow.delayMs = 300;
    m_site->setBehaviour(u"/feeds/videos.xml"_s, slow);
    auto* lblResult = control<QLabel>(*m_fav, "lblResult");
    const QColor normal = m_fav->Label2->palette().color(QPalette::WindowText);
    const QColor red(QLatin1String(DrawnColours::kFailureText));
    // Where the count shows, and how many times.
    auto shown = [this](const QString& text) {
        int times = 0;
        for (const QLabel* label : m_fav->findChildren<QLabel*>())
            times += label->isVisible() && label->text() == text ? 1 : 0;
        const QProgressBar* bar = m_fav->ProgressBar1;
        times += bar->isVisible() && bar->isTextVisible() && bar->text() == text ? 1 : 0;
        return times;
    };
    m_fav->bChRefresh->click();
    // The total follows the list: "0 / 3", or "0 / 4" with the unknown channel.
    QCOMPARE(shown(u"0 / %1"_s.arg(rows.size())), 1);
    QVERIFY(m_fav->lblIng->isVisible());
    QCOMPARE(m_fav->lblIng->palette().color(QPalette::WindowText), normal);
    QCOMPARE(m_fav->lblCount->palette().color(QPalette::WindowText), normal);
    QVERIFY(lblResult->isHidden());
    waitIdle();
    QVERIFY(m_fav->lblIng->isHidden());
    QVERIFY(lblResult->isVisible());
    QCOMPARE(lblResult->text(), result);
    QCOMPARE(lblResult->palette().color(QPalette::WindowText), normal);
    keepPicture(m_fav.get(), withUnknown ? u"favourites-checked-failures"_s : u"favourites-checked"_s);
    // The count label serves two purposes: progress during the check, failures after it. With no
    // failures it must be hidden at the end.
    QCOMPARE(m_fav->lblCount->isVisible(), !failures.isEmpty());
    if (!failures.isEmpty()) {
        QCOMPARE(m_fav->lblCount->text(), failures);
        QCOMPARE(m_fav->lblCount->palette().color(QPalette::WindowText), red);
    }
    // The line and the failures stand apart.
    QVERIFY(!lblResult->geometry().intersects(m_fav->lblCount->geometry()) || m_fav->lblCount->isHidden());
}

// A desktop's screen with room for the favourites beside the main window;
// the offscreen platform's own is smaller than the main window.
int main(int argc, char** argv)
{
    // The environment and the screen layout have to be ready before QApplication is constructed,
    // since that is when the platform plugin starts. The temporary folder is declared before the
    // application, so it outlives it.
    prepareGuiTestEnvironment();
    QTemporaryDir config;
    useOffscreenScreens(config, {{u"desk"_s, QRect(0, 0, 2560, 1200)}});
    QApplication app(argc, argv);
    TestFavourites test;
    return runGuiTest(argc, argv, &test);
}
#include "tst_favourites.moc"
