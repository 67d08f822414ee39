// The Data API's error replies: the reasons read from them, the search's
// message and the key check's verdict; and the key list of deploy.ini.
#include "fuzzsupport.h"

#include "base/httpclient.h"
#include "site/apirefusal.h"
#include "config/apikeys.h"
#include "site/keycheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString body = fuzz::text(data, size);
    const QStringList reasons = ApiRefusalReply::reasons(body);
    const ApiRefusal refusal = ApiRefusalReply::refusalOf(body);
    // A refusal only ever comes from a reason the reply names.
    FUZZ_CHECK(refusal == ApiRefusal::None || !reasons.isEmpty());

    // The message holds fixed texts only, never the reply's own words.
    const QString first = QStringLiteral("HTTPアクセスエラー");
    const QString message = ApiRefusalReply::searchFailureMessage(HttpError(QStringLiteral("HTTP 403"), 403, body));
    if (refusal != ApiRefusal::None)
        FUZZ_CHECK(message == first + u'\r' + ApiRefusalReply::searchNote(refusal));
    else if (!reasons.isEmpty())
        FUZZ_CHECK(message == first + u'\r' + ApiRefusalReply::refusedNote());
    else
        FUZZ_CHECK(message == first);

    const KeyCheck::Verdict verdict = KeyCheck::ofFailure(403, body);
    FUZZ_CHECK(verdict != KeyCheck::Verdict::Accepted && verdict != KeyCheck::Verdict::Unanswered);
    FUZZ_CHECK(!KeyCheck::text(verdict, 403).isEmpty());
    const KeyCheck::Verdict replied = KeyCheck::ofReply(body);
    FUZZ_CHECK(replied == KeyCheck::Verdict::Accepted || replied == KeyCheck::Verdict::Unknown);

    // A keys= value read by hand-edited rules comes back the same once written.
    const QStringList keys = ApiKeys::fromIniValue(body);
    FUZZ_CHECK(keys.size() <= ApiKeys::kMaxKeys);
    for (const QString& key : keys)
        FUZZ_CHECK(!key.isEmpty() && !key.contains(u','));
    FUZZ_CHECK(ApiKeys::fromIniValue(ApiKeys::toIniValue(keys)) == keys);
    return 0;
}
