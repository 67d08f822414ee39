#include "rules/playbackplan.h"
#include "rules/failingrows.h"

#include <QtTest>

#include <limits>

using PlaybackPlan::Mode;
using PlaybackPlan::PlayerReport;
using PlaybackPlan::RowSchedule;
using namespace Qt::StringLiterals;

namespace {

// One tick's report from a few tokens: r ready, sN state, eN error, dN
// duration, tN time; "-" (or nothing) for a tick without any report. A
// token pN is the user's pause (p1) or its end (p0) before the tick.
std::optional<PlayerReport> reportOf(const QString& entry)
{
    QStringList tokens = entry.split(u' ', Qt::SkipEmptyParts);
    tokens.removeIf([](const QString& t) { return t.startsWith(u'p'); });
    if (tokens.isEmpty() || tokens == QStringList{u"-"_s})
        return std::nullopt;
    PlayerReport r;
    for (const QString& token : tokens) {
        const int n = token.mid(1).toInt();
        switch (token.at(0).unicode()) {
        case 'r': r.ready = true; break;
        case 's': r.state = n; break;
        case 'e': r.error = n; break;
        case 'd': r.duration = n; break;
        case 't': r.currentTime = n; break;
        }
    }
    return r;
}

// Plays one row as the loop does: the bar steps once a tick, the schedule
// may take it over; the tick at which the row ends (-1: not within the limit).
// A script ending in "..." repeats its last entry.
int endTick(RowSchedule& schedule, int slot, const QString& script, int* lastMaximum = nullptr)
{
    QStringList ticks = script.split(u',');
    const bool repeat = ticks.last() == u"...";
    if (repeat)
        ticks.removeLast();
    int position = 0, maximum = slot;
    for (int t = 1; t <= 2000; ++t) {
        const QString entry = t <= ticks.size() ? ticks.at(t - 1) : repeat ? ticks.last() : u"-"_qs;
        if (entry.contains(u"p1"))
            schedule.setUserPaused(true);
        if (entry.contains(u"p0"))
            schedule.setUserPaused(false);
        schedule.tick(reportOf(entry));
        if (const auto m = schedule.barMaximum())
            maximum = *m;
        position = std::min(schedule.nextBarPosition(position), maximum);
        if (lastMaximum)
            *lastMaximum = maximum;
        if (schedule.ended(position, maximum))
            return t;
    }
    return -1;
}

} // namespace

class TestPlaybackPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failingRowsStop_data();
    void failingRowsStop();
    void failingRowsMessage();
    void firstPass_data();
    void firstPass();
    void slotTicks_data();
    void slotTicks();
    void rowSchedule_data();
    void rowSchedule();
    void pausedIsNotBuffering_data();
    void pausedIsNotBuffering();
    void rowAfter_data();
    void rowAfter();
    void restartRow_data();
    void restartRow();
    void playerReport_data();
    void playerReport();
    void reportBelongs_data();
    void reportBelongs();
    void timeBarText_data();
    void timeBarText();
    void shownTotal_data();
    void shownTotal();
    void nextStartRow_data();
    void nextStartRow();
    void reportedVolume_data();
    void reportedVolume();
    void keptVolume_data();
    void keptVolume();
    void checkFinding_data();
    void checkFinding();
    void clockJump_data();
    void clockJump();
};

void TestPlaybackPlan::firstPass_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("all") << 1 << 3 << 0 << 4;
    QTest::newRow("from the selected row") << 2 << 2 << 2 << 4;
    QTest::newRow("from the top without a selection") << 2 << -1 << 0 << 4;
    QTest::newRow("the selected row only") << 3 << 1 << 1 << 1;
}

void TestPlaybackPlan::firstPass()
{
    QFETCH(int, mode);
    QFETCH(int, selected);
    QFETCH(int, first);
    QFETCH(int, last);
    const auto b = PlaybackPlan::firstPass(static_cast<Mode>(mode), selected, 5);
    QCOMPARE(b.first, first);
    QCOMPARE(b.last, last);
}

