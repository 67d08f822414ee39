#include "desktop/mediacontrol.h"

#include "context/windowcontext.h"
#include "ui/guard.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

MediaControl::MediaControl(WindowContext& context, PlayerArea& player, PlaylistArea& playlist,
                           QObject* parent)
    : QObject(parent), m_context(context), m_player(player), m_playlist(playlist)
{
    connect(&player, &PlayerArea::playbackStarting, this, [this] {
        m_playing = true;
        m_stopAsked = false;
        Q_EMIT changed();
    });
    connect(&player, &PlayerArea::rowStarted, this, [this](int index, const VideoRow& row) {
        m_current = MprisTrack::metadataOf(index, row, m_context.site());
        Q_EMIT changed();
    });
    // Following the player, the row is as long as its video.
    connect(&player, &PlayerArea::lengthFollowed, this, [this](int seconds) {
        if (!m_current)
            return;
        m_current->lengthUs = qint64(seconds) * MprisTrack::kMicroseconds;
        Q_EMIT changed();
    });
    connect(&player, &PlayerArea::playbackEnded, this, [this] {
        m_playing = false;
        m_stopAsked = false;
        m_current.reset();
        Q_EMIT changed();
        // A Play that came after the stop starts once the stopped list is over.
        if (m_playQueued)
            startQueuedPlay();
    });
    connect(&player, &PlayerArea::pausedChanged, this, &MediaControl::changed);
    connect(&player, &PlayerArea::playChoicesChanged, this, &MediaControl::changed);
    connect(&player, &PlayerArea::volumeChanged, this, &MediaControl::changed);
    connect(&player, &PlayerArea::positionJumped, this, [this] {
        if (m_playing && m_current)
            Q_EMIT seeked(positionUs());
    });
    connect(&playlist, &PlaylistArea::rowsChanged, this, &MediaControl::changed);
    // A step that starts or ends locks or frees the start button, and Play with it.
    connect(&context.gate, &StepGate::changed, this, &MediaControl::changed);
    // The selection names the row Play would start, and in the mode
    // "選択動画のみ再生" whether Play can start.
    if (auto* list = qobject_cast<QTreeWidget*>(playlist.lvItiran()))
        connect(list, &QTreeWidget::itemSelectionChanged, this, &MediaControl::changed);
    if (auto* onlySelected = qobject_cast<QAbstractButton*>(player.rdo3()))
        connect(onlySelected, &QAbstractButton::toggled, this, &MediaControl::changed);
    // Modal windows coming and going, and the main window's lock, change what
    // the controls may do.
    if (qApp)
        qApp->installEventFilter(this);
}

bool MediaControl::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        if (watched->isWidgetType()) {
            const auto* w = static_cast<const QWidget*>(watched);
            if (w->isWindow() && w->isModal())
                Q_EMIT changed();
        }
        break;
    case QEvent::EnabledChange:
        if (watched == m_player.b1()->window())
            Q_EMIT changed();
        break;
    default:
        break;
    }
    return false;
}

bool MediaControl::takesInput() const
{
    // The main window is the one that holds the player's controls.
    return !QApplication::activeModalWidget() && m_player.b1()->window()->isEnabled();
}

