#include "config/windowplace.h"
#include "base/apperror.h"
#include "base/textfile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestWindowPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void saveRoundTripsAndKeepsOtherKeys();
    void geometryFits_data();
    void geometryFits();
    void leastSizeFits_data();
    void leastSizeFits();
    void leftPaneClamped_data();
    void leftPaneClamped();
    void favouritePlaceApartFromTheMainOne();
    void besideTheMainWindow_data();
    void besideTheMainWindow();

private:
    QTemporaryDir m_dir;
};

void TestWindowPlace::read_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QRect>("geometry"); // null: not kept
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("leftPane"); // -1: not kept

    const QStringList all = {u"[pocoplay]"_s, u"WINDOWLEFT=10"_s, u"WINDOWTOP=20"_s, u"WINDOWWIDTH=1300"_s,
                             u"WINDOWHEIGHT=800"_s, u"MAXIMIZED=1"_s, u"SPLITTER=450"_s};
    QTest::newRow("all kept") << all << QRect(10, 20, 1300, 800) << true << 450;
    QTest::newRow("no file keys") << QStringList{u"[ENV]"_s, u"MODE=2"_s} << QRect() << false << -1;
    QStringList noHeight = all;
    noHeight.removeAt(4);
    QTest::newRow("three of four: no place") << noHeight << QRect() << true << 450;
    QStringList words = all;
    words[3] = u"WINDOWWIDTH=wide"_s;
    words[6] = u"SPLITTER=12px"_s;
    words[5] = u"MAXIMIZED=yes"_s;
    QTest::newRow("not numbers") << words << QRect() << false << -1;
    QStringList odd = all;
    odd[1] = u"WINDOWLEFT=-5000"_s;
    odd[3] = u"WINDOWWIDTH=0x10"_s;
    odd[6] = u"SPLITTER=-3"_s;
    QTest::newRow("numbers read as written") << odd << QRect(-5000, 20, 16, 800) << true << -3;
    QStringList huge = all;
    huge[1] = u"WINDOWLEFT=2147483647"_s;
    huge[4] = u"WINDOWHEIGHT=-2147483648"_s;
    huge[6] = u"SPLITTER=99999999999"_s;
    QTest::newRow("huge numbers held") << huge << QRect(1 << 20, 20, 1300, -(1 << 20)) << true << -1;
}

void TestWindowPlace::read()
{
    QFETCH(QStringList, lines);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximized);
    QFETCH(int, leftPane);
    const QString path = m_dir.filePath(u"read.ini"_s);
    TextFile::writeLines(path, lines);
    const WindowPlace p = WindowPlaceFile::read(path);
    QCOMPARE(p.geometry.value_or(QRect()), geometry);
    QCOMPARE(p.maximized, maximized);
    QCOMPARE(p.leftPane.value_or(-1), leftPane);
    QCOMPARE(WindowPlaceFile::read(m_dir.filePath(u"missing.ini"_s)), WindowPlace{});
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"missing.ini"_s)));
}

void TestWindowPlace::saveRoundTripsAndKeepsOtherKeys()
{
    const QString path = m_dir.filePath(u"save.ini"_s);
    TextFile::writeLines(path, {u"[ENV]"_s, u"MODE=2"_s, u"[pocoplay]"_s, u"NOTIFY=0"_s, u"SPLITTER=300"_s});
    const WindowPlace place{QRect(-20, 30, 1400, 900), true, 520};
    WindowPlaceFile::save(path, place);
    QCOMPARE(WindowPlaceFile::read(path), place);
    const QStringList lines = TextFile::readLines(path);
    for (const QString& kept : {u"MODE=2"_s, u"NOTIFY=0"_s, u"WINDOWLEFT=-20"_s, u"WINDOWHEIGHT=900"_s, u"SPLITTER=520"_s})
        QVERIFY2(lines.contains(kept), qPrintable(kept));
    QCOMPARE(lines.count(u"[pocoplay]"_s), 1);

    // A file that cannot be written is named and stays as it was.
    const QString folder = m_dir.filePath(u"folder.ini"_s);
    QDir().mkpath(folder);
    try {
        WindowPlaceFile::save(folder, place);
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY(e.message().contains(u"folder.ini"_s));
    }
}