void TestPlaybackPlan::slotTicks_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("ticks");
    QTest::newRow("a length") << "253" << 256;
    QTest::newRow("blanks around") << " 10 " << 13;
    QTest::newRow("zero") << "0" << 3;
    QTest::newRow("empty") << "" << 6;
    QTest::newRow("not a number") << "4:13" << 6;
    QTest::newRow("negative counts as none") << "-20" << 3;
    QTest::newRow("largest number, a very long slot") << "2147483647" << 2147483647;
    QTest::newRow("just below the largest") << "2147483645" << 2147483647;
    QTest::newRow("largest that fits exactly") << "2147483644" << 2147483647;
    // Past 32 bits a length is still a number, only a huge one.
    QTest::newRow("past 32 bits, a very long slot") << "2147483648" << 2147483647;
    QTest::newRow("past 64 bits, a very long slot") << "99999999999999999999999" << 2147483647;
    QTest::newRow("a huge negative counts as none") << "-99999999999" << 3;
    QTest::newRow("huge, then words: not a number") << "99999999999x" << 6;
}

void TestPlaybackPlan::slotTicks()
{
    QFETCH(QString, length);
    QFETCH(int, ticks);
    QCOMPARE(PlaybackPlan::slotTicks(length), ticks);
}

void TestPlaybackPlan::rowSchedule_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("follow");
    QTest::addColumn<bool>("skipErrors");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("endsAt");
    QTest::addColumn<int>("skipped");

    QTest::newRow("fixed slot, player silent") << 8 << false << true << "-,..." << 8 << 0;
    QTest::newRow("fixed slot ignores the player's end") << 8 << false << true << "r s1,s0,..." << 8 << 0;
    QTest::newRow("an error ends the row 3 ticks later") << 8 << false << true << "r,e150,..." << 5 << 150;
    QTest::newRow("errors not skipped: the slot") << 8 << false << false << "r,e150,..." << 8 << 0;
    QTest::newRow("following: the player's end") << 100 << true << true << "r s-1,s1 d5 t0,s1 t1,s1 t2,s1 t3,s0 t5" << 6 << 0;
    QTest::newRow("following, heard late: the slot rules")
        << 20 << true << true << "-,-,-,-,-,-,-,-,-,-,r s0,..." << 20 << 0;
    QTest::newRow("following, heard at tick 10") << 100 << true << true << "-,-,-,-,-,-,-,-,-,r s1,s0" << 11 << 0;
    QTest::newRow("following, never ends: slot and 60") << 5 << true << true << "r s1 d999 t1,..." << 65 << 0;
    QTest::newRow("following, an error") << 100 << true << true << "r,r s-1,e101,..." << 6 << 101;
    QTest::newRow("following a slot near the largest number")
        << std::numeric_limits<int>::max() << true << true << "r s1,s1,s0" << 3 << 0;
    // A row holds while paused or buffering, followed or not.
    QTest::newRow("fixed slot holds while the player is paused") << 5 << false << true << "r s1,s2,s2,s2,s1,..." << 8 << 0;
    QTest::newRow("fixed slot holds while the player buffers") << 5 << false << true << "r s1,s3,s3,s1,..." << 7 << 0;
    QTest::newRow("fixed slot holds while the user pauses") << 5 << false << true << "r s1,p1,-,-,p0,..." << 8 << 0;
    QTest::newRow("user's pause of a silent player") << 5 << false << true << "-,p1,-,-,-,p0,..." << 9 << 0;
    QTest::newRow("a paused player gone silent holds 10 ticks") << 5 << false << true << "r s2,-,..." << 15 << 0;
    QTest::newRow("following: paused ticks are not cut") << 5 << true << true << "r s1 d999 t1,s2 t1,s2 t1,s1 t2,..." << 67 << 0;
    QTest::newRow("following: a user's pause is never cut") << 5 << true << true << "r s1 d999 t1,p1 s2 t1,..." << -1 << 0;
    // A pause its player never takes ends after 30 ticks: the video plays on.
    QTest::newRow("a pause the player never takes") << 5 << false << true << "r s1,p1 r s1,r s1,..." << 34 << 0;
    QTest::newRow("a pause a silent page never takes") << 5 << false << true << "-,p1,-,..." << 34 << 0;
    QTest::newRow("a pause taken late still holds") << 5 << false << true << "r s1,p1 r s1,r s1,r s2,..." << -1 << 0;
    QTest::newRow("following: the end while paused still ends") << 100 << true << true << "r s1 d9 t1,p1 s2 t1,s0 t9" << 3 << 0;
}

