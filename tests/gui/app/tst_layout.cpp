// The windows at their least size, at the design's font and a larger one:
// nothing overlaps, no caption is cut; the splitter's and the window's place
// kept between runs; the list address box wide enough for an address.
#include "app/mainwindow.h"
#include "fakesite.h"
#include "guitest.h"
#include "settings/settingswindow.h"
#include "ui/messages.h"
#include "ui/anchors.h"
#include "ui/style.h"
#include "ui/webbrowser.h"
#include "base/textfile.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QFont fontOf(int pixels)
{
    QFont font(u"Tahoma"_s);
    font.setFamilies({u"Tahoma"_s, u"Noto Sans CJK JP"_s, u"IPAGothic"_s, u"sans-serif"_s});
    font.setPixelSize(pixels);
    return font;
}

std::unique_ptr<TfrmMain> makeWindow(const ProgramFolder& folder)
{
    TfrmMain::Options o;
    o.programFolder = folder.path();
    o.seed = 1;
    o.secondOfMinute = [] { return 0; };
    return std::make_unique<TfrmMain>(o);
}

// The window in the font of `pixels`, shown, and the parent of the boxes the
// program opens; none where it never came on the screen.
std::unique_ptr<TfrmMain> boxParentAt(const ProgramFolder& folder, int pixels)
{
    QApplication::setFont(fontOf(pixels));
    auto w = makeWindow(folder);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get(), 20000))
        return nullptr;
    Messages::setParentWindow(w.get());
    return w;
}

QString captionOf(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return {};
}

// Where a picture of each window checked goes, for a person to look at.
void keepPicture(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("POCOPLAY_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + u".png"_s));
}

// Every pair of the named controls that share a parent stand apart, each lies
// inside its parent, and each caption has the room its text needs.
QStringList faults(const QWidget& window, const QStringList& names)
{
    QStringList found;
    QList<QWidget*> shown;
    for (const QString& name : names) {
        auto* w = window.findChild<QWidget*>(name);
        if (!w) {
            found << u"no %1"_s.arg(name);
            continue;
        }
        if (w->isHidden())
            continue;
        shown << w;
        const QRect inParent = w->parentWidget()->rect();
        if (!inParent.contains(w->geometry()))
            found << u"%1 %2 outside its panel %3"_s.arg(name, QVariant(w->geometry()).toString(),
                                                         QVariant(inParent).toString());
        const QString caption = captionOf(w);
        if (!caption.isEmpty()) {
            int room = w->width();
            if (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QPushButton*>(w))
                room -= w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
            const int text = w->fontMetrics().horizontalAdvance(caption);
            if (text > room)
                found << u"%1 cut: text %2 in %3"_s.arg(name).arg(text).arg(room);
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            // Picture buttons of the design share their one-pixel edge, at
            // the window's scale.
            const int edge = static_cast<int>(std::ceil(designScale(a->font())));
            const QRect common = a->geometry().intersected(b->geometry());
            if (a->parentWidget() == b->parentWidget() && common.width() > edge && common.height() > edge)
                found << u"%1 over %2"_s.arg(a->objectName(), b->objectName());
        }
    }
    return found;
}

const QStringList kMainControls = {
    // top bar
    u"bBack"_s, u"bGo"_s, u"eURL"_s, u"bOutside"_s, u"bRef"_s, u"bStop"_s, u"lblVer"_s, u"bSettei"_s,
    // left pane
    u"Label1"_s, u"eKwd"_s, u"bYkensaku"_s, u"Label6"_s, u"cboOrder"_s, u"Label7"_s, u"cboLength"_s, u"Label2"_s,
    u"cboMv"_s, u"bMvCeck"_s, u"Label5"_s, u"bAddList"_s, u"bMP3"_s, u"Label3"_s, u"cboCate"_s, u"bCateAdd"_s,
    u"bCateDel"_s, u"Label4"_s, u"lvItiran"_s, u"bDel"_s, u"bCLS"_s, u"bUP"_s, u"bDown"_s, u"GroupBox1"_s,
    u"rdo1"_s, u"rdo2"_s, u"rdo3"_s, u"chkRepeat"_s, u"b1"_s, u"b2"_s, u"bPause"_s, u"bSKIP"_s, u"TrackBar1"_s,
    u"lblTime"_s,
    // right pane and bottom bar
    u"Panel5"_s, u"bFevCh"_s, u"bHaifuCh"_s, u"WebBrowser1"_s, u"ImgAd2"_s, u"imgLPLink"_s, u"ImgKokoku1"_s,
    u"bEnd"_s,
    // the window's own regions
    u"Panel2"_s, u"Splitter1"_s, u"Panel1"_s, u"StatusBar1"_s};

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void desktopFontStands();
    void mainWindowAtItsLeast_data();
    void mainWindowAtItsLeast();
    void favouriteWindowAtItsLeast_data();
    void favouriteWindowAtItsLeast();
    void settingsGroupTitlesClearTheirLines_data();
    void settingsGroupTitlesClearTheirLines();
    void splitterAndPlaceKept();
    void badPlaceValuesAreClamped_data();
    void badPlaceValuesAreClamped();
    void addressBoxFitsAnAddress_data();
    void addressBoxFitsAnAddress();
    void messageBoxShowsItsWholeText_data();
    void messageBoxShowsItsWholeText();
    void browserlessBoxShowsTheWholeAddress_data();
    void browserlessBoxShowsTheWholeAddress();

private:
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    QString m_savedCwd;
    QFont m_designFont;
};

