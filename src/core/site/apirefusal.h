#pragma once

#include <QString>
#include <QStringList>

// Why the Data API refused a request, as its error reply says:
//   {"error": {"code": 403, "message": "...",
//              "errors": [{"domain": "youtube.quota", "reason": "quotaExceeded", ...}],
//              "status": "PERMISSION_DENIED",
//              "details": [{"@type": "...ErrorInfo", "reason": "SERVICE_DISABLED", ...}]}}
// The reasons under "errors" come first; newer replies name a reason under
// "details" too, which says more where "errors" only says badRequest.
enum class ApiRefusal {
    None,          // not an error reply, or no reason that concerns the key
    KeyInvalid,    // keyInvalid, keyExpired, API_KEY_INVALID
    ApiNotEnabled, // accessNotConfigured, SERVICE_DISABLED
    KeyRestricted, // ipRefererBlocked, API_KEY_*_BLOCKED
    QuotaExceeded, // quotaExceeded, dailyLimitExceeded
};

namespace ApiRefusalReply {

// Every reason the reply names, in that order; empty for any other text.
QStringList reasons(const QString& body);
// The first reason that concerns the key.
ApiRefusal refusalOf(const QString& body);
// The second line a failed search adds to its message; empty for None.
QString searchNote(ApiRefusal refusal);
// The same for any other request of the API: the quota is the key's, not
// the search's alone.
QString requestNote(ApiRefusal refusal);
// The message of a search whose first page failed, given the reply's body
// (empty when no reply came).
QString searchFailureMessage(const QString& errorBody);

} // namespace ApiRefusalReply
