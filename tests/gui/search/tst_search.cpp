/*
 * Runs the program's main window against a fake YouTube site in the same process and checks what a
 * search asks for, lists, opens and tells the user. One site, one program folder and one window
 * last for the whole run, and init() puts back the settings, keys and logs before each test. A
 * test sets up keys or a fault at the site, calls search(), which comes back when the search has
 * ended, and then compares the request log, the result box, the record list, the status bar and
 * the message history. The search handles events while it runs, so a test that has to look inside
 * one sets a timer first.
 */
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "fakesite.h"
#include "guitest.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/keyedit.h"
#include "ui/messages.h"
#include "search/resultdelegate.h"
#include "settings/settingswindow.h"
#include "site/searchquota.h"
#include "text/toolstd.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

using namespace Qt::StringLiterals;

// Qt Test runs the slots in the order they are declared here, and a slot ending in _data supplies
// the rows for the one of the same name. Because the window is shared, its last results, its
// address and the searches it has kept carry over from one test to the next. Tests that need a
// request therefore ask with Shift or use a new keyword.
class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void requestAddressByteForByte_data();
    void requestAddressByteForByte();
    void fourPagesEndAt200AndTheFirstOpens();
    void lastPageEndsTheSearchEarly();
    void failedSecondPageKeepsWhatWasFound();
    void wheelStopsAtTheLastResult();
    void failedFirstRequest_data();
    void failedFirstRequest();
    void repliesTheScanDoesNotExpect_data();
    void repliesTheScanDoesNotExpect();
    void emptyKeyword_data();
    void emptyKeyword();
    void withoutApiKeySaysSoAndOpensTheKeys();
    void refusalReasonOnASecondLine_data();
    void refusalReasonOnASecondLine();
    void cancelledSearchListsNothing();
    void stopWhileSearching_data();
    void stopWhileSearching();
    void enterWhileSearchingStartsNothing();
    void enterLeavesTheFocusOnTheResults_data();
    void enterLeavesTheFocusOnTheResults();
    void pickingAnEntryOpensIt();
    void keywordCommittedByAnInputMethod();
    void rowsCarryChannelLengthAndDate_data();
    void rowsCarryChannelLengthAndDate();
    void lengthsLeftOutWhenVideosFails_data();
    void lengthsLeftOutWhenVideosFails();
    void countOrNoHitInTheStatusBar_data();
    void countOrNoHitInTheStatusBar();
    void aDaysRefusalOrARateLimit_data();
    void aDaysRefusalOrARateLimit();
    void keysTakenInTurnAndSetAside();
    void aKeySpentBetweenPages();
    void firstPageListedBeforeTheSecondIsAsked();
    void nextPageOnDemand_data();
    void nextPageOnDemand();
    void sameSearchAgainAsksNothing_data();
    void sameSearchAgainAsksNothing();

private:
    // Gives an empty string when no search was asked, so a comparison with an expected address
    // fails plainly instead of reading from an empty list.
    QString firstTarget() const;
    // A failed check in here returns only from this helper. The failure is recorded, but the test
    // that called it goes on.
    void search(const QString& keyword);
    // The key of each search request, in the order they were asked.
    QStringList searchKeys() const;

    // Members are destroyed in reverse order, so the window goes before the folder it was started
    // from and the site it talks to.
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    // The working directory before the folder and the window are made, put back once the window is
    // gone.
    QString m_savedCwd;
};

void TestSearch::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    // A default reply answers each message at once, so no box waits for a user and stops the run.
    // The tests read what was said from Messages::history() afterwards.
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    m_folder = std::make_unique<ProgramFolder>();
    // The one key named here is the one init() sets in the context, and it appears in the expected
    // addresses. The test without a key also counts on this entry being the only one filled.
    m_folder->pointAt(*m_site, u"[api]\nkeys=testkey"_s);
    // The window is started from the folder, so the folder has to point at the fake site by now.
    m_window = startWindow(*m_folder);
    m_window->show();
}

void TestSearch::cleanupTestCase()
{
    // The window is closed here, before the directory changes back, and not left to the
    // destructor.
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

// Runs before each test function and again before each data row, so a test may change what is set
// here without putting it back. What is not listed here, such as the stop flag or the player's
// status text, a test has to restore itself.
void TestSearch::init()
{
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
    // Index 0 in both boxes means order by relevance and videos of any length, as the first row of
    // the address test shows.
    control<QComboBox>(*m_window, "cboOrder")->setCurrentIndex(0);
    control<QComboBox>(*m_window, "cboLength")->setCurrentIndex(0);
    // Both the single key and the list of keys are needed. A blank single key ends a search before
    // it asks, while the requests carry the keys of the list.
    m_window->context().mstrGApiKey = u"testkey"_s;
    m_window->context().searchKeys.setKeys({u"testkey"_s});
    // Half a minute leaves room on a slow machine. The tests with a stalled reply shorten it so
    // that they need not wait that long.
    m_window->context().IdHTTPG->setReadTimeout(30000);
    // Four pages of 50 make the 200 results that several tests count on. Tests of the row that
    // loads more set this to 1.
    m_window->context().settings.searchPages = 4;
    // One test moves this clock to the next day. Without the real clock back, the tests after it
    // would run on that day too.
    m_window->context().searchKeys.clock = [] { return QDateTime::currentDateTimeUtc(); };
}

// Reads the keys from the site's request log, so a key that was refused is listed as well as the
// one that answered.
QStringList TestSearch::searchKeys() const
{
    QStringList keys;
    for (const FakeRequest& r : m_site->requestsTo(u"/youtube/v3/search"_s))
        keys << r.query.queryItemValue(u"key"_s);
    return keys;
}

QString TestSearch::firstTarget() const
{
    const auto requests = m_site->requestsTo(u"/youtube/v3/search"_s);
    return requests.isEmpty() ? QString() : requests.first().target;
}

// The click is handled before mouseClick() returns, and the search runs to its end inside it. That
// is why callers can check results on the next line.
void TestSearch::search(const QString& keyword)
{
    control<KeyEdit>(*m_window, "eKwd")->setText(keyword);
    // A new search each time, as Shift asks, past what the run found before.
    QTest::mouseClick(control<QPushButton>(*m_window, "bYkensaku"), Qt::LeftButton, Qt::ShiftModifier);
    // The button must be usable again once the search is over.
    QVERIFY(control<QPushButton>(*m_window, "bYkensaku")->isEnabled());
}

void TestSearch::requestAddressByteForByte_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("target");
    // The comma between id and snippet is expected in its encoded form, %2C, and the order of the
    // parameters is part of the comparison.
    const QString prefix = u"/youtube/v3/search?part=id%2Csnippet&q="_s;
    // The full-width blank between the two words becomes a plus sign, which is then encoded
    // itself, so %2B stands between the two runs of UTF-8 bytes.
    QTest::newRow("Japanese with a full-width blank")
        << u"春の歌　ピアノ"_s << 0 << 0
        << prefix + u"%E6%98%A5%E3%81%AE%E6%AD%8C%2B%E3%83%94%E3%82%A2%E3%83%8E&key=testkey&order=relevance&videoDuration=any&type=video&maxResults=50"_s;
    // The numbers are positions in the two boxes. Here 1 and 1 must give viewCount and short, so a
    // changed order of entries in either box fails this test.
    QTest::newRow("view count, short") << u"piano"_s << 1 << 1
        << prefix + u"piano&key=testkey&order=viewCount&videoDuration=short&type=video&maxResults=50"_s;
    QTest::newRow("rating, long") << u"piano"_s << 2 << 2
        << prefix + u"piano&key=testkey&order=rating&videoDuration=long&type=video&maxResults=50"_s;
    QTest::newRow("date") << u"piano"_s << 3 << 0
        << prefix + u"piano&key=testkey&order=date&videoDuration=any&type=video&maxResults=50"_s;
}

