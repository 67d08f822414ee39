#pragma once

#include <QString>
#include <QStringList>

// The keyword search as plain text work: the request's parameters and the
// scan of a reply. Replies are cut apart by fixed markers, not parsed.
namespace SearchScan {

inline constexpr int kMaxRecords = 200;
// Pages of 50 that 200 results need, with room for pages of few results.
inline constexpr int kMaxPages = 40;

// The order and duration values for the positions of the two boxes
// (-1: none selected).
QString orderValue(int index);
QString durationValue(int index);

// The keyword trimmed, with every half-width and full-width blank a "+".
QString joinKeyword(const QString& text);
// UTF-8 bytes: letters, digits and * @ . _ - $ ! ' ( ) kept, a space as "+",
// every other byte as %XX (so a joining "+" goes out as %2B).
QString encodeKeyword(const QString& keyword);
// The parameters after "search?", in their fixed order; pageToken only when
// not empty.
QString searchQuery(const QString& keyword, const QString& apiKey, const QString& order,
                    const QString& duration, const QString& pageToken = {});

// The next page's token, trimmed; empty on the last page.
QString nextPageToken(const QString& reply);
// Appends a "title<TAB>id" record for every result with both, until
// `records` holds `limit`. Returns how many it appended.
int scanReply(const QString& reply, QStringList& records, int limit = kMaxRecords);

} // namespace SearchScan
