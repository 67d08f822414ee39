#include "rules/mpristrack.h"

#include "site/siteaddress.h"
#include "text/toolstd.h"

#include <algorithm>
#include <cmath>

namespace MprisTrack {

namespace {

QString escapedElement(const QString& text)
{
    QString out;
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += QChar(c);
        else
            out += u'_' + QString::number(c, 16).rightJustified(2, u'0');
    }
    return out;
}

} // namespace

QString trackIdOf(int rowIndex, const QString& videoId)
{
    // Not under /org/mpris: that tree belongs to the media player standard.
    return QStringLiteral("/io/github/pocoplay/Track/r%1_").arg(std::max(rowIndex, 0)) +
           escapedElement(videoId);
}

Metadata metadataOf(int rowIndex, const VideoRow& row, const SiteAddress& site)
{
    Metadata m;
    m.trackId = trackIdOf(rowIndex, row.videoId);
    m.title = row.title;
    m.artists = QStringList{row.channelName};
    if (const std::optional<int> seconds = parseWholeNumber(trimText(row.duration));
        seconds && *seconds >= 0)
        m.lengthUs = qint64(*seconds) * kMicroseconds;
    m.url = site.watchPage(row.videoId);
    m.artUrl = site.videoPicture(row.videoId);
    return m;
}

QString playbackStatus(bool playing, bool paused)
{
    if (!playing)
        return QStringLiteral("Stopped");
    return paused ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

QString loopStatus(int mode, bool repeat)
{
    if (!repeat)
        return QStringLiteral("None");
    return mode == 3 ? QStringLiteral("Track") : QStringLiteral("Playlist");
}

std::optional<LoopChoice> loopChoice(const QString& loopStatus, int ownMode)
{
    if (loopStatus == u"None")
        return LoopChoice{ownMode, false};
    if (loopStatus == u"Track")
        return LoopChoice{3, true};
    if (loopStatus == u"Playlist")
        return LoopChoice{ownMode == 3 ? 2 : ownMode, true};
    return std::nullopt;
}

double volumeOf(int level)
{
    return std::clamp(level, 0, 100) / 100.0;
}

std::optional<int> levelOf(double volume)
{
    if (std::isnan(volume))
        return std::nullopt;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
}

int seekTarget(int position, int maximum, qint64 offsetUs)
{
    // Offsets come from the desktop: any 64-bit value, so nothing may overflow.
    const quint64 magnitude = offsetUs >= 0 ? quint64(offsetUs) : quint64(-(offsetUs + 1)) + 1;
    const auto whole = static_cast<qint64>(magnitude / kMicroseconds +
                                           (magnitude % kMicroseconds >= kMicroseconds / 2));
    const qint64 seconds = offsetUs >= 0 ? whole : -whole;
    const qint64 target = std::clamp<qint64>(qint64(position) + seconds, 0, std::max(maximum, 0));
    return static_cast<int>(target);
}

std::optional<int> positionTarget(int maximum, const std::optional<qint64>& lengthUs, qint64 positionUs)
{
    if (positionUs < 0 || (lengthUs && positionUs > *lengthUs))
        return std::nullopt;
    const qint64 seconds = positionUs / kMicroseconds;
    if (seconds > maximum)
        return std::nullopt;
    return static_cast<int>(seconds);
}

qint64 shownPositionUs(int barPosition, const std::optional<qint64>& lengthUs)
{
    const qint64 us = qint64(std::max(barPosition, 0)) * kMicroseconds;
    return lengthUs ? std::min(us, std::max<qint64>(*lengthUs, 0)) : us;
}

} // namespace MprisTrack
