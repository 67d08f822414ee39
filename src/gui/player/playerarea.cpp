// Player mode: a play list back to back in the site's embedded player, and
// trying the shown video in that player.
#include "player/playerarea.h"

#include "ui/accessible.h"
#include "ui/anchors.h"

#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/overlay.h"
#include "base/pendinganswer.h"
#include "rules/mpristrack.h"
#include "rules/failingrows.h"
#include "rules/playbackplan.h"
#include "site/displayedvideo.h"
#include "player/timebar.h"
#include "playlist/playlistarea.h"
#include "text/toolstd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <utility>

PlayerArea::PlayerArea(WindowContext& context, Navigator& navigator, PlaylistArea& playlist, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_navigator(navigator),
      m_playlist(playlist),
      m_GroupBox1(new QGroupBox),
      m_rdo1(new QRadioButton(QStringLiteral("全動画再生"), m_GroupBox1)),
      m_rdo2(new QRadioButton(QStringLiteral("選択動画から再生"), m_GroupBox1)),
      m_rdo3(new QRadioButton(QStringLiteral("選択動画のみ再生"), m_GroupBox1)),
      m_chkRepeat(new QCheckBox(QStringLiteral("リピート再生"))),
      m_b1(makeButton(QStringLiteral("■再生開始"), "b1")),
      m_b2(makeButton(QStringLiteral("停止"), "b2")),
      m_bPause(makeButton(QStringLiteral("一時停止"), "bPause")),
      m_bSKIP(makeButton(QStringLiteral("SKIP"), "bSKIP")),
      m_TrackBar1(new TimeBar),
      m_lblTime(makeLabel(QString(), "lblTime")),
      m_bMvCeck(new QPushButton),
      m_Label5(makeLabel(QStringLiteral("プレイヤーモード再生可能な動画かチェックします"), "Label5")),
      m_NkTransparent1(new InputOverlay),
      m_clock(new QTimer(this))
{
    m_GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    for (auto [radio, x, name] : {std::tuple{m_rdo1, 12, "rdo1"}, std::tuple{m_rdo2, 102, "rdo2"},
                                  std::tuple{m_rdo3, 220, "rdo3"}}) {
        radio->setObjectName(QLatin1String(name));
        radio->adjustSize();
        // Spread out with the font, as the panel around the box is.
        const qreal k = designScale(radio->font());
        radio->move(scaledLength(x, k), scaledLength(5, k));
    }
    m_chkRepeat->setObjectName(QStringLiteral("chkRepeat"));
    m_TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    m_TrackBar1->setRange(0, 100);
    m_TrackBar1->setTickPosition(QSlider::TicksBelow);
    // On the groove's line: the ticks take the bar's lower half.
    m_lblTime->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblTime->setText(PlaybackPlan::timeBarText(0, 0));
    m_TrackBar1->setValueText(m_lblTime->text());
    m_bMvCeck->setObjectName(QStringLiteral("bMvCeck"));
    m_bMvCeck->setIcon(QIcon(QStringLiteral(":/images/binoculars.png")));
    m_bMvCeck->setIconSize(QSize(24, 24));
    m_bMvCeck->setFocusPolicy(Qt::TabFocus);
    m_bMvCeck->setToolTip(QStringLiteral("プレイヤーモード再生可能な動画かチェックします"));
    nameControl(m_bMvCeck, QStringLiteral("プレイヤーモード再生可能か確認"), m_bMvCeck->toolTip());
    nameControl(m_TrackBar1, QStringLiteral("再生位置"));
    m_NkTransparent1->setObjectName(QStringLiteral("NkTransparent1"));
    m_NkTransparent1->hide();

    auto onClick = [this](QAbstractButton* button, void (PlayerArea::*handler)()) {
        onClickGuarded(button, this, handler);
    };
    onClick(m_b1, &PlayerArea::b1Click);
    onClick(m_b2, &PlayerArea::b2Click);
    onClick(m_bPause, &PlayerArea::bPauseClick);
    onClick(m_bSKIP, &PlayerArea::bSKIPClick);
    onClick(m_bMvCeck, &PlayerArea::bMvCeckClick);
    connect(m_TrackBar1, &QSlider::valueChanged, this, [this] { guarded([&] { TrackBar1Change(); }); });
    // The user's move shows its time at once, before the tick takes it.
    connect(m_TrackBar1, &QSlider::valueChanged, this, &PlayerArea::showTime);
    // The desktop hears of the user's moves; of a drag once, where it ends.
    connect(m_TrackBar1, &QSlider::valueChanged, this, [this] {
        if (m_TrackBar1->isSliderDown())
            m_dragMoved = true;
        else if (m_playing)
            Q_EMIT positionJumped();
    });
    connect(m_TrackBar1, &QSlider::sliderReleased, this, [this] {
        if (std::exchange(m_dragMoved, false) && m_playing)
            Q_EMIT positionJumped();
    });
    // However the row came to stand paused: the button, the keys, the
    // desktop's controls, or the page's own player.
    connect(this, &PlayerArea::pausedChanged, m_bPause, [this](bool paused) {
        m_bPause->setText(paused ? QStringLiteral("再開") : QStringLiteral("一時停止"));
    });
    connect(&m_playlist, &PlaylistArea::playFromRowRequested, this, &PlayerArea::playFromRow);
    // Row numbers of another list (or of an edited one) name other rows.
    connect(&m_playlist, &PlaylistArea::rowsChanged, this, [this] { m_stoppedRow.reset(); });
    for (QAbstractButton* choice : std::initializer_list<QAbstractButton*>{m_rdo1, m_rdo2, m_rdo3, m_chkRepeat})
        connect(choice, &QAbstractButton::toggled, this, &PlayerArea::playChoicesChanged);
    // Whatever chose the mode but a repeat of the desktop (a click, a key,
    // the settings read) chose the user's own.
    for (QRadioButton* mode : {m_rdo1, m_rdo2, m_rdo3})
        connect(mode, &QAbstractButton::toggled, this, [this](bool on) {
            if (on && !m_choosing)
                m_ownMode = playMode();
        });
    m_navigator.setPlayerVolume(m_volume.level());
    m_clock->setTimerType(Qt::PreciseTimer);
    connect(m_clock, &QTimer::timeout, this, [this] { guarded([&] { playTick(); }); });
}

PlayerArea::~PlayerArea() = default;

QWidget* PlayerArea::GroupBox1() const { return m_GroupBox1; }
QWidget* PlayerArea::rdo1() const { return m_rdo1; }
QWidget* PlayerArea::rdo2() const { return m_rdo2; }
QWidget* PlayerArea::rdo3() const { return m_rdo3; }
QWidget* PlayerArea::chkRepeat() const { return m_chkRepeat; }
QWidget* PlayerArea::b1() const { return m_b1; }
QWidget* PlayerArea::b2() const { return m_b2; }
QWidget* PlayerArea::bPause() const { return m_bPause; }
QWidget* PlayerArea::bSKIP() const { return m_bSKIP; }
QWidget* PlayerArea::TrackBar1() const { return m_TrackBar1; }
QWidget* PlayerArea::lblTime() const { return m_lblTime; }
QWidget* PlayerArea::bMvCeck() const { return m_bMvCeck; }
QWidget* PlayerArea::Label5() const { return m_Label5; }
QWidget* PlayerArea::NkTransparent1() const { return m_NkTransparent1; }

QList<QWidget*> PlayerArea::tabChain() const
{
    return {m_bMvCeck, m_rdo1, m_rdo2, m_rdo3, m_chkRepeat, m_b1, m_b2, m_bPause, m_bSKIP, m_TrackBar1};
}

int PlayerArea::playMode() const
{
    return m_rdo1->isChecked() ? 1 : m_rdo2->isChecked() ? 2 : 3;
}

QRadioButton* PlayerArea::modeButton(int mode) const
{
    return mode == 1 ? m_rdo1 : mode == 2 ? m_rdo2 : m_rdo3;
}

void PlayerArea::setPlayMode(int mode)
{
    modeButton(mode)->setChecked(true);
    m_ownMode = playMode();
}

bool PlayerArea::repeat() const
{
    return m_chkRepeat->isChecked();
}

void PlayerArea::setRepeat(bool on)
{
    m_chkRepeat->setChecked(on);
}

void PlayerArea::reset()
{
    setPlayMode(1);
    m_chkRepeat->setChecked(true);
    m_b1->setEnabled(true);
    m_b2->setEnabled(false);
    m_bPause->setEnabled(false);
    m_bPause->setText(QStringLiteral("一時停止"));
    m_bSKIP->setEnabled(false);
    m_TrackBar1->setEnabled(false);
    m_NkTransparent1->hide();
}

void PlayerArea::setLocked(const StepGate::Locks& locks)
{
    const std::initializer_list<QWidget*> whilePlaying{m_b2, m_bPause, m_bSKIP, m_TrackBar1};
    // Disabled with the focus, each would hand it on along the window's
    // order, past every control still locked, up to the top bar.
    QWidget* focus = QApplication::focusWidget();
    const bool focusLeaves =
        !locks.playing && focus && std::find(whilePlaying.begin(), whilePlaying.end(), focus) != whilePlaying.end();
    for (QWidget* w : std::initializer_list<QWidget*>{m_b1, m_bMvCeck})
        w->setEnabled(!locks.playing && !locks.starts);
    for (QWidget* w : std::initializer_list<QWidget*>{m_GroupBox1, m_chkRepeat})
        w->setEnabled(!locks.playing);
    // The start button beside them takes it, or the list that played while
    // another step still locks that.
    if (focusLeaves)
        (m_b1->isEnabled() ? m_b1 : m_playlist.lvItiran())->setFocus(Qt::OtherFocusReason);
    for (QWidget* w : whilePlaying)
        w->setEnabled(locks.playing);
}

void PlayerArea::followPane()
{
    if (m_playing)
        m_NkTransparent1->setGeometry(m_navigator.WebBrowser1()->geometry());
}

bool PlayerArea::startEnabled() const { return m_b1->isEnabled(); }
bool PlayerArea::stopEnabled() const { return m_b2->isEnabled(); }
bool PlayerArea::skipEnabled() const { return m_bSKIP->isEnabled(); }
bool PlayerArea::seekEnabled() const { return m_TrackBar1->isEnabled(); }
int PlayerArea::timeBarPosition() const { return m_TrackBar1->value(); }
int PlayerArea::timeBarMaximum() const { return m_TrackBar1->maximum(); }

void PlayerArea::dragTimeBar(int seconds)
{
    // Unblocked, so the change handler sees it as the user's move.
    if (seekEnabled())
        m_TrackBar1->setValue(seconds);
}

void PlayerArea::setTimeBar(int maximum, int position)
{
    // The program's own moves of the bar are no seek.
    const QSignalBlocker block(m_TrackBar1);
    m_TrackBar1->setMinimum(0);
    m_TrackBar1->setMaximum(maximum);
    m_TrackBar1->setValue(position);
    showTime();
}

void PlayerArea::showTime()
{
    // A followed bar spans the video itself, whatever its list says.
    const int maximum = m_TrackBar1->maximum();
    const bool followed = m_schedule && m_schedule->following();
    const int total = followed ? maximum : PlaybackPlan::shownTotal(m_rowLength, maximum);
    const QString time = PlaybackPlan::timeBarText(m_TrackBar1->value(), total);
    m_lblTime->setText(time);
    m_TrackBar1->setValueText(time);
    // The knob stands where the label's time says.
    m_TrackBar1->setKnobEnd(total);
}

bool PlayerArea::canStartNow() const
{
    // Every step runs inside its own handler; a list started in one would
    // play inside it. A start queued before a box came up (the greeting)
    // would play over the box, where nothing may act.
    return startEnabled() && !m_playing && m_context.gate.mayStart(StepGate::Step::Playback) &&
           !QApplication::activeModalWidget();
}

void PlayerArea::playFromRow(int index)
{
    if (!canStartNow() || index < 0 || index >= m_playlist.rowCount())
        return;
    // The list plays inside the start handler; the key press or the click
    // that asked must not wait for the whole list.
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            if (!canStartNow() || index >= m_playlist.rowCount())
                return;
            guarded([&] { startFromRow(index); });
        },
        Qt::QueuedConnection);
}

