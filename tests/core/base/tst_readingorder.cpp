#include "base/readingorder.h"

#include <QtTest>

using ReadingOrder::Box;

class TestReadingOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order_data();
    void order();
};

void TestReadingOrder::order_data()
{
    QTest::addColumn<QList<Box>>("boxes");
    QTest::addColumn<QList<qsizetype>>("expected");

    // An edit box and the taller button beside it that starts 2 px higher.
    QTest::newRow("taller button beside an edit box")
        << QList<Box>{{0, QRect(288, 10, 92, 24)}, {0, QRect(90, 12, 194, 21)}}
        << QList<qsizetype>{1, 0};
    // Rows from the top, each from the left, whatever order they come in.
    QTest::newRow("two rows") << QList<Box>{{0, QRect(269, 39, 111, 21)},
                                            {0, QRect(90, 39, 111, 21)},
                                            {0, QRect(288, 10, 92, 24)},
                                            {0, QRect(90, 12, 194, 21)}}
                              << QList<qsizetype>{3, 2, 1, 0};
    // A row that overlaps the one above by a pixel is still a row of its own.
    QTest::newRow("touching rows") << QList<Box>{{0, QRect(8, 538, 366, 26)},
                                                 {0, QRect(114, 510, 73, 29)},
                                                 {0, QRect(14, 510, 88, 29)}}
                                   << QList<qsizetype>{2, 1, 0};
    // A lower control at the left reads after a higher one at the right.
    QTest::newRow("higher first") << QList<Box>{{0, QRect(0, 50, 10, 10)},
                                                {0, QRect(300, 0, 10, 10)}}
                                  << QList<qsizetype>{1, 0};
    // Regions in their order, before the places inside them.
    QTest::newRow("regions first") << QList<Box>{{1, QRect(0, 0, 10, 10)},
                                                 {0, QRect(0, 500, 10, 10)},
                                                 {2, QRect(0, 0, 10, 10)},
                                                 {0, QRect(0, 0, 10, 10)}}
                                   << QList<qsizetype>{3, 1, 0, 2};
    // Boxes at the same place keep the order given.
    QTest::newRow("same place") << QList<Box>{{0, QRect(5, 5, 10, 10)}, {0, QRect(5, 5, 10, 10)}}
                                << QList<qsizetype>{0, 1};
    QTest::newRow("none") << QList<Box>{} << QList<qsizetype>{};
}

void TestReadingOrder::order()
{
    QFETCH(QList<Box>, boxes);
    QFETCH(QList<qsizetype>, expected);
    QCOMPARE(ReadingOrder::of(boxes), expected);
}

QTEST_APPLESS_MAIN(TestReadingOrder)
#include "tst_readingorder.moc"
