#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

// What the result box shows under each title: the channel, the length and
// the upload date. The channel and the date come with the search reply, the
// lengths with one videos request a page; both replies are read as JSON,
// beside the marker scan that finds the results themselves.
namespace ResultLine {

// A real page of 50 results is some 60 KB: a reply far past that is not
// parsed (it would take many times its size as a document).
inline constexpr qsizetype kMaxReplyChars = 4 * 1024 * 1024;

struct Snippet
{
    QString title;       // as the channel: what the box shows of the result
    QString channel;     // entities decoded, line breaks as blanks, trimmed
    QDateTime published; // UTC; invalid when the reply gives none
};

// The results of a search reply by video ID (trimmed); empty when the reply
// is no JSON object with "items".
QHash<QString, Snippet> readSearchReply(const QString& reply);
// Whole seconds of each video of a videos reply (part=contentDetails) by ID;
// a video without a readable length is left out.
QHash<QString, qint64> readLengths(const QString& reply);

// "channel・0:04:13・2026/11/30", each part left out when it is not known
// (an empty channel, seconds <= 0, an invalid date); the date is the
// user's own (local) one.
QString secondLine(const QString& channel, qint64 seconds, const QDateTime& published);

// The status bar's word after a search: "200 件", or, with no results,
// "見つかりませんでした: <keyword>".
QString outcome(int count, const QString& keyword);

} // namespace ResultLine