void TestPlaybackPlan::pausedIsNotBuffering_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("holds");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("toSend"); // the user's pause is still to reach the video
    QTest::newRow("playing") << false << "r s1" << false << false << false;
    QTest::newRow("player paused") << false << "r s1,s2" << true << true << false;
    QTest::newRow("player paused, followed") << true << "r s1,s2" << true << true << false;
    QTest::newRow("buffering") << false << "r s1,s3" << true << false << false;
    QTest::newRow("user's pause") << false << "r s1,p1 s1" << true << true << true;
    QTest::newRow("user's pause ended") << false << "r s1,p1 s2,p0 s1" << false << false << false;
    QTest::newRow("report of a pause, then plays") << false << "r s2,s1" << false << false << false;
    QTest::newRow("a report without a state keeps the last") << false << "r s2,r" << true << true << false;
    // Going on plays the page's paused video; its reports asked before it
    // heard that do not pause the row again, later ones do.
    QTest::newRow("going on ends the page's pause") << false << "r s2,p0 s2,s2,s2" << false << false << false;
    QTest::newRow("a page that stays paused") << false << "r s2,p0 s2,s2,s2,s2" << true << true << false;
    QTest::newRow("going on, buffering holds") << false << "r s2,p0 s3" << true << false << false;
    // A pause asked before the page or its player was there is asked again
    // until the player says paused; a video that plays on after that was
    // played on inside the page, and the row goes on with it.
    QTest::newRow("pause before the page answers") << false << "p1,-,r s1,s1" << true << true << true;
    QTest::newRow("pause before the page answers, followed") << true << "p1,-,r s-1,r s1" << true << true << true;
    QTest::newRow("the pause reached the video") << false << "p1,r s1,s2" << true << true << false;
    QTest::newRow("the page plays on after the pause") << false << "r s1,p1 s2,s1" << false << false << false;
    QTest::newRow("buffering after the pause stays paused") << true << "r s1,p1 s2,s3" << true << true << false;
}

void TestPlaybackPlan::pausedIsNotBuffering()
{
    QFETCH(bool, follow);
    QFETCH(QString, script);
    QFETCH(bool, holds);
    QFETCH(bool, paused);
    QFETCH(bool, toSend);
    RowSchedule schedule(100, follow, true);
    for (const QString& entry : script.split(u',')) {
        if (entry.contains(u"p1"))
            schedule.setUserPaused(true);
        if (entry.contains(u"p0"))
            schedule.setUserPaused(false);
        schedule.tick(reportOf(entry));
    }
    QCOMPARE(schedule.holds(), holds);
    QCOMPARE(schedule.paused(), paused);
    QCOMPARE(schedule.pauseToSend(), toSend);
}

void TestPlaybackPlan::rowAfter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("next"); // -1: the list ends
    QTest::newRow("all, the next row") << 1 << 0 << 3 << false << 1;
    QTest::newRow("all, the last row") << 1 << 3 << 3 << false << -1;
    QTest::newRow("all, the last row, repeating") << 1 << 3 << 3 << true << 0;
    QTest::newRow("from selected, repeating: from the top") << 2 << 3 << 3 << true << 0;
    QTest::newRow("selected only") << 3 << 2 << 2 << false << -1;
    QTest::newRow("selected only, repeating: the same row") << 3 << 2 << 2 << true << 2;
}

void TestPlaybackPlan::rowAfter()
{
    QFETCH(int, mode);
    QFETCH(int, row);
    QFETCH(int, last);
    QFETCH(bool, repeat);
    QFETCH(int, next);
    QCOMPARE(PlaybackPlan::rowAfter(Mode(mode), row, last, repeat).value_or(-1), next);
}

void TestPlaybackPlan::restartRow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("stopped"); // -1: nothing stopped
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row"); // -1: the start button's rule
    QTest::newRow("all, stopped at 2") << 1 << 2 << 4 << 2;
    QTest::newRow("from selected, stopped at 0") << 2 << 0 << 4 << 0;
    QTest::newRow("selected only: its own rule") << 3 << 2 << 4 << -1;
    QTest::newRow("nothing stopped") << 1 << -1 << 4 << -1;
    QTest::newRow("the stopped row is gone") << 1 << 4 << 4 << -1;
    QTest::newRow("no rows") << 2 << 0 << 0 << -1;
}

