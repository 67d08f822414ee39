/*
 * Tests the update check on two levels. Table-driven cases feed replies and headers straight to
 * the functions of UpdateCheckRules, while the others run a whole UpdateCheck against a local fake
 * site and then compare the reported outcomes with the requests that site recorded. All cases
 * share one site, whose behaviours and request record are cleared before each of them. A
 * whole-check test first sets how the site behaves, then builds a setup pointing at it, starts the
 * check and lets the event loop turn until finished arrives.
 */
#include "rules/updatecheck.h"

#include "fakesite.h"
#include "site/siteaddress.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// QSignalSpy stores signal arguments as QVariant, so the spy on channelChecked in the cancel test
// needs this type known to the meta-type system.
Q_DECLARE_METATYPE(UpdateCheck::Outcome)

namespace {
const QString kFeed = u"/feeds/videos.xml"_s;
const QString kUploads = u"/youtube/v3/playlistItems"_s;
// Compared word for word with notChecked, so a change to the message shown for a used-up quota has
// to be made here too.
const QString kQuota = u"本日の API の利用回数の上限に達しました"_s;

// What one check reported. A channel reported twice shows up twice in order but only once in
// outcomes, where the later report replaces the earlier.
struct Seen
{
    QList<int> order;
    // Keyed by the position in the channel list, not by channel ID, because the lists repeat
    // channels. Reading a missing position of a const Seen gives a default Outcome, so tests
    // compare the size as well.
    QHash<int, UpdateCheck::Outcome> outcomes;
    bool finished = false;
};
} // namespace

// Qt Test runs a slot that has a partner ending in _data once for each row of that table, and
// calls init() before every row.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void uploadsList_data();
    void uploadsList();
    void latestUploadDate_data();
    void latestUploadDate();
    void isFeed_data();
    void isFeed();
    void retryAfter_data();
    void retryAfter();

    void answersInListOrderAtMostSixAtOnce_data();
    void answersInListOrderAtMostSixAtOnce();
    void feedOutageFallsBackToTheUploadsList_data();
    void feedOutageFallsBackToTheUploadsList();
    void quotaStopsTheFallback();
    void uploadsReplyThatIsNoListChecksNothing_data();
    void uploadsReplyThatIsNoListChecksNothing();
    void outageWithoutAKeyAsksEveryFeed();
    void retryAfterPausesThenHalves();
    void cancelEndsRequestsUnderWay();

private:
    UpdateCheck::Setup setup(const QStringList& ids, const QString& key = {}, int atOnce = 6) const;
    // Runs a check to its end and keeps what it reported.
    Seen run(UpdateCheck& check) const;
    static QStringList channels(int count);

    std::unique_ptr<FakeSite> m_site;
};

void TestUpdateCheck::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    // Port 0 would mean the site is not listening. A failure here makes Qt Test skip all the test
    // functions instead of letting each run into its time-out.
    QVERIFY(m_site->port() != 0);
}

void TestUpdateCheck::init()
{
    // Without this, a stalled or refusing feed set by one case would carry over to the next, and
    // the request counts would add up.
    m_site->clearBehaviours();
    m_site->clearRequests();
}

UpdateCheck::Setup TestUpdateCheck::setup(const QStringList& ids, const QString& key, int atOnce) const
{
    UpdateCheck::Setup s;
    s.channelIds = ids;
    s.site = SiteAddress(m_site->hostPort(), u"127.0.0.1"_s, m_site->hostPort());
    s.http.extraCaFile = FakeSite::caFile();
    // Longer than the 20 s the cancel test waits, so that an end by read time-out can't pass for
    // an end by cancel.
    s.http.readTimeoutMs = 30000;
    s.apiKey = key;
    s.atOnce = atOnce;
    return s;
}

// The slots write to the local seen by reference and stay connected after the return. A check is
// therefore run through here once only, and must report nothing after finished.
Seen TestUpdateCheck::run(UpdateCheck& check) const
{
    Seen seen;
    connect(&check, &UpdateCheck::channelChecked, &check, [&](int i, const UpdateCheck::Outcome& o) {
        seen.order.append(i);
        seen.outcomes.insert(i, o);
    });
    connect(&check, &UpdateCheck::finished, &check, [&] { seen.finished = true; });
    check.start();
    // On failure the macro executes a plain return, which a function returning Seen can't contain;
    // the void lambda takes it. After a time-out the failure is recorded and the caller still gets
    // what was reported so far.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(seen.finished, 120000); }();
    return seen;
}