void PlayerArea::startFromRow(int index)
{
    m_playlist.showPlaying(index);
    startPlayback(PlaybackPlan::Mode::FromSelected, PlaybackPlan::Mode::FromSelected);
}

bool PlayerArea::paused() const
{
    return m_playing && (m_schedule ? m_schedule->paused() : m_pauseNext);
}

void PlayerArea::pause()
{
    if (!m_playing)
        return;
    // Between two rows (or before the first): the next row starts paused.
    if (!m_schedule) {
        m_pauseNext = true;
        showPause();
        return;
    }
    if (m_schedule->userPaused())
        return;
    m_schedule->setUserPaused(true);
    m_navigator.playerPause(true);
    showPause();
}

void PlayerArea::resume()
{
    // The page's own pause ends here too: its video plays on.
    if (!paused())
        return;
    if (!m_schedule) {
        m_pauseNext = false;
        showPause();
        return;
    }
    m_schedule->setUserPaused(false);
    m_navigator.playerPause(false);
    showPause();
}

void PlayerArea::togglePause()
{
    if (paused())
        resume();
    else
        pause();
}

void PlayerArea::playFromDesktop()
{
    if (m_playing) {
        resume();
        return;
    }
    if (!canStartNow())
        return;
    const std::optional<int> row = PlaybackPlan::restartRow(static_cast<PlaybackPlan::Mode>(playMode()),
                                                             m_stoppedRow, m_playlist.rowCount());
    if (row)
        startFromRow(*row);
    else
        b1Click();
}

