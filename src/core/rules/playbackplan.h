#pragma once

#include <QString>

#include <optional>

// The plain rules of player mode, apart from the window.
namespace PlaybackPlan {

enum class Mode { All = 1, FromSelected = 2, SelectedOnly = 3 };

struct Bounds
{
    int first = 0;
    int last = -1;
};

// The rows of the first pass. Later passes of All and FromSelected start at
// row 0; SelectedOnly plays its row again.
Bounds firstPass(Mode mode, int selectedRow, int rowCount);

// The time bar's maximum for a row: its length in seconds plus 3, where an
// unreadable length counts as 3, a negative one as 0 and one past
// kLongestLength (32 bits or more included) as kLongestLength.
int slotTicks(const QString& lengthText);

// What the player page said of the site's player at one moment.
struct PlayerReport
{
    QString videoId; // the video the page's player plays
    QString token;   // the page's mark of the navigation it came from
    bool ready = false;
    std::optional<int> state; // -1 unstarted, 0 ended, 1 playing, 2 paused, 3 buffering, 5 cued
    int error = 0;            // the player's error code (2, 5, 100, 101, 150, 153), 0 for none
    double currentTime = -1;
    double duration = -1;
    int volume = -1; // the player's volume 0 to 100, -1 when it did not say
    // The site would not start the video by itself (the browser's autoplay
    // rules): it waits for a click in the player.
    bool autoplayBlocked = false;
};
// The page's JSON text; none when it is not one (no player page, a page
// that is not ours) or when its state is a number the player never gives.
std::optional<PlayerReport> parsePlayerReport(const QString& json);

// Whether a report is about the row it was asked for: the row's video, in
// the player page handed over for that row (the pane's mark of it). Every
// player page has the same address, so right after a row's page was handed
// over the page before may still answer, about its own video; such an
// answer, or one of a page that names no video or mark, belongs to no row.
bool reportBelongs(const PlayerReport& report, const QString& videoId, const QString& pageToken);

// A time as the time bar's label shows it: m:ss under an hour, h:mm:ss from
// an hour on (hours not folded into days); a negative time shows as 0:00.
QString clockText(int seconds);
// The label beside the bar: "elapsed / total", each as clockText; the
// elapsed time never shows past the total.
QString timeBarText(int elapsed, int total);
// The total the label names: a row's fixed slot runs 3 s past the video, so
// while the bar spans that slot the label names the video's own length.
int shownTotal(const QString& lengthText, int barMaximum);

// Whether the bar's move in one tick, from `before` to `after`, is a jump
// the desktop must be told of: its clock moves the bar one second on, or
// not at all while the row holds, and a followed player's time may lag or
// lead that by a second, as its reports fall between the ticks.
bool clockJump(int before, int after, bool held);

// The row that plays after `row` ends, where `lastRow` ends the pass; none
// when the list ends there.
std::optional<int> rowAfter(Mode mode, int row, int lastRow, bool repeat);

// The rest of the pass once the mode of a list changed while `row` played
// (a repeat written from the desktop): SelectedOnly has that row alone, the
// others go on to the list's end; later passes as the new mode's.
Bounds passFrom(Mode mode, int row, int rowCount);

// Where Play of the desktop (the bus, the media keys) starts a list that is
// not playing: at `stoppedRow`, the row a stop ended, while that row is
// still in the list and the mode plays on from a row; none where the start
// button's own rule applies (nothing was stopped, or the mode plays only the
// selected row, which the start button plays anyway).
std::optional<int> restartRow(Mode mode, std::optional<int> stoppedRow, int rowCount);

// The row that Play of the desktop would start while no list plays, which
// the desktop shows meanwhile: the restart row, else the first row of the
// first pass; with no row selected where the mode needs one (which Play
// then does not start) the first row. None only without rows.
std::optional<int> nextStartRow(Mode mode, std::optional<int> stoppedRow, int selectedRow, int rowCount);

// The volume the site's player is kept at (0 to 100) across rows and runs:
// set through the player page, which applies it to each player once that
// is ready. What the page's player reports (its getVolume) is taken as its
// own change only when two reports in a row say it and the page had time
// to hear what was last set: the first 3 reports with a volume after a set
// or a new page may have been asked before that.
class KeptVolume final
{
public:
    explicit KeptVolume(int level = 100);

