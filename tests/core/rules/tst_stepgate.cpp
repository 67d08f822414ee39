#include "rules/stepgate.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

using Step = StepGate::Step;
Q_DECLARE_METATYPE(StepGate::Step)
Q_DECLARE_METATYPE(std::optional<StepGate::Step>)

class TestStepGate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void whatMayStart_data();
    void whatMayStart();
    void locksFollowWhatRuns_data();
    void locksFollowWhatRuns();
    void aStepEndsOnceItsHoldGoes();
    void stopsBelongToTheStepThatRuns();
    void closingStopsAllAndStartsNothing();
    void heldActionsWaitForTheStepsEnd();
    void anOfferAlsoWaitsForTheUpdateCheck();
    void heldActionsComeOneAtATime();
    void heldActionsGoWithTheirContext();
};

void TestStepGate::whatMayStart_data()
{
    QTest::addColumn<std::optional<Step>>("runs");
    QTest::addColumn<Step>("asked");
    QTest::addColumn<bool>("may");
    QTest::newRow("nothing runs") << std::optional<Step>() << Step::Playback << true;
    QTest::newRow("a play during a search") << std::optional(Step::Search) << Step::Playback << false;
    QTest::newRow("a second search") << std::optional(Step::Search) << Step::Search << false;
    QTest::newRow("an add during a page wait") << std::optional(Step::PageWait) << Step::Add << false;
    QTest::newRow("an offer during playback") << std::optional(Step::Playback) << Step::Offer << false;
    QTest::newRow("a check during a search") << std::optional(Step::Search) << Step::UpdateCheck << true;
    QTest::newRow("a play during the check") << std::optional(Step::UpdateCheck) << Step::Playback << true;
    QTest::newRow("a second check") << std::optional(Step::UpdateCheck) << Step::UpdateCheck << false;
    QTest::newRow("channels in during the check") << std::optional(Step::UpdateCheck) << Step::ChannelImport
                                                  << false;
    QTest::newRow("the check during channels in") << std::optional(Step::ChannelImport) << Step::UpdateCheck
                                                  << false;
    QTest::newRow("a list in during the check") << std::optional(Step::UpdateCheck) << Step::Import << true;
    QTest::newRow("the check during an offer") << std::optional(Step::Offer) << Step::UpdateCheck << false;
}

void TestStepGate::whatMayStart()
{
    QFETCH(std::optional<Step>, runs);
    QFETCH(Step, asked);
    QFETCH(bool, may);
    StepGate gate;
    StepGate::Hold first;
    if (runs)
        first = gate.enter(*runs);
    QCOMPARE(gate.mayStart(asked), may);
    const StepGate::Hold second = gate.enter(asked);
    QCOMPARE(bool(second), may);
    if (!may)
        QCOMPARE(gate.running(asked), runs == asked);
}

void TestStepGate::locksFollowWhatRuns_data()
{
    QTest::addColumn<Step>("runs");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("rows");
    QTest::newRow("playback") << Step::Playback << true << true << true;
    QTest::newRow("a search") << Step::Search << false << true << false;
    QTest::newRow("an add") << Step::Add << false << true << true;
    QTest::newRow("a list import") << Step::Import << false << true << true;
    QTest::newRow("the update check") << Step::UpdateCheck << false << false << false;
}

void TestStepGate::locksFollowWhatRuns()
{
    QFETCH(Step, runs);
    QFETCH(bool, playing);
    QFETCH(bool, starts);
    QFETCH(bool, rows);
    StepGate gate;
    QCOMPARE(gate.locks(), StepGate::Locks{});
    {
        const StepGate::Hold hold = gate.enter(runs);
        QCOMPARE(gate.locks(), (StepGate::Locks{playing, starts, rows}));
    }
    QCOMPARE(gate.locks(), StepGate::Locks{});
}

void TestStepGate::aStepEndsOnceItsHoldGoes()
{
    StepGate gate;
    int changes = 0;
    connect(&gate, &StepGate::changed, this, [&] { ++changes; });
    StepGate::Hold hold = gate.enter(Step::Search);
    QVERIFY(hold);
    StepGate::Hold moved = std::move(hold);
    QVERIFY(!hold);
    QVERIFY(gate.running(Step::Search));
    moved.release();
    QVERIFY(!gate.running(Step::Search));
    moved.release(); // once only
    QVERIFY(gate.mayStart(Step::Search));
    QCOMPARE(changes, 2);
}