void TestPlaybackPlan::restartRow()
{
    QFETCH(int, mode);
    QFETCH(int, stopped);
    QFETCH(int, rows);
    QFETCH(int, row);
    const std::optional<int> stoppedRow = stopped < 0 ? std::nullopt : std::optional<int>(stopped);
    QCOMPARE(PlaybackPlan::restartRow(Mode(mode), stoppedRow, rows).value_or(-1), row);
}

void TestPlaybackPlan::rowSchedule()
{
    QFETCH(int, slot);
    QFETCH(bool, follow);
    QFETCH(bool, skipErrors);
    QFETCH(QString, script);
    QFETCH(int, endsAt);
    QFETCH(int, skipped);
    RowSchedule schedule(slot, follow, skipErrors);
    QCOMPARE(endTick(schedule, slot, script), endsAt);
    QCOMPARE(schedule.skippedError(), skipped);
}

void TestPlaybackPlan::playerReport_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("state"); // -99: none
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("duration");
    QTest::newRow("the page's report")
        << R"({"ready":true,"state":1,"error":0,"currentTime":12.5,"duration":213.4})" << true << 1 << 0 << 213.4;
    QTest::newRow("not started yet") << R"({"ready":false,"state":null,"error":0,"currentTime":-1,"duration":-1})"
                                     << true << -99 << 0 << -1.0;
    QTest::newRow("a state that is text") << R"({"state":"1"})" << true << -99 << 0 << -1.0;
    QTest::newRow("absurd numbers count as none") << R"({"state":0,"duration":1e300,"currentTime":-5})" << true << 0
                                                  << 0 << -1.0;
    QTest::newRow("an error") << R"({"ready":true,"state":-1,"error":150})" << true << -1 << 150 << -1.0;
    QTest::newRow("cued, the last state") << R"({"state":5})" << true << 5 << 0 << -1.0;
    QTest::newRow("unstarted, written as a fraction") << R"({"state":-1.0})" << true << -1 << 0 << -1.0;
    QTest::newRow("a state between two") << R"({"state":1.5})" << false << 0 << 0 << 0.0;
    QTest::newRow("just above the end") << R"({"state":0.0001})" << false << 0 << 0 << 0.0;
    QTest::newRow("2^32 + 1, no int") << R"({"state":4294967297})" << false << 0 << 0 << 0.0;
    QTest::newRow("2^32, whose low bits are the end") << R"({"state":4294967296})" << false << 0 << 0 << 0.0;
    QTest::newRow("a whole number the player never gives") << R"({"state":4})" << false << 0 << 0 << 0.0;
    QTest::newRow("below unstarted") << R"({"state":-2})" << false << 0 << 0 << 0.0;
    QTest::newRow("a huge state") << R"({"state":1e300})" << false << 0 << 0 << 0.0;
    QTest::newRow("no player page") << "" << false << 0 << 0 << 0.0;
    QTest::newRow("not an object") << "[1,2]" << false << 0 << 0 << 0.0;
}

void TestPlaybackPlan::playerReport()
{
    QFETCH(QString, json);
    QFETCH(bool, valid);
    QFETCH(int, state);
    QFETCH(int, error);
    QFETCH(double, duration);
    const std::optional<PlayerReport> r = PlaybackPlan::parsePlayerReport(json);
    QCOMPARE(bool(r), valid);
    if (!r)
        return;
    QCOMPARE(r->state.value_or(-99), state);
    QCOMPARE(r->error, error);
    QCOMPARE(r->duration, duration);
}

