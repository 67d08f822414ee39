#include "desktop/mediacontrol.h"

#include "context/windowcontext.h"
#include "ui/guard.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"

#include <QTimer>
#include <QTreeWidget>

#include <utility>

MediaControl::MediaControl(WindowContext& context, PlayerArea& player, PlaylistArea& playlist,
                           QObject* parent)
    : QObject(parent), m_context(context), m_player(player), m_playlist(playlist)
{
    connect(&player, &PlayerArea::playbackStarting, this, [this] {
        m_playing = true;
        Q_EMIT changed();
    });
    connect(&player, &PlayerArea::rowStarted, this, [this](int index, const VideoRow& row) {
        m_current = MprisTrack::metadataOf(index, row, m_context.site());
        Q_EMIT changed();
    });
    connect(&player, &PlayerArea::playbackEnded, this, [this] {
        m_playing = false;
        m_current.reset();
        Q_EMIT changed();
    });
    connect(&player, &PlayerArea::pausedChanged, this, &MediaControl::changed);
    connect(&player, &PlayerArea::playChoicesChanged, this, &MediaControl::changed);
    connect(&player, &PlayerArea::volumeChanged, this, &MediaControl::changed);
    connect(&playlist, &PlaylistArea::rowsChanged, this, &MediaControl::changed);
    // The selection names the row Play would start.
    if (auto* rows = qobject_cast<QTreeWidget*>(playlist.lvItiran()))
        connect(rows, &QTreeWidget::itemSelectionChanged, this, &MediaControl::changed);
}

std::optional<MprisTrack::Metadata> MediaControl::shown() const
{
    if (m_current)
        return m_current;
    const std::optional<int> next = m_player.nextStartRow();
    if (!next)
        return std::nullopt;
    return MprisTrack::metadataOf(*next, m_playlist.row(*next), m_context.site());
}

QString MediaControl::loopStatus() const
{
    return m_player.loopStatus();
}

bool MediaControl::setLoopStatus(const QString& status)
{
    bool known = true;
    guarded([&] { known = m_player.setLoopStatus(status); });
    return known;
}

double MediaControl::volume() const
{
    return MprisTrack::volumeOf(m_player.volume());
}

void MediaControl::setVolume(double volume)
{
    if (const std::optional<int> level = MprisTrack::levelOf(volume))
        guarded([&] { m_player.setVolume(*level); });
}

bool MediaControl::paused() const
{
    return m_playing && m_player.paused();
}

bool MediaControl::canPlay() const
{
    return m_playlist.rowCount() > 0;
}

qint64 MediaControl::positionUs() const
{
    return m_playing ? qint64(m_player.timeBarPosition()) * MprisTrack::kMicroseconds : 0;
}

void MediaControl::play()
{
    if (m_playing) {
        guarded([&] { m_player.resume(); });
        return;
    }
    // With no rows there is nothing to play: the desktop gets no message box.
    if (m_playQueued || !canPlay() || !m_player.startEnabled())
        return;
    // The list plays inside the start handler; the caller (a bus call that
    // waits for its answer, a key press) must not wait for the whole list.
    // Until it starts, it is taken: a Stop sent right after it stops it.
    m_playQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (!std::exchange(m_playQueued, false))
            return;
        if (!m_playing && m_player.startEnabled())
            guarded([&] { m_player.playFromDesktop(); });
    });
}

void MediaControl::pause()
{
    if (m_playing)
        guarded([&] { m_player.pause(); });
}

void MediaControl::stop()
{
    m_playQueued = false;
    if (m_playing && m_player.stopEnabled())
        guarded([&] { m_player.b2Click(); });
}

void MediaControl::playPause()
{
    if (m_playing)
        togglePause();
    else
        play();
}

void MediaControl::togglePause()
{
    if (m_playing)
        guarded([&] { m_player.togglePause(); });
}

void MediaControl::next()
{
    if (m_playing && m_player.skipEnabled())
        guarded([&] { m_player.bSKIPClick(); });
}

void MediaControl::seek(qint64 offsetUs)
{
    if (m_playing && m_current)
        moveBarTo(MprisTrack::seekTarget(m_player.timeBarPosition(), m_player.timeBarMaximum(),
                                         offsetUs));
}

void MediaControl::setPosition(const QString& trackId, qint64 positionUs)
{
    // A position meant for another row (the list moved on meanwhile) is dropped.
    if (!m_playing || !m_current || trackId != m_current->trackId)
        return;
    if (const std::optional<int> target =
            MprisTrack::positionTarget(m_player.timeBarMaximum(), positionUs))
        moveBarTo(*target);
}

void MediaControl::moveBarTo(int seconds)
{
    if (!m_player.seekEnabled() || seconds == m_player.timeBarPosition())
        return;
    guarded([&] { m_player.dragTimeBar(seconds); });
    Q_EMIT seeked(qint64(m_player.timeBarPosition()) * MprisTrack::kMicroseconds);
}