void TestSearch::requestAddressByteForByte()
{
    QFETCH(QString, keyword);
    QFETCH(int, order);
    QFETCH(int, length);
    QFETCH(QString, target);
    control<QComboBox>(*m_window, "cboOrder")->setCurrentIndex(order);
    control<QComboBox>(*m_window, "cboLength")->setCurrentIndex(length);
    search(keyword);
    QCOMPARE(firstTarget(), target);
    // The target holds only path and query, so the encrypted connection is checked apart from it.
    // The comparison above has already made sure that there is a first request.
    QVERIFY(m_site->requestsTo(u"/youtube/v3/search"_s).first().tls);
}

// Follows a keyword with enough hits for four pages and checks that the pages join up: same
// address, new token, no video twice, box and records in step.
void TestSearch::fourPagesEndAt200AndTheFirstOpens()
{
    search(FakeSite::pagingWord());
    const auto requests = m_site->requestsTo(u"/youtube/v3/search"_s);
    QCOMPARE(requests.size(), 4);
    QVERIFY(!requests[0].target.contains(u"pageToken"_s));
    for (int i = 1; i < 4; ++i) {
        // A later page repeats the first address byte for byte and only adds its token at the end.
        QVERIFY(requests[i].target.startsWith(firstTarget() + u"&pageToken="_s));
        QVERIFY(!requests[i].query.queryItemValue(u"pageToken"_s).isEmpty());
    }
    QCOMPARE(m_window->searchBox().mlstVideoList().size(), 200);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 200);
    // A set drops duplicates, so 200 ids in it at the end prove that no page was listed twice.
    QSet<QString> ids;
    for (int i = 0; i < 200; ++i) {
        const QString record = m_window->searchBox().mlstVideoList().at(i);
        // Row i of the box belongs to record i. In a record, fields are separated by tabs; item 1
        // is the title shown and item 2 the video id.
        QCOMPARE(control<QComboBox>(*m_window, "cboMv")->itemText(i), GetTabItem(record, 1));
        ids.insert(GetTabItem(record, 2));
    }
    QCOMPARE(ids.size(), 200);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->currentIndex(), 0);
    const QString first = GetTabItem(m_window->searchBox().mlstVideoList().first(), 2);
    // The first result is opened by itself after the search, at the fake site's own host and port.
    QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(), u"https://%1/watch?v=%2"_s.arg(m_site->hostPort(), first));
    QVERIFY(Messages::history().isEmpty());
}

void TestSearch::lastPageEndsTheSearchEarly()
{
    search(u"ピアノ"_s);
    // Four pages are allowed here, yet one request is enough when the results end on the first
    // page.
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 1);
    QVERIFY(m_window->searchBox().mlstVideoList().size() >= 2);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), m_window->searchBox().mlstVideoList().size());
    // The title may have the word in Japanese or in Latin letters, so either one counts as a hit.
    QVERIFY(control<QComboBox>(*m_window, "cboMv")->itemText(0).contains(u"ピアノ"_s) || control<QComboBox>(*m_window, "cboMv")->itemText(0).contains(u"Piano"_s));
}

void TestSearch::failedSecondPageKeepsWhatWasFound()
{
    FakeBehaviour fail;
    fail.status = 500;
    // The first request is answered as usual and the failure begins with the second.
    fail.afterRequests = 1;
    m_site->setBehaviour(u"/youtube/v3/search"_s, fail);
    search(FakeSite::pagingWord());
    // Two requests and not four: after a page fails, the search does not go on to the pages behind
    // it.
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 2);
    auto* box = control<QComboBox>(*m_window, "cboMv");
    QCOMPARE(m_window->searchBox().mlstVideoList().size(), 50);
    QVERIFY(Messages::history().isEmpty());
    QVERIFY(control<KeyEdit>(*m_window, "eURL")->text().contains(GetTabItem(m_window->searchBox().mlstVideoList().first(), 2)));
    QCOMPARE(control<QLabel>(*m_window, "StatusPanel1")->text(), u"50 件（続きを読み込めませんでした）"_s);
    // The page that failed is there to ask for again, and comes.
    QCOMPARE(box->count(), 51);
    // Rows 0 to 49 are results, and row 50 is the extra one that loads the next page. It has no
    // record, so the box is one longer than the list.
    QVERIFY(m_window->searchBox().isMoreRow(50));
    // The last request in the log is the one that failed. Its token is kept to prove that the same
    // page is asked for again.
    const QString failedToken = m_site->requestsTo(u"/youtube/v3/search"_s).last().query.queryItemValue(u"pageToken"_s);
    m_site->clearBehaviours();
    m_window->activateWindow();
    // Keys and focus need an active window, and activation comes from the window system some time
    // after it is asked for.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    box->setFocus();
    box->setCurrentIndex(49);
    // Down from the last result reaches the extra row, which loads its page.
    QTest::keyClick(box, Qt::Key_Down);
    // The page is loaded after the key press has been handled, so the test waits for the list to
    // grow.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->searchBox().mlstVideoList().size(), 100, 60000);
    box->hidePopup();
    const auto asked = m_site->requestsTo(u"/youtube/v3/search"_s);
    // The log was not cleared: the first page, the failed second and its repeat make three.
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.last().query.queryItemValue(u"pageToken"_s), failedToken);
    QVERIFY(Messages::history().isEmpty());
}

// The wheel over the closed box steps through the results and stops at the
// last: a page is one of the day's searches, asked for only on purpose.
void TestSearch::wheelStopsAtTheLastResult()
{
    // With one page the box has 50 results and the extra row, which is the row the wheel must not
    // reach.
    m_window->context().settings.searchPages = 1;
    auto* box = control<QComboBox>(*m_window, "cboMv");
    search(FakeSite::pagingWord());
    QCOMPARE(box->count(), 51);
    // One step before the last result, which is row 49.
    box->setCurrentIndex(48);
    // Sends one wheel event straight to the closed box. A delta of 120 is one notch, and a
    // negative one moves down the list.
    auto turn = [box](int delta) {
        const QPoint at = box->rect().center();
        QWheelEvent wheel(at, box->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    };
    turn(-120);
    QCOMPARE(box->currentIndex(), 49);
    // Any one of these turns would land on row 50 and ask for a page if the wheel were not stopped
    // at row 49.
    for (int i = 0; i < 3; ++i)
        turn(-120);
    QCOMPARE(box->currentIndex(), 49);
    turn(120);
    QCOMPARE(box->currentIndex(), 48);
    // Still the single request of the search itself, so no turn of the wheel cost another.
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 1);
    QCOMPARE(m_window->searchBox().mlstVideoList().size(), 50);
}