MediaGate::Abilities MediaControl::abilities() const
{
    MediaGate::WindowState state;
    state.takesInput = takesInput();
    state.playing = m_playing;
    state.startEnabled = m_player.startEnabled();
    state.rowCount = m_playlist.rowCount();
    state.selectedOnly = m_player.playMode() == int(PlaybackPlan::Mode::SelectedOnly);
    state.rowSelected = m_playlist.selectedRow() >= 0;
    state.skipEnabled = m_player.skipEnabled();
    state.seekEnabled = m_player.seekEnabled();
    return MediaGate::abilitiesOf(state);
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

bool MediaControl::takesLoopStatus(const QString& status) const
{
    return takesInput() && (status != u"Track" || m_playlist.rowCount() > 0);
}

void MediaControl::setLoopStatus(const QString& status)
{
    if (takesLoopStatus(status))
        guarded([&] { m_player.setLoopStatus(status); });
}

double MediaControl::volume() const
{
    return MprisTrack::volumeOf(m_player.volume());
}

bool MediaControl::canQuit() const
{
    return !QApplication::activeModalWidget();
}

void MediaControl::setVolume(double volume)
{
    if (!takesVolume())
        return;
    if (const std::optional<int> level = MprisTrack::levelOf(volume))
        guarded([&] { m_player.setVolume(*level); });
}

bool MediaControl::paused() const
{
    return m_playing && m_player.paused();
}

qint64 MediaControl::positionUs() const
{
    if (!m_playing)
        return 0;
    return MprisTrack::shownPositionUs(m_player.timeBarPosition(),
                                       m_current ? m_current->lengthUs : std::nullopt);
}

void MediaControl::play()
{
    // Nothing behind a modal window, and nothing that would only bring up a
    // box (no rows, no selected row to play alone): the desktop gets none.
    if (!canPlay())
        return;
    if (m_playing && !m_stopAsked) {
        guarded([&] { m_player.resume(); });
        return;
    }
    // A Play after a Pause that waits for the list: the list starts playing.
    m_pauseQueued = false;
    if (m_playQueued)
        return;
    // The list plays inside the start handler; the caller (a bus call that
    // waits for its answer, a key press) must not wait for the whole list.
    // Until it starts, it is taken: a Stop sent right after it stops it, a
    // Pause has it start paused.
    m_playQueued = true;
    if (!m_playing)
        startQueuedPlay();
}

void MediaControl::startQueuedPlay()
{
    QTimer::singleShot(0, this, [this] {
        if (!std::exchange(m_playQueued, false))
            return;
        const bool pauseFirst = std::exchange(m_pauseQueued, false);
        if (m_playing || !canPlay())
            return;
        // Taken by the list's first look at what came, before its first row.
        if (pauseFirst)
            QMetaObject::invokeMethod(this, &MediaControl::pause, Qt::QueuedConnection);
        guarded([&] { m_player.playFromDesktop(); });
    });
}

void MediaControl::pause()
{
    if (m_playQueued && takesInput()) {
        m_pauseQueued = true;
        return;
    }
    if (canPause())
        guarded([&] { m_player.pause(); });
}

void MediaControl::stop()
{
    m_playQueued = false;
    m_pauseQueued = false;
    if (m_playing && m_player.stopEnabled() && takesInput()) {
        // The list ends when its loop sees this; what comes meanwhile
        // comes after the stop.
        m_stopAsked = true;
        guarded([&] { m_player.b2Click(); });
    }
}

void MediaControl::playPause()
{
    if (m_playing && !m_stopAsked)
        togglePause();
    else if (m_playQueued && takesInput())
        m_pauseQueued = !m_pauseQueued;
    else
        play();
}

void MediaControl::togglePause()
{
    if (canPause())
        guarded([&] { m_player.togglePause(); });
}

void MediaControl::next()
{
    if (canGoNext())
        guarded([&] { m_player.bSKIPClick(); });
}

void MediaControl::seek(qint64 offsetUs)
{
    if (canSeek() && m_current)
        moveBarTo(MprisTrack::seekTarget(m_player.timeBarPosition(), m_player.timeBarMaximum(),
                                         offsetUs));
}

void MediaControl::setPosition(const QString& trackId, qint64 positionUs)
{
    // A position meant for another row (the list moved on meanwhile) is dropped.
    if (!canSeek() || !m_current || trackId != m_current->trackId)
        return;
    if (const std::optional<int> target =
            MprisTrack::positionTarget(m_player.timeBarMaximum(), m_current->lengthUs, positionUs))
        moveBarTo(*target);
}

void MediaControl::moveBarTo(int seconds)
{
    // Moved as the user's drag: the bar's own move tells the desktop.
    if (!m_player.seekEnabled() || seconds == m_player.timeBarPosition())
        return;
    guarded([&] { m_player.dragTimeBar(seconds); });
}
