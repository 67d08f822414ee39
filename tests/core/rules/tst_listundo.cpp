#include "rules/listundo.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestListUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesTheRowsBackOnce_data();
    void takesTheRowsBackOnce();
    void belongsToItsCategory();
    void aNewChangeReplacesTheOldOne();
};

namespace {
const QList<VideoRow> kRows{{u"A"_s, u"a"_s, u"ch"_s, u"UC"_s, u"10"_s}, {u"B"_s, u"b"_s, {}, {}, {}},
                            {u"C"_s, u"c"_s, {}, {}, u"3"_s}};
}

void TestListUndo::takesTheRowsBackOnce_data()
{
    QTest::addColumn<ListUndo::Change>("change");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QString>("status");
    QTest::newRow("delete") << ListUndo::Change::Delete << 1 << 1 << 1 << u"元に戻しました: 削除 (1 件)"_s;
    QTest::newRow("clear") << ListUndo::Change::Clear << -1 << 3 << -1 << u"元に戻しました: 全動画削除 (3 件)"_s;
    QTest::newRow("move") << ListUndo::Change::Move << 0 << 1 << 0 << u"元に戻しました: 移動 (1 件)"_s;
    QTest::newRow("add of many") << ListUndo::Change::Add << -1 << 230 << -1 << u"元に戻しました: 追加 (230 件)"_s;
    // A selection past the rows kept selects none.
    QTest::newRow("selection past the rows") << ListUndo::Change::Add << 3 << 1 << -1 << u"元に戻しました: 追加 (1 件)"_s;
}

void TestListUndo::takesTheRowsBackOnce()
{
    QFETCH(ListUndo::Change, change);
    QFETCH(int, selected);
    QFETCH(int, count);
    QFETCH(int, selectedAfter);
    QFETCH(QString, status);
    ListUndo undo;
    QVERIFY(!undo.take(u"未分類"_s));
    undo.remember(change, u"未分類"_s, kRows, selected, count);
    QVERIFY(undo.canUndo(u"未分類"_s));
    const std::optional<ListUndo::Step> step = undo.take(u"未分類"_s);
    QVERIFY(step);
    QCOMPARE(step->rows, kRows);
    QCOMPARE(step->selected, selectedAfter);
    QCOMPARE(step->status, status);
    // One level: the undo itself is no change to undo.
    QVERIFY(!undo.canUndo(u"未分類"_s));
    QVERIFY(!undo.take(u"未分類"_s));
}

void TestListUndo::belongsToItsCategory()
{
    ListUndo undo;
    undo.remember(ListUndo::Change::Clear, u"音楽"_s, kRows, -1, 3);
    // Another category's asking neither gets nor uses it up.
    QVERIFY(!undo.take(u"音楽 "_s));
    QVERIFY(!undo.take(QString()));
    QVERIFY(undo.canUndo(u"音楽"_s));
    undo.forget();
    QVERIFY(!undo.take(u"音楽"_s));

    // The blank name is a category too.
    undo.remember(ListUndo::Change::Delete, QString(), kRows, 0, 1);
    QVERIFY(!undo.take(u"音楽"_s));
    QVERIFY(undo.take(QString()));
}

void TestListUndo::aNewChangeReplacesTheOldOne()
{
    ListUndo undo;
    undo.remember(ListUndo::Change::Clear, u"未分類"_s, kRows, -1, 3);
    undo.remember(ListUndo::Change::Move, u"未分類"_s, kRows.mid(0, 2), 1, 1);
    const std::optional<ListUndo::Step> step = undo.take(u"未分類"_s);
    QVERIFY(step);
    QCOMPARE(step->rows, kRows.mid(0, 2));
    QCOMPARE(step->status, u"元に戻しました: 移動 (1 件)"_s);
    QVERIFY(!undo.take(u"未分類"_s));
}

QTEST_GUILESS_MAIN(TestListUndo)
#include "tst_listundo.moc"