void TestStepGate::stopsBelongToTheStepThatRuns()
{
    StepGate gate;
    gate.requestStop(Step::Search); // nothing runs: nothing to stop later
    {
        const StepGate::Hold search = gate.enter(Step::Search);
        QVERIFY(!search.stopped());
        const StepGate::Hold check = gate.enter(Step::UpdateCheck);
        gate.requestStop(Step::Search);
        QVERIFY(search.stopped());
        QVERIFY(!check.stopped());
    }
    // A stop is for the step it stopped, never the next one.
    const StepGate::Hold next = gate.enter(Step::Search);
    QVERIFY(!next.stopped());
}

void TestStepGate::closingStopsAllAndStartsNothing()
{
    StepGate gate;
    const StepGate::Hold play = gate.enter(Step::Playback);
    const StepGate::Hold check = gate.enter(Step::UpdateCheck);
    bool ran = false;
    gate.whenFree(this, [&] { ran = true; });
    gate.close();
    QVERIFY(play.stopped());
    QVERIFY(check.stopped());
    QVERIFY(gate.locks().starts);
    for (int i = 0; i < StepGate::kSteps; ++i)
        QVERIFY(!gate.enter(Step(i)));
    gate.whenFree(this, [&] { ran = true; });
    QCOMPARE(gate.waitingActions(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!ran);
}

void TestStepGate::heldActionsWaitForTheStepsEnd()
{
    StepGate gate;
    QStringList ran;
    std::optional<StepGate::Hold> play(gate.enter(Step::Playback));
    gate.whenFree(this, [&] { ran << QStringLiteral("welcome"); });
    gate.whenFree(this, [&] { ran << QStringLiteral("question"); });
    QCoreApplication::processEvents();
    QVERIFY(ran.isEmpty());
    play.reset();
    // Never inside the step that has just ended: from the event loop.
    QVERIFY(ran.isEmpty());
    QTRY_COMPARE(ran, (QStringList{QStringLiteral("welcome"), QStringLiteral("question")}));
}

void TestStepGate::anOfferAlsoWaitsForTheUpdateCheck()
{
    StepGate gate;
    QStringList ran;
    std::optional<StepGate::Hold> check(gate.enter(Step::UpdateCheck));
    gate.whenFree(this, [&] { ran << QStringLiteral("offer"); }, true);
    gate.whenFree(this, [&] { ran << QStringLiteral("greeting"); });
    // The greeting does not wait for the check; the offer does.
    QTRY_COMPARE(ran, QStringList{QStringLiteral("greeting")});
    std::optional<StepGate::Hold> play(gate.enter(Step::Playback));
    check.reset();
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList{QStringLiteral("greeting")});
    // Held during the check and then by the list: asked when both are over.
    play.reset();
    QTRY_COMPARE(ran, (QStringList{QStringLiteral("greeting"), QStringLiteral("offer")}));
}

void TestStepGate::heldActionsComeOneAtATime()
{
    StepGate gate;
    QStringList ran;
    // The first opens a box: its event loop runs, and the second must not
    // come up over it.
    gate.whenFree(this, [&] {
        ran << QStringLiteral("first");
        QEventLoop box;
        QTimer::singleShot(50, &box, &QEventLoop::quit);
        box.exec();
        ran << QStringLiteral("first closed");
    });
    gate.whenFree(this, [&] { ran << QStringLiteral("second"); });
    QTRY_COMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("first closed"), QStringLiteral("second")}));
}

void TestStepGate::heldActionsGoWithTheirContext()
{
    StepGate gate;
    bool ran = false;
    auto context = std::make_unique<QObject>();
    {
        const StepGate::Hold search = gate.enter(Step::Search);
        gate.whenFree(context.get(), [&] { ran = true; });
        context.reset();
    }
    bool later = false;
    gate.whenFree(this, [&] { later = true; });
    QTRY_VERIFY(later);
    QVERIFY(!ran);
    QCOMPARE(gate.waitingActions(), 0);
}

QTEST_GUILESS_MAIN(TestStepGate)
#include "tst_stepgate.moc"
