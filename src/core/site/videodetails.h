#pragma once

#include <QString>

// What the add takes from the Data API's videos reply, cut out by markers.
struct VideoDetails
{
    QString title;        // trimmed and entity-decoded
    QString videoId;      // trimmed
    QString channelTitle;
    QString channelId;
    QString duration;     // whole seconds as digits, or empty when unreadable
};

namespace VideoDetailsScan {

VideoDetails scanReply(const QString& reply);

// ISO 8601 days, hours, minutes and seconds ("PT4M13S", "P1DT2H3M4S") as
// whole seconds ("253", "93784"); days count only as the leading "P<n>D";
// a letter H, M or S without digits before it gives empty; a total past
// kLongestLength is held at it.
QString durationSeconds(const QString& iso);

} // namespace VideoDetailsScan
