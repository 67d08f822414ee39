// The search reply scan and the request it leads to.
#include "fuzzsupport.h"

#include "config/playlistfile.h"
#include "site/resultline.h"
#include "site/searchscan.h"
#include "site/siteaddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = fuzz::text(data, size);

    QStringList records;
    const int added = SearchScan::scanReply(reply, records, 7);
    FUZZ_CHECK(added == records.size() && added <= 7);
    for (const QString& record : std::as_const(records))
        FUZZ_CHECK(record.count(u'\t') >= 1);

    // Whatever the reply names as the next page, the request keeps its own
    // parameters: the token cannot add or replace one.
    const QString token = SearchScan::nextPageToken(reply);
    const QString query = SearchScan::searchQuery(reply.left(64), QStringLiteral("key"),
                                                  QStringLiteral("relevance"),
                                                  QStringLiteral("any"), token);
    FUZZ_CHECK(query.split(u'&').size() == (token.isEmpty() ? 7 : 8));
    FUZZ_CHECK(!query.contains(u'#') && !query.contains(u' '));

    const QString encoded = SearchScan::encodeKeyword(SearchScan::joinKeyword(reply.left(256)));
    for (const QChar c : encoded) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                           (c >= u'0' && c <= u'9') || QStringLiteral("*@._-$!'()+%").contains(c);
        FUZZ_CHECK(plain);
    }
    // The drop-down's second line is one line, whatever the replies hold.
    const auto snippets = ResultLine::readSearchReply(reply);
    const auto lengths = ResultLine::readLengths(reply);
    for (auto it = lengths.cbegin(); it != lengths.cend(); ++it)
        FUZZ_CHECK(it.value() >= 0 && it.value() <= kLongestLength);
    for (auto it = snippets.cbegin(); it != snippets.cend(); ++it) {
        const QString line = ResultLine::secondLine(it->channel, lengths.value(it.key(), -1), it->published);
        for (const QChar c : line)
            FUZZ_CHECK(c.unicode() >= 0x20);
    }

    // The lengths request keeps its own parameters whatever IDs the scan found.
    QStringList ids;
    for (const QString& record : std::as_const(records))
        ids << record.section(u'\t', -1);
    const QString lengthsAddress =
        SiteAddress(QStringLiteral("h"), QStringLiteral("h"), QStringLiteral("api")).apiVideoLengths(ids, QStringLiteral("k"));
    FUZZ_CHECK(lengthsAddress.count(u'&') == 2 && !lengthsAddress.contains(u'#'));
    return 0;
}