void TestLayout::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    m_designFont = QApplication::font();
    // The program's own style: its margins and paddings are part of the layout.
    QVERIFY(applyNamedStyle(*qApp, u"Amethyst Kamri"_s));
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
}

void TestLayout::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    QApplication::setFont(m_designFont);
}

void TestLayout::cleanup()
{
    QApplication::setFont(m_designFont);
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    QDir::setCurrent(m_savedCwd);
    m_folder.reset();
}

void TestLayout::desktopFontStands()
{
    // The desktop's font, as the application has it; the style sets none.
    const QFont desktop = fontOf(17);
    QApplication::setFont(desktop);
    auto w = makeWindow(*m_folder);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
    for (const char* name : {"bYkensaku", "Label1", "eKwd", "lvItiran", "bEnd"})
        QCOMPARE(QFontInfo(control<QWidget>(*w, name)->font()).pixelSize(), 17);
    QCOMPARE(QFontInfo(w->settingsWindow().font()).pixelSize(), 17);
}

void TestLayout::mainWindowAtItsLeast_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("advert");
    QTest::newRow("design font") << 11 << false;
    QTest::newRow("design font, advert shown") << 11 << true;
    QTest::newRow("larger font") << 16 << false;
    QTest::newRow("larger font, advert shown") << 16 << true;
}

void TestLayout::mainWindowAtItsLeast()
{
    QFETCH(int, pixels);
    QFETCH(bool, advert);
    QApplication::setFont(fontOf(pixels));
    auto w = makeWindow(*m_folder);
    if (advert)
        w->banner().ImgKokoku1()->show();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
    // It cannot shrink below its least size.
    w->resize(300, 200);
    QTRY_VERIFY_WITH_TIMEOUT(w->width() > 300 && w->height() > 200, 20000);
    const QSize least = w->size();
    QCOMPARE(least, w->minimumSize());
    // The desktop's screen (1600 × 1000) holds it, the advert too.
    QVERIFY2(w->screen()->availableGeometry().width() >= least.width() &&
                 w->screen()->availableGeometry().height() >= least.height(),
             qPrintable(u"%1 x %2"_s.arg(least.width()).arg(least.height())));
    // A screen of a laptop still holds it at the design's font.
    if (pixels == 11 && !advert)
        QVERIFY2(least.width() <= 1366 / 2 + 200 && least.height() <= 740, qPrintable(u"%1 x %2"_s.arg(least.width()).arg(least.height())));
    keepPicture(w.get(), u"main-least-%1px%2"_s.arg(pixels).arg(advert ? u"-advert"_s : QString()));

    const QStringList found = faults(*w, kMainControls);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u"; "_s)));
    // The play list shows rows, not only its header.
    auto* list = control<QTreeWidget>(*w, "lvItiran");
    QVERIFY2(list->viewport()->height() >= 3 * list->fontMetrics().height(),
             qPrintable(QString::number(list->viewport()->height())));
    // "終了" stays clear of every banner, the one hidden too when shown.
    const QRect end = control<QWidget>(*w, "bEnd")->geometry();
    for (const char* banner : {"ImgAd2", "imgLPLink", "ImgKokoku1"}) {
        auto* b = control<QWidget>(*w, banner);
        if (b->isVisible())
            QVERIFY2(!end.intersects(b->geometry()), banner);
    }
}

