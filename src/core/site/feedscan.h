#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class XmlDocument;

// The channel feeds (Atom): the latest upload date of a channel, and the
// program's own page that lists a feed.
namespace FeedScan {

// "2016-03-20T09:15:00+00:00" -> "2016/03/20"; empty without a "T".
QString dateOf(const QString& published);

// The latest date among the root's "entry" children, or none. A reply that
// is not well-formed XML counts as a feed without dates.
std::optional<QString> latestDate(XmlDocument& document, const QString& reply);

// The page for a parsed feed, lines ended by CR LF.
QString feedPage(const QString& channelName, const XmlDocument& document);
// The page's bytes and the encoding they are in: code page 932 as the page
// declares, or UTF-8 (declared so) when a character does not fit. The
// caller takes the charset from here, never from the page's text, which
// holds the feed's titles.
struct EncodedPage
{
    QByteArray bytes;
    QByteArray charset; // "Shift_JIS" or "UTF-8"
};
EncodedPage encodeFeedPage(const QString& page);

// Whole lines in ascending order, ignoring case, under the user's locale.
void sortLines(QStringList& lines);

} // namespace FeedScan