void TestWindowPlace::geometryFits_data()
{
    QTest::addColumn<QRect>("kept");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("fitted");
    // Two screens side by side, the primary first.
    const QSize least(900, 600);
    const QMargins none;
    QTest::newRow("as kept") << QRect(100, 50, 1200, 800) << least << none << QRect(100, 50, 1200, 800);
    QTest::newRow("on the second screen") << QRect(1700, 50, 1000, 700) << least << none << QRect(1700, 50, 1000, 700);
    QTest::newRow("too small: the minimum") << QRect(100, 50, 10, -40) << least << none << QRect(100, 50, 900, 600);
    QTest::newRow("too large: the screen") << QRect(0, 0, 99999, 99999) << least << none << QRect(0, 0, 1600, 1000);
    QTest::newRow("over the edge: pulled on") << QRect(1200, 700, 1000, 700) << least << none << QRect(600, 300, 1000, 700);
    QTest::newRow("on no screen: centred") << QRect(-9000, -9000, 1000, 700) << least << none << QRect(300, 150, 1000, 700);
    QTest::newRow("mostly on the second") << QRect(1400, 100, 1000, 700) << least << none << QRect(1600, 68, 1000, 700);
    // A least size larger than the screen (a layout at twice the scale):
    // the screen wins, so the window can be reached and maximised.
    QTest::newRow("minimum beyond the screen") << QRect(-424, -212, 2448, 1424) << QSize(1686, 1268) << none
                                               << QRect(0, 0, 1600, 1000);
    QTest::newRow("minimum beyond the second") << QRect(1700, 50, 1000, 700) << QSize(1500, 900) << none
                                               << QRect(1600, 0, 1366, 768);
    // With the desktop's frame around the inside: the title bar stays on.
    const QMargins frame(4, 28, 4, 4);
    QTest::newRow("framed: as kept") << QRect(100, 50, 1200, 800) << least << frame << QRect(100, 50, 1200, 800);
    QTest::newRow("framed: at the top edge") << QRect(100, 0, 1000, 700) << least << frame << QRect(100, 28, 1000, 700);
    QTest::newRow("framed: title bar above the screen") << QRect(100, -300, 1000, 700) << least << frame
                                                        << QRect(100, 28, 1000, 700);
    QTest::newRow("framed: over the left edge") << QRect(-2, 100, 1000, 700) << least << frame << QRect(4, 100, 1000, 700);
    QTest::newRow("framed: too large") << QRect(0, 0, 99999, 99999) << least << frame << QRect(4, 28, 1592, 968);
    QTest::newRow("framed: on no screen, centred") << QRect(-9000, -9000, 1000, 700) << least << frame
                                                   << QRect(300, 162, 1000, 700);
    QTest::newRow("framed: frame alone on the second") << QRect(1602, 100, 1000, 700) << least << frame
                                                       << QRect(1604, 64, 1000, 700);
}

void TestWindowPlace::geometryFits()
{
    QFETCH(QRect, kept);
    QFETCH(QSize, minimum);
    QFETCH(QMargins, frame);
    QFETCH(QRect, fitted);
    const QList<QRect> screens = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1366, 768)};
    QCOMPARE(WindowFit::geometry(kept, minimum, screens, frame), std::optional<QRect>(fitted));
    QCOMPARE(WindowFit::geometry(std::nullopt, minimum, screens, frame), std::nullopt);
    QCOMPARE(WindowFit::geometry(kept, minimum, {}, frame), std::nullopt);
}

void TestWindowPlace::leastSizeFits_data()
{
    QTest::addColumn<QSize>("needed");
    QTest::addColumn<QRect>("room");
    QTest::addColumn<QSize>("least");
    // The layout at twice the scale needs 1215 × 629; the desktop's frame is
    // 4 pixels wide with a title bar of 28.
    const QSize needed(1215, 629);
    QTest::newRow("room enough: as the layout needs") << needed << QRect(0, 0, 1600, 1000) << needed;
    QTest::newRow("twice the scale: the screen's room") << needed << QRect(0, 0, 800, 500) << QSize(792, 468);
    QTest::newRow("narrow only") << QSize(1215, 400) << QRect(0, 0, 800, 500) << QSize(792, 400);
    QTest::newRow("a panel takes part") << needed << QRect(0, 32, 800, 468) << QSize(792, 436);
    QTest::newRow("a screen far to the left") << needed << QRect(-1366, 0, 1366, 768) << needed.boundedTo(QSize(1358, 736));
    QTest::newRow("no screen") << needed << QRect() << needed;
    QTest::newRow("smaller than the frame") << needed << QRect(0, 0, 6, 20) << QSize(0, 0);
}