void TestLayout::favouriteWindowAtItsLeast_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("design font") << 11;
    QTest::newRow("larger font") << 16;
}

void TestLayout::favouriteWindowAtItsLeast()
{
    QFETCH(int, pixels);
    QApplication::setFont(fontOf(pixels));
    auto w = makeWindow(*m_folder);
    TfrmFevChannel favourites(w->context(), w->navigator());
    favourites.show();
    QVERIFY(QTest::qWaitForWindowExposed(&favourites, 20000));
    favourites.resize(200, 150);
    QTRY_VERIFY_WITH_TIMEOUT(favourites.width() > 200, 20000);
    QCOMPARE(favourites.size(), favourites.minimumSize());
    // At the font it is given, not a smaller one of its own.
    QCOMPARE(QFontInfo(control<QWidget>(favourites, "bChVeiw")->font()).pixelSize(), pixels);
    keepPicture(&favourites, u"favourites-least-%1px"_s.arg(pixels));
    const QStringList found = faults(favourites, {u"Label2"_s, u"bChVeiw"_s, u"bChsyosai"_s, u"bChRefresh"_s,
                                                  u"bChDel"_s, u"ProgressBar1"_s, u"lineOfCheck"_s, u"bClose"_s,
                                                  u"StatusBar2"_s});
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u"; "_s)));
    // The date column holds a whole date.
    auto* list = control<QTreeWidget>(favourites, "lvItiran");
    QVERIFY(list->columnWidth(0) >= list->fontMetrics().horizontalAdvance(u"2026/12/21"_s));
    favourites.hide();
}

void TestLayout::settingsGroupTitlesClearTheirLines_data()
{
    favouriteWindowAtItsLeast_data();
}

void TestLayout::settingsGroupTitlesClearTheirLines()
{
    QFETCH(int, pixels);
    QApplication::setFont(fontOf(pixels));
    auto w = makeWindow(*m_folder);
    SettingsWindow& settings = w->settingsWindow();
    // Made ready as its button does; the tests' runner holds no loop.
    settings.run(SettingsWindow::Section::All);
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings, 20000));
    settings.resize(100, 100);
    QTRY_VERIFY_WITH_TIMEOUT(settings.width() > 100 && settings.height() > 100, 20000);
    QCOMPARE(settings.size(), settings.minimumSize());
    // The wrapped texts keep every line.
    for (QLabel* label : settings.findChildren<QLabel*>()) {
        if (label->isVisible() && label->wordWrap())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->objectName()));
    }
    keepPicture(&settings, u"settings-least-%1px"_s.arg(pixels));
    const QList<QGroupBox*> boxes = settings.findChildren<QGroupBox*>();
    QCOMPARE(boxes.size(), 4); // the keys, the search, the player, the desktop
    for (QGroupBox* box : boxes) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        QVERIFY(title.height() >= box->fontMetrics().height() - 1);
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                QVERIFY2(child->geometry().top() >= title.bottom(),
                         qPrintable(u"%1: %2 under the title"_s.arg(box->title(), child->objectName())));
        }
        // Boxes stand apart in the window.
        for (QGroupBox* other : boxes)
            QVERIFY(other == box || !other->geometry().intersects(box->geometry()));
    }
    settings.hide();
}

