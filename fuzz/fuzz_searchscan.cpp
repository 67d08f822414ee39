// The search reply scan and the request it leads to.
#include "fuzzsupport.h"

#include "site/searchscan.h"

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
    return 0;
}