// The catalog's channels over and over, so a list can be of any length.
QStringList TestUpdateCheck::channels(int count)
{
    const QList<FakeChannel> catalog = FakeSite::catalogChannels();
    QStringList ids;
    // The remainder wraps around, so positions i and i + catalog.size() hold the same channel,
    // which the list order test relies on. The catalog must not be empty, or this divides by zero.
    for (int i = 0; i < count; ++i)
        ids << catalog.at(i % catalog.size()).id;
    return ids;
}

void TestUpdateCheck::uploadsList_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("list");
    // Only the second letter changes, UC to UU; the rest of the ID is carried over as it is. The
    // rows below have no such list and give an empty string.
    QTest::newRow("a channel") << "UCfakesiteMusic000000001" << "UUfakesiteMusic000000001";
    QTest::newRow("not a channel ID") << "HCfakesite" << "";
    QTest::newRow("lower case is another ID") << "ucfakesite" << "";
    QTest::newRow("the prefix alone") << "UC" << "";
}

void TestUpdateCheck::uploadsList()
{
    QFETCH(QString, channel);
    QFETCH(QString, list);
    QCOMPARE(UpdateCheckRules::uploadsListOf(channel), list);
}

void TestUpdateCheck::latestUploadDate_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("date"); // empty: none
    // The first item counts even though the second is dated later. The day is taken as written in
    // UTC: 23:30 on 30 November would already be 1 December in a zone an hour ahead, but
    // 2026/11/30 is expected.
    QTest::newRow("newest entry") << R"({"kind":"youtube#playlistItemListResponse","items":[{"contentDetails":
        {"videoId":"a","videoPublishedAt":"2026-11-30T23:30:00Z"}},{"contentDetails":{"videoPublishedAt":"2027-01-01T00:00:00Z"}}]})"
                                  << "2026/11/30";
    QTest::newRow("an empty list") << R"({"kind":"youtube#playlistItemListResponse","items":[]})" << "";
    QTest::newRow("a private entry has no date") << R"({"items":[{"contentDetails":{"videoId":"a"}}]})" << "";
    QTest::newRow("no time part") << R"({"items":[{"contentDetails":{"videoPublishedAt":"2026-11-30"}}]})" << "";
    QTest::newRow("not JSON") << "<html>quota</html>" << "";
    // The text has the length of a proper time stamp, but a bracket stands where the second dash
    // belongs, so checking the length alone is not enough.
    QTest::newRow("a date of the right length but no date") << R"({"items":[{"contentDetails":{"videoPublishedAt":"2026-11(30T09:00:00Z"}}]})" << "";
    QTest::newRow("letters for digits") << R"({"items":[{"contentDetails":{"videoPublishedAt":"2026-1x-30T09:00:00Z"}}]})" << "";
}

void TestUpdateCheck::latestUploadDate()
{
    QFETCH(QString, reply);
    QFETCH(QString, date);
    QCOMPARE(UpdateCheckRules::latestUploadDate(reply).value_or(QString()), date);
}

void TestUpdateCheck::isFeed_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("feed");
    QTest::newRow("atom") << R"(<?xml version="1.0"?><feed xmlns="http://www.w3.org/2005/Atom"><entry/></feed>)" << true;
    // A channel without videos is still a feed that answered. Taking it for a failure would send
    // it to the fallback.
    QTest::newRow("a feed without entries") << "<feed></feed>" << true;
    QTest::newRow("an error page") << "<!DOCTYPE html><html><body>404</body></html>" << false;
    QTest::newRow("not markup") << "Service Unavailable" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdateCheck::isFeed()
{
    QFETCH(QString, reply);
    QFETCH(bool, feed);
    QCOMPARE(UpdateCheckRules::isFeed(reply), feed);
}

