#pragma once

#include "config/playlistfile.h"
#include "rules/failingrows.h"
#include "rules/playbackplan.h"
#include "rules/stepgate.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

class InputOverlay;
class Navigator;
class PendingAnswer;
class PlaylistArea;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;
class TimeBar;
class WindowContext;

// Player mode: the mode choice, repeat, start, stop, pause, skip, the time bar and
// the overlay over the pane, and the loop that plays the list's rows in the
// site's embedded player; also the check of the shown video in that player.
class PlayerArea final : public QObject
{
    Q_OBJECT
public:
    PlayerArea(WindowContext& context, Navigator& navigator, PlaylistArea& playlist, QObject* parent);
    ~PlayerArea() override;

    // The controls, for the main window's layout.
    QWidget* GroupBox1() const;
    QWidget* rdo1() const;
    QWidget* rdo2() const;
    QWidget* rdo3() const;
    QWidget* chkRepeat() const;
    QWidget* b1() const;
    QWidget* b2() const;
    // Pauses the row that plays and goes on with it; its caption says which.
    QWidget* bPause() const;
    QWidget* bSKIP() const;
    QWidget* TrackBar1() const;
    // Elapsed and total time of the bar, beside it.
    QWidget* lblTime() const;
    QWidget* bMvCeck() const;
    QWidget* Label5() const;
    QWidget* NkTransparent1() const;
    // Its keyboard stops (not the overlay, which only takes the mouse), for the window's Tab order (which reads them by
    // where they are shown).
    QList<QWidget*> tabChain() const;

    void b1Click();
    // Enter or a double-click on a row: as the start button in the mode
    // "選択動画から再生", from that row, where the button takes a click now.
    void playFromRow(int index);
    void b2Click();
    void bPauseClick();
    void bSKIPClick();
    void TrackBar1Change();
    // Plays the list and returns at its end. Its rows run on the clock, so
    // a box a handler opens meanwhile holds neither the row's time nor the
    // next row.
    void main_proc2();
    void bMvCeckClick();

    // The choices kept between runs: 1, 2 or 3, and repeat. The mode kept is
    // the user's own: not one a repeat of the desktop borrowed, which needs
    // a selected row the next run has not.
    int playMode() const;
    void setPlayMode(int mode);
    int keptPlayMode() const { return m_ownMode; }
    bool repeat() const;
    void setRepeat(bool on);

    // The start state of the controls.
    void reset();
    // A list that plays locks the choices and unlocks stop, skip and the
    // bar; any step locks the start and the check, which would run in it.
    void setLocked(const StepGate::Locks& locks);
    bool mblnMoveing() const { return m_playing; }
    bool mblnMoveFlg() const { return m_moved; }
    // Keeps the overlay over the pane while a list plays.
    void followPane();

    // What the desktop's media controls drive, as the user would: whether
    // the start, stop and skip buttons and the time bar take input now, the
    // bar in seconds, and a move of the bar that counts as the user's drag.
    bool startEnabled() const;
    bool stopEnabled() const;
    bool skipEnabled() const;
    bool seekEnabled() const;
    int timeBarPosition() const;
    int timeBarMaximum() const;
    void dragTimeBar(int seconds);

    // The pause of the row that plays: the row holds its place, its video
    // pauses in the player page, and going on plays it on from there. Only
    // while a list plays; between two rows the next row starts paused.
    // paused() is also true while the page's own player stands paused.
    bool paused() const;
    void pause();
    void resume();
    void togglePause();
    // Play as the desktop asks it (the bus, the media keys): a paused row
    // goes on; a list a stop ended starts again at the row it stopped at,
    // otherwise as the start button.
    void playFromDesktop();
    // The row Play of the desktop would start while no list plays (none
    // without rows), which the desktop's controls show meanwhile.
    std::optional<int> nextStartRow() const;

    // Repeat as the desktop's controls name it (None, Playlist, Track): of
    // the list that plays, else of the choices. A write of it sets the mode
    // and "リピート再生" as the user's clicks would, and None goes back to the
    // mode the user chose. Track with no row selected selects the row the
    // desktop names, so Play can start it. While a list plays it takes the
    // write from the row that plays on: Track repeats that row, Playlist
    // goes on to the end and round, None ends the list at its end (or after
    // that row, where the list was started to play it alone). False for a
    // text that is no loop status.
    QString loopStatus() const;
    bool setLoopStatus(const QString& status);

    // The player's volume, 0 to 100: kept for every row and the next run,
    // set on the player page, and following the page's player when that
    // changes it by itself.
    int volume() const { return m_volume.level(); }
    void setVolume(int level);

    // Ticks of the lists played so far; tests wait on it (from any thread).
    int ticksPlayed() const { return m_ticksPlayed.load(); }

