#include "site/searchquota.h"

#include "base/httpclient.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

HttpError refusal(int status, const char* reason)
{
    return HttpError(u"HTTP %1"_s.arg(status), status,
                     u"{\"error\": {\"code\": %1, \"errors\": [{\"reason\": \"%2\"}]}}"_s.arg(status).arg(
                         QLatin1String(reason)));
}

} // namespace

class TestSearchQuota : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pacificDay_data();
    void pacificDay();
    void keptByHashAcrossARead();
    void aLedgerEditedByHand_data();
    void aLedgerEditedByHand();
    void roundGoesThroughTheKeysOnce();
};

void TestSearchQuota::pacificDay_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDateTime>("midnight");
    QTest::newRow("summer, just before") << utc("2026-06-03T06:59:59Z") << QDate(2026, 6, 2)
                                         << utc("2026-06-03T07:00:00Z");
    QTest::newRow("summer, at midnight") << utc("2026-06-03T07:00:00Z") << QDate(2026, 6, 3)
                                         << utc("2026-06-04T07:00:00Z");
    QTest::newRow("winter") << utc("2026-12-01T07:59:00Z") << QDate(2026, 11, 30) << utc("2026-12-01T08:00:00Z");
    // The clocks go forward at 2:00 on the second Sunday of March.
    QTest::newRow("the night before summer time") << utc("2026-03-08T05:00:00Z") << QDate(2026, 3, 7)
                                                  << utc("2026-03-08T08:00:00Z");
    QTest::newRow("the day summer time begins") << utc("2026-03-08T08:00:00Z") << QDate(2026, 3, 8)
                                                << utc("2026-03-09T07:00:00Z");
    // And back at 2:00 on the first Sunday of November.
    QTest::newRow("the day summer time ends") << utc("2026-11-01T07:00:00Z") << QDate(2026, 11, 1)
                                              << utc("2026-11-02T08:00:00Z");
    QTest::newRow("Japan's afternoon") << QDateTime(QDate(2026, 6, 3), QTime(15, 30), QTimeZone("Asia/Tokyo"))
                                       << QDate(2026, 6, 2) << utc("2026-06-03T07:00:00Z");
}

void TestSearchQuota::pacificDay()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, date);
    QFETCH(QDateTime, midnight);
    QCOMPARE(PacificTime::dateAt(now), date);
    QCOMPARE(PacificTime::nextMidnight(now), midnight);
}

void TestSearchQuota::keptByHashAcrossARead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"searchquota.ini"_s);
    const QDateTime now = utc("2026-06-03T03:00:00Z");
    SearchQuota quota;
    for (int i = 0; i < 12; ++i)
        quota.count(u"AIzaKeyOne"_s, now);
    quota.setSpent(u"AIzaKeyTwo"_s, now);
    quota.write(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    QVERIFY2(!bytes.contains("AIzaKey"), bytes.constData());
    QVERIFY(bytes.contains(SearchQuota::idOf(u"AIzaKeyOne"_s).toLatin1()));

    const SearchQuota read = SearchQuota::read(path);
    QCOMPARE(read.countToday(u"AIzaKeyOne"_s, now), 12);
    QCOMPARE(read.countToday(u"AIzaKeyTwo"_s, now), 0);
    QVERIFY(read.spent(u"AIzaKeyTwo"_s, now));
    QCOMPARE(read.spentUntil(u"AIzaKeyTwo"_s), utc("2026-06-03T07:00:00Z"));
    // The next Pacific day: nothing counted, nothing spent.
    const QDateTime next = utc("2026-06-03T07:00:00Z");
    QCOMPARE(read.countToday(u"AIzaKeyOne"_s, next), 0);
    QVERIFY(!read.spent(u"AIzaKeyTwo"_s, next));
    // A line of the file it cannot read is left out; the others stay.
    QVERIFY(file.open(QIODevice::Append));
    file.write("abc=not,a,count\r\n");
    file.close();
    QCOMPARE(SearchQuota::read(path).countToday(u"AIzaKeyOne"_s, now), 12);
}