void TestUpdateCheck::retryAfter_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("seconds"); // -1: none
    QTest::newRow("seconds") << QByteArray("Retry-After: 5") << 5;
    QTest::newRow("any case") << QByteArray("retry-after:7") << 7;
    // 3600 is cut to 60, so a server can't hold the check up for an hour. The next row's number
    // fits no integer type and must still come out as 60, not as no header.
    QTest::newRow("at most a minute") << QByteArray("Retry-After: 3600") << 60;
    QTest::newRow("past any number") << QByteArray("Retry-After: 99999999999999999999999") << 60;
    // Counted from the fixed now of the test: 10:00:30 less 10:00:00 is 30. The next row lies an
    // hour back and gives 0, which differs from -1: a wait was named, but it is over.
    QTest::newRow("a date") << QByteArray("Retry-After: Mon, 21 Dec 2026 10:00:30 GMT") << 30;
    QTest::newRow("a date gone by") << QByteArray("Retry-After: Mon, 21 Dec 2026 09:00:00 GMT") << 0;
    QTest::newRow("nonsense") << QByteArray("Retry-After: soon") << -1;
    QTest::newRow("none") << QByteArray("Content-Type: text/html") << -1;
}

void TestUpdateCheck::retryAfter()
{
    QFETCH(QByteArray, header);
    QFETCH(int, seconds);
    const QDateTime now(QDate(2026, 12, 21), QTime(10, 0, 0), Qt::UTC);
    // The status line comes first in the list, as in a raw reply, so the header has to be searched
    // for and not taken from the front.
    QCOMPARE(UpdateCheckRules::retryAfterSeconds({"HTTP/1.1 429 Too Many Requests", header}, now).value_or(-1), seconds);
}

void TestUpdateCheck::answersInListOrderAtMostSixAtOnce_data()
{
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<int>("most");
    QTest::newRow("one at a time") << 1 << 1;
    QTest::newRow("six") << 6 << 6;
    QTest::newRow("never more than six") << 20 << 6;
}

// Later channels answer first; the outcomes still come in the list's order.
void TestUpdateCheck::answersInListOrderAtMostSixAtOnce()
{
    QFETCH(int, atOnce);
    QFETCH(int, most);
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    // With six at once the first request is held for 400 ms and the sixth not at all, so the
    // answers arrive in reverse. Reporting each on arrival would break the order compared below.
    slow.delaysMs = {400, 300, 200, 100, 50, 0};
    m_site->setBehaviour(kFeed, slow);
    const QStringList ids = channels(18) << u"UCunknown"_s;
    UpdateCheck check(setup(ids, {}, atOnce));
    const Seen seen = run(check);
    QList<int> inOrder;
    for (int i = 0; i < ids.size(); ++i)
        inOrder << i;
    QCOMPARE(seen.order, inOrder);
    // Compared for equality, so the limit has to be reached as well as kept.
    QCOMPARE(m_site->mostAtOnce(kFeed), most);
    // The list repeats channels, and each repeat is asked for again: 18 and the unknown one make
    // 19 requests.
    QCOMPARE(m_site->requestsTo(kFeed).size(), ids.size());
    const QList<FakeChannel> catalog = FakeSite::catalogChannels();
    QCOMPARE(seen.outcomes[0].date.value_or(QString()), u"2026/11/30"_s); // the music channel's latest
    QVERIFY(seen.outcomes[0].notChecked.isEmpty());
    // Needs two full rounds of the catalog within the 18 known channels, so the catalog may hold
    // at most nine.
    for (int i = 0; i < catalog.size(); ++i)
        QCOMPARE(seen.outcomes[i].date, seen.outcomes[i + catalog.size()].date); // the same channel, the same date
    QCOMPARE(seen.outcomes[ids.size() - 1].notChecked, u"HTTP 404"_s); // no key: no fallback
    QVERIFY(!seen.outcomes[ids.size() - 1].date);
    // One connection per asker, kept from one channel to the next.
    QVERIFY(m_site->openConnections() <= most);
}

void TestUpdateCheck::feedOutageFallsBackToTheUploadsList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("atOnce");
    QTest::newRow("404, one at a time") << 404 << 1;
    QTest::newRow("404, six at once") << 404 << 6;
    QTest::newRow("500, six at once") << 500 << 6;
}

