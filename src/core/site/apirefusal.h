#pragma once

#include <QString>
#include <QStringList>

class HttpError;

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
    QuotaExceeded, // quotaExceeded, dailyLimitExceeded; a rate limit of a day (429)
    RateLimited,   // rateLimitExceeded and the like, of a minute: asked again later it passes
};

// What became of a request of the API that failed, as far as the user can
// act on it: the network's fault, or the API's answer.
enum class RequestFailure {
    NoConnection, // no name, no route, or the host refused the connection
    TimedOut,     // no answer, or no end of it, in time
    Refused,      // the API's error reply: a reason that concerns the key, or a 4xx naming any
    Other,        // a server error, a broken connection, TLS, an answer not the API's
};

namespace ApiRefusalReply {

// Every reason the reply names, in that order; empty for any other text.
QStringList reasons(const QString& body);
// The first reason that concerns the key; a rate limit only when the reply
// names none such, and then the day's quota when the limit is a day's
// ("Search Queries per day", quota_limit SearchQueriesPerDay).
ApiRefusal refusalOf(const QString& body);
// The same for a failed request: a 429 that names no reason of ours is a
// rate limit too.
ApiRefusal refusalOf(const HttpError& error);
// The second line a failed search adds to its message; empty for None.
QString searchNote(ApiRefusal refusal);
// The same for any other request of the API: the quota is the key's, not
// the search's alone.
QString requestNote(ApiRefusal refusal);
// The second line of a search the API refused for a reason not its own.
QString refusedNote();
// How `error` came about; a new reason of the API (a new quota, a rate
// limit) is a row of the reasons' table and a note, not a kind.
RequestFailure failureOf(const HttpError& error);
// The message of a search whose first page failed so (its body read with
// ErrorBody::Keep): a first line that the search failed, a second that says
// why where it can.
QString searchFailureMessage(const HttpError& error);

} // namespace ApiRefusalReply