void TestLayout::splitterAndPlaceKept()
{
    QRect kept;
    int dragged = 0;
    {
        auto w = makeWindow(*m_folder);
        w->FormCreate();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
        auto* splitter = control<QSplitter>(*w, "Splitter1");
        // The user drags the splitter 120 pixels to the right.
        QWidget* handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(120, 0));
        // Released where the handle now is.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(splitter->sizes().value(0) - (401 + 120)) <= 2, 20000);
        dragged = splitter->sizes().value(0);
        w->setGeometry(QRect(w->geometry().topLeft(), QSize(1250, 720)));
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), QSize(1250, 720), 20000);
        kept = w->geometry();
        // As the program ends: the window closes, then the settings are saved.
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 20000);
        w->FormDestroy();
    }
    const QStringList lines = TextFile::readLines(m_folder->file(u"etc/config.ini"_s));
    for (const QString& line : {u"[pocoplay]"_s, u"SPLITTER=%1"_s.arg(dragged), u"WINDOWWIDTH=1250"_s, u"WINDOWHEIGHT=720"_s,
                                u"MAXIMIZED=0"_s})
        QVERIFY2(lines.contains(line), qPrintable(lines.join(u" | "_s)));

    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
    auto* left = control<QWidget>(*w, "Panel3");
    QTRY_COMPARE_WITH_TIMEOUT(left->width(), dragged, 20000);
    QCOMPARE(w->size(), kept.size());
    keepPicture(w.get(), u"main-kept"_s);
    // A larger window widens the browser pane; the left pane stays as set.
    auto* browser = control<QWidget>(*w, "WebBrowser1");
    const int before = browser->width();
    w->resize(w->width() + 200, w->height());
    QTRY_COMPARE_WITH_TIMEOUT(browser->width(), before + 200, 20000);
    QCOMPARE(left->width(), dragged);
}

void TestLayout::badPlaceValuesAreClamped_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("leftPane"); // -1: the least; -2: the most
    QTest::newRow("narrow splitter") << QStringList{u"SPLITTER=-50"_s} << -1;
    QTest::newRow("no splitter width") << QStringList{u"SPLITTER=0"_s} << -1;
    QTest::newRow("wide splitter") << QStringList{u"SPLITTER=99999"_s} << -2;
    QTest::newRow("words") << QStringList{u"SPLITTER=half"_s, u"WINDOWWIDTH=wide"_s, u"WINDOWLEFT=x"_s,
                                          u"WINDOWTOP=y"_s, u"WINDOWHEIGHT=tall"_s}
                           << 401;
    QTest::newRow("tiny window far away") << QStringList{u"WINDOWLEFT=-99999"_s, u"WINDOWTOP=99999"_s,
                                                         u"WINDOWWIDTH=5"_s, u"WINDOWHEIGHT=0"_s}
                                          << 401;
    QTest::newRow("huge window") << QStringList{u"WINDOWLEFT=0"_s, u"WINDOWTOP=0"_s, u"WINDOWWIDTH=2147483647"_s,
                                                u"WINDOWHEIGHT=2147483647"_s, u"SPLITTER=999999"_s}
                                 << -2;
}

void TestLayout::badPlaceValuesAreClamped()
{
    QFETCH(QStringList, keys);
    QFETCH(int, leftPane);
    QDir().mkpath(m_folder->file(u"etc"_s));
    TextFile::writeLines(m_folder->file(u"etc/config.ini"_s), QStringList{u"[pocoplay]"_s} + keys);
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY(w->width() >= w->minimumSize().width() && w->height() >= w->minimumSize().height());
    QVERIFY2(screen.intersects(w->geometry()), qPrintable(QVariant(w->geometry()).toString()));
    auto* left = control<QWidget>(*w, "Panel3");
    auto* right = control<QWidget>(*w, "Panel4");
    if (leftPane == -1)
        QTRY_COMPARE_WITH_TIMEOUT(left->width(), left->minimumSizeHint().width(), 20000);
    else if (leftPane == -2)
        QTRY_COMPARE_WITH_TIMEOUT(right->width(), right->minimumSizeHint().width(), 20000);
    else
        QCOMPARE(left->width(), leftPane);
    QVERIFY(right->width() >= right->minimumSizeHint().width());
    // Written back as it was shown, not as it was read.
    const int shown = left->width();
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 20000);
    w->FormDestroy();
    const QStringList lines = TextFile::readLines(m_folder->file(u"etc/config.ini"_s));
    QVERIFY2(lines.contains(u"SPLITTER=%1"_s.arg(shown)), qPrintable(lines.join(u" | "_s)));
}

void TestLayout::addressBoxFitsAnAddress_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("design font") << 11;
    // As large as the test screen (800 wide) holds such an address.
    QTest::newRow("larger font") << 14;
}