void TestPlaybackPlan::reportBelongs_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("videoId"); // the row's
    QTest::addColumn<QString>("token");   // of the page handed over for it
    QTest::addColumn<bool>("belongs");
    const QString of = uR"({"videoId":"abc","token":"7","ready":true,"state":0})"_s;
    QTest::newRow("the row's video in its page") << of << u"abc"_s << u"7"_s << true;
    QTest::newRow("the page before, another video") << of << u"xyz"_s << u"8"_s << false;
    QTest::newRow("the page before, the same video") << of << u"abc"_s << u"8"_s << false;
    QTest::newRow("another video in the same page") << of << u"xyz"_s << u"7"_s << false;
    QTest::newRow("IDs differ in case") << of << u"ABC"_s << u"7"_s << false;
    QTest::newRow("a page that names nothing") << uR"({"ready":true,"state":0})"_s << u"abc"_s << u"7"_s << false;
    QTest::newRow("no page handed over")
        << uR"({"videoId":"abc","token":"","state":0})"_s << u"abc"_s << QString() << false;
    QTest::newRow("a row without an ID")
        << uR"({"videoId":"","token":"7","state":0})"_s << QString() << u"7"_s << false;
    QTest::newRow("a mark that is a number") << uR"({"videoId":"abc","token":7,"state":0})"_s << u"abc"_s
                                             << u"7"_s << false;
}

void TestPlaybackPlan::reportBelongs()
{
    QFETCH(QString, json);
    QFETCH(QString, videoId);
    QFETCH(QString, token);
    QFETCH(bool, belongs);
    const std::optional<PlayerReport> r = PlaybackPlan::parsePlayerReport(json);
    QVERIFY(r);
    QCOMPARE(PlaybackPlan::reportBelongs(*r, videoId, token), belongs);
}

void TestPlaybackPlan::timeBarText_data()
{
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet") << 0 << 0 << u"0:00 / 0:00"_s;
    QTest::newRow("under an hour: m:ss") << 754 << 3599 << u"12:34 / 59:59"_s;
    QTest::newRow("minutes keep no leading zero") << 65 << 600 << u"1:05 / 10:00"_s;
    QTest::newRow("from an hour: h:mm:ss") << 754 << 3723 << u"12:34 / 1:02:03"_s;
    QTest::newRow("the hour itself") << 3600 << 3600 << u"1:00:00 / 1:00:00"_s;
    QTest::newRow("three hours and the slot's 3 seconds") << 9074 << 10803 << u"2:31:14 / 3:00:03"_s;
    QTest::newRow("a day stays in hours") << 0 << 93784 << u"0:00 / 26:03:04"_s;
    QTest::newRow("the longest slot") << 0 << 2147483647 << u"0:00 / 596523:14:07"_s;
    QTest::newRow("a negative time shows as none") << -5 << 10 << u"0:00 / 0:10"_s;
    QTest::newRow("the slot's last seconds show the total") << 255 << 253 << u"4:13 / 4:13"_s;
}

void TestPlaybackPlan::timeBarText()
{
    QFETCH(int, elapsed);
    QFETCH(int, total);
    QFETCH(QString, text);
    QCOMPARE(PlaybackPlan::timeBarText(elapsed, total), text);
}

void TestPlaybackPlan::shownTotal_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("barMaximum");
    QTest::addColumn<int>("total");
    QTest::newRow("the fixed slot names the video's length") << "253" << 256 << 253;
    QTest::newRow("three hours, not 3:00:03") << "10800" << 10803 << 10800;
    QTest::newRow("a followed player's own length") << "253" << 251 << 251;
    QTest::newRow("an unknown length names the slot") << "" << 6 << 6;
    QTest::newRow("no row") << "" << 0 << 0;
    QTest::newRow("a zero length") << "0" << 3 << 0;
}

void TestPlaybackPlan::shownTotal()
{
    QFETCH(QString, length);
    QFETCH(int, barMaximum);
    QFETCH(int, total);
    QCOMPARE(PlaybackPlan::shownTotal(length, barMaximum), total);
}


void TestPlaybackPlan::nextStartRow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("stopped"); // -1: none
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row"); // -1: none
    QTest::newRow("no rows") << 1 << -1 << -1 << 0 << -1;
    QTest::newRow("all rows: the first") << 1 << -1 << 3 << 5 << 0;
    QTest::newRow("from the selected row") << 2 << -1 << 3 << 5 << 3;
    QTest::newRow("from a row, none selected: the first") << 2 << -1 << -1 << 5 << 0;
    QTest::newRow("the selected row only") << 3 << -1 << 4 << 5 << 4;
    QTest::newRow("the selected row only, none selected: the first") << 3 << -1 << -1 << 5 << 0;
    QTest::newRow("after a stop: the stopped row") << 1 << 2 << 4 << 5 << 2;
    QTest::newRow("a stopped row no longer there") << 2 << 7 << 1 << 5 << 1;
    QTest::newRow("the selected row only, after a stop") << 3 << 2 << 4 << 5 << 4;
}