std::optional<int> PlayerArea::nextStartRow() const
{
    return PlaybackPlan::nextStartRow(static_cast<PlaybackPlan::Mode>(playMode()), m_stoppedRow,
                                      m_playlist.selectedRow(), m_playlist.rowCount());
}

QString PlayerArea::loopStatus() const
{
    // A list started from a row plays on from it whatever the mode shown.
    return MprisTrack::loopStatus(m_playing ? int(m_mode) : playMode(), repeat());
}

bool PlayerArea::setLoopStatus(const QString& status)
{
    const std::optional<MprisTrack::LoopChoice> choice = MprisTrack::loopChoice(status, m_ownMode);
    if (!choice)
        return false;
    if (m_playing) {
        // The list's loop takes its new mode once the row that plays ends.
        m_mode =
            static_cast<PlaybackPlan::Mode>(MprisTrack::loopChoice(status, int(m_listMode))->mode);
    } else if (choice->mode == int(PlaybackPlan::Mode::SelectedOnly) &&
               m_playlist.selectedRow() < 0) {
        if (const std::optional<int> shown = nextStartRow())
            m_playlist.selectRow(*shown);
    }
    // Locked while a list plays, the choices still show what the next start does.
    {
        const QScopedValueRollback choosing(m_choosing, true);
        modeButton(choice->mode)->setChecked(true);
    }
    setRepeat(choice->repeat);
    Q_EMIT playChoicesChanged();
    return true;
}