void TestSearch::failedFirstRequest_data()
{
    // Status 0 is this test's own mark for a connection that breaks off in the middle of the
    // reply.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    const QString http = u"HTTPアクセスエラー"_s;
    QTest::newRow("status 500") << 500 << false << QByteArray() << http;
    QTest::newRow("status 403") << 403 << false << QByteArray() << http;
    QTest::newRow("redirect") << 301 << false << QByteArray() << http;
    QTest::newRow("broken off") << 0 << false << QByteArray() << http;
    // The carriage return separates the general error from its reason, which follows on a second
    // line.
    QTest::newRow("stalled API") << 200 << true << QByteArray()
                                 << http + u"\rYouTube からの応答がありません（タイムアウト）"_s;
    // The API's own reply for a reason that is no key's: still its refusal.
    QTest::newRow("refused, no reason of ours")
        << 403 << false
        << QByteArray(R"({
  "error": {
    "code": 403,
    "message": "The request is not properly authorized.",
    "errors": [
      {
        "message": "The request is not properly authorized.",
        "domain": "youtube.common",
        "reason": "forbidden"
      }
    ]
  }
}
)") << http + u"\rYouTube Data API に拒否されました"_s;
}

// Searches twice: first with success, so that there is an earlier result to lose, then with the
// fault of the row.
void TestSearch::failedFirstRequest()
{
    QFETCH(int, status);
    QFETCH(bool, stall);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    search(u"ピアノ"_s);
    const QStringList before = m_window->searchBox().mlstVideoList();
    QVERIFY(!before.isEmpty());
    Messages::clearHistory();

    FakeBehaviour fail;
    // For the broken reply the site sends a normal 200 answer of its own and resets the connection
    // partway, so the status alone would look like success.
    fail.status = status == 0 ? 200 : status;
    fail.resetMidBody = status == 0;
    fail.useBuiltIn = status == 0;
    fail.stall = stall;
    fail.body = body;
    // Only the redirect row has a use for this header; the other statuses ignore it.
    fail.headers = {{"Location", "https://127.0.0.1/elsewhere"}};
    if (!body.isEmpty())
        fail.headers.append({QByteArray("Content-Type"), QByteArray("application/json; charset=UTF-8")});
    m_site->setBehaviour(u"/youtube/v3/search"_s, fail);
    // Half a second ends the stalled row quickly. It is set after the first search, which still
    // had the full time.
    m_window->context().IdHTTPG->setReadTimeout(500);
    search(u"ピアノ"_s);
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 0);
    // A failed first page empties the box but leaves the records of the search before. Until the
    // next success the two differ in length, so an empty box does not mean an empty record list.
    QCOMPARE(m_window->searchBox().mlstVideoList(), before);
    // The box says why; the status bar holds no count of a list that is gone.
    QCOMPARE(control<QLabel>(*m_window, "StatusPanel1")->text(), QString());
}

void TestSearch::repliesTheScanDoesNotExpect_data()
{
    QTest::addColumn<QByteArray>("body");
    // With 0 the body is sent as it is; otherwise it is repeated until the reply has this many
    // bytes.
    QTest::addColumn<qint64>("repeatTo");
    QTest::newRow("error document")
        << QByteArray(R"({ "error": { "code": 400, "message": "API key not valid" } })") << qint64(0);
    QTest::newRow("HTML") << QByteArray("<html><body>maintenance</body></html>") << qint64(0);
    // Names a next page and then breaks off inside a video id, so neither the token nor the half
    // id may lead to a listed result.
    QTest::newRow("truncated JSON")
        << QByteArray("{\n \"nextPageToken\": \"X\",\n \"items\": [ { \"kind\": \"youtube#searchResult\", \"id\": { \"videoId\": \"ab")
        << qint64(0);
    QTest::newRow("empty body") << QByteArray() << qint64(0);
    QTest::newRow("50 MB of something else") << QByteArray("\"youtube#searchResult\" \"title\": \"x ") << qint64(50 * 1024 * 1024);
}

// These replies arrive with status 200, so they count as searches without results and not as
// failures: no message is shown.
void TestSearch::repliesTheScanDoesNotExpect()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, repeatTo);
    FakeBehaviour odd;
    odd.body = body;
    odd.repeatBodyTo = repeatTo;
    odd.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
    m_site->setBehaviour(u"/youtube/v3/search"_s, odd);
    search(u"ピアノ"_s);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 0);
    // Unlike after a failed request, the records are emptied here as well as the box.
    QVERIFY(m_window->searchBox().mlstVideoList().isEmpty());
    QVERIFY(Messages::history().isEmpty());
    // A next page named again and again without results is asked for once.
    QVERIFY(m_site->requestsTo(u"/youtube/v3/search"_s).size() <= 2);
}

void TestSearch::emptyKeyword_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::newRow("empty") << "";
    // A tab counts as a blank too, so this keyword is as empty as the one above.
    QTest::newRow("blanks only") << " \t  ";
}

void TestSearch::emptyKeyword()
{
    QFETCH(QString, keyword);
    search(keyword);
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"キーワードが入力されていません"_s);
    QCOMPARE(shown[0].kind, Messages::Kind::Notice);
    // The notice comes before any request, so an empty keyword uses up none of the day's searches.
    QVERIFY(m_site->requestsTo(u"/youtube/v3/search"_s).isEmpty());
}

void TestSearch::withoutApiKeySaysSoAndOpensTheKeys()
{
    QStringList opened; // the control with the focus at each opening
    // Stands in for showing the settings window, so the test is not held up by it. The function
    // only notes which control has the focus.
    SettingsWindow::setRunner([&](SettingsWindow& w) {
        opened << (w.focusWidget() ? w.focusWidget()->objectName() : QString());
    });
    // Blanks alone count as no key, even though the key list from init() still holds one.
    m_window->context().mstrGApiKey = u"  "_s;
    search(u"ピアノ"_s);
    // The runner above refers to a local variable, so it is replaced before this function can
    // return.
    SettingsWindow::setRunner([](SettingsWindow&) {});
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"YouTube Data API のキーが設定されていません."_s);
    // At its keys: the first free entry (the file names one key).
    QCOMPARE(opened, QStringList{u"eApiKey2"_s});
    QVERIFY(m_site->requestsTo(u"/youtube/v3/search"_s).isEmpty());
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 0);
}

void TestSearch::refusalReasonOnASecondLine_data()
{
    // Keys the test service refuses as the API does, each for its reason.
    QTest::addColumn<QString>("key");
    // The whole text is compared, so the first line and the reason on the second are both fixed
    // here.
    QTest::addColumn<QString>("message");
    const QString http = u"HTTPアクセスエラー\r"_s;
    // Each test uses key names of its own for refused keys. A key set aside for the day stays so
    // when the list is set anew, and a shared name would change the result of a later test.
    QTest::newRow("quota") << u"quotakey1"_s << http + u"本日の検索回数の上限に達しました"_s;
    QTest::newRow("key invalid") << u"badkey1"_s << http + u"APIキーが無効です"_s;
    QTest::newRow("key invalid, newer form") << u"newbadkey1"_s << http + u"APIキーが無効です"_s;
    QTest::newRow("API not enabled")
        << u"disabledkey1"_s << http + u"APIキーのプロジェクトで YouTube Data API v3 が有効になっていません"_s;
    QTest::newRow("restricted key") << u"blockedkey1"_s << http + u"APIキーの利用制限により拒否されました"_s;
}

void TestSearch::refusalReasonOnASecondLine()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    // The only key: there is none to go on with.
    m_window->context().mstrGApiKey = key;
    m_window->context().searchKeys.setKeys({key});
    search(u"ピアノ"_s);
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    // The message may say what is wrong with the key but must not show the key itself.
    QVERIFY(!shown[0].text.contains(key));
    // A refused key is asked once. With no other key in the list the search ends there.
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 1);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 0);
}