void TestPlaybackPlan::nextStartRow()
{
    QFETCH(int, mode);
    QFETCH(int, stopped);
    QFETCH(int, selected);
    QFETCH(int, rows);
    QFETCH(int, row);
    const std::optional<int> stoppedRow = stopped < 0 ? std::nullopt : std::optional<int>(stopped);
    QCOMPARE(PlaybackPlan::nextStartRow(Mode(mode), stoppedRow, selected, rows).value_or(-1), row);
}

void TestPlaybackPlan::reportedVolume_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("volume");
    QTest::newRow("said") << R"({"state":1,"volume":30})" << 30;
    QTest::newRow("a fraction, rounded") << R"({"volume":29.6})" << 30;
    QTest::newRow("not said") << R"({"state":1})" << -1;
    QTest::newRow("above the player's range") << R"({"volume":101})" << -1;
    QTest::newRow("below it") << R"({"volume":-3})" << -1;
    QTest::newRow("text") << R"({"volume":"30"})" << -1;
}

void TestPlaybackPlan::reportedVolume()
{
    QFETCH(QString, json);
    QFETCH(int, volume);
    const std::optional<PlayerReport> r = PlaybackPlan::parsePlayerReport(json);
    QVERIFY(r);
    QCOMPARE(r->volume, volume);
}

void TestPlaybackPlan::keptVolume_data()
{
    // Steps: "sN" sets N, "n" a new page, "hN" a report of N (h- none);
    // after each step the kept level.
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("levels");
    QTest::newRow("a set is kept, held to the player's range")
        << 50 << u"s30 s30 s250 s-4"_s << u"30 30 100 0"_s;
    QTest::newRow("the reports right after a set came before the page heard it")
        << 100 << u"s30 h100 h100 h100 h30 h30"_s << u"30 30 30 30 30 30"_s;
    QTest::newRow("a new page starts at the player's own level")
        << 30 << u"n h100 h100 h100 h30"_s << u"30 30 30 30 30"_s;
    QTest::newRow("the player's own change, once it holds")
        << 30 << u"n h30 h30 h30 h30 h55 h55 h55"_s << u"30 30 30 30 30 30 55 55"_s;
    QTest::newRow("reports before the player is ready do not count")
        << 30 << u"n h- h- h- h- h100 h100 h100 h30 h30"_s << u"30 30 30 30 30 30 30 30 30 30"_s;
    QTest::newRow("one odd report is no change")
        << 30 << u"n h30 h30 h30 h80 h30 h- h80"_s << u"30 30 30 30 30 30 30 30"_s;
}

void TestPlaybackPlan::keptVolume()
{
    QFETCH(int, start);
    QFETCH(QString, steps);
    QFETCH(QString, levels);
    PlaybackPlan::KeptVolume kept(start);
    QStringList seen;
    for (const QString& step : steps.split(u' ')) {
        const QString n = step.mid(1);
        if (step.startsWith(u's'))
            kept.set(n.toInt());
        else if (step == u"n")
            kept.newPage();
        else
            kept.heard(n == u"-" ? -1 : n.toInt());
        seen << QString::number(kept.level());
    }
    QCOMPARE(seen.join(u' '), levels);
}

// Each letter a row: F failed (error 150), P played, | a new pass of the
// number after it. `stopsAt` is the row (from 1) whose failure stops the
// list, 0 for none.
void TestPlaybackPlan::failingRowsStop_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("stopsAt");
    QTest::newRow("five in a row of a long list") << u"|10FFFFF"_s << 5;
    QTest::newRow("four are not yet five") << u"|10FFFF"_s << 0;
    QTest::newRow("a whole short pass") << u"|3FFF"_s << 3;
    QTest::newRow("one row, repeated") << u"|1F"_s << 1;
    QTest::newRow("a good row between resets") << u"|10FFFFPFFFF"_s << 0;
    QTest::newRow("a good row in the pass, then a failing pass") << u"|3FPF|3FFF"_s << 6;
    QTest::newRow("failures across passes count in a row") << u"|4PFFF|4FF"_s << 6;
}