// Every feed down: each date comes from the channel's uploads list, and after
// the first ten feeds failing alike the rest are not asked.
void TestUpdateCheck::feedOutageFallsBackToTheUploadsList()
{
    QFETCH(int, status);
    QFETCH(int, atOnce);
    const QStringList ids = channels(30) << u"UCnoSuchChannel"_s;
    // The dates while the feeds answer, to compare with.
    UpdateCheck healthy(setup(ids, u"testkey"_s, 6));
    const Seen before = run(healthy);
    // The healthy run has asked the feeds too; its requests would spoil the counts taken below.
    m_site->clearRequests();

    m_site->setFeedOutage(status);
    UpdateCheck check(setup(ids, u"testkey"_s, atOnce));
    const Seen seen = run(check);
    // Has to come before the loop, since a channel never reported would read as a default outcome
    // there.
    QCOMPARE(seen.outcomes.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        QVERIFY2(seen.outcomes[i].notChecked.isEmpty(), qPrintable(seen.outcomes[i].notChecked));
        QCOMPARE(seen.outcomes[i].date, before.outcomes[i].date);
    }
    // Makes sure the comparison above was not merely of missing dates with missing dates.
    QVERIFY(before.outcomes[0].date);
    const qsizetype feeds = m_site->requestsTo(kFeed).size();
    // One at a time, the tenth failure is known before an eleventh request goes out. With six at
    // once, up to five more may be under way when it arrives, so 10 to 15 feeds are asked.
    if (atOnce == 1)
        QCOMPARE(feeds, 10);
    else
        QVERIFY2(feeds >= 10 && feeds < 10 + atOnce, qPrintable(QString::number(feeds)));
    // The channels whose feeds were tried first need the list as well, so there is one request for
    // each of the 31.
    QCOMPARE(m_site->requestsTo(kUploads).size(), ids.size());
    const FakeRequest first = m_site->requestsTo(kUploads).first();
    QCOMPARE(first.query.queryItemValue(u"part"_s), u"contentDetails"_s);
    QCOMPARE(first.query.queryItemValue(u"maxResults"_s), u"1"_s);
    QVERIFY(first.query.queryItemValue(u"playlistId"_s).startsWith(u"UU"_s));
}

// The first refusal for the day's quota ends the asking of the API.
void TestUpdateCheck::quotaStopsTheFallback()
{
    m_site->setFeedOutage(404);
    const QStringList ids = channels(5);
    // One at a time makes the count exact: the refusal is in before a second channel can ask.
    UpdateCheck check(setup(ids, u"quotakey1"_s, 1));
    const Seen seen = run(check);
    QCOMPARE(m_site->requestsTo(kUploads).size(), 1);
    QCOMPARE(seen.outcomes.size(), ids.size());
    for (const UpdateCheck::Outcome& o : seen.outcomes) {
        // The channels that never reached the API also report the quota, not the HTTP 404 of their
        // feed.
        QCOMPARE(o.notChecked, kQuota);
        QVERIFY(!o.date);
    }
}

void TestUpdateCheck::uploadsReplyThatIsNoListChecksNothing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notChecked"); // empty: checked, the date kept
    QTest::newRow("a maintenance page") << QByteArray("<html>maintenance</html>") << u"HTTP 404"_s;
    QTest::newRow("JSON but no list") << QByteArray(R"({"kind":"youtube#playlistItemListResponse"})") << u"HTTP 404"_s;
    QTest::newRow("items of another kind") << QByteArray(R"({"items":{"a":1}})") << u"HTTP 404"_s;
    QTest::newRow("nothing") << QByteArray() << u"HTTP 404"_s;
    // A well-formed list without entries is an answer: the channel counts as checked and has no
    // new date. In the rows above the feed's own HTTP 404 remains as the reason.
    QTest::newRow("an empty list") << QByteArray(R"({"items":[]})") << QString();
}

// A reply of the uploads list's address that is no list says nothing of the
// channel: it was not checked, as when the API refused.
void TestUpdateCheck::uploadsReplyThatIsNoListChecksNothing()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, notChecked);
    m_site->setFeedOutage(404);
    FakeBehaviour odd;
    odd.body = body;
    m_site->setBehaviour(kUploads, odd);
    const QStringList ids = channels(3);
    UpdateCheck check(setup(ids, u"testkey"_s, 1));
    const Seen seen = run(check);
    QCOMPARE(seen.outcomes.size(), ids.size());
    for (const UpdateCheck::Outcome& o : seen.outcomes) {
        QCOMPARE(o.notChecked, notChecked);
        QVERIFY(!o.date);
    }
}