void PlayerArea::setVolume(int level)
{
    const bool changed = m_volume.set(level);
    m_navigator.setPlayerVolume(m_volume.level());
    if (changed)
        Q_EMIT volumeChanged(m_volume.level());
}

void PlayerArea::showPause()
{
    const bool now = paused();
    if (now == m_shownPaused)
        return;
    m_shownPaused = now;
    if (m_playing && m_rowIndex >= 0)
        Q_EMIT statusChanged(now ? QStringLiteral("一時停止中") : m_row.title);
    Q_EMIT pausedChanged(now);
}

void PlayerArea::b1Click()
{
    startPlayback(static_cast<PlaybackPlan::Mode>(playMode()),
                  static_cast<PlaybackPlan::Mode>(m_ownMode));
}

void PlayerArea::startPlayback(PlaybackPlan::Mode mode, PlaybackPlan::Mode ownMode)
{
    if (m_playlist.rowCount() == 0) {
        Messages::notice(QStringLiteral("動画再生リストが0件です."));
        return;
    }
    if (mode == PlaybackPlan::Mode::SelectedOnly && m_playlist.selectedRow() < 0) {
        Messages::notice(QStringLiteral("選択されていません."));
        return;
    }
    StepGate::Hold step = m_context.gate.enter(StepGate::Step::Playback);
    if (!step)
        return;
    Q_EMIT playbackStarting();
    m_step = std::move(step);
    m_context.CancelF = false;
    m_skips = 0;
    m_moved = false;
    m_pauseNext = false;
    m_stopRow = -1;
    m_playing = true;
    m_mode = mode;
    m_listMode = ownMode;
    m_NkTransparent1->setGeometry(m_navigator.WebBrowser1()->geometry());
    m_NkTransparent1->show();
    m_NkTransparent1->raise();

    main_proc2();

    // Said once, after the list has ended, in the status bar and a box.
    if (const QString failing = std::exchange(m_failingStop, QString()); !failing.isEmpty()) {
        Q_EMIT statusChanged(failing.section(u'\r', 0, 0));
        if (!m_context.gate.closing())
            Messages::notice(failing);
    }
}