void TestWindowPlace::leastSizeFits()
{
    QFETCH(QSize, needed);
    QFETCH(QRect, room);
    QFETCH(QSize, least);
    QCOMPARE(WindowFit::leastSize(needed, room, QMargins(4, 28, 4, 4)), least);
}

void TestWindowPlace::leftPaneClamped_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("fitted");
    QTest::newRow("within") << 500 << 500;
    QTest::newRow("too narrow") << -7 << 390;
    QTest::newRow("too wide") << 100000 << 800;
}

void TestWindowPlace::leftPaneClamped()
{
    QFETCH(int, kept);
    QFETCH(int, fitted);
    QCOMPARE(WindowFit::leftPane(kept, 390, 800), fitted);
    // A window too narrow for both panes keeps the left one whole.
    QCOMPARE(WindowFit::leftPane(kept, 390, 200), 390);
}

void TestWindowPlace::favouritePlaceApartFromTheMainOne()
{
    const QString path = m_dir.filePath(u"favourite.ini"_s);
    TextFile::writeLines(path, {u"[ENV]"_s, u"MODE=2"_s, u"[pocoplay]"_s, u"WINDOWLEFT=5"_s, u"WINDOWTOP=6"_s,
                                u"WINDOWWIDTH=1300"_s, u"WINDOWHEIGHT=800"_s, u"FAVWINDOWLEFT=1"_s});
    // One key of four is no place.
    QCOMPARE(FavouritePlaceFile::read(path), std::nullopt);
    FavouritePlaceFile::save(path, QRect(-30, 40, 700, 600));
    QCOMPARE(FavouritePlaceFile::read(path), std::optional<QRect>(QRect(-30, 40, 700, 600)));
    QCOMPARE(WindowPlaceFile::read(path).geometry, std::optional<QRect>(QRect(5, 6, 1300, 800)));
    const QStringList lines = TextFile::readLines(path);
    for (const QString& kept : {u"MODE=2"_s, u"WINDOWLEFT=5"_s, u"FAVWINDOWLEFT=-30"_s, u"FAVWINDOWHEIGHT=600"_s})
        QVERIFY2(lines.contains(kept), qPrintable(kept));
    QCOMPARE(lines.count(u"[pocoplay]"_s), 1);
    QCOMPARE(FavouritePlaceFile::read(m_dir.filePath(u"missing.ini"_s)), std::nullopt);
}

void TestWindowPlace::besideTheMainWindow_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("clear");
    QTest::addColumn<QPoint>("at");
    // The screens of geometryFits; the window is 680 × 580.
    QTest::newRow("room on the right") << QRect(0, 0, 800, 600) << QRect(400, 40, 400, 500) << QPoint(800, 0);
    QTest::newRow("room on the left only") << QRect(800, 100, 800, 600) << QRect(1200, 140, 400, 500)
                                           << QPoint(120, 100);
    QTest::newRow("no room: off the page on the right") << QRect(100, 50, 1400, 900) << QRect(500, 90, 1000, 800)
                                                        << QPoint(0, 50);
    QTest::newRow("no room: off the page on the left") << QRect(100, 50, 1400, 900) << QRect(100, 90, 800, 800)
                                                       << QPoint(920, 50);
    QTest::newRow("no room, no page: the left") << QRect(0, 0, 1600, 1000) << QRect() << QPoint(0, 0);
    QTest::newRow("low on the screen: raised") << QRect(0, 700, 800, 300) << QRect() << QPoint(800, 420);
    QTest::newRow("on the second screen") << QRect(1700, 0, 600, 700) << QRect(1800, 40, 500, 600)
                                          << QPoint(2286, 0);
}

void TestWindowPlace::besideTheMainWindow()
{
    QFETCH(QRect, anchor);
    QFETCH(QRect, clear);
    QFETCH(QPoint, at);
    const QList<QRect> screens = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1366, 768)};
    QCOMPARE(WindowFit::beside(anchor, clear, QSize(680, 580), screens), QRect(at, QSize(680, 580)));
    QCOMPARE(WindowFit::beside(anchor, clear, QSize(680, 580), {}).topLeft(), QPoint(anchor.right() + 1, anchor.top()));
}

QTEST_GUILESS_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