// Without a key there is nothing to ask instead: each feed is still tried,
// and each channel names its feed's failure.
void TestUpdateCheck::outageWithoutAKeyAsksEveryFeed()
{
    m_site->setFeedOutage(404);
    // More than the ten like failures after which a check with a key stops asking the feeds.
    const QStringList ids = channels(14);
    UpdateCheck check(setup(ids, {}, 6));
    const Seen seen = run(check);
    QCOMPARE(m_site->requestsTo(kFeed).size(), ids.size());
    QVERIFY(m_site->requestsTo(kUploads).isEmpty());
    for (const UpdateCheck::Outcome& o : seen.outcomes)
        QCOMPARE(o.notChecked, u"HTTP 404"_s);
}

// 429 with Retry-After: nothing is asked until the time is up, then at most
// half as many at once; every channel still gets its date.
void TestUpdateCheck::retryAfterPausesThenHalves()
{
    FakeBehaviour busy;
    busy.status = 429;
    busy.headers = {{"Retry-After", "1"}};
    // Covers just the first round, as the setup's default is six at once. With no key there is no
    // fallback, so the dates can only come from asking the refused feeds again.
    busy.firstRequests = 6;
    m_site->setBehaviour(kFeed, busy);
    const QStringList ids = channels(12);
    UpdateCheck check(setup(ids));
    Seen seen;
    connect(&check, &UpdateCheck::channelChecked, this, [&](int i, const UpdateCheck::Outcome& o) { seen.outcomes.insert(i, o); });
    connect(&check, &UpdateCheck::finished, this, [&] { seen.finished = true; });
    check.start();
    QVERIFY(m_site->waitForRequests(kFeed, 6, 60000));
    // Read before clearRequests() below drops the record.
    const QDateTime firstRefused = m_site->requestsTo(kFeed).first().time;
    FakeBehaviour slow;
    slow.useBuiltIn = true;
    // Keeps each answer back long enough for requests to overlap, so that mostAtOnce() can show
    // the new limit.
    slow.delayMs = 200;
    m_site->setBehaviour(kFeed, slow);
    // The refused round leaves the record, so the next first() is the earliest request after the
    // pause.
    m_site->clearRequests();
    QVERIFY(m_site->waitForRequest(kFeed, 60000));
    // The pause counts from the refusal's arrival, which is after its request.
    const qint64 paused = firstRefused.msecsTo(m_site->requestsTo(kFeed).first().time);
    QVERIFY2(paused >= 1000, qPrintable(QString::number(paused)));
    QTRY_VERIFY_WITH_TIMEOUT(seen.finished, 120000);
    // Half of six at most; fewer where a busy machine spread the refusals
    // past the pause, which halves again.
    QVERIFY2(m_site->mostAtOnce(kFeed) >= 1 && m_site->mostAtOnce(kFeed) <= 3,
             qPrintable(QString::number(m_site->mostAtOnce(kFeed))));
    QCOMPARE(seen.outcomes.size(), ids.size());
    const QList<FakeChannel> catalog = FakeSite::catalogChannels();
    for (int i = 0; i < ids.size(); ++i) {
        QVERIFY(seen.outcomes[i].notChecked.isEmpty());
        // A channel whose feed has no entries is checked all the same, but without a date.
        QCOMPARE(bool(seen.outcomes[i].date), !catalog.at(i % catalog.size()).feedEntries.isEmpty());
    }
}

// A cancel stops new requests at once and ends those under way.
void TestUpdateCheck::cancelEndsRequestsUnderWay()
{
    FakeBehaviour stall;
    stall.stall = true;
    m_site->setBehaviour(kFeed, stall);
    UpdateCheck check(setup(channels(20)));
    QSignalSpy reported(&check, &UpdateCheck::channelChecked);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start();
    // All six places must be taken before the cancel, or the count of six below would not show
    // that no further request went out.
    QVERIFY(m_site->waitForRequests(kFeed, 6, 60000));
    QElapsedTimer clock;
    clock.start();
    check.cancel();
    // The spy's wait() counts only signals that come after it begins, so finished must arrive
    // through the event loop and not from within cancel().
    QVERIFY(finished.wait(20000)); // the read time-out would take 30 s
    // The six requests cut off are not reported as failures either.
    QCOMPARE(reported.size(), 0);
    QCOMPARE(m_site->requestsTo(kFeed).size(), 6);
    QVERIFY(!check.isRunning());
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
