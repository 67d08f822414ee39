#include "player/playbackplan.h"

#include <QtTest>

using PlaybackPlan::Mode;

class TestPlaybackPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstPass_data();
    void firstPass();
    void slotTicks_data();
    void slotTicks();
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
}

void TestPlaybackPlan::slotTicks()
{
    QFETCH(QString, length);
    QFETCH(int, ticks);
    QCOMPARE(PlaybackPlan::slotTicks(length), ticks);
}

QTEST_GUILESS_MAIN(TestPlaybackPlan)
#include "tst_playbackplan.moc"
