// The main window on a screen smaller than its layout, as a 1600 × 1000
// desktop is at twice the scale: it fits the screen it opens on, every
// control can be reached, and its kept place comes back on the screen,
// maximised where it was left so.
#include "app/mainwindow.h"
#include "base/textfile.h"
#include "fakesite.h"
#include "guitest.h"
#include "ui/messages.h"
#include "ui/style.h"
#include "windowparts.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TfrmMain> makeWindow(const ProgramFolder& folder)
{
    TfrmMain::Options o;
    o.programFolder = folder.path();
    o.seed = 1;
    o.secondOfMinute = [] { return 0; };
    return std::make_unique<TfrmMain>(o);
}

QString text(const QRect& r)
{
    return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where a control shows in its window once the user has scrolled to it:
// within the window, and within the part of the content that scrolls.
QString unreachable(TfrmMain& window, const char* name)
{
    auto* w = window.findChild<QWidget*>(QLatin1String(name));
    if (!w)
        return u"no %1"_s.arg(QLatin1String(name));
    QRect shown = window.rect();
    for (QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(w, 0, 0);
            shown &=
                QRect(area->viewport()->mapTo(&window, QPoint(0, 0)), area->viewport()->size());
        }
    }
    const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
    if (!shown.contains(at))
        return u"%1 at %2 outside %3"_s.arg(QLatin1String(name), text(at), text(shown));
    return {};
}

// The toolkit's own step when a window's surface must change: its native
// window destroyed and made again while it is shown.
struct NativeWindow : QWidget
{
    static void remake(QWidget* window)
    {
        (window->*&NativeWindow::destroy)(true, true);
        (window->*&NativeWindow::create)(0, true, true);
    }
};

} // namespace

class TestPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fitsTheScreenItOpensOn();
    void keptPlaceComesBackOnTheScreen_data();
    void keptPlaceComesBackOnTheScreen();
    void followsTheScreenItMovesTo();
    void maximisedComesBackMaximised();

private:
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    QString m_savedCwd;
};

void TestPlace::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    QVERIFY(applyNamedStyle(*qApp, u"Amethyst Kamri"_s));
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
}

void TestPlace::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
}

void TestPlace::cleanup()
{
    QDir::setCurrent(m_savedCwd);
    m_folder.reset();
}

