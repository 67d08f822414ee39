#include "site/apirefusal.h"

#include "base/httpclient.h"
#include "content.h"

#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ApiRefusal)
Q_DECLARE_METATYPE(HttpError::Kind)
Q_DECLARE_METATYPE(RequestFailure)

namespace {

// An error reply in the API's form, with the reasons under "errors" and,
// when given, under "details".
QString errorReply(int code, const QStringList& reasons, const QStringList& details = {})
{
    QString errors;
    for (const QString& r : reasons)
        errors +=
            u"{\"message\": \"m\", \"domain\": \"usageLimits\", \"reason\": \"%1\"},"_s.arg(r);
    errors.chop(1);
    QString info;
    for (const QString& r : details)
        info +=
            u"{\"@type\": \"type.googleapis.com/google.rpc.ErrorInfo\", \"reason\": \"%1\", \"domain\": \"googleapis.com\"},"_s
                .arg(r);
    info.chop(1);
    return u"{\n  \"error\": {\n    \"code\": %1,\n    \"message\": \"m\",\n    \"errors\": [%2],\n"
           u"    \"status\": \"PERMISSION_DENIED\"%3\n  }\n}\n"_s.arg(code)
               .arg(errors,
                    details.isEmpty() ? QString() : u",\n    \"details\": [%1]"_s.arg(info));
}

} // namespace

class TestApiRefusal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheReason_data();
    void readsTheReason();
    void tellsTheNetworkFromTheApi_data();
    void tellsTheNetworkFromTheApi();
};

