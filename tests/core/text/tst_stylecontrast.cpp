#include "text/drawncolours.h"
#include "text/stylecontrast.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace StyleContrast;

namespace {

// One case of each way a ground is found; the ratios are WCAG's own sums.
const QString kFixture = uR"(
/* Two surfaces and a translucent frame. */
QDialog { background-color: #ffffff; color: #767676; }
#Bar {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                                      stop:0 #fff, stop:1 #dddddd);
}
QGroupBox { background-color: rgba(0, 0, 0, 51); }

QLabel { background: transparent; }
QLabel#notice { color: rgb(0, 0, 238); }
#Bar QLabel { color: #595959; }
QDialog QLabel#large { color: #949494; font: bold 19px; }
QGroupBox::title { subcontrol-origin: margin; color: #595959; }
QToolTip { color: #777; background-color: #fff; }
QMenu { color: rgba(0, 0, 0, 0.54); background-color: white; }

QPushButton { color: black; background-color: white; }
QPushButton:hover { background-color: #595959; }
QPushButton:focus { border: 2px solid #949494; }
QPushButton:checked { background-color: #dddddd; border-color: #000000; }
QPushButton:disabled { color: #eeeeee; background-color: #ffffff; }

QTreeView {
    color: #222222;
    background-color: #ffffff;
    alternate-background-color: #eeeeee;
    selection-color: #ffffff;
    selection-background-color: #0000ff;
}
QTreeView::item:hover { background-color: #cccccc; }
QTreeView::item:selected { color: #ffffff; background-color: #0000ff; }
QTreeView::branch:hover { background-color: #000000; }
)"_s;

QString readRealSheet()
{
    QFile file(QStringLiteral(STYLE_SHEET));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const Pair* find(const QList<Pair>& pairs, const QString& selector, const QString& kind,
                 const QString& ground)
{
    for (const Pair& p : pairs) {
        if (p.selector == selector && p.kind == kind && p.ground == ground)
            return &p;
    }
    return nullptr;
}

QString listed(const QList<Pair>& pairs)
{
    QStringList lines;
    for (const Pair& p : pairs)
        lines << p.describe();
    return lines.join(u'\n');
}

// Every pair said, the failing ones kept for the verdict.
QStringList failing(const Reading& reading)
{
    QStringList failures;
    for (const Pair& p : reading.pairs) {
        qInfo().noquote() << (p.passes() ? u"ok  "_s : u"FAIL "_s) + p.describe();
        if (!p.passes())
            failures << p.describe();
    }
    return failures;
}

} // namespace

class TestStyleContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseColour_data();
    void parseColour();
    void contrastRatio_data();
    void contrastRatio();
    void fixturePairs_data();
    void fixturePairs();
    void fixtureLeavesOut();
    void unreadColoursAreSaid();
    void brokenSheetsAreSaid_data();
    void brokenSheetsAreSaid();
    void drawnColour_data();
    void drawnColour();

    void sheetIsReadable();
    void coloursDrawnInCodeAreReadable_data();
    void coloursDrawnInCodeAreReadable();
};

void TestStyleContrast::parseColour_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("stops"); // as nameOf writes them; none: unread
    QTest::newRow("hex") << u"#6a3fB0"_s << QStringList{u"#6a3fb0"_s};
    QTest::newRow("short hex") << u"#abc"_s << QStringList{u"#aabbcc"_s};
    QTest::newRow("hex with alpha first") << u"#806a3fb0"_s << QStringList{u"#6a3fb0/0.50"_s};
    QTest::newRow("rgb") << u"rgb(10, 20,30)"_s << QStringList{u"#0a141e"_s};
    QTest::newRow("rgb in percent") << u"rgb(100%, 0%, 50%)"_s << QStringList{u"#ff0080"_s};
    QTest::newRow("rgba alpha of 255")
        << u"rgba(255, 255, 255, 90)"_s << QStringList{u"#ffffff/0.35"_s};
    QTest::newRow("rgba alpha as fraction")
        << u"rgba(0, 0, 0, 0.54)"_s << QStringList{u"#000000/0.54"_s};
    QTest::newRow("named") << u"White"_s << QStringList{u"#ffffff"_s};
    QTest::newRow("transparent") << u"transparent"_s << QStringList{u"#000000/0.00"_s};
    QTest::newRow("linear gradient")
        << u"qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f1eafb, stop:1 #e4d8f5)"_s
        << QStringList{u"#f1eafb"_s, u"#e4d8f5"_s};
    QTest::newRow("radial gradient, rgba stop")
        << u"qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #fff, stop:0.6 rgba(0, 0, 0, 255))"_s
        << QStringList{u"#ffffff"_s, u"#000000"_s};
    QTest::newRow("gradient without stops")
        << u"qlineargradient(x1:0, y1:0, x2:0, y2:1)"_s << QStringList();
    QTest::newRow("gradient with a bad stop")
        << u"qlineargradient(stop:0 #fff, stop:1 #ggg)"_s << QStringList();
    QTest::newRow("hex of five digits") << u"#12345"_s << QStringList();
    QTest::newRow("rgb short of a channel") << u"rgb(1, 2)"_s << QStringList();
    QTest::newRow("palette role") << u"palette(highlight)"_s << QStringList();
    QTest::newRow("unknown name") << u"darkviolet"_s << QStringList();
}

void TestStyleContrast::parseColour()
{
    QFETCH(QString, value);
    QFETCH(QStringList, stops);
    const auto parsed = StyleContrast::parseColour(value);
    QCOMPARE(parsed.has_value(), !stops.isEmpty());
    QStringList names;
    for (const Colour& c : parsed.value_or(QList<Colour>{}))
        names << nameOf(c);
    QCOMPARE(names, stops);
}

void TestStyleContrast::contrastRatio_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << u"#000"_s << u"#fff"_s << 21.0;
    QTest::newRow("either order") << u"#fff"_s << u"#000"_s << 21.0;
    QTest::newRow("same colour") << u"#6a3fb0"_s << u"#6a3fb0"_s << 1.0;
    // The grey that just fails and the one that just passes on white.
    QTest::newRow("#777 on white") << u"#777777"_s << u"#ffffff"_s << 4.48;
    QTest::newRow("#767676 on white") << u"#767676"_s << u"#ffffff"_s << 4.54;
    // Below the bend of the sRGB curve (channel 10 of 255).
    QTest::newRow("near black") << u"#0a0a0a"_s << u"#000000"_s << 1.06;
}

void TestStyleContrast::contrastRatio()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, ratio);
    const double measured = StyleContrast::contrastRatio(StyleContrast::parseColour(a)->first(),
                                                         StyleContrast::parseColour(b)->first());
    QVERIFY2(qAbs(measured - ratio) < 0.005, qPrintable(QString::number(measured)));
}

void TestStyleContrast::fixturePairs_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("ground");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("needed");
    const QString text = u"text"_s;
    const QString ring = u"focus ring"_s;
    QTest::newRow("own ground") << u"QDialog"_s << text << u"QDialog"_s << 4.54 << 4.5;
    QTest::newRow("short hex, failing") << u"QToolTip"_s << text << u"QToolTip"_s << 4.48 << 4.5;
    QTest::newRow("named colours") << u"QPushButton"_s << text << u"QPushButton"_s << 21.0 << 4.5;
    QTest::newRow("translucent text") << u"QMenu"_s << text << u"QMenu"_s << 4.59 << 4.5;
    // A label the sheet does not place is read on every surface.
    QTest::newRow("unplaced, on a window")
        << u"QLabel#notice"_s << text << u"QDialog"_s << 9.40 << 4.5;
    QTest::newRow("unplaced, gradient's worst stop")
        << u"QLabel#notice"_s << text << u"#Bar"_s << 6.92 << 4.5;
    QTest::newRow("unplaced, translucent frame")
        << u"QLabel#notice"_s << text << u"QGroupBox over QDialog"_s << 5.85 << 4.5;
    QTest::newRow("unplaced, frame over gradient")
        << u"QLabel#notice"_s << text << u"QGroupBox over #Bar"_s << 4.37 << 4.5;
    QTest::newRow("on the widget before it")
        << u"#Bar QLabel"_s << text << u"#Bar"_s << 5.16 << 4.5;
    QTest::newRow("large bold text")
        << u"QDialog QLabel#large"_s << text << u"QDialog"_s << 3.03 << 3.0;
    QTest::newRow("title in the margin, around the frame")
        << u"QGroupBox::title"_s << text << u"QDialog"_s << 7.00 << 4.5;
    QTest::newRow("state's ground, plain rule's text")
        << u"QPushButton:hover"_s << text << u"QPushButton:hover"_s << 3.00 << 4.5;
    QTest::newRow("checked") << u"QPushButton:checked"_s << text << u"QPushButton:checked"_s
                             << 15.46 << 4.5;
    QTest::newRow("view") << u"QTreeView"_s << text << u"QTreeView"_s << 15.91 << 4.5;
    QTest::newRow("view's alternate rows")
        << u"QTreeView"_s << text << u"QTreeView (alternate rows)"_s << 13.71 << 4.5;
    QTest::newRow("item in a state, the view's text")
        << u"QTreeView::item:hover"_s << text << u"QTreeView::item:hover"_s << 9.91 << 4.5;
    QTest::newRow("selected item")
        << u"QTreeView::item:selected"_s << text << u"QTreeView::item:selected"_s << 8.59 << 4.5;
    QTest::newRow("selection colours")
        << u"QTreeView"_s << u"selection"_s << u"QTreeView (selection)"_s << 8.59 << 4.5;
    QTest::newRow("ring on the control")
        << u"QPushButton:focus"_s << ring << u"QPushButton"_s << 3.03 << 3.0;
    QTest::newRow("ring on the control hovered, failing")
        << u"QPushButton:focus:hover"_s << ring << u"QPushButton:hover"_s << 2.31 << 3.0;
    QTest::newRow("ring around, failing")
        << u"QPushButton:focus"_s << ring << u"#Bar"_s << 2.23 << 3.0;
}

void TestStyleContrast::fixturePairs()
{
    QFETCH(QString, selector);
    QFETCH(QString, kind);
    QFETCH(QString, ground);
    QFETCH(double, ratio);
    QFETCH(double, needed);
    const Reading reading = readSheet(kFixture);
    QVERIFY2(reading.unread.isEmpty(), qPrintable(reading.unread.join(u'\n')));
    const Pair* pair = find(reading.pairs, selector, kind, ground);
    QVERIFY2(pair, qPrintable(listed(reading.pairs)));
    QVERIFY2(qAbs(pair->ratio - ratio) < 0.005, qPrintable(pair->describe()));
    QCOMPARE(pair->needed, needed);
    QCOMPARE(pair->passes(), ratio >= needed);
}

void TestStyleContrast::fixtureLeavesOut()
{
    const QList<Pair> pairs = readSheet(kFixture).pairs;
    for (const Pair& p : pairs) {
        // Disabled controls; a ring another rule's border replaces (checked);
        // a sub-control without text; a title's ground is not its frame's.
        QVERIFY2(!p.selector.contains(u"disabled"_s), qPrintable(p.describe()));
        QVERIFY2(!p.selector.contains(u"checked:focus"_s), qPrintable(p.describe()));
        QVERIFY2(!p.selector.contains(u"branch"_s), qPrintable(p.describe()));
        QVERIFY2(p.selector != u"QGroupBox::title"_s ||
                     !p.ground.startsWith(u"QGroupBox over QGroupBox"_s),
                 qPrintable(p.describe()));
        // A surface without text of its own is no text.
        QVERIFY2(p.selector != u"#Bar"_s && p.selector != u"QGroupBox"_s, qPrintable(p.describe()));
    }
}

void TestStyleContrast::unreadColoursAreSaid()
{
    const Reading reading = readSheet(uR"(
QLabel { color: palette(text); }
QPushButton { border: 1px solid darkviolet; background: url(:/x.png) #fff; }
QMenu { color: #123; }
)"_s);
    QCOMPARE(reading.unread, (QStringList{u"QLabel { color: palette(text) }"_s,
                                          u"QPushButton { border: 1px solid darkviolet }"_s}));
}

void TestStyleContrast::brokenSheetsAreSaid_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("unread");
    QTest::addColumn<int>("pairs");
    const QString ground = u"QWidget { background: #fff; color: #000 }\n"_s;
    QTest::newRow("a rule never closed")
        << ground + u"QLabel { color: #777"_s << QStringList{u"QLabel { color: #777"_s} << 1;
    QTest::newRow("a rule never closed, long")
        << ground + u"QLabel { color: #777; "_s + QString(200, u'x')
        << QStringList{u"QLabel { color: #777; "_s + QString(57, u'x') + u'…'} << 1;
    QTest::newRow("a brace too many") << ground + u"} QLabel { color: #777 }"_s
                                      << QStringList{u"} QLabel"_s} << 1;
    QTest::newRow("a comment never closed")
        << ground + u"/* QLabel { color: #777 }"_s << QStringList{u"/* QLabel"_s} << 1;
    QTest::newRow("a brace in a comment") << u"QWidget { background: /* } */ #fff; color: #000 }"_s
                                          << QStringList{} << 1;
    QTest::newRow("!important") << u"QWidget { background: #fff; color: #000 !important }"_s
                                << QStringList{u"QWidget { color: #000 !important }"_s} << 0;
    QTest::newRow("a gradient of one stop")
        << u"QWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff); color: #000 }"_s
        << QStringList{} << 1;
}

// A sheet the reader cannot take apart says where; it never passes unseen.
void TestStyleContrast::brokenSheetsAreSaid()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, unread);
    QFETCH(int, pairs);
    const Reading reading = readSheet(sheet);
    QCOMPARE(reading.unread, unread);
    QCOMPARE(reading.pairs.size(), pairs);
}

void TestStyleContrast::drawnColour_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QStringList>("expected"); // "selector | ground | ratio"
    // A fixed colour shows where the sheet sets none of its own (not when selected).
    QTest::newRow("fixed colour") << u"#595959"_s << 1.0
                                  << QStringList{
                                         u"QTreeView::item | QTreeView | 7.00"_s,
                                         u"QTreeView::item | QTreeView (alternate rows) | 6.04"_s,
                                         u"QTreeView::item:hover | QTreeView::item:hover | 4.36"_s};
    QTest::newRow("the element's own colour, at half opacity")
        << QString() << 0.5
        << QStringList{u"QTreeView::item | QTreeView | 3.17"_s,
                       u"QTreeView::item | QTreeView (alternate rows) | 3.06"_s,
                       u"QTreeView::item:hover | QTreeView::item:hover | 2.79"_s,
                       u"QTreeView::item:selected | QTreeView::item:selected | 2.63"_s};
}

void TestStyleContrast::drawnColour()
{
    QFETCH(QString, colour);
    QFETCH(double, opacity);
    QFETCH(QStringList, expected);
    const Reading reading =
        readDrawnColour(kFixture, u"drawn"_s, u"QTreeView::item"_s, colour, opacity);
    QVERIFY(reading.unread.isEmpty());
    QStringList read;
    for (const Pair& p : reading.pairs) {
        QCOMPARE(p.kind, u"drawn"_s);
        read << u"%1 | %2 | %3"_s.arg(p.selector, p.ground, QString::number(p.ratio, 'f', 2));
    }
    QCOMPARE(read, expected);
}

void TestStyleContrast::sheetIsReadable()
{
    const QString sheet = readRealSheet();
    QVERIFY2(!sheet.isEmpty(), STYLE_SHEET);
    const Reading reading = readSheet(sheet);
    QVERIFY2(reading.unread.isEmpty(), qPrintable(reading.unread.join(u'\n')));
    // The main rules are read at all: a reader gone blind would pass.
    for (const QString& selector :
         {u"QMainWindow"_s, u"QPushButton:hover"_s, u"QLabel#lblVer"_s, u"QLineEdit:focus"_s,
          u"QComboBox QAbstractItemView::item:selected"_s})
        QVERIFY2(std::any_of(reading.pairs.cbegin(), reading.pairs.cend(),
                             [&](const Pair& p) { return p.selector == selector; }),
                 qPrintable(selector));
    const QStringList failures = failing(reading);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

void TestStyleContrast::coloursDrawnInCodeAreReadable_data()
{
    QTest::addColumn<QString>("selector"); // what the colour is drawn on
    QTest::addColumn<QString>("colour");   // empty: the element's own text colour
    QTest::addColumn<double>("opacity");
    // The favourites window is no dialog: its labels may lie on any surface.
    QTest::newRow("favourites: count of failed checks")
        << u"QLabel"_s << QString::fromLatin1(DrawnColours::kFailureText) << 1.0;
    QTest::newRow("favourites: rows not checked")
        << u"QTreeView::item"_s << QString::fromLatin1(DrawnColours::kUncheckedRow) << 1.0;
    QTest::newRow("search results: second line")
        << u"QComboBox QAbstractItemView::item"_s << QString() << DrawnColours::kQuietTextOpacity;
}

void TestStyleContrast::coloursDrawnInCodeAreReadable()
{
    QFETCH(QString, selector);
    QFETCH(QString, colour);
    QFETCH(double, opacity);
    const Reading reading = readDrawnColour(
        readRealSheet(), QString::fromUtf8(QTest::currentDataTag()), selector, colour, opacity);
    QVERIFY(reading.unread.isEmpty());
    QVERIFY(!reading.pairs.isEmpty());
    const QStringList failures = failing(reading);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestStyleContrast)
#include "tst_stylecontrast.moc"