void TestSearch::cancelledSearchListsNothing()
{
    // A handler that runs inside the search's first pump sets the stop request.
    QTimer::singleShot(0, this, [this] { m_window->context().CancelF = true; });
    search(FakeSite::pagingWord());
    // This keyword has four pages, so a single request shows that the stop kept the others from
    // being asked.
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 1);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 0);
    QVERIFY(m_window->searchBox().mlstVideoList().isEmpty());
    // init() leaves this flag alone, so it is cleared here for the tests that follow.
    m_window->context().CancelF = false;
}

void TestSearch::stopWhileSearching_data()
{
    // Where the search is held up when the user stops it, and what it has
    // found by then.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("answered"); // requests to the path answered before the one held
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("listedInside"); // rows listed while it is held
    QTest::newRow("the first page") << u"/youtube/v3/search"_s << 0 << 0 << 0;
    // A page is listed as soon as it and its lengths came.
    QTest::newRow("the second page") << u"/youtube/v3/search"_s << 1 << 50 << 50;
    // The ids have come but their lengths have not, so nothing is listed yet while the request is
    // held. After the stop the 50 results are listed all the same, without lengths.
    QTest::newRow("the first page's lengths") << u"/youtube/v3/videos"_s << 0 << 50 << 0;
}

// Holds one request for good, looks at the window from a timer while the search waits, presses the
// button that now stops it, and then checks what is left. The values seen inside are stored and
// compared only after the search has ended.
void TestSearch::stopWhileSearching()
{
    QFETCH(QString, path);
    QFETCH(int, answered);
    QFETCH(int, found);
    QFETCH(int, listedInside);
    auto* box = control<QComboBox>(*m_window, "cboMv");
    auto* button = control<QPushButton>(*m_window, "bYkensaku");
    auto* status = control<QLabel>(*m_window, "StatusPanel1");
    // An ordinary search first, so that there are old rows, an old count and an opened address to
    // compare with.
    search(u"ピアノ"_s);
    QVERIFY(box->count() > 0);
    QVERIFY(status->text().endsWith(u" 件"_s));
    // A stopped search opens nothing, so this address has to be the same at the end.
    const QString shown = control<KeyEdit>(*m_window, "eURL")->text();

    // A client without time-outs: the held request never ends by itself,
    // so only the stop can end the search.
    RequestService& usual = *m_window->context().IdHTTPG;
    HttpClient::Options patient = usual.options();
    patient.readTimeoutMs = 0;
    patient.totalTimeoutMs = 0;
    // The exchange keeps the usual service alive in this variable, so the reference taken above
    // stays valid while the patient one is in use.
    std::unique_ptr<RequestService> kept =
        std::exchange(m_window->context().IdHTTPG, std::make_unique<RequestService>(patient));
    FakeBehaviour hold;
    hold.stall = true;
    hold.afterRequests = answered;
    m_site->setBehaviour(path, hold);
    // The timer below counts the requests in the log, so those of the search above have to go
    // first.
    m_site->clearRequests();

    struct Inside
    {
        // The starting values are ones the checks below reject. If the timer never got to look,
        // the test fails instead of passing on defaults.
        bool clicked = false;
        QString status;
        int rows = -1;
        QString caption;
        bool enabled = false;
        bool playCouldStart = true;
    } inside;
    // When the request arrives is not known in advance, so the timer looks every 5 ms. It fires
    // inside the search because the search handles events while it waits.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        // Waits for the held request itself. With one answered before it, the log must hold two.
        if (inside.clicked || m_site->requestsTo(path).size() <= answered)
            return;
        // Set before the click, so that another tick cannot act a second time.
        inside.clicked = true;
        inside.status = status->text();
        inside.rows = box->count();
        inside.caption = button->text();
        inside.enabled = button->isEnabled();
        inside.playCouldStart = m_window->player().startEnabled();
        // A click on a locked button does nothing, and a search without time-outs would then never
        // end. In that case the service is stopped directly and the check on the button fails
        // later.
        if (inside.enabled)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            m_window->context().IdHTTPG->stop(); // ends the search for the checks below
    });
    poll.start();
    control<KeyEdit>(*m_window, "eKwd")->setText(FakeSite::pagingWord());
    // Returns only once the timer has stopped the search.
    m_window->searchBox().bYkensakuClick();
    poll.stop();
    // Put back before the first check, because a failing check leaves the function at once and the
    // next tests would be left with the service without time-outs.
    m_window->context().IdHTTPG = std::move(kept);

    QVERIFY(inside.clicked);
    // While it ran: it said so, the last search's results and count had
    // gone for what this one found so far, its button stopped it, and the
    // rest stayed locked.
    QCOMPARE(inside.status, u"検索中…"_s);
    QCOMPARE(inside.rows, listedInside);
    QCOMPARE(inside.caption, u"中止"_s);
    QVERIFY(inside.enabled);
    QVERIFY(!inside.playCouldStart);
    // Stopped: what it found is listed, none of it opened, and nothing more asked.
    QCOMPARE(status->text(), u"検索を中止しました"_s);
    QCOMPARE(box->count(), found);
    // With results the first row is shown, though not opened; an empty box has index -1.
    QCOMPARE(box->currentIndex(), found > 0 ? 0 : -1);
    // When nothing was found the records may still be those of the search before, so their number
    // is compared only if there are results.
    if (found > 0)
        QCOMPARE(m_window->searchBox().mlstVideoList().size(), found);
    QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(), shown);
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
    // The held request is the last one: the stop is not followed by a repeat or by another page.
    QCOMPARE(m_site->requestsTo(path).size(), answered + 1);
    QCOMPARE(button->text(), u"検索"_s);
    QVERIFY(button->isEnabled());
    QVERIFY(m_window->player().startEnabled());

    // The next search runs whole.
    m_site->clearBehaviours();
    search(u"ピアノ"_s);
    QVERIFY(box->count() > 0);
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(status->text().endsWith(u" 件"_s));
}

void TestSearch::enterWhileSearchingStartsNothing()
{
    bool stopInside = false;
    // Fires once, at the first events the search handles, so both the look at the button and the
    // Enter key fall into the running search.
    QTimer::singleShot(0, this, [&] {
        // The button stops the search; Enter in the box neither stops it nor starts another.
        stopInside = control<QPushButton>(*m_window, "bYkensaku")->isEnabled() &&
                     control<QPushButton>(*m_window, "bYkensaku")->text() == u"中止"_s;
        QTest::keyClick(control<KeyEdit>(*m_window, "eKwd"), Qt::Key_Return);
    });
    search(FakeSite::pagingWord());
    QVERIFY(stopInside);
    // Exactly four pages: a stop would have left fewer requests, and a second search would have
    // added more.
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 4);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 200);

    // Enter when idle searches like the button (a keyword not searched yet
    // in this run: the same one again would come from what it found).
    m_site->clearRequests();
    control<KeyEdit>(*m_window, "eKwd")->setText(u"エンターで検索"_s);
    // Enter without Shift, so this also covers the plain way of asking for a keyword that is new.
    QTest::keyClick(control<KeyEdit>(*m_window, "eKwd"), Qt::Key_Return);
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 1);
}

void TestSearch::enterLeavesTheFocusOnTheResults_data()
{
    // The two rows differ in whether the search leaves anything to choose from, which decides
    // where the focus goes.
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("focus"); // where it is once the page has come
    QTest::newRow("results") << u"ピアノ"_s << u"cboMv"_s;
    // Nothing to go on with: Enter moved it on to the button, as ever.
    QTest::newRow("no hits") << u"見当たらない言葉"_s << u"bYkensaku"_s;
}