void TestSearchQuota::aLedgerEditedByHand_data()
{
    // The key's line as the program writes it, in a file saved otherwise.
    const QString id = SearchQuota::idOf(u"AIzaKeyOne"_s);
    const QString line = id + u"=2026-06-02,12,2026-06-03T07:00:00Z"_s;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("spent");
    QTest::newRow("as written") << (u"[search]\r\n"_s + line + u"\r\n"_s).toLatin1() << 12 << true;
    QTest::newRow("a UTF-8 mark") << "\xEF\xBB\xBF" + (u"[search]\r\n"_s + line + u"\r\n"_s).toLatin1() << 12
                                  << true;
    QString utf16 = u"[search]\r\n"_s + line + u"\r\n"_s;
    QByteArray le("\xFF\xFE");
    for (const QChar c : utf16)
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QTest::newRow("UTF-16") << le << 12 << true;
    QTest::newRow("lone CRs") << (u"[search]\r"_s + line + u"\r"_s).toLatin1() << 12 << true;
    QTest::newRow("blanks in the header and the value")
        << (u"[ search ]\r\n"_s + id + u" = 2026-06-02 , 12 , 2026-06-03T07:00:00Z\r\n"_s).toLatin1() << 12 << true;
    // A key set aside by a clock that ran years ahead has searches today.
    QTest::newRow("spent until far ahead")
        << (u"[search]\r\n"_s + id + u"=2026-06-02,12,2099-01-01T08:00:00Z\r\n"_s).toLatin1() << 12 << false;
    QTest::newRow("a day far ahead") << (u"[search]\r\n"_s + id + u"=9999-12-31,12\r\n"_s).toLatin1() << 0 << false;
    QTest::newRow("negative") << (u"[search]\r\n"_s + id + u"=2026-06-02,-5\r\n"_s).toLatin1() << 0 << false;
    QTest::newRow("beyond a number") << (u"[search]\r\n"_s + id + u"=2026-06-02,99999999999999\r\n"_s).toLatin1()
                                     << 0 << false;
    QTest::newRow("at the top") << (u"[search]\r\n"_s + id + u"=2026-06-02,2147483647\r\n"_s).toLatin1()
                                << 2147483647 << false;
}

void TestSearchQuota::aLedgerEditedByHand()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(bool, spent);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"searchquota.ini"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QDateTime now = utc("2026-06-03T03:00:00Z");
    SearchQuota quota = SearchQuota::read(path);
    QCOMPARE(quota.countToday(u"AIzaKeyOne"_s, now), count);
    QCOMPARE(quota.spent(u"AIzaKeyOne"_s, now), spent);
    // The next search counts on from there, and so does the file.
    quota.count(u"AIzaKeyOne"_s, now);
    const int next = count == std::numeric_limits<int>::max() ? count : count + 1;
    QCOMPARE(quota.countToday(u"AIzaKeyOne"_s, now), next);
    quota.write(path);
    QCOMPARE(SearchQuota::read(path).countToday(u"AIzaKeyOne"_s, now), next);
}

void TestSearchQuota::roundGoesThroughTheKeysOnce()
{
    SearchKeys keys;
    const QDateTime now = utc("2026-06-03T03:00:00Z");
    keys.clock = [now] { return now; };
    keys.setKeys({u"one"_s, u" two "_s, u"three"_s, u"one"_s});
    QCOMPARE(keys.keys(), (QStringList{u"one"_s, u"two"_s, u"three"_s}));
    QCOMPARE(keys.turn(u"two"_s), (QStringList{u"two"_s, u"one"_s, u"three"_s}));

    SearchRound round(keys, u"two"_s);
    QCOMPARE(round.key(), u"two"_s);
    QCOMPARE(round.failed(refusal(403, "quotaExceeded")), SearchRound::Verdict::NextKey);
    QCOMPARE(round.key(), u"one"_s);
    QCOMPARE(round.failed(refusal(400, "keyInvalid")), SearchRound::Verdict::NextKey);
    QCOMPARE(round.key(), u"three"_s);
    round.answered();
    // A rate limit or a server's failure ends the search: no other key is asked.
    QCOMPARE(round.failed(refusal(429, "rateLimitExceeded")), SearchRound::Verdict::Failed);
    QCOMPARE(round.failed(HttpError(u"HTTP 500"_s, 500)), SearchRound::Verdict::Failed);
    QCOMPARE(keys.countToday(u"three"_s), 1);

    // The spent key waits for midnight there; the invalid one goes last.
    QCOMPARE(keys.turn(u"two"_s), (QStringList{u"three"_s, u"one"_s}));
    QVERIFY(!keys.allSpent(u"two"_s));
    SearchRound last(keys, u"two"_s);
    QCOMPARE(last.failed(refusal(403, "dailyLimitExceeded")), SearchRound::Verdict::NextKey);
    QCOMPARE(last.failed(refusal(403, "quotaExceeded")), SearchRound::Verdict::Failed);
    QVERIFY(last.allSpent());
    QVERIFY(SearchRound(keys, u"two"_s).noneLeft());
    QVERIFY(last.spentMessage().startsWith(u"すべての API キーが本日の検索回数の上限に達しました\r"_s));
    keys.clock = [] { return utc("2026-06-03T07:00:00Z"); };
    QCOMPARE(keys.turn(u"two"_s), (QStringList{u"two"_s, u"three"_s, u"one"_s}));
}

QTEST_GUILESS_MAIN(TestSearchQuota)
#include "tst_searchquota.moc"