    // One tick of the time bar; tests make it shorter.
    int playbackTickMs = 1000;
    // How long the check waits for the player to say whether the video
    // plays: a slow page and its player get ready in that time.
    int playerCheckWaitMs = 20000;

Q_SIGNALS:
    // Around a list's playback: the window locks and unlocks its controls.
    void playbackStarting();
    void playbackEnded();
    // The title of the row that plays, or empty.
    void statusChanged(const QString& text);
    // A row of the list starts to play; its time bar is set up.
    void rowStarted(int index, const VideoRow& row);
    // The row that plays became paused or plays on.
    void pausedChanged(bool paused);
    // The play mode or "リピート再生" changed.
    void playChoicesChanged();
    void volumeChanged(int level);
    // The bar jumped other than by its clock: the user moved it (a drag
    // once, where it ends), the row that played starts again at 0, or the
    // followed player's time is not where the clock would have put it.
    void positionJumped();
    // Following the player: the row's length is the video's, as the
    // player reports it, not the one its list holds.
    void lengthFollowed(int seconds);

private:
    QRadioButton* modeButton(int mode) const;
    void setTimeBar(int maximum, int position);
    void showTime();
    bool canStartNow() const;
    // `ownMode`: the mode the user chose, where `mode` is one a repeat of
    // the desktop borrowed.
    void startPlayback(PlaybackPlan::Mode mode, PlaybackPlan::Mode ownMode);
    void startFromRow(int index);
    // The steps of the list that plays, each from the event loop: a row
    // starts once what came before it was taken, ticks, ends (and the next
    // one is queued), and the list ends.
    void queueRow(int index, bool newPass);
    void startRow(int index, bool newPass);
    void playTick();
    bool skipAsked();
    void askPlayer();
    void endRow();
    void closeRow();
    void endList();
    // Tells the status bar and the desktop when the shown pause changed.
    void showPause();

    WindowContext& m_context;
    Navigator& m_navigator;
    PlaylistArea& m_playlist;
    QGroupBox* m_GroupBox1;
    QRadioButton* m_rdo1;
    QRadioButton* m_rdo2;
    QRadioButton* m_rdo3;
    QCheckBox* m_chkRepeat;
    QPushButton* m_b1;
    QPushButton* m_b2;
    QPushButton* m_bPause;
    QPushButton* m_bSKIP;
    TimeBar* m_TrackBar1;
    // The playing row's length as its list holds it, for the time label.
    QString m_rowLength;
    QLabel* m_lblTime;
    QPushButton* m_bMvCeck;
    QLabel* m_Label5;
    InputOverlay* m_NkTransparent1;
    // mblnSKIP, as a count: each skip asked moves on one row.
    int m_skips = 0;
    bool m_moved = false;   // mblnMoveFlg
    // Why the list stopped by itself, said once it has ended.
    QString m_failingStop;
    bool m_playing = false; // mblnMoveing
    PlaybackPlan::Mode m_mode = PlaybackPlan::Mode::All; // of the list that plays
    // The list's own mode, where a repeat written meanwhile goes back to
    // (m_mode may be one such a write borrowed).
    PlaybackPlan::Mode m_listMode = PlaybackPlan::Mode::All;
    // The mode the user chose, where a repeat written goes back to; the
    // mode shown may be one such a write borrowed (m_choosing while it
    // sets it).
    int m_ownMode = 1;
    bool m_choosing = false;
    // The list that plays: its hold on the gate, the mode its rows follow
    // and its pass's last row (a repeat written meanwhile changes both once
    // the row that plays ends), the rows that failed, and which list it is
    // (a stale queued row is for another).
    StepGate::Hold m_step;
    PlaybackPlan::Mode m_rowsMode = PlaybackPlan::Mode::All;
    int m_lastRow = -1;
    FailingRows m_failing;
    quint64 m_listNumber = 0;
    QTimer* m_clock;
    bool m_inTick = false; // a tick's own wait (a seek) takes no tick
    // The row that plays and its schedule, while a list plays.
    std::optional<PlaybackPlan::RowSchedule> m_schedule;
    VideoRow m_row;
    int m_rowIndex = -1;
    // What its player said so far, and the question of this tick.
    struct RowHeard
    {
        int error = 0;
        bool played = false;
        bool toldBlocked = false;
        std::optional<int> length; // the followed length told
        std::unique_ptr<PendingAnswer> report;
        QString reportPage; // the player page the question went to
    };
    RowHeard m_heard;
    bool m_shownPaused = false;
    // A pause asked between two rows, for the row about to start.
    bool m_pauseNext = false;
    // The row a stop now would leave: the one that plays, or between two
    // rows the one about to start (-1: none, the list ends there).
    int m_stopRow = -1;
    bool m_dragMoved = false; // the handle moved while the user holds it
    // The row a stop ended, where Play of the desktop starts again.
    std::optional<int> m_stoppedRow;
    std::atomic<int> m_ticksPlayed = 0;
    PlaybackPlan::KeptVolume m_volume;

    // Tests stand in for a list that plays.
    friend class PlayerAreaPeer;
};