void TestSearch::enterLeavesTheFocusOnTheResults()
{
    QFETCH(QString, keyword);
    QFETCH(QString, focus);
    m_window->activateWindow();
    // Without an active window there would be no focus widget to check.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* box = control<KeyEdit>(*m_window, "eKwd");
    box->setText(keyword);
    box->setFocus();
    // Shift: asked anew, though the run searched the same before.
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(!m_site->requestsTo(u"/youtube/v3/search"_s).isEmpty());
    auto* results = control<QComboBox>(*m_window, "cboMv");
    if (results->count() > 0) {
        // The first result's page coming in takes nothing from it.
        const QString watch = control<KeyEdit>(*m_window, "eURL")->text();
        // Waits until the browser pane has reached the first result. Only then can the focus check
        // show that the arriving page did not take the focus.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL(), watch, 60000);
        QVERIFY(m_site->waitForRequest(u"/watch"_s, 60000));
    }
    // Checked first, since the name on the next line is read through this pointer.
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

void TestSearch::pickingAnEntryOpensIt()
{
    search(u"ゲーム"_s);
    QVERIFY(control<QComboBox>(*m_window, "cboMv")->count() >= 3);
    // Drops the requests of the search itself, so that the log is about the pick.
    m_site->clearRequests();
    control<QComboBox>(*m_window, "cboMv")->setCurrentIndex(2);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
    // user. The signal is therefore sent by hand.
    Q_EMIT control<QComboBox>(*m_window, "cboMv")->activated(2);
    const QString third = GetTabItem(m_window->searchBox().mlstVideoList().at(2), 2);
    QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(), u"https://%1/watch?v=%2"_s.arg(m_site->hostPort(), third));
    // The search's own first page may still be on its way; the pick's comes.
    auto asked = [&] {
        // Looks through the whole log for the picked id, since the request for the first result
        // may come before it.
        for (const FakeRequest& r : m_site->requestsTo(u"/watch"_s)) {
            if (r.query.queryItemValue(u"v"_s) == third)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(asked(), 60000);
}

// Japanese is typed through an input method (ibus, fcitx); what it commits
// reaches the box as one input method event, not as key presses.
void TestSearch::keywordCommittedByAnInputMethod()
{
    auto* box = control<KeyEdit>(*m_window, "eKwd");
    box->clear();
    box->setFocus();
    QVERIFY(box->testAttribute(Qt::WA_InputMethodEnabled));
    // Carries the text still being composed and no commit string.
    QInputMethodEvent composing(u"ねこ"_s, {});
    QApplication::sendEvent(box, &composing);
    QVERIFY(box->text().isEmpty()); // still being composed: not text yet
    QInputMethodEvent committed;
    committed.setCommitString(u"猫の動画"_s);
    QApplication::sendEvent(box, &committed);
    QCOMPARE(box->text(), u"猫の動画"_s);
    // This keyword is searched nowhere earlier in the run, so Enter without Shift does ask the
    // site.
    QTest::keyClick(box, Qt::Key_Return);
    // Four characters of three UTF-8 bytes each give twelve escapes.
    QCOMPARE(firstTarget(), u"/youtube/v3/search?part=id%2Csnippet&q=%E7%8C%AB%E3%81%AE%E5%8B%95%E7%94%BB"
                            u"&key=testkey&order=relevance&videoDuration=any&type=video&maxResults=50"_s);
}

namespace {
// Keeps search and videos requests in one list in the order they came. Asking the log for one path
// at a time would lose how they alternate.
QList<FakeRequest> apiRequests(const FakeSite& site)
{
    QList<FakeRequest> api;
    for (const FakeRequest& r : site.requests()) {
        if (r.path.startsWith(u"/youtube/v3/"_s))
            api << r;
    }
    return api;
}
} // namespace

void TestSearch::rowsCarryChannelLengthAndDate_data()
{
    QTest::addColumn<QString>("keyword");
    // The number of pages the keyword fills, from which the number of requests follows.
    QTest::addColumn<int>("pages");
    QTest::newRow("four pages") << FakeSite::pagingWord() << 4;
    QTest::newRow("an escaped channel name") << u"カレー"_s << 1;
    // Hours go on counting past 24 in the second line and do not turn into days.
    QTest::newRow("longer than a day") << u"24時間耐久"_s << 1;
    QTest::newRow("an escaped title") << u"マリオ"_s << 1;
}

void TestSearch::rowsCarryChannelLengthAndDate()
{
    QFETCH(QString, keyword);
    QFETCH(int, pages);
    search(keyword);
    auto* box = control<QComboBox>(*m_window, "cboMv");
    const QStringList records = m_window->searchBox().mlstVideoList();
    QVERIFY(!records.isEmpty());
    QCOMPARE(box->count(), records.size());

    // Each page's search, then one videos request for that page's results.
    const auto api = apiRequests(*m_site);
    // Four pages make eight requests: the even positions are searches, and each odd one asks for
    // the lengths of the page before it.
    QCOMPARE(api.size(), 2 * pages);
    for (int page = 0; page < pages; ++page) {
        QCOMPARE(api[2 * page].path, u"/youtube/v3/search"_s);
        const FakeRequest& videos = api[2 * page + 1];
        QCOMPARE(videos.path, u"/youtube/v3/videos"_s);
        QVERIFY(videos.tls);
        QStringList ids;
        // Records of page n start at n * 50. On a last page that is not full, mid() simply returns
        // fewer.
        for (const QString& record : records.mid(page * 50, 50))
            ids << GetTabItem(record, 2);
        // The ids stand in the order of the records, joined by encoded commas. arg() does not look
        // again at the text it puts in, so the %2 of each %2C is left alone.
        QCOMPARE(videos.target, u"/youtube/v3/videos?part=contentDetails&id=%1&key=testkey"_s.arg(ids.join(u"%2C"_s)));
    }

    // The site's own list by video id, to compare each row with what the site was meant to send.
    QHash<QString, FakeVideo> catalog;
    for (const FakeVideo& v : FakeSite::catalogVideos())
        catalog.insert(v.id, v);
    for (int i = 0; i < box->count(); ++i) {
        const FakeVideo v = catalog.value(GetTabItem(records.at(i), 2));
        // An id not in the list gives a default entry with an empty id, which is caught here
        // before its other fields are compared.
        QVERIFY(!v.id.isEmpty());
        QCOMPARE(box->itemData(i, ResultDelegate::ChannelRole).toString(), v.channelTitle);
        QCOMPARE(box->itemData(i, ResultDelegate::PublishedRole).toDateTime(), v.publishedAt);
        QCOMPARE(box->itemData(i, ResultDelegate::SecondsRole).toLongLong(), v.seconds);
        QCOMPARE(box->itemText(i), v.title);
        const QString line = ResultDelegate::secondLineOf(box->model()->index(i, 0));
        QVERIFY2(line.startsWith(v.channelTitle + u"・"_s), qPrintable(line));
        // The length is written as hours, minutes and seconds, with two digits for the last two.
        // For 3725 seconds: 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5, which gives
        // 1:02:05.
        QVERIFY2(line.contains(u"%1:%2:%3"_s.arg(v.seconds / 3600)
                                   .arg(v.seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                   .arg(v.seconds % 60, 2, 10, QLatin1Char('0'))),
                 qPrintable(line));
    }
    // The box itself shows the first title alone; its rows are two lines high.
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->currentText(), catalog.value(GetTabItem(records.first(), 2)).title);
    // The delegate measures with the view's own font and style, so the height is that of a row as
    // it is shown.
    QStyleOptionViewItem option;
    option.initFrom(box->view());
    option.font = box->view()->font();
    const int rowHeight = box->view()->itemDelegate()->sizeHint(option, box->model()->index(0, 0)).height();
    // More than one and a half times the font height cannot be a single tight line. With a font 16
    // pixels high the row has to be over 24.
    QVERIFY2(rowHeight > QFontMetrics(option.font).height() * 3 / 2, qPrintable(QString::number(rowHeight)));
}

void TestSearch::lengthsLeftOutWhenVideosFails_data()
{
    // Status 0 marks the row in which the site refuses the connection.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("status 500") << 500 << false << QByteArray();
    QTest::newRow("quota refused") << 403 << false << QByteArray(R"({ "error": { "code": 403 } })");
    QTest::newRow("stalled") << 200 << true << QByteArray();
    QTest::newRow("connection refused") << 0 << false << QByteArray();
    QTest::newRow("not JSON") << 200 << false << QByteArray("<html>maintenance</html>");
}

// Lengths are an extra: whatever goes wrong with them, the 200 results must still be listed and
// the first one opened.
void TestSearch::lengthsLeftOutWhenVideosFails()
{
    QFETCH(int, status);
    QFETCH(bool, stall);
    QFETCH(QByteArray, body);
    FakeBehaviour fail;
    fail.status = status == 0 ? 200 : status;
    fail.refuse = status == 0;
    fail.stall = stall;
    fail.body = body;
    m_site->setBehaviour(u"/youtube/v3/videos"_s, fail);
    // Long enough for every search reply on a loaded machine; each stalled
    // videos request gives up after it.
    if (stall)
        m_window->context().IdHTTPG->setReadTimeout(2000);
    search(FakeSite::pagingWord());
    auto* box = control<QComboBox>(*m_window, "cboMv");
    // One request a page (a connection closed unanswered is tried again
    // on a fresh one by the client, so the log may hold it twice).
    QSet<QString> asked;
    for (const FakeRequest& r : m_site->requestsTo(u"/youtube/v3/videos"_s))
        asked.insert(r.target);
    // The ids differ from page to page, so four different addresses mean one request for each
    // page, repeats aside.
    QCOMPARE(asked.size(), 4);
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 4);
    QCOMPARE(box->count(), 200);
    for (int i = 0; i < box->count(); ++i) {
        // A missing length is an invalid value and not 0, so it cannot be taken for a video of no
        // length.
        QVERIFY(!box->itemData(i, ResultDelegate::SecondsRole).isValid());
        // Channel and date come with the search reply, so a failed videos request does not touch
        // them.
        QVERIFY(!box->itemData(i, ResultDelegate::ChannelRole).toString().isEmpty());
        QVERIFY(box->itemData(i, ResultDelegate::PublishedRole).toDateTime().isValid());
    }
    // The user is not told of the missing lengths, neither in a box nor in the status bar below.
    QVERIFY(Messages::history().isEmpty());
    QCOMPARE(control<QLabel>(*m_window, "StatusPanel1")->text(), u"200 件"_s);
    QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(),
             u"https://%1/watch?v=%2"_s.arg(m_site->hostPort(), GetTabItem(m_window->searchBox().mlstVideoList().first(), 2)));
}

