#pragma once

#include <QString>

// What one videos request with a key says about it.
namespace KeyCheck {

// A video the site will keep: its ID costs the same whatever it names.
inline constexpr char16_t kKnownVideoId[] = u"jNQXAC9IVRw";

enum class Verdict {
    Accepted,
    KeyInvalid,
    ApiNotEnabled,
    KeyRestricted,
    QuotaExceeded,
    RateLimited, // too many requests of late: the key itself may be fine
    Unanswered, // no reply: no connection, a time-out, a TLS failure
    Unknown,    // a reply that says neither yes nor why not
};

// A reply with a status in 200-299.
Verdict ofReply(const QString& body);
// A failed request; status 0 when no reply came.
Verdict ofFailure(int status, const QString& body);
// What the window shows beside the key; status names an unknown refusal.
QString text(Verdict verdict, int status = 0);
// The API said no to the key itself: a search with it would fail. A spent
// quota is not that (the key works again the next day), nor no answer.
bool isRefusal(Verdict verdict);

} // namespace KeyCheck
