// What the update check reads from outside: an uploads list's newest entry
// (a playlistItems reply) and whether a reply is such a list at all, whether
// a reply is a feed, and Retry-After. The input's first line is a header
// value, the rest the reply.
#include "fuzzsupport.h"

#include "rules/updatecheck.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString all = fuzz::text(data, size);
    const QStringList p = fuzz::parts(all, 2);
    const QString reply = all.mid(p.first().size() + 1);

    // A date is always the ten characters of a row's caption, and only a
    // list gives one.
    if (const std::optional<QString> date = UpdateCheckRules::latestUploadDate(reply)) {
        FUZZ_CHECK(UpdateCheckRules::isUploadsList(reply));
        FUZZ_CHECK(date->size() == 10);
        FUZZ_CHECK(date->at(4) == u'/' && date->at(7) == u'/');
    }
    (void)UpdateCheckRules::isFeed(reply);

    const QDateTime now(QDate(2026, 12, 21), QTime(10, 0, 0), Qt::UTC);
    const QList<QByteArray> headers{"HTTP/1.1 429 Too Many Requests", "Retry-After: " + p.first().toUtf8()};
    if (const std::optional<int> seconds = UpdateCheckRules::retryAfterSeconds(headers, now))
        FUZZ_CHECK(*seconds >= 0 && *seconds <= UpdateCheck::kLongestPauseSeconds);
    return 0;
}
