#include "site/keycheck.h"

#include "site/apirefusal.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace KeyCheck {

Verdict ofReply(const QString& body)
{
    // A portal or a proxy can answer 200 too; only the API's own list counts.
    const QJsonObject reply = QJsonDocument::fromJson(body.toUtf8()).object();
    return reply.value("kind"_L1).toString() == "youtube#videoListResponse"_L1 ? Verdict::Accepted
                                                                               : Verdict::Unknown;
}

Verdict ofFailure(int status, const QString& body)
{
    if (status == 0)
        return Verdict::Unanswered;
    switch (ApiRefusalReply::refusalOf(body)) {
    case ApiRefusal::KeyInvalid:
        return Verdict::KeyInvalid;
    case ApiRefusal::ApiNotEnabled:
        return Verdict::ApiNotEnabled;
    case ApiRefusal::KeyRestricted:
        return Verdict::KeyRestricted;
    case ApiRefusal::QuotaExceeded:
        return Verdict::QuotaExceeded;
    case ApiRefusal::RateLimited:
        return Verdict::RateLimited;
    case ApiRefusal::None:
        break;
    }
    // A 429 with a body of no known shape is still the API's "too many".
    return status == 429 ? Verdict::RateLimited : Verdict::Unknown;
}

QString text(Verdict verdict, int status)
{
    switch (verdict) {
    case Verdict::Accepted:
        return u"使用できます"_s;
    case Verdict::KeyInvalid:
        return u"拒否されました: キーが無効です"_s;
    case Verdict::ApiNotEnabled:
        return u"拒否されました: YouTube Data API v3 が有効になっていません"_s;
    case Verdict::KeyRestricted:
        return u"拒否されました: キーの利用制限に当たります"_s;
    case Verdict::QuotaExceeded:
        return u"本日の上限に達しています"_s;
    case Verdict::RateLimited:
        return u"確認できませんでした: 混み合っています. しばらくしてからお試しください"_s;
    case Verdict::Unanswered:
        return u"確認できませんでした: 通信エラー"_s;
    case Verdict::Unknown:
        break;
    }
    return status > 0 ? u"確認できませんでした: HTTP %1"_s.arg(status) : u"確認できませんでした"_s;
}

bool isRefusal(Verdict verdict)
{
    return verdict == Verdict::KeyInvalid || verdict == Verdict::ApiNotEnabled || verdict == Verdict::KeyRestricted;
}

} // namespace KeyCheck
