#include "rules/mediagate.h"

#include <QtTest>

using MediaGate::WindowState;

namespace {

WindowState stoppedWithRows()
{
    WindowState s;
    s.startEnabled = true;
    s.rowCount = 3;
    return s;
}

WindowState playingRow()
{
    WindowState s;
    s.playing = true;
    s.rowCount = 3;
    s.skipEnabled = true;
    s.seekEnabled = true;
    return s;
}

template <typename F> WindowState with(WindowState s, F change)
{
    change(s);
    return s;
}

} // namespace

Q_DECLARE_METATYPE(MediaGate::WindowState)

class TestMediaGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void abilities_data();
    void abilities();
};

void TestMediaGate::abilities_data()
{
    QTest::addColumn<WindowState>("state");
    QTest::addColumn<bool>("canPlay");
    QTest::addColumn<bool>("canPause");
    QTest::addColumn<bool>("canGoNext");
    QTest::addColumn<bool>("canSeek");

    QTest::newRow("stopped with rows: play only")
        << stoppedWithRows() << true << false << false << false;
    QTest::newRow("stopped, no rows: a box would say so")
        << with(stoppedWithRows(), [](WindowState& s) { s.rowCount = 0; }) << false << false
        << false << false;
    QTest::newRow("only the selected row, none selected: a box would say so")
        << with(stoppedWithRows(), [](WindowState& s) { s.selectedOnly = true; }) << false << false
        << false << false;
    QTest::newRow("only the selected row, one selected") << with(stoppedWithRows(),
                                                                 [](WindowState& s) {
                                                                     s.selectedOnly = true;
                                                                     s.rowSelected = true;
                                                                 })
                                                         << true << false << false << false;
    QTest::newRow("another mode needs no selection")
        << with(stoppedWithRows(), [](WindowState& s) { s.rowSelected = false; }) << true << false
        << false << false;
    QTest::newRow("start button locked")
        << with(stoppedWithRows(), [](WindowState& s) { s.startEnabled = false; }) << false << false
        << false << false;
    QTest::newRow("stopped behind a modal window")
        << with(stoppedWithRows(), [](WindowState& s) { s.takesInput = false; }) << false << false
        << false << false;
    QTest::newRow("playing: all") << playingRow() << true << true << true << true;
    QTest::newRow("playing in the selected-only mode: the selection no longer counts")
        << with(playingRow(), [](WindowState& s) { s.selectedOnly = true; }) << true << true << true
        << true;
    QTest::newRow("playing behind a modal window or a disabled window: nothing")
        << with(playingRow(), [](WindowState& s) { s.takesInput = false; }) << false << false
        << false << false;
    QTest::newRow("playing, skip and bar locked") << with(playingRow(), [](WindowState& s) {
        s.skipEnabled = false;
        s.seekEnabled = false;
    }) << true << true << false << false;
}

void TestMediaGate::abilities()
{
    QFETCH(WindowState, state);
    QFETCH(bool, canPlay);
    QFETCH(bool, canPause);
    QFETCH(bool, canGoNext);
    QFETCH(bool, canSeek);
    const MediaGate::Abilities can = MediaGate::abilitiesOf(state);
    QCOMPARE(can.canPlay, canPlay);
    QCOMPARE(can.canPause, canPause);
    QCOMPARE(can.canGoNext, canGoNext);
    QCOMPARE(can.canSeek, canSeek);
}

QTEST_APPLESS_MAIN(TestMediaGate)

#include "tst_mediagate.moc"