void PlayerArea::b2Click()
{
    m_context.CancelF = true;
}

void PlayerArea::bPauseClick()
{
    togglePause();
}

void PlayerArea::bSKIPClick()
{
    ++m_skips;
}

bool PlayerArea::skipAsked()
{
    // Skips asked in a burst move on a row each, the later ones at once.
    if (m_skips == 0)
        return false;
    --m_skips;
    return true;
}

void PlayerArea::TrackBar1Change()
{
    m_moved = true;
}

void PlayerArea::main_proc2()
{
    const PlaybackPlan::Bounds bounds = PlaybackPlan::firstPass(m_mode, m_playlist.selectedRow(), m_playlist.rowCount());
    m_rowsMode = m_mode;
    m_lastRow = bounds.last;
    m_failing = FailingRows();
    const quint64 list = ++m_listNumber;
    queueRow(bounds.first, true);
    // The start handler waits for the list's end, as every step waits. The
    // rows run from the clock and queued calls, in whatever event loop runs:
    // one a handler's box runs over this wait too. A stop ends the list at
    // its next tick; a close at once.
    while (m_playing && m_listNumber == list) {
        if (m_context.CancelF && m_context.gate.closing()) {
            endList();
            break;
        }
        sleepInEventLoop(playbackTickMs);
    }
}

void PlayerArea::queueRow(int index, bool newPass)
{
    // What came before the row (a pause for it, a stop) is taken first.
    QMetaObject::invokeMethod(
        this,
        [this, list = m_listNumber, index, newPass] {
            if (m_playing && m_listNumber == list && !m_schedule)
                guarded([&] { startRow(index, newPass); });
        },
        Qt::QueuedConnection);
}

void PlayerArea::startRow(int i, bool newPass)
{
    // A row deleted meanwhile cannot happen: the edit buttons are locked.
    if (m_context.CancelF || i < 0 || i >= m_playlist.rowCount()) {
        endList();
        return;
    }
    // A list the site refuses row after row is not cycled for ever.
    if (newPass)
        m_failing.startPass(m_lastRow - i + 1);
    const VideoRow row = m_playlist.row(i);
    m_playlist.showPlaying(i);
    m_playlist.markPlaying(i);

    const int slot = PlaybackPlan::slotTicks(row.duration);
    m_rowLength = row.duration;
    setTimeBar(slot, 0);
    m_schedule.emplace(slot, m_context.settings.followEnd, m_context.settings.skipErrors);
    m_heard = RowHeard();
    // Its page is not there yet: the pause reaches it once its player is.
    if (std::exchange(m_pauseNext, false))
        m_schedule->setUserPaused(true);
    m_row = row;
    // The same row again (a repeat of one row) is no new row to the
    // desktop: only its position went back to 0.
    const bool again = m_rowIndex == i;
    m_rowIndex = i;
    m_stopRow = i;
    Q_EMIT statusChanged(m_schedule->paused() ? QStringLiteral("一時停止中") : row.title);
    Q_EMIT rowStarted(i, row);
    m_volume.newPage();
    if (again)
        Q_EMIT positionJumped();
    m_navigator.Navigate(m_context.site().embedPage(row.videoId));
    if (skipAsked()) {
        endRow();
        return;
    }
    askPlayer();
    m_clock->start(playbackTickMs);
}

void PlayerArea::askPlayer()
{
    // Asked now, taken at the next tick; a late answer is dropped, and so
    // is one about another row's page.
    m_heard.report = std::make_unique<PendingAnswer>();
    m_heard.reportPage = m_navigator.playerPageToken();
    m_navigator.askPlayer(*m_heard.report);
}

