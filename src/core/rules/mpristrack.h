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
    QString artUrl;                 // mpris:artUrl: the video's picture; empty: none

    bool operator==(const Metadata&) const = default;
};

Metadata metadataOf(int rowIndex, const VideoRow& row, const SiteAddress& site);

// PlaybackStatus: Stopped while no list plays, Paused while its row is
// paused (by the user or inside the player page), else Playing.
QString playbackStatus(bool playing, bool paused);

// LoopStatus from the window's choices (the play mode 1, 2 or 3 and
// "リピート再生"): None without repeat; with it, Track in the mode that plays
// only the selected row ("選択動画のみ再生"), which repeats that one row,
// else Playlist.
QString loopStatus(int mode, bool repeat);
struct LoopChoice
{
    int mode = 1;
    bool repeat = false;
    bool operator==(const LoopChoice&) const = default;
};
// What a write of LoopStatus sets, given the mode the user chose
// (`ownMode`: a write may have borrowed another since); none for a text
// that is no loop status. None turns repeat off in the user's
// own mode; Track turns it on in "選択動画のみ再生"; Playlist turns it on in
// the user's own mode, or, where that is "選択動画のみ再生", in
// "選択動画から再生", which starts at the same selected row and then repeats
// the whole list. So None after either leaves the user's choice as it was.
std::optional<LoopChoice> loopChoice(const QString& loopStatus, int ownMode);

// Volume: the site player's level 0 to 100 as 0.0 to 1.0, and back, rounded
// and held to the player's range (a negative volume is silence); none for
// a number that is none (NaN).
double volumeOf(int level);
std::optional<int> levelOf(double volume);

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
