#include "site/apirefusal.h"

#include "base/httpclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ApiRefusalReply {

namespace {

ApiRefusal refusalOfReason(const QString& reason)
{
    struct Known
    {
        QLatin1String reason;
        ApiRefusal refusal;
    };
    static const Known known[] = {
        {"keyInvalid"_L1, ApiRefusal::KeyInvalid},
        {"keyExpired"_L1, ApiRefusal::KeyInvalid},
        {"API_KEY_INVALID"_L1, ApiRefusal::KeyInvalid},
        {"accessNotConfigured"_L1, ApiRefusal::ApiNotEnabled},
        {"SERVICE_DISABLED"_L1, ApiRefusal::ApiNotEnabled},
        {"ipRefererBlocked"_L1, ApiRefusal::KeyRestricted},
        {"API_KEY_HTTP_REFERRER_BLOCKED"_L1, ApiRefusal::KeyRestricted},
        {"API_KEY_IP_ADDRESS_BLOCKED"_L1, ApiRefusal::KeyRestricted},
        {"API_KEY_ANDROID_APP_BLOCKED"_L1, ApiRefusal::KeyRestricted},
        {"API_KEY_IOS_APP_BLOCKED"_L1, ApiRefusal::KeyRestricted},
        {"API_KEY_SERVICE_BLOCKED"_L1, ApiRefusal::KeyRestricted},
        {"quotaExceeded"_L1, ApiRefusal::QuotaExceeded},
        {"dailyLimitExceeded"_L1, ApiRefusal::QuotaExceeded},
    };
    for (const Known& k : known) {
        if (reason == k.reason)
            return k.refusal;
    }
    return ApiRefusal::None;
}

// Limits of a short time: the same request passes in a minute or so. A
// limit of a day says so in its name or its message, and is the quota's.
bool isRateLimit(const QString& reason)
{
    static const QLatin1String rates[] = {"rateLimitExceeded"_L1, "userRateLimitExceeded"_L1,
                                          "RATE_LIMIT_EXCEEDED"_L1};
    return std::find(std::begin(rates), std::end(rates), reason) != std::end(rates);
}

bool namesADaysLimit(const QJsonObject& error)
{
    auto perDay = [](const QString& text) {
        return text.contains("per day"_L1, Qt::CaseInsensitive) || text.contains("PerDay"_L1);
    };
    if (perDay(error.value("message"_L1).toString()))
        return true;
    for (const QJsonValue& item : error.value("errors"_L1).toArray()) {
        if (perDay(item.toObject().value("message"_L1).toString()))
            return true;
    }
    for (const QJsonValue& item : error.value("details"_L1).toArray()) {
        if (perDay(item.toObject().value("metadata"_L1).toObject().value("quota_limit"_L1).toString()))
            return true;
    }
    return false;
}

QJsonObject errorObject(const QString& body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object().value("error"_L1).toObject();
}

void appendReasons(const QJsonValue& list, QStringList& out)
{
    for (const QJsonValue& item : list.toArray()) {
        const QJsonValue reason = item.toObject().value("reason"_L1);
        if (reason.isString())
            out.append(reason.toString());
    }
}

} // namespace

QStringList reasons(const QString& body)
{
    const QJsonObject error = errorObject(body);
    QStringList out;
    appendReasons(error.value("errors"_L1), out);
    appendReasons(error.value("details"_L1), out);
    return out;
}

ApiRefusal refusalOf(const QString& body)
{
    const QStringList named = reasons(body);
    for (const QString& reason : named) {
        if (const ApiRefusal r = refusalOfReason(reason); r != ApiRefusal::None)
            return r;
    }
    if (std::any_of(named.cbegin(), named.cend(), isRateLimit))
        return namesADaysLimit(errorObject(body)) ? ApiRefusal::QuotaExceeded : ApiRefusal::RateLimited;
    return ApiRefusal::None;
}

ApiRefusal refusalOf(const HttpError& error)
{
    const ApiRefusal r = refusalOf(error.body());
    if (r == ApiRefusal::None && error.kind() == HttpError::Kind::Status && error.status() == 429)
        return ApiRefusal::RateLimited;
    return r;
}

QString searchNote(ApiRefusal refusal)
{
    switch (refusal) {
    case ApiRefusal::QuotaExceeded:
        return u"本日の検索回数の上限に達しました"_s;
    case ApiRefusal::KeyInvalid:
        return u"APIキーが無効です"_s;
    case ApiRefusal::ApiNotEnabled:
        return u"APIキーのプロジェクトで YouTube Data API v3 が有効になっていません"_s;
    case ApiRefusal::KeyRestricted:
        return u"APIキーの利用制限により拒否されました"_s;
    case ApiRefusal::RateLimited:
        return u"YouTube Data API が混み合っています. しばらくしてからもう一度検索してください"_s;
    case ApiRefusal::None:
        break;
    }
    return {};
}

QString refusedNote()
{
    return u"YouTube Data API に拒否されました"_s;
}

QString requestNote(ApiRefusal refusal)
{
    if (refusal == ApiRefusal::QuotaExceeded)
        return u"本日の API の利用回数の上限に達しました"_s;
    if (refusal == ApiRefusal::RateLimited)
        return u"YouTube Data API が混み合っています. しばらくしてからもう一度お試しください"_s;
    return searchNote(refusal);
}

RequestFailure failureOf(const HttpError& error)
{
    switch (error.kind()) {
    case HttpError::Kind::NoConnection:
        return RequestFailure::NoConnection;
    case HttpError::Kind::TimedOut:
        return RequestFailure::TimedOut;
    case HttpError::Kind::Status:
        break;
    default:
        return RequestFailure::Other;
    }
    if (refusalOf(error) != ApiRefusal::None)
        return RequestFailure::Refused;
    // A server error naming its reason (backendError) is no refusal: asked
    // again later it may well pass.
    const bool clientSide = error.status() >= 400 && error.status() < 500;
    return clientSide && !reasons(error.body()).isEmpty() ? RequestFailure::Refused : RequestFailure::Other;
}

QString searchFailureMessage(const HttpError& error)
{
    QString note;
    switch (failureOf(error)) {
    case RequestFailure::NoConnection:
        note = u"YouTube に接続できません（インターネット接続を確認してください）"_s;
        break;
    case RequestFailure::TimedOut:
        note = u"YouTube からの応答がありません（タイムアウト）"_s;
        break;
    case RequestFailure::Refused:
        note = searchNote(refusalOf(error));
        // A reason we have no words for: the reply's own are not shown, as
        // they may be anything.
        if (note.isEmpty())
            note = refusedNote();
        break;
    case RequestFailure::Other:
        break;
    }
    const QString first = u"HTTPアクセスエラー"_s;
    // A lone CR breaks the line, as the program's other two-line messages do.
    return note.isEmpty() ? first : first + u'\r' + note;
}

} // namespace ApiRefusalReply