void TestSearch::countOrNoHitInTheStatusBar_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("status"); // "%1": the count
    QTest::newRow("four pages") << FakeSite::pagingWord() << u"200 件"_s;
    QTest::newRow("one page") << u"ピアノ"_s << u"%1 件"_s;
    // Blanks around the keyword are dropped from the text, but the full-width one between the
    // words stays.
    QTest::newRow("no hits") << u"  見当たらない　言葉 "_s << u"見つかりませんでした: 見当たらない　言葉"_s;
}

void TestSearch::countOrNoHitInTheStatusBar()
{
    QFETCH(QString, keyword);
    QFETCH(QString, status);
    auto* panel = control<QLabel>(*m_window, "StatusPanel1");
    // What the player says stays where it is.
    auto* playing = control<QLabel>(*m_window, "StatusPanel0");
    // Set by hand, to see that a search writes only to its own panel.
    playing->setText(u"再生中の動画"_s);
    search(keyword);
    const int count = control<QComboBox>(*m_window, "cboMv")->count();
    // Only the row with a %1 has the count filled in; the others are compared as they stand.
    QCOMPARE(panel->text(), status.contains(u"%1"_s) ? status.arg(count) : status);
    QCOMPARE(playing->text(), u"再生中の動画"_s);
    QVERIFY(Messages::history().isEmpty());
    // Without results there are no ids, and so no lengths to ask for.
    if (count == 0)
        QVERIFY(m_site->requestsTo(u"/youtube/v3/videos"_s).isEmpty());
    playing->clear();

    // A search that fails leaves no count of a list that is gone.
    FakeBehaviour fail;
    // The same keyword once more, now with a failing site. Because search() holds Shift, it is
    // asked again and not taken from what was kept.
    fail.status = 500;
    m_site->setBehaviour(u"/youtube/v3/search"_s, fail);
    search(keyword);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 0);
    QCOMPARE(panel->text(), QString());
}

void TestSearch::aDaysRefusalOrARateLimit_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("setAside"); // the next search asks nothing
    QTest::newRow("the day's searches, 429")
        << u"spentkey1"_s << u"HTTPアクセスエラー\r本日の検索回数の上限に達しました"_s << true;
    QTest::newRow("a rate limit, 429")
        << u"ratelimitkey1"_s
        << u"HTTPアクセスエラー\rYouTube Data API が混み合っています. しばらくしてからもう一度検索してください"_s
        << false;
}

// The one key refused: the day's refusal sets it aside until midnight
// Pacific time; a rate limit of a minute is asked once, not again and again.
void TestSearch::aDaysRefusalOrARateLimit()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(bool, setAside);
    m_window->context().mstrGApiKey = key;
    m_window->context().searchKeys.setKeys({key});
    search(u"ピアノ"_s);
    // One request even after a rate limit: the search does not try again by itself.
    QCOMPARE(searchKeys(), QStringList{key});
    QCOMPARE(Messages::history().size(), 1);
    QCOMPARE(Messages::history().first().text, message);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 0);

    Messages::clearHistory();
    m_site->clearRequests();
    search(u"ピアノ"_s);
    // After the day's refusal the key is not even tried, while after a rate limit it is asked once
    // more.
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), setAside ? 0 : 1);
    QCOMPARE(Messages::history().size(), 1);
    const QString next = Messages::history().first().text;
    if (setAside) {
        // When it comes back, as the clock here reads midnight Pacific time.
        const QDateTime back = PacificTime::nextMidnight(QDateTime::currentDateTimeUtc()).toLocalTime();
        QVERIFY2(next.startsWith(u"本日の検索回数の上限に達しました\r"_s), qPrintable(next));
        // The hour is given in local time. In winter, midnight Pacific time is 08:00 UTC, which a
        // clock nine hours ahead shows as 17:00.
        QVERIFY2(next.contains(back.toString(u"H:mm"_s) + u" 以降にまた検索できます"_s), qPrintable(next));
    } else {
        QCOMPARE(next, message);
    }
    QVERIFY(!next.contains(key));
}