void PlayerArea::playTick()
{
    // A seek waits for the page, and the clock may come round in that wait.
    if (!m_schedule || m_inTick)
        return;
    const QScopedValueRollback inTick(m_inTick, true);
    PlaybackPlan::RowSchedule& schedule = *m_schedule;
    const VideoRow& row = m_row;
    const std::optional<QVariant> answer = m_heard.report ? m_heard.report->wait(0) : std::nullopt;
    std::optional<PlaybackPlan::PlayerReport> heard =
        answer ? PlaybackPlan::parsePlayerReport(answer->toString()) : std::nullopt;
    if (heard && !PlaybackPlan::reportBelongs(*heard, row.videoId, m_heard.reportPage))
        heard.reset();
    // The player's own change of its volume is kept for the next rows.
    if (m_volume.heard(heard ? heard->volume : -1)) {
        m_navigator.setPlayerVolume(m_volume.level());
        Q_EMIT volumeChanged(m_volume.level());
    }
    const bool hadError = schedule.skippedError() != 0;
    schedule.tick(heard);
    if (heard) {
        m_heard.error = heard->error != 0 ? heard->error : m_heard.error;
        m_heard.played = m_heard.played || heard->state == 1;
    }
    if (schedule.autoplayBlocked() && !std::exchange(m_heard.toldBlocked, true))
        Q_EMIT statusChanged(QStringLiteral("YouTube が自動再生を止めました. プレーヤーの再生ボタンを押してください"));
    ++m_ticksPlayed;
    // A pause asked while the page loaded, or before its player was ready,
    // did not reach the video: its page is asked again until its player
    // says it is paused.
    if (heard && schedule.pauseToSend())
        m_navigator.playerPause(true);
    showPause();
    if (!hadError && schedule.skippedError() != 0) {
        Q_EMIT statusChanged(QStringLiteral("再生できない動画をスキップしました: ") + row.title);
        m_playlist.setRowToolTip(m_rowIndex, PlaybackPlan::errorText(schedule.skippedError()));
    }
    // A followed player's report comes from before the user's move of the
    // bar; it must not put the bar back.
    const bool moved = std::exchange(m_moved, false);
    const bool seekPlayer = moved && schedule.following();
    const int before = m_TrackBar1->value();
    const int maximum = schedule.barMaximum().value_or(m_TrackBar1->maximum());
    const int position = seekPlayer ? before : schedule.nextBarPosition(before);
    setTimeBar(maximum, std::min(position, maximum));
    if (const std::optional<int> length = schedule.barMaximum(); length && length != m_heard.length) {
        m_heard.length = length;
        Q_EMIT lengthFollowed(*length);
    }
    // The user's own move was told as it came.
    if (!moved && PlaybackPlan::clockJump(before, m_TrackBar1->value(), schedule.holds()))
        Q_EMIT positionJumped();
    if (skipAsked()) {
        endRow();
        return;
    }
    // A followed player seeks through its API; otherwise, or when the API
    // is not ready, the page opens again from there.
    if (moved && !(seekPlayer && m_navigator.playerSeek(m_TrackBar1->value()))) {
        m_volume.newPage();
        m_navigator.Navigate(m_context.site().embedPage(row.videoId, m_TrackBar1->value()));
        // The page opened again plays from there, unless the user paused
        // the row: a seek keeps the pause, and the new page is paused once
        // its player is there. What the old page said of its own pause is
        // gone with it.
        const bool keepPause = schedule.userPaused();
        schedule.setUserPaused(false);
        if (keepPause)
            schedule.setUserPaused(true);
        showPause();
    }
    if (schedule.ended(m_TrackBar1->value(), m_TrackBar1->maximum())) {
        endRow();
        return;
    }
    // A stop that came during the tick is taken once the tick is told.
    if (m_context.CancelF) {
        endList();
        return;
    }
    askPlayer();
}

void PlayerArea::endRow()
{
    // A stop that came during the tick leaves this row, counted neither way.
    if (m_context.CancelF) {
        endList();
        return;
    }
    const int i = m_rowIndex;
    // A repeat written from the desktop meanwhile: the rows from here on.
    if (m_mode != m_rowsMode) {
        m_rowsMode = m_mode;
        m_lastRow = PlaybackPlan::passFrom(m_mode, i, m_playlist.rowCount()).last;
    }
    bool failingStop = false;
    if (m_heard.error != 0 && !m_heard.played)
        failingStop = m_failing.failed(m_heard.error);
    else
        m_failing.played();
    // A stop from here on leaves the row about to start, not the one that
    // has just ended.
    const std::optional<int> next = PlaybackPlan::rowAfter(m_rowsMode, i, m_lastRow, m_chkRepeat->isChecked());
    m_stopRow = next.value_or(-1);
    closeRow();
    if (failingStop)
        m_failingStop = m_failing.stopMessage();
    if (failingStop || !next) {
        endList();
        return;
    }
    // Later passes start at the top (or at the selected row again).
    queueRow(*next, *next <= i);
}