void TestApiRefusal::readsTheReason_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<ApiRefusal>("refusal");
    QTest::addColumn<QString>("message"); // of a search whose first page failed so

    const QString http = u"HTTPアクセスエラー"_s;
    QTest::newRow("quota") << errorReply(403, {u"quotaExceeded"_s})
                           << QStringList{u"quotaExceeded"_s} << ApiRefusal::QuotaExceeded
                           << http + u"\r本日の検索回数の上限に達しました"_s;
    QTest::newRow("daily limit of the older form")
        << errorReply(403, {u"dailyLimitExceeded"_s}) << QStringList{u"dailyLimitExceeded"_s}
        << ApiRefusal::QuotaExceeded << http + u"\r本日の検索回数の上限に達しました"_s;
    QTest::newRow("key invalid") << errorReply(400, {u"keyInvalid"_s})
                                 << QStringList{u"keyInvalid"_s} << ApiRefusal::KeyInvalid
                                 << http + u"\rAPIキーが無効です"_s;
    QTest::newRow("key invalid, the newer form: only details say so")
        << errorReply(400, {u"badRequest"_s}, {u"API_KEY_INVALID"_s})
        << QStringList{u"badRequest"_s, u"API_KEY_INVALID"_s} << ApiRefusal::KeyInvalid
        << http + u"\rAPIキーが無効です"_s;
    QTest::newRow("key expired") << errorReply(400, {u"keyExpired"_s})
                                 << QStringList{u"keyExpired"_s} << ApiRefusal::KeyInvalid
                                 << http + u"\rAPIキーが無効です"_s;
    QTest::newRow("API not enabled")
        << errorReply(403, {u"accessNotConfigured"_s}, {u"SERVICE_DISABLED"_s})
        << QStringList{u"accessNotConfigured"_s, u"SERVICE_DISABLED"_s} << ApiRefusal::ApiNotEnabled
        << http + u"\rAPIキーのプロジェクトで YouTube Data API v3 が有効になっていません"_s;
    QTest::newRow("referrer restriction, older form")
        << errorReply(403, {u"ipRefererBlocked"_s}) << QStringList{u"ipRefererBlocked"_s}
        << ApiRefusal::KeyRestricted << http + u"\rAPIキーの利用制限により拒否されました"_s;
    QTest::newRow("key kept for other APIs")
        << errorReply(403, {u"forbidden"_s}, {u"API_KEY_SERVICE_BLOCKED"_s})
        << QStringList{u"forbidden"_s, u"API_KEY_SERVICE_BLOCKED"_s} << ApiRefusal::KeyRestricted
        << http + u"\rAPIキーの利用制限により拒否されました"_s;
    QTest::newRow("the first reason that concerns the key counts")
        << errorReply(403, {u"rateLimitExceeded"_s, u"quotaExceeded"_s, u"keyInvalid"_s})
        << QStringList{u"rateLimitExceeded"_s, u"quotaExceeded"_s, u"keyInvalid"_s}
        << ApiRefusal::QuotaExceeded << http + u"\r本日の検索回数の上限に達しました"_s;
    // Refused all the same: the reply names why, though not in words of ours.
    QTest::newRow("a reason about the request, not the key")
        << errorReply(400, {u"invalidPageToken"_s}) << QStringList{u"invalidPageToken"_s}
        << ApiRefusal::None << http + u"\rYouTube Data API に拒否されました"_s;
    QTest::newRow("names compare exactly")
        << errorReply(403, {u"QuotaExceeded"_s}) << QStringList{u"QuotaExceeded"_s}
        << ApiRefusal::None << http + u"\rYouTube Data API に拒否されました"_s;
    QTest::newRow("reason as a number") << u"{\"error\": {\"errors\": [{\"reason\": 403}]}}"_s
                                        << QStringList{} << ApiRefusal::None << http;
    QTest::newRow("errors not a list")
        << u"{\"error\": {\"errors\": {\"reason\": \"quotaExceeded\"}}}"_s << QStringList{}
        << ApiRefusal::None << http;
    QTest::newRow("reason outside error") << u"{\"errors\": [{\"reason\": \"quotaExceeded\"}]}"_s
                                          << QStringList{} << ApiRefusal::None << http;
    QTest::newRow("error as text")
        << u"{\"error\": \"quotaExceeded\"}"_s << QStringList{} << ApiRefusal::None << http;
    QTest::newRow("cut off") << errorReply(403, {u"quotaExceeded"_s}).left(90) << QStringList{}
                             << ApiRefusal::None << http;
    QTest::newRow("HTML page naming a reason")
        << u"<html><body>\"reason\": \"quotaExceeded\"</body></html>"_s << QStringList{}
        << ApiRefusal::None << http;
    QTest::newRow("no reply") << QString() << QStringList{} << ApiRefusal::None << http;
    // A 429 of the quota system names its limit: the day's searches, or a
    // minute's requests.
    QTest::newRow("the day's searches, 429")
        << QString::fromUtf8(FakeContent::searchesSpent().body)
        << QStringList{u"rateLimitExceeded"_s, u"RATE_LIMIT_EXCEEDED"_s} << ApiRefusal::QuotaExceeded
        << http + u"\r本日の検索回数の上限に達しました"_s;
    QTest::newRow("a minute's requests, 429")
        << QString::fromUtf8(FakeContent::rateLimited().body)
        << QStringList{u"rateLimitExceeded"_s, u"RATE_LIMIT_EXCEEDED"_s} << ApiRefusal::RateLimited
        << http + u"\rYouTube Data API が混み合っています. しばらくしてからもう一度検索してください"_s;
    QTest::newRow("a day's limit named only in the message")
        << u"{\"error\": {\"code\": 429, \"message\": \"Quota exceeded for quota metric 'Search Queries' and limit "
           u"'Search Queries per day'\", \"errors\": [{\"reason\": \"rateLimitExceeded\"}]}}"_s
        << QStringList{u"rateLimitExceeded"_s} << ApiRefusal::QuotaExceeded
        << http + u"\r本日の検索回数の上限に達しました"_s;
    QTest::newRow("a day's limit named only in the ErrorInfo")
        << u"{\"error\": {\"code\": 429, \"message\": \"m\", \"details\": [{\"reason\": \"RATE_LIMIT_EXCEEDED\", "
           u"\"metadata\": {\"quota_limit\": \"SearchQueriesPerDay\"}}]}}"_s
        << QStringList{u"RATE_LIMIT_EXCEEDED"_s} << ApiRefusal::QuotaExceeded
        << http + u"\r本日の検索回数の上限に達しました"_s;
}

