#pragma once

#include "rules/mediagate.h"
#include "rules/mpristrack.h"

#include <QObject>

#include <optional>

class PlayerArea;
class PlaylistArea;
class WindowContext;

// What the desktop's media controls (the shell's widget over the bus, the
// keyboard's media keys) see of the player and do with it. Every action goes
// through the player's own handlers, and only where its control takes input:
// behind a modal window of the program, or while the main window takes no
// input, nothing acts and the controls are told so.
class MediaControl final : public QObject
{
    Q_OBJECT
public:
    MediaControl(WindowContext& context, PlayerArea& player, PlaylistArea& playlist,
                 QObject* parent);

    bool playing() const { return m_playing; }
    // The row that plays stands paused (by the user or inside the page).
    bool paused() const;
    // The window takes input: no modal window of the program is open and
    // the main window is not locked.
    bool takesInput() const;
    // What the controls may do now: a row plays, so it can be paused; the
    // list starts where the start button would start it without a box.
    bool canPause() const { return abilities().canPause; }
    bool canPlay() const { return abilities().canPlay; }
    bool canGoNext() const { return abilities().canGoNext; }
    bool canSeek() const { return abilities().canSeek; }
    // The row that plays, or none.
    const std::optional<MprisTrack::Metadata>& current() const { return m_current; }
    // A row plays (a list that starts has none yet).
    bool rowPlays() const { return m_playing && m_current; }
    // What the desktop shows: the row that plays, or while none does the
    // row Play would start; none only without rows.
    std::optional<MprisTrack::Metadata> shown() const;
    // Repeat as the desktop names it, and its write.
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    // The player's volume, 0.0 to 1.0, and its write.
    double volume() const;
    void setVolume(double volume);
    // Whether such a write is taken now: only where the window takes input,
    // and Track only with a row to repeat. The desktop is told of one that
    // is not (unlike a call, which says nothing back), so a command line
    // does not report a change that never came.
    bool takesVolume() const { return takesInput(); }
    bool takesLoopStatus(const QString& status) const;
    // The desktop's Quit acts as the window's close box, which a modal
    // window of the program holds off as well.
    bool canQuit() const;
    qint64 positionUs() const;

    // Goes on with a paused row; with none playing, starts at the row a stop
    // ended, otherwise as the start button does; the list plays once this
    // has returned.
    void play();
    void pause();
    void stop();
    // Pause or go on while a row plays, else play.
    void playPause();
    // Pause or go on; nothing while no list plays (the window's own keys).
    void togglePause();
    void next();
    // Moves the time bar as the user's drag does; seeked() tells where.
    void seek(qint64 offsetUs);
    void setPosition(const QString& trackId, qint64 positionUs);

Q_SIGNALS:
    // Something the controls show changed: playing, the row, the list's rows,
    // what they may do.
    void changed();
    // The position jumped other than by the clock (a seek, the user's move
    // of the bar, the row started again); where it landed.
    void seeked(qint64 positionUs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MediaGate::Abilities abilities() const;
    void moveBarTo(int seconds);
    void startQueuedPlay();

    WindowContext& m_context;
    PlayerArea& m_player;
    PlaylistArea& m_playlist;
    bool m_playing = false;
    // A Play taken and not yet started; a Stop after it takes it back.
    bool m_playQueued = false;
    // A Pause (or PlayPause) after that Play: the list starts paused.
    bool m_pauseQueued = false;
    // A Stop taken by the list that plays, which has not ended yet.
    bool m_stopAsked = false;
    std::optional<MprisTrack::Metadata> m_current;
};