    int level() const { return m_level; }
    // Held to 0 to 100; true when the level changed.
    bool set(int level);
    // A new player page, which starts at the player's own level.
    void newPage();
    // One report's volume (-1: none); true when the kept level followed it.
    bool heard(int reported);

private:
    int m_level;
    int m_quiet = 3;
    int m_lastHeard = -1;
};

// Why a video cannot play, for the row's tool tip and the check's message.
QString errorText(int code);

// What the player-mode check found of the shown video in the site's
// player: it plays there (the player started it, or stands paused or ended
// with it), or it does not, for the player's error. None while the player
// said neither (not ready, loading, buffering, only cued).
struct CheckFinding
{
    bool playable = false;
    int error = 0; // the player's error, when not playable

    bool operator==(const CheckFinding&) const = default;
};
std::optional<CheckFinding> checkFinding(const PlayerReport& report);
// The check's message: what it found, or, with nothing found, that the
// player never said.
QString checkText(const std::optional<CheckFinding>& finding);

// When one row ends. By default its fixed slot does (the time bar reaching
// its maximum); a video the player cannot play ends 3 ticks after the
// error, when errors are skipped. Following the player, the row ends when
// the player reports its end, the bar takes the reported duration and
// time, and the slot still rules when nothing is heard in 10 ticks; a video
// that never ends is cut at its slot plus 60 ticks.
// A row holds its place (its slot and bar stand still, and held ticks do not
// count towards the cut) while the user pauses it, or while its player says
// it is paused (2) or buffering (3), followed or not; a player that falls
// silent for 10 ticks no longer holds it.
class RowSchedule final
{
public:
    RowSchedule(int slotTicks, bool followEnd, bool skipErrors);

    // One tick has passed; `report` is what the player said, if anything.
    void tick(const std::optional<PlayerReport>& report);
    // Whether the row is over, given the bar after this tick.
    bool ended(int barPosition, int barMaximum) const;
    // The error that ends the row, or 0.
    int skippedError() const { return m_errorTick ? m_error : 0; }
    // In follow mode once heard: what the bar should show.
    std::optional<int> barMaximum() const;
    std::optional<int> barPosition() const;
    // The player is heard and followed (seeks then go through its API).
    bool following() const { return m_followEnd && m_heard; }

    // The user's pause and its end. Going on ends the player's own pause
    // too: the page is asked to play, and its reports of a pause during the
    // next 3 ticks were asked before it heard that.
    // A page that played on after its video was seen paused ends the
    // user's pause: the row goes on with it. So does a pause its player has
    // not taken in 30 ticks (a player that never gets ready, or says
    // nothing): the video it cannot reach plays on, and the row with it.
    void setUserPaused(bool on);
    bool userPaused() const { return m_userPaused; }
    // The user's pause has not reached the video yet (its page was loading,
    // or its player not ready, or it played on when asked): ask again.
    bool pauseToSend() const { return m_userPaused && !m_pauseReached; }
    // The row stands still now.
    bool holds() const;
    // Its player was refused autoplay and has not played since: the row
    // waits for the user's click in the player, as for a player not yet
    // started.
    bool autoplayBlocked() const { return m_autoplayBlocked; }
    // The row shows as paused: by the user or by its player (buffering
    // holds the row, but it is still playing).
    bool paused() const;
    // Where the bar goes after this tick, from where it is.
    int nextBarPosition(int barPosition) const;

private:
    void update(const std::optional<PlayerReport>& report);

    int m_slot;
    bool m_followEnd;
    bool m_skipErrors;
    int m_ticks = 0;
    int m_runTicks = 0; // the ticks the row did not hold
    bool m_userPaused = false;
    bool m_pauseReached = false; // the player said paused since the user's pause
    int m_unreachedTicks = 0;    // of the user's pause, not taken yet
    std::optional<int> m_playerState; // the last state its player said
    bool m_autoplayBlocked = false;
    int m_silentTicks = 0;            // since the player last answered
    int m_resumeTicks = 0;            // reports of a pause ignored after going on
    bool m_heard = false;
    bool m_playerEnded = false;
    int m_error = 0;
    std::optional<int> m_errorTick;
    std::optional<int> m_duration;
    std::optional<int> m_position;
};

} // namespace PlaybackPlan
