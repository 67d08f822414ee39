#include "site/apirefusal.h"

#include "base/httpclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    const QJsonObject error = doc.object().value("error"_L1).toObject();
    QStringList out;
    appendReasons(error.value("errors"_L1), out);
    appendReasons(error.value("details"_L1), out);
    return out;
}

ApiRefusal refusalOf(const QString& body)
{
    for (const QString& reason : reasons(body)) {
        if (const ApiRefusal r = refusalOfReason(reason); r != ApiRefusal::None)
            return r;
    }
    return ApiRefusal::None;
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
    if (refusalOf(error.body()) != ApiRefusal::None)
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
        note = searchNote(refusalOf(error.body()));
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