// Takes one list of keys through a day: a spent key is passed over, an invalid one is moved to the
// end, then the good one runs out, and at last a new key is saved. Each step builds on what the
// one before left in the key list.
void TestSearch::keysTakenInTurnAndSetAside()
{
    auto& keys = m_window->context().searchKeys;
    m_window->context().mstrGApiKey = u"spentkeyA"_s;
    keys.setKeys({u"spentkeyA"_s, u"badkeyB"_s, u"goodkeyC"_s});
    search(FakeSite::pagingWord());
    // Spent, invalid, then the one that answers for every page and its lengths.
    QCOMPARE(searchKeys(), (QStringList{u"spentkeyA"_s, u"badkeyB"_s, u"goodkeyC"_s, u"goodkeyC"_s, u"goodkeyC"_s,
                                        u"goodkeyC"_s}));
    for (const FakeRequest& r : m_site->requestsTo(u"/youtube/v3/videos"_s))
        QCOMPARE(r.query.queryItemValue(u"key"_s), u"goodkeyC"_s);
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 200);
    QVERIFY(Messages::history().isEmpty());
    // Only the key whose searches are used up is set aside for the day. An invalid key is not, so
    // it can still be tried when nothing better is left.
    QVERIFY(keys.spent(u"spentkeyA"_s));
    QVERIFY(!keys.spent(u"badkeyB"_s));

    // The spent key is not asked again today; the invalid one comes last.
    m_site->clearRequests();
    search(u"ピアノ"_s);
    // The spent key comes first in the list, yet the search starts with the one that answered last
    // time.
    QCOMPARE(searchKeys(), QStringList{u"goodkeyC"_s});

    // Each spent: the message says all are, and nothing more is asked.
    m_site->setSearchesLeft(u"goodkeyC"_s, 0);
    m_site->clearRequests();
    search(u"ゲーム"_s);
    // The good key now refuses, and the invalid one is tried after it as the last resort.
    QCOMPARE(searchKeys(), (QStringList{u"goodkeyC"_s, u"badkeyB"_s}));
    Messages::clearHistory();
    m_site->clearRequests();
    // Without the invalid key both that remain are spent. Setting the list anew does not make them
    // usable, as the empty request list below shows.
    keys.setKeys({u"spentkeyA"_s, u"goodkeyC"_s});
    search(u"ゲーム"_s);
    QCOMPARE(searchKeys(), QStringList{});
    QCOMPARE(Messages::history().size(), 1);
    // With several keys the text says that all are used up, which differs from the text for a
    // single key.
    QVERIFY2(Messages::history().first().text.startsWith(u"すべての API キーが本日の検索回数の上限に達しました\r"_s),
             qPrintable(Messages::history().first().text));

    // Keys saved in the settings window are asked at once.
    Q_EMIT m_window->settingsWindow().apiKeysSaved({u"freshkey1"_s});
    m_site->clearRequests();
    search(u"ゲーム"_s);
    QCOMPARE(searchKeys(), QStringList{u"freshkey1"_s});
    QVERIFY(control<QComboBox>(*m_window, "cboMv")->count() > 0);
}

// The day's searches run out between two pages: the page is asked again,
// with the same token, of the next key.
void TestSearch::aKeySpentBetweenPages()
{
    m_window->context().mstrGApiKey = u"firstkey"_s;
    m_window->context().searchKeys.setKeys({u"firstkey"_s, u"secondkey"_s});
    // The first key answers pages one and two and is refused on page three. The second key then
    // asks for pages three and four, which makes five requests.
    m_site->setSearchesLeft(u"firstkey"_s, 2);
    search(FakeSite::pagingWord());
    const auto requests = m_site->requestsTo(u"/youtube/v3/search"_s);
    QCOMPARE(searchKeys(), (QStringList{u"firstkey"_s, u"firstkey"_s, u"firstkey"_s, u"secondkey"_s, u"secondkey"_s}));
    // Positions 2 and 3 are the refused request and its repeat under the next key.
    QCOMPARE(requests[3].query.queryItemValue(u"pageToken"_s), requests[2].query.queryItemValue(u"pageToken"_s));
    QVERIFY(!requests[2].query.queryItemValue(u"pageToken"_s).isEmpty());
    QCOMPARE(control<QComboBox>(*m_window, "cboMv")->count(), 200);
    QVERIFY(Messages::history().isEmpty());
    // The first key was asked three times, but the refused request does not count against it.
    QCOMPARE(m_window->context().searchKeys.countToday(u"firstkey"_s), 2);
    QCOMPARE(m_window->context().searchKeys.countToday(u"secondkey"_s), 2);
}

void TestSearch::firstPageListedBeforeTheSecondIsAsked()
{
    FakeBehaviour hold;
    // A held request is answered only when the test releases it, and then with the site's normal
    // reply.
    hold.hold = true;
    hold.useBuiltIn = true;
    hold.afterRequests = 1;
    // Together with the line above this picks out the second request. The timer releases only
    // once, so the pages after it must not be held.
    hold.firstRequests = 2;
    m_site->setBehaviour(u"/youtube/v3/search"_s, hold);
    auto* box = control<QComboBox>(*m_window, "cboMv");
    // What the pane was asked to open: an earlier page still arriving may
    // change its address, but no new one may be asked for meanwhile.
    QSignalSpy opened(m_window->navigator().WebBrowser1(), &BrowserPane::navigationRequested);
    struct
    {
        // Stays -1 until the timer has looked, and also keeps it from looking twice.
        int rows = -1;
        bool withLengths = false;
        int opened = -1;
        QStringList before; // the paths asked before the second page
    } inside;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        // Does nothing until the site holds the second search, nor once the values are taken.
        if (inside.rows >= 0 || m_site->held(u"/youtube/v3/search"_s) == 0)
            return;
        inside.rows = box->count();
        inside.withLengths = box->count() > 0 && box->itemData(0, ResultDelegate::SecondsRole).isValid();
        inside.opened = opened.count();
        for (const FakeRequest& r : apiRequests(*m_site))
            inside.before << r.path;
        // Lets the search go on; without this it would wait for the reply until its time runs out.
        m_site->release(u"/youtube/v3/search"_s);
    });
    poll.start();
    search(FakeSite::pagingWord());
    poll.stop();
    // The first page and its lengths, listed while the service held the second.
    QCOMPARE(inside.rows, 50);
    QVERIFY(inside.withLengths);
    QCOMPARE(inside.before,
             (QStringList{u"/youtube/v3/search"_s, u"/youtube/v3/videos"_s, u"/youtube/v3/search"_s}));
    // Nothing opened until the search has ended; then the first.
    QCOMPARE(inside.opened, 0);
    QCOMPARE(box->count(), 200);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(),
             u"https://%1/watch?v=%2"_s.arg(m_site->hostPort(), GetTabItem(m_window->searchBox().mlstVideoList().first(), 2)));
}

void TestSearch::nextPageOnDemand_data()
{
    QTest::addColumn<bool>("mouse"); // else the keyboard, in the closed box
    QTest::newRow("mouse") << true;
    QTest::newRow("keyboard") << false;
}