void PlayerArea::closeRow()
{
    m_clock->stop();
    m_heard = RowHeard();
    setTimeBar(0, 0);
    m_schedule.reset();
    showPause();
    Q_EMIT statusChanged(QString());
}

void PlayerArea::endList()
{
    if (!m_playing)
        return;
    // A stop in the middle of a row counts it neither played nor failed. A
    // row stopped while paused stays paused until the list has ended: the
    // desktop sees it go from paused to stopped.
    if (m_schedule) {
        m_pauseNext = m_schedule->paused();
        closeRow();
    }
    m_clock->stop();
    // Play of the desktop starts again where a stop ended the list.
    m_stoppedRow = m_context.CancelF && m_stopRow >= 0 ? std::optional<int>(m_stopRow) : std::nullopt;
    m_rowIndex = -1;
    m_stopRow = -1;
    m_playlist.clearPlaying();
    m_pauseNext = false;
    // A stop ends this playback and nothing after it: left set, it would
    // end the next page wait (the download button's) before its page came.
    m_context.CancelF = false;
    m_playing = false;
    showPause();
    m_NkTransparent1->setGeometry(QRect(m_navigator.WebBrowser1()->geometry().topLeft(), QSize(0, 0)));
    m_NkTransparent1->hide();
    m_navigator.Navigate(m_context.site().homePage());
    // Free before it is told: what waited for the list's end may start now.
    m_step.release();
    Q_EMIT playbackEnded();
}

void PlayerArea::bMvCeckClick()
{
    const QString shown = m_navigator.LocationURL();
    if ((shown + u'&').contains(QLatin1String("/embed/"))) {
        Messages::notice(QStringLiteral("現在プレイヤーモード再生中です."));
        return;
    }
    const std::optional<QString> id =
        DisplayedVideo::videoId(shown, m_context.site().domain(), DisplayedVideo::Pages::WatchOnly);
    if (!id) {
        Messages::notice(QStringLiteral("現在表示されているページは Youtube動画ページではありません"));
        return;
    }
    // The player says what it found only once its page is up: the wait is
    // a step, and nothing runs inside it.
    StepGate::Hold step = m_context.gate.enter(StepGate::Step::PlayerCheck);
    if (!step)
        return;
    const QString player = m_context.site().embedPage(*id);
    m_navigator.showAndNavigate(player);
    const QString page = m_navigator.playerPageToken();
    // Once the player's page is shown, another address means the user went
    // on to another page: there is nothing to say of this video then.
    bool arrived = false, left = false;
    QObject watch;
    connect(m_navigator.WebBrowser1(), &QWebEngineView::urlChanged, &watch, [&] {
        const bool showing = m_navigator.LocationURL() == player && m_navigator.playerPageToken() == page;
        left = left || (arrived && !showing);
        arrived = arrived || showing;
    });
    constexpr int kAskMs = 250;
    const QDeadlineTimer deadline(playerCheckWaitMs);
    std::optional<PlaybackPlan::CheckFinding> found;
    while (!found && !deadline.hasExpired()) {
        PendingAnswer report;
        m_navigator.askPlayer(report);
        WaitTime(static_cast<quint32>(kAskMs));
        if (step.stopped() || left)
            return;
        const std::optional<QVariant> answer = report.wait(0);
        const std::optional<PlaybackPlan::PlayerReport> heard =
            answer ? PlaybackPlan::parsePlayerReport(answer->toString()) : std::nullopt;
        if (heard && PlaybackPlan::reportBelongs(*heard, *id, page))
            found = PlaybackPlan::checkFinding(*heard);
    }
    // Free before the box: what waited for the check may start meanwhile.
    step.release();
    Messages::notice(PlaybackPlan::checkText(found));
}