void TestLayout::addressBoxFitsAnAddress()
{
    QFETCH(int, pixels);
    QApplication::setFont(fontOf(pixels));
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->context().mstrGApiKey = u"key"_s;
    // A watch address with its list, as a user copies it from the browser.
    const QString address = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLrAXtmErZgOeiKm4sgNOknGvNjby9efdf"_s;
    int room = -1;
    int needed = 0;
    Messages::setResponder(nullptr);
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QInputDialog*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            auto* edit = dialog->findChild<QLineEdit*>();
            edit->setText(address);
            keepPicture(dialog, u"address-box-%1px"_s.arg(pixels));
            QStyleOptionFrame option;
            option.initFrom(edit);
            room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width();
            needed = edit->fontMetrics().horizontalAdvance(address);
            QVERIFY(dialog->frameGeometry().width() <= dialog->screen()->availableGeometry().width());
            dialog->reject();
        }
    });
    poll.start(20);
    w->playlist().addSitePlaylist();
    poll.stop();
    QVERIFY2(room >= needed, qPrintable(u"%1 for %2"_s.arg(room).arg(needed)));
}

void TestLayout::messageBoxShowsItsWholeText_data()
{
    favouriteWindowAtItsLeast_data();
}

void TestLayout::messageBoxShowsItsWholeText()
{
    QFETCH(int, pixels);
    const auto w = boxParentAt(*m_folder, pixels);
    QVERIFY(w);
    // A channel name with emoji, as the favourites' notices carry them.
    const QString text = u"お気に入りチャンネルに登録しますか？\n\n🎵 ポコポコ音楽チャンネル 🎶✨"_s;
    bool seen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible())
                continue;
            seen = true;
            keepPicture(box, u"message-box-%1px"_s.arg(pixels));
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text() == text)
                    QVERIFY(label->height() >= label->heightForWidth(label->width()));
            }
            QVERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
            box->done(QMessageBox::No);
        }
    });
    Messages::setResponder(nullptr);
    poll.start(20);
    Messages::askYesNo(text, Messages::Icon::Question);
    poll.stop();
    Messages::setParentWindow(nullptr);
    QVERIFY(seen);
}

void TestLayout::browserlessBoxShowsTheWholeAddress_data()
{
    favouriteWindowAtItsLeast_data();
}

// The address a desktop without a browser could not open, whole in its box
// beside the copy button, and the words above it unclipped.
void TestLayout::browserlessBoxShowsTheWholeAddress()
{
    QFETCH(int, pixels);
    const auto w = boxParentAt(*m_folder, pixels);
    QVERIFY(w);
    const QString address = u"https://console.cloud.google.com/apis/library/youtube.googleapis.com"_s;
    bool seen = false;
    QStringList found;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible() || seen)
            return;
        seen = true;
        keepPicture(box, u"no-browser-box-%1px"_s.arg(pixels));
        auto* edit = control<QLineEdit>(*box, "eAddress");
        QStyleOptionFrame option;
        option.initFrom(edit);
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width();
        if (room < edit->fontMetrics().horizontalAdvance(address))
            found << u"address: %1 for %2"_s.arg(room).arg(edit->fontMetrics().horizontalAdvance(address));
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->wordWrap() && label->height() < label->heightForWidth(label->width()))
                found << u"text clipped"_s;
        }
        found << faults(*box, {u"eAddress"_s, u"bCopyAddress"_s});
        if (!box->screen()->availableGeometry().contains(box->frameGeometry()))
            found << u"off the screen"_s;
        box->close();
    });
    Messages::setResponder(nullptr);
    poll.start(20);
    const NoWebBrowser none;
    QVERIFY(!openInWebBrowser(address));
    // The box stays up after the call: what runs goes on behind it.
    QTRY_VERIFY_WITH_TIMEOUT(seen && !QApplication::activeModalWidget(), 20000);
    poll.stop();
    Messages::setParentWindow(nullptr);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u"; "_s)));
}

// Without a display the test screen is a desktop's 1600 × 1000, not the
// offscreen platform's 800 × 800, smaller than the window's design.
int main(int argc, char** argv)
{
    prepareGuiTestEnvironment();
    QTemporaryDir config;
    useOffscreenScreens(config, {{u"desk"_s, QRect(0, 0, 1600, 1000)}});
    QApplication app(argc, argv);
    TestLayout test;
    return runGuiTest(argc, argv, &test);
}
#include "tst_layout.moc"