void TestPlace::fitsTheScreenItOpensOn()
{
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
    const QRect room = w->screen()->availableGeometry();
    QVERIFY2(room.contains(w->frameGeometry()),
             qPrintable(text(w->frameGeometry()) + u" on "_s + text(room)));
    // It can be made no larger than the screen, and the user reaches every
    // control by scrolling: the settings, the end, the time bar, the status.
    QVERIFY(room.width() >= w->minimumWidth() && room.height() >= w->minimumHeight());
    for (const char* name :
         {"bSettei", "bEnd", "TrackBar1", "lblTime", "StatusBar1", "bStop", "lvItiran"}) {
        const QString fault = unreachable(*w, name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // An advertisement that comes later asks for no more room.
    w->banner().ImgKokoku1()->show();
    QTRY_VERIFY_WITH_TIMEOUT(w->banner().ImgKokoku1()->isVisible(), 20000);
    QCoreApplication::sendPostedEvents();
    QVERIFY(room.width() >= w->minimumWidth() && room.height() >= w->minimumHeight());
    // Maximised, it fills the screen and no more.
    w->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(w->isMaximized(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(w->frameGeometry(), room, 20000);
}

void TestPlace::keptPlaceComesBackOnTheScreen_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QRect>("geometry"); // null: held to the screen
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("titleRoom");
    auto place = [](const QRect& r) {
        return QStringList{u"WINDOWLEFT=%1"_s.arg(r.x()), u"WINDOWTOP=%1"_s.arg(r.y()),
                           u"WINDOWWIDTH=%1"_s.arg(r.width()),
                           u"WINDOWHEIGHT=%1"_s.arg(r.height())};
    };
    // The wide screen holds the layout: a place there keeps its size.
    const QRect onWide(1700, 100, 1300, 800);
    QTest::newRow("on the wide screen: as kept")
        << place(onWide) << u"wide"_s << onWide << false << true;
    QTest::newRow("title bar above the wide screen")
        << place(QRect(1700, -40, 1300, 800)) << u"wide"_s << QRect() << false << true;
    QTest::newRow("at the wide screen's top edge")
        << place(QRect(1700, 0, 1300, 800)) << u"wide"_s << QRect() << false << true;
    // What the window kept on the small screen where its least size was larger.
    const QRect tooLarge(-212, -106, 1224, 712);
    QTest::newRow("larger than the small screen")
        << place(tooLarge) << u"desk"_s << QRect() << false << false;
    QTest::newRow("on no screen: the primary")
        << place(QRect(-99999, -99999, 600, 400)) << u"desk"_s << QRect() << false << false;
    QTest::newRow("maximised over a place too large")
        << place(tooLarge) + QStringList{u"MAXIMIZED=1"_s} << u"desk"_s << QRect() << true << false;
    QTest::newRow("maximised on the wide screen")
        << place(onWide) + QStringList{u"MAXIMIZED=1"_s} << u"wide"_s << onWide << true << false;
}

void TestPlace::keptPlaceComesBackOnTheScreen()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, screen);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximized);
    QFETCH(bool, titleRoom);
    TextFile::writeLines(m_folder->file(u"etc/config.ini"_s), QStringList{u"[pocoplay]"_s} + keys);
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
    QTRY_COMPARE_WITH_TIMEOUT(w->screen()->name(), screen, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(w->isMaximized(), maximized, 20000);
    const QRect room = w->screen()->availableGeometry();
    // Wholly on its screen. Before the desktop has drawn a frame the window
    // leaves room for a title bar above it, whatever the desktop draws (here
    // next to none, so a window as large as the screen takes it back).
    QTRY_VERIFY2_WITH_TIMEOUT(room.contains(w->frameGeometry()),
                              qPrintable(text(w->frameGeometry()) + u" on "_s + text(room)), 20000);
    if (titleRoom)
        QVERIFY2(w->geometry().top() - room.top() >=
                     w->style()->pixelMetric(QStyle::PM_TitleBarHeight),
                 qPrintable(text(w->geometry())));
    // Under the maximised window a normal place the screen holds as well,
    // the kept one where it does.
    const QRect normal = w->normalGeometry();
    QVERIFY2(room.contains(normal), qPrintable(text(normal)));
    if (geometry.isValid())
        QCOMPARE(normal, geometry);
}

void TestPlace::followsTheScreenItMovesTo()
{
    TextFile::writeLines(m_folder->file(u"etc/config.ini"_s),
                         {u"[pocoplay]"_s, u"WINDOWLEFT=1700"_s, u"WINDOWTOP=100"_s,
                          u"WINDOWWIDTH=1300"_s, u"WINDOWHEIGHT=800"_s});
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
    QTRY_COMPARE_WITH_TIMEOUT(w->screen()->name(), u"wide"_s, 20000);
    QCOMPARE(w->size(), QSize(1300, 800));
    // Dragged onto the small screen, it can be made small enough for it.
    w->move(100, 0);
    QTRY_COMPARE_WITH_TIMEOUT(w->screen()->name(), u"desk"_s, 20000);
    const QRect room = w->screen()->availableGeometry();
    QTRY_VERIFY_WITH_TIMEOUT(
        w->minimumWidth() <= room.width() && w->minimumHeight() <= room.height(), 20000);
    w->showMaximized();
    QTRY_COMPARE_WITH_TIMEOUT(w->frameGeometry(), room, 20000);
}

void TestPlace::maximisedComesBackMaximised()
{
    QRect normal;
    {
        auto w = makeWindow(*m_folder);
        w->FormCreate();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
        normal = w->geometry();
        w->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(w->isMaximized(), 20000);
        // As the program ends: the window closes, then the settings are saved.
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 20000);
        w->FormDestroy();
    }
    const QStringList lines = TextFile::readLines(m_folder->file(u"etc/config.ini"_s));
    QVERIFY2(lines.contains(u"MAXIMIZED=1"_s), qPrintable(lines.join(u" | "_s)));

    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get(), 20000));
    QTRY_VERIFY_WITH_TIMEOUT(w->windowHandle()->windowStates() & Qt::WindowMaximized, 20000);
    // The toolkit makes the window's native window anew once the engine's
    // view first wants an OpenGL surface, as it does on a desktop with one:
    // the desktop must still be told it is maximised.
    NativeWindow::remake(w.get());
    QTRY_VERIFY_WITH_TIMEOUT(w->windowHandle()->windowStates() & Qt::WindowMaximized, 20000);
    QVERIFY(w->isMaximized());
    const QRect room = w->screen()->availableGeometry();
    QTRY_VERIFY2_WITH_TIMEOUT(room.contains(w->frameGeometry()),
                              qPrintable(text(w->frameGeometry())), 20000);
    // Un-maximised, it comes back to the size it had before.
    w->showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), normal, 20000);
    QCOMPARE(w->windowHandle()->windowStates(), Qt::WindowNoState);
    // The window goes before the application, its native window with it.
    w.reset();
}

// At twice the scale: the 1600 × 1000 desktop the window first opens on, and
// a screen beside it large enough for its layout.
int main(int argc, char** argv)
{
    prepareGuiTestEnvironment();
    QTemporaryDir config;
    useOffscreenScreens(
        config, {{u"desk"_s, QRect(0, 0, 1600, 1000)}, {u"wide"_s, QRect(1600, 0, 3200, 2000)}});
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestPlace test;
    return runGuiTest(argc, argv, &test);
}
#include "tst_place.moc"
