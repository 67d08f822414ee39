#pragma once

#include "config/playlistfile.h"

#include <QString>
#include <QStringList>

#include <optional>

class SiteAddress;

// What the desktop's media controls are told about the row that plays, and
// how their seeks land on the time bar, apart from the bus.
namespace MprisTrack {

inline constexpr qint64 kMicroseconds = 1000000;

// An object path naming the row: its index and video ID, each character
// outside [A-Za-z0-9] written as _ and two hex digits of its UTF-8 bytes,
// so the same video twice in a list gets two names.
QString trackIdOf(int rowIndex, const QString& videoId);

struct Metadata
{
    QString trackId;                // mpris:trackid, an object path
    QString title;                  // xesam:title
    QStringList artists;            // xesam:artist: the channel name
    std::optional<qint64> lengthUs; // mpris:length; none without a readable length
    QString url;                    // xesam:url: the watch page

    bool operator==(const Metadata&) const = default;
};

Metadata metadataOf(int rowIndex, const VideoRow& row, const SiteAddress& site);

// PlaybackStatus: Stopped while no list plays, Paused while its row is
// paused (by the user or inside the player page), else Playing.
QString playbackStatus(bool playing, bool paused);

// Where a relative seek of offsetUs lands on a bar at `position` of
// `maximum` (seconds, rounded to the nearest): never before 0, and past the
// end at the end, which moves on as a drag to the end does.
int seekTarget(int position, int maximum, qint64 offsetUs);

// Where an absolute move lands, or none when it must be ignored: a negative
// position, or one past the row's length (past the bar's end without one).
std::optional<int> positionTarget(int maximum, const std::optional<qint64>& lengthUs, qint64 positionUs);

// The position the desktop reads at a bar's second: the slot runs 3 s past
// the video, but the position never goes past the row's length.
qint64 shownPositionUs(int barPosition, const std::optional<qint64>& lengthUs);

} // namespace MprisTrack
