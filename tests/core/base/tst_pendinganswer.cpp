#include "base/pendinganswer.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

class TestPendingAnswer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerWithinTheWait();
    void lateAnswerIsDropped_data();
    void lateAnswerIsDropped();
    void aWaitItsCallerGaveUpEnds();
};

void TestPendingAnswer::answerWithinTheWait()
{
    PendingAnswer answer;
    QTimer::singleShot(10, [r = answer.receiver()] { r(QVariant(true)); });
    const std::optional<QVariant> got = answer.wait(15000);
    QVERIFY(got);
    QCOMPARE(got->toBool(), true);
    QCOMPARE(answer.droppedAnswers(), 0);
}

void TestPendingAnswer::lateAnswerIsDropped_data()
{
    QTest::addColumn<bool>("waiterGone");
    QTest::newRow("waiter still there") << false;
    QTest::newRow("waiter gone") << true;
}

// The callback outlives the wait (and, second row, the waiter): a late call
// writes into the shared state only, which the sanitizer run checks too.
void TestPendingAnswer::lateAnswerIsDropped()
{
    QFETCH(bool, waiterGone);
    std::function<void(const QVariant&)> late;
    auto answer = std::make_unique<PendingAnswer>();
    late = answer->receiver();
    QVERIFY(!answer->wait(30));
    if (waiterGone) {
        answer.reset();
        late(QVariant(true)); // nothing to write into but the shared state
        return;
    }
    late(QVariant(true));
    QCOMPARE(answer->droppedAnswers(), 1);
    QVERIFY(!answer->wait(0)); // the late answer was not taken
}

// The caller's reason to wait goes (the program closes) while an answer
// that never comes is waited for: the wait ends then, and nothing is taken.
void TestPendingAnswer::aWaitItsCallerGaveUpEnds()
{
    PendingAnswer answer;
    bool gone = false;
    QTimer::singleShot(20, [&] { gone = true; });
    bool timedOut = false;
    QTimer late;
    late.setSingleShot(true);
    QObject::connect(&late, &QTimer::timeout, [&] { timedOut = true; });
    late.start(20000);
    QVERIFY(!answer.wait(60000, [&] { return gone || timedOut; }));
    QVERIFY(gone);
    QVERIFY(!timedOut);
    answer.receiver()(QVariant(true));
    QCOMPARE(answer.droppedAnswers(), 1);
}

QTEST_GUILESS_MAIN(TestPendingAnswer)
#include "tst_pendinganswer.moc"
