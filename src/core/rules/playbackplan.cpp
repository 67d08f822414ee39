#include "rules/playbackplan.h"

#include "config/playlistfile.h"
#include "text/toolstd.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <utility>

namespace PlaybackPlan {

Bounds firstPass(Mode mode, int selectedRow, int rowCount)
{
    switch (mode) {
    case Mode::All:
        return {0, rowCount - 1};
    case Mode::FromSelected:
        return {selectedRow < 0 ? 0 : selectedRow, rowCount - 1};
    case Mode::SelectedOnly:
        return {selectedRow, selectedRow};
    }
    return {0, rowCount - 1};
}

int slotTicks(const QString& lengthText)
{
    // A length past 32 bits is still a number, only a huge one: held, not
    // taken for an unreadable one.
    const int length = parseWholeNumberHeld(trimText(lengthText)).value_or(3);
    // A hand-edited file may hold a negative length; it plays as none. A
    // huge one is held at the longest, so adding the 3 cannot overflow.
    return std::clamp(length, 0, kLongestLength) + 3;
}

std::optional<PlayerReport> parsePlayerReport(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    PlayerReport r;
    r.videoId = o.value(QLatin1String("videoId")).toString();
    r.token = o.value(QLatin1String("token")).toString();
    r.ready = o.value(QLatin1String("ready")).toBool();
    const QJsonValue state = o.value(QLatin1String("state"));
    if (state.isDouble()) {
        // Only the player's own states count: 1.5 or 2^32 + 1 is no state
        // of it, and must not read as one (as 0, its end).
        const double s = state.toDouble();
        constexpr int known[] = {-1, 0, 1, 2, 3, 5};
        if (std::find(std::begin(known), std::end(known), s) == std::end(known))
            return std::nullopt;
        r.state = int(s);
    }
    r.error = o.value(QLatin1String("error")).toInt();
    r.autoplayBlocked = o.value(QLatin1String("autoplayBlocked")).toBool();
    // A page's numbers may be anything: only finite, sane ones count.
    auto seconds = [&o](const char* key) {
        const double v = o.value(QLatin1String(key)).toDouble(-1);
        return std::isfinite(v) && v >= 0 && v < 1e7 ? v : -1.0;
    };
    r.currentTime = seconds("currentTime");
    r.duration = seconds("duration");
    const double volume = o.value(QLatin1String("volume")).toDouble(-1);
    r.volume = volume >= 0 && volume <= 100 ? int(std::lround(volume)) : -1;
    return r;
}

KeptVolume::KeptVolume(int level) : m_level(std::clamp(level, 0, 100)) {}

bool KeptVolume::set(int level)
{
    const int held = std::clamp(level, 0, 100);
    m_quiet = 3;
    m_lastHeard = -1;
    if (held == m_level)
        return false;
    m_level = held;
    return true;
}

void KeptVolume::newPage()
{
    m_quiet = 3;
    m_lastHeard = -1;
}

bool KeptVolume::heard(int reported)
{
    // A player not yet ready says nothing; the reports that count are those
    // after it took the level it was handed.
    if (reported < 0) {
        m_lastHeard = -1;
        return false;
    }
    if (m_quiet > 0) {
        --m_quiet;
        return false;
    }
    const int last = std::exchange(m_lastHeard, reported);
    if (reported != last || reported == m_level)
        return false;
    m_level = reported;
    return true;
}

bool reportBelongs(const PlayerReport& report, const QString& videoId, const QString& pageToken)
{
    return !videoId.isEmpty() && !pageToken.isEmpty() && report.videoId == videoId &&
           report.token == pageToken;
}

QString clockText(int seconds)
{
    const int s = std::max(seconds, 0);
    const QString minSec = QStringLiteral("%1:%2").arg(s / 60 % 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    if (s < 3600)
        return minSec;
    return QStringLiteral("%1:").arg(s / 3600) + minSec.rightJustified(5, QLatin1Char('0'));
}

QString timeBarText(int elapsed, int total)
{
    return clockText(std::min(elapsed, total)) + QStringLiteral(" / ") + clockText(total);
}

int shownTotal(const QString& lengthText, int barMaximum)
{
    const std::optional<int> length = parseWholeNumberHeld(trimText(lengthText));
    if (!length || barMaximum != slotTicks(lengthText))
        return barMaximum;
    return std::max(barMaximum - 3, 0);
}

bool clockJump(int before, int after, bool held)
{
    const qint64 expected = qint64(before) + (held ? 0 : 1);
    return std::abs(qint64(after) - expected) > 1;
}

std::optional<int> rowAfter(Mode mode, int row, int lastRow, bool repeat)
{
    if (mode == Mode::SelectedOnly)
        return repeat ? std::optional<int>(row) : std::nullopt;
    if (row < lastRow)
        return row + 1;
    // Later passes start at the top.
    return repeat ? std::optional<int>(0) : std::nullopt;
}

Bounds passFrom(Mode mode, int row, int rowCount)
{
    if (mode == Mode::SelectedOnly)
        return {row, row};
    return {0, rowCount - 1};
}

std::optional<int> restartRow(Mode mode, std::optional<int> stoppedRow, int rowCount)
{
    if (mode == Mode::SelectedOnly || !stoppedRow || *stoppedRow < 0 || *stoppedRow >= rowCount)
        return std::nullopt;
    return stoppedRow;
}

std::optional<int> nextStartRow(Mode mode, std::optional<int> stoppedRow, int selectedRow, int rowCount)
{
    if (rowCount <= 0)
        return std::nullopt;
    if (const std::optional<int> again = restartRow(mode, stoppedRow, rowCount))
        return again;
    const int first = firstPass(mode, selectedRow, rowCount).first;
    return first >= 0 && first < rowCount ? first : 0;
}

QString errorText(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("動画 ID が正しくありません (エラー 2)");
    case 5:
        return QStringLiteral("このプレーヤーでは再生できません (エラー 5)");
    case 100:
        return QStringLiteral("削除されたか非公開の動画です (エラー 100)");
    case 101:
    case 150:
        return QStringLiteral("所有者が埋め込み再生を許可していません (エラー %1)").arg(code);
    case 152:
    case 153:
        // The site cannot tell which page encloses its player.
        return QStringLiteral("埋め込み元のページを確認できません (エラー %1)").arg(code);
    default:
        return QStringLiteral("再生できません (エラー %1)").arg(code);
    }
}

std::optional<CheckFinding> checkFinding(const PlayerReport& report)
{
    // An error may follow the player's readiness, never a video that plays.
    if (report.error != 0)
        return CheckFinding{false, report.error};
    if (report.state == 0 || report.state == 1 || report.state == 2)
        return CheckFinding{true, 0};
    return std::nullopt;
}

QString checkText(const std::optional<CheckFinding>& finding)
{
    if (!finding)
        return QStringLiteral("プレイヤーの応答がないため、再生できるか確認できませんでした.");
    if (finding->playable)
        return QStringLiteral("プレイヤーモードで再生できる動画です.");
    return QStringLiteral("プレイヤーモードでは再生できない動画です.\r") + errorText(finding->error);
}

RowSchedule::RowSchedule(int slotTicks, bool followEnd, bool skipErrors)
    : m_slot(slotTicks), m_followEnd(followEnd), m_skipErrors(skipErrors)
{
}

namespace {
constexpr int kSilentTicks = 10;
// Long enough for a slow page to load and its player to get ready.
constexpr int kUnreachedTicks = 30;
}

void RowSchedule::tick(const std::optional<PlayerReport>& report)
{
    ++m_ticks;
    update(report);
    if (pauseToSend() && ++m_unreachedTicks >= kUnreachedTicks)
        m_userPaused = false;
    if (!holds())
        ++m_runTicks;
    if (m_resumeTicks > 0)
        --m_resumeTicks;
}

void RowSchedule::setUserPaused(bool on)
{
    m_userPaused = on;
    m_pauseReached = false;
    m_unreachedTicks = 0;
    if (on)
        return;
    m_playerState.reset();
    m_resumeTicks = 3;
}

void RowSchedule::update(const std::optional<PlayerReport>& report)
{
    if (!report) {
        // A page that no longer answers says nothing of a pause any more.
        if (++m_silentTicks >= kSilentTicks) {
            m_playerState.reset();
            m_autoplayBlocked = false;
        }
        return;
    }
    m_silentTicks = 0;
    m_autoplayBlocked = report->autoplayBlocked && report->state != 1;
    if (report->state && !(report->state == 2 && m_resumeTicks > 0))
        m_playerState = report->state;
    if (m_userPaused && report->state == 2)
        m_pauseReached = true;
    else if (m_userPaused && m_pauseReached && report->state == 1)
        m_userPaused = false;
    if (report->error != 0 && m_skipErrors && !m_errorTick) {
        m_error = report->error;
        m_errorTick = m_ticks;
    }
    if (!m_followEnd)
        return;
    // Heard in time only: after 10 silent ticks the slot rules for good.
    if ((report->ready || report->state) && (m_heard || m_ticks <= 10))
        m_heard = true;
    if (!m_heard)
        return;
    if (report->state == 0)
        m_playerEnded = true;
    if (report->duration > 0)
        m_duration = int(std::min(std::ceil(report->duration), 1e7));
    if (report->currentTime >= 0)
        m_position = int(std::floor(report->currentTime));
}

bool RowSchedule::ended(int barPosition, int barMaximum) const
{
    if (m_errorTick && m_ticks >= *m_errorTick + 3)
        return true;
    if (!following())
        return barPosition >= barMaximum;
    return m_playerEnded || m_runTicks - 60 >= m_slot; // a slot near the largest number cannot overflow
}

bool RowSchedule::holds() const
{
    return m_userPaused || m_playerState == 2 || m_playerState == 3 || m_autoplayBlocked;
}

bool RowSchedule::paused() const
{
    return m_userPaused || m_playerState == 2;
}

int RowSchedule::nextBarPosition(int barPosition) const
{
    if (const std::optional<int> followed = this->barPosition())
        return *followed;
    return holds() ? barPosition : barPosition + 1;
}

std::optional<int> RowSchedule::barMaximum() const
{
    return following() ? m_duration : std::nullopt;
}

std::optional<int> RowSchedule::barPosition() const
{
    return following() ? m_position : std::nullopt;
}

} // namespace PlaybackPlan