void TestSearch::nextPageOnDemand()
{
    QFETCH(bool, mouse);
    m_window->context().settings.searchPages = 1;
    auto* box = control<QComboBox>(*m_window, "cboMv");
    search(FakeSite::pagingWord());
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 1);
    QCOMPARE(m_window->searchBox().mlstVideoList().size(), 50);
    QCOMPARE(box->count(), 51);
    QCOMPARE(box->itemText(50), u"次の 50 件を読み込む"_s);
    // The extra row has no channel, length or date, so its second line is empty.
    QCOMPARE(ResultDelegate::secondLineOf(box->model()->index(50, 0)), QString());
    // The extra row is not counted among the results.
    QCOMPARE(control<QLabel>(*m_window, "StatusPanel1")->text(), u"50 件"_s);
    const QString opened = control<KeyEdit>(*m_window, "eURL")->text();

    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    box->setFocus();
    QSet<QString> ids;
    // Loads pages two to four, one on each pass, so the list grows to 100, 150 and 200.
    for (int loaded = 1; loaded < 4; ++loaded) {
        const auto before = m_site->requestsTo(u"/youtube/v3/search"_s);
        int shownRow = box->currentIndex();
        if (mouse) {
            // The list may still be open from the pass before, and is opened only if it is not.
            if (!box->view()->isVisible())
                box->showPopup();
            QTRY_VERIFY_WITH_TIMEOUT(box->view()->isVisible(), 10000);
            // The extra row is the last one and moves down by 50 with each page, so its place is
            // worked out anew each time.
            const QModelIndex more = box->model()->index(box->count() - 1, 0);
            // The click goes to a point in the visible area, so the row has to be scrolled into it
            // first.
            box->view()->scrollTo(more);
            QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {},
                              box->view()->visualRect(more).center());
        } else {
            box->hidePopup();
            // The last result, just above the extra row. Down then moves on to the extra row and
            // loads the page.
            box->setCurrentIndex(box->count() - 2);
            shownRow = box->currentIndex();
            QTest::keyClick(box, Qt::Key_Down);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_window->searchBox().mlstVideoList().size(), 50 * (loaded + 1), 60000);
        const auto after = m_site->requestsTo(u"/youtube/v3/search"_s);
        QCOMPARE(after.size(), before.size() + 1);
        QVERIFY(!after.last().query.queryItemValue(u"pageToken"_s).isEmpty());
        // The first row of the new page already has its length, so lengths are asked for on demand
        // as well.
        QVERIFY(!box->itemData(50 * loaded, ResultDelegate::SecondsRole).isNull());
        // The result shown stays shown, and nothing else opens.
        QCOMPARE(box->currentIndex(), shownRow);
        QVERIFY(!m_window->searchBox().isMoreRow(box->currentIndex()));
        QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(), opened);
        QCOMPARE(control<QLabel>(*m_window, "StatusPanel1")->text(), u"%1 件"_s.arg(50 * (loaded + 1)));
    }
    box->hidePopup();
    // At 200 there is no more to ask.
    QCOMPARE(box->count(), 200);
    // Row 199 is a real result: at 200 the extra row is gone.
    QVERIFY(!m_window->searchBox().isMoreRow(199));
    for (const QString& record : m_window->searchBox().mlstVideoList())
        ids.insert(GetTabItem(record, 2));
    QCOMPARE(ids.size(), 200);
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 4);
    QVERIFY(Messages::history().isEmpty());
}

void TestSearch::sameSearchAgainAsksNothing_data()
{
    QTest::addColumn<QString>("how");
    // Whether a repeat with this change goes to the site or is answered from what the run has
    // kept.
    QTest::addColumn<bool>("asks");
    QTest::newRow("Enter again") << u"enter"_s << false;
    QTest::newRow("the button again") << u"click"_s << false;
    QTest::newRow("another order") << u"order"_s << true;
    QTest::newRow("another length") << u"length"_s << true;
    QTest::newRow("Shift+Enter") << u"shift-enter"_s << true;
    QTest::newRow("Shift and the button") << u"shift-click"_s << true;
    QTest::newRow("the next Pacific day") << u"tomorrow"_s << true;
}

void TestSearch::sameSearchAgainAsksNothing()
{
    QFETCH(QString, how);
    QFETCH(bool, asks);
    auto* keyword = control<KeyEdit>(*m_window, "eKwd");
    auto* button = control<QPushButton>(*m_window, "bYkensaku");
    auto* box = control<QComboBox>(*m_window, "cboMv");
    // A search that brings a page on demand, and the page asked for.
    m_window->context().settings.searchPages = 1;
    const QString word = FakeSite::pagingWord();
    search(word);
    // Fetches the second page, so that the kept result is more than the search alone brought.
    m_window->searchBox().loadMore();
    const QStringList found = m_window->searchBox().mlstVideoList();
    QCOMPARE(found.size(), 100);
    // Moves away from the first row, so that finding index 0 later proves it was set again.
    box->setCurrentIndex(5);
    m_site->clearRequests();
    Messages::clearHistory();

    // The added blanks must not make this a different search.
    keyword->setText(u"  "_s + word + u" "_s);
    if (how == u"order")
        control<QComboBox>(*m_window, "cboOrder")->setCurrentIndex(1);
    if (how == u"length")
        control<QComboBox>(*m_window, "cboLength")->setCurrentIndex(2);
    if (how == u"tomorrow") {
        // A minute past the next midnight Pacific time. Kept results hold only for the same
        // Pacific day, so the search has to be asked anew.
        const QDateTime next = PacificTime::nextMidnight(QDateTime::currentDateTimeUtc()).addSecs(60);
        m_window->context().searchKeys.clock = [next] { return next; };
    }
    if (how == u"click" || how == u"shift-click")
        QTest::mouseClick(button, Qt::LeftButton, how == u"click" ? Qt::KeyboardModifiers() : Qt::ShiftModifier);
    else
        QTest::keyClick(keyword, Qt::Key_Return, how == u"shift-enter" ? Qt::ShiftModifier : Qt::KeyboardModifiers());
    // Reads as: the log is empty exactly when nothing should be asked. The lengths on the next
    // line follow the same rule.
    QVERIFY(m_site->requestsTo(u"/youtube/v3/search"_s).isEmpty() != asks);
    QVERIFY(m_site->requestsTo(u"/youtube/v3/videos"_s).isEmpty() != asks);
    QVERIFY(Messages::history().isEmpty());
    const QString status = control<QLabel>(*m_window, "StatusPanel1")->text();
    if (asks) {
        QVERIFY2(!status.contains(u"保存済みの結果"_s), qPrintable(status));
        // The rest concerns kept results only, so the rows that ask the site end here.
        return;
    }
    // What it found, the page asked for on demand with it, and the first opened.
    QCOMPARE(m_window->searchBox().mlstVideoList(), found);
    // The 100 kept results and the extra row that loads more.
    QCOMPARE(box->count(), 101);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->itemData(0, ResultDelegate::ChannelRole).toString().isEmpty(), false);
    QVERIFY(box->itemData(0, ResultDelegate::SecondsRole).isValid());
    QCOMPARE(status, u"100 件（保存済みの結果）"_s);
    QCOMPARE(control<KeyEdit>(*m_window, "eURL")->text(),
             u"https://%1/watch?v=%2"_s.arg(m_site->hostPort(), GetTabItem(found.first(), 2)));
    // Its next page is still there to ask for.
    m_window->searchBox().loadMore();
    // Only the third page is asked for: the kept search goes on from where it had stopped.
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), 1);
    QCOMPARE(m_window->searchBox().mlstVideoList().size(), 150);
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included at
// its end, where the class is known.
POCOPLAY_GUI_TEST_MAIN(TestSearch)
#include "tst_search.moc"