void TestApiRefusal::readsTheReason()
{
    QFETCH(QString, body);
    QFETCH(QStringList, reasons);
    QFETCH(ApiRefusal, refusal);
    QFETCH(QString, message);
    QCOMPARE(ApiRefusalReply::reasons(body), reasons);
    QCOMPARE(ApiRefusalReply::refusalOf(body), refusal);
    QCOMPARE(ApiRefusalReply::searchFailureMessage(HttpError(u"HTTP 403"_s, 403, body)), message);
    QCOMPARE(ApiRefusalReply::searchNote(refusal).isEmpty(), refusal == ApiRefusal::None);
    QCOMPARE(ApiRefusalReply::requestNote(refusal).isEmpty(), refusal == ApiRefusal::None);
}

void TestApiRefusal::tellsTheNetworkFromTheApi_data()
{
    QTest::addColumn<HttpError::Kind>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<RequestFailure>("failure");
    QTest::addColumn<QString>("note"); // the search's second line; empty for none

    using K = HttpError::Kind;
    const QString noConnection = u"YouTube に接続できません（インターネット接続を確認してください）"_s;
    const QString timedOut = u"YouTube からの応答がありません（タイムアウト）"_s;
    QTest::newRow("no connection") << K::NoConnection << 0 << QString() << RequestFailure::NoConnection
                                   << noConnection;
    QTest::newRow("timed out") << K::TimedOut << 0 << QString() << RequestFailure::TimedOut << timedOut;
    QTest::newRow("timed out with the reply begun")
        << K::TimedOut << 200 << QString() << RequestFailure::TimedOut << timedOut;
    QTest::newRow("quota") << K::Status << 403 << errorReply(403, {u"quotaExceeded"_s})
                           << RequestFailure::Refused << u"本日の検索回数の上限に達しました"_s;
    QTest::newRow("forbidden, nothing more said")
        << K::Status << 403 << errorReply(403, {u"forbidden"_s}) << RequestFailure::Refused
        << u"YouTube Data API に拒否されました"_s;
    // A limit of a minute, not the day's: it passes with time.
    QTest::newRow("too many requests")
        << K::Status << 429 << errorReply(429, {u"rateLimitExceeded"_s}) << RequestFailure::Refused
        << u"YouTube Data API が混み合っています. しばらくしてからもう一度検索してください"_s;
    QTest::newRow("too many requests, nothing more said")
        << K::Status << 429 << QString() << RequestFailure::Refused
        << u"YouTube Data API が混み合っています. しばらくしてからもう一度検索してください"_s;
    QTest::newRow("a key's reason on a server error")
        << K::Status << 503 << errorReply(503, {u"quotaExceeded"_s}) << RequestFailure::Refused
        << u"本日の検索回数の上限に達しました"_s;
    QTest::newRow("the API's own failure")
        << K::Status << 500 << errorReply(500, {u"backendError"_s}) << RequestFailure::Other << QString();
    QTest::newRow("a proxy's page") << K::Status << 403 << u"<html>Forbidden</html>"_s
                                    << RequestFailure::Other << QString();
    QTest::newRow("broken off") << K::Broken << 200 << QString() << RequestFailure::Other << QString();
    QTest::newRow("TLS") << K::Other << 0 << QString() << RequestFailure::Other << QString();
    // Only the status says: a body kept from a broken reply proves nothing.
    QTest::newRow("a reason without a status")
        << K::Broken << 0 << errorReply(403, {u"quotaExceeded"_s}) << RequestFailure::Other << QString();
}

void TestApiRefusal::tellsTheNetworkFromTheApi()
{
    QFETCH(HttpError::Kind, kind);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(RequestFailure, failure);
    QFETCH(QString, note);
    const HttpError error(kind, u"通信エラー"_s, status, body);
    QCOMPARE(ApiRefusalReply::failureOf(error), failure);
    const QString first = u"HTTPアクセスエラー"_s;
    QCOMPARE(ApiRefusalReply::searchFailureMessage(error), note.isEmpty() ? first : first + u'\r' + note);
}

QTEST_GUILESS_MAIN(TestApiRefusal)
#include "tst_apirefusal.moc"