void TestPlaybackPlan::failingRowsStop()
{
    QFETCH(QString, rows);
    QFETCH(int, stopsAt);
    FailingRows failing;
    int row = 0;
    int stopped = 0;
    for (qsizetype i = 0; i < rows.size() && stopped == 0; ++i) {
        const QChar c = rows.at(i);
        if (c == u'|') {
            qsizetype end = i + 1;
            while (end < rows.size() && rows.at(end).isDigit())
                ++end;
            failing.startPass(rows.mid(i + 1, end - i - 1).toInt());
            i = end - 1;
        } else if (c == u'P') {
            ++row;
            failing.played();
        } else {
            ++row;
            if (failing.failed(150))
                stopped = row;
        }
    }
    QCOMPARE(stopped, stopsAt);
}

// The line names each error heard once, and the likely cause.
void TestPlaybackPlan::failingRowsMessage()
{
    FailingRows failing;
    failing.startPass(3);
    failing.failed(150);
    failing.failed(153);
    QVERIFY(failing.failed(150));
    QCOMPARE(failing.errors(), QList<int>({150, 153}));
    const QString text = failing.stopMessage();
    QVERIFY(text.startsWith(u"再生できない動画が続いたため停止しました (エラー 150, 153)"_s));
    QVERIFY(text.contains(u"拒否"_s));
}

// What the check of a video makes of one report: -1 nothing yet, 0 it
// plays in player mode, else the error it cannot play for.
void TestPlaybackPlan::checkFinding_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("found");
    QTest::newRow("nothing said yet") << u""_s << -1;
    QTest::newRow("ready only") << u"r"_s << -1;
    QTest::newRow("unstarted") << u"r s-1"_s << -1;
    QTest::newRow("buffering") << u"r s3"_s << -1;
    QTest::newRow("cued, not played") << u"r s5"_s << -1;
    QTest::newRow("playing") << u"r s1"_s << 0;
    QTest::newRow("stands paused") << u"r s2"_s << 0;
    QTest::newRow("ended") << u"s0"_s << 0;
    QTest::newRow("refused after its readiness") << u"r s-1 e150"_s << 150;
    QTest::newRow("an error outweighs a state") << u"r s1 e101"_s << 101;
    QTest::newRow("bad ID") << u"e2"_s << 2;
}

void TestPlaybackPlan::checkFinding()
{
    QFETCH(QString, report);
    QFETCH(int, found);
    const std::optional<PlayerReport> r = reportOf(report);
    const std::optional<PlaybackPlan::CheckFinding> finding = PlaybackPlan::checkFinding(r.value_or(PlayerReport{}));
    if (found < 0) {
        QVERIFY(!finding);
        return;
    }
    QVERIFY(finding);
    QCOMPARE(finding->playable, found == 0);
    QCOMPARE(finding->error, found);
}

void TestPlaybackPlan::clockJump_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("jump");
    QTest::newRow("the clock's second") << 4 << 5 << false << false;
    QTest::newRow("held") << 4 << 4 << true << false;
    // Reports fall between the ticks: a second more or less is no jump.
    QTest::newRow("the player a second behind") << 4 << 4 << false << false;
    QTest::newRow("the player a second ahead") << 4 << 6 << false << false;
    QTest::newRow("a held row whose player took a second") << 4 << 5 << true << false;
    // The slot's clock ran until the player was heard, at its own start.
    QTest::newRow("the player first heard") << 1 << 0 << false << true;
    QTest::newRow("far ahead") << 4 << 9 << false << true;
    QTest::newRow("held, then back") << 4 << 2 << true << true;
    QTest::newRow("no overflow at the ends") << std::numeric_limits<int>::max() << std::numeric_limits<int>::min() << false << true;
}

void TestPlaybackPlan::clockJump()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(bool, held);
    QFETCH(bool, jump);
    QCOMPARE(PlaybackPlan::clockJump(before, after, held), jump);
}

QTEST_GUILESS_MAIN(TestPlaybackPlan)
#include "tst_playbackplan.moc"
