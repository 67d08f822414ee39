// The windows as a screen reader reads them: every control it can reach or
// press has a name to say, the time bar says its time, the playing row is
// marked in words, and the status bar's messages are told as they come.
#include "app/mainwindow.h"
#include "base/textfile.h"
#include "config/playlistfile.h"
#include "distributor/bannerbar.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"
#include "settings/settingswindow.h"
#include "ui/accessible.h"
#include "ui/clicklabel.h"
#include "ui/messages.h"
#include "windowparts.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTickMs = 250;

bool interactive(const QAccessibleInterface* iface)
{
    switch (iface->role()) {
    case QAccessible::Cell:
    case QAccessible::TreeItem:
    case QAccessible::ListItem:
    case QAccessible::Row:
    case QAccessible::ColumnHeader:
    case QAccessible::RowHeader:
    case QAccessible::ScrollBar:
        return false; // a list's content, or the toolkit's own parts
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
        return true;
    default:
        return iface->state().focusable;
    }
}

QString describe(const QAccessibleInterface* iface)
{
    const QObject* o = iface->object();
    const QString name = o && !o->objectName().isEmpty() ? o->objectName()
                         : o                               ? QString::fromLatin1(o->metaObject()->className())
                                                           : u"?"_s;
    return u"%1 (role %2)"_s.arg(name).arg(int(iface->role()), 0, 16);
}

// Each control of the window a reader reaches or presses that has no name.
// The page's own content belongs to the site, and a drop-down's list to its box.
void walk(QAccessibleInterface* iface, QStringList& nameless, int depth = 0)
{
    if (!iface || depth > 60 || iface->state().invisible)
        return;
    if (interactive(iface) && iface->text(QAccessible::Name).trimmed().isEmpty())
        nameless << describe(iface);
    if (qobject_cast<QWebEngineView*>(iface->object()) || iface->role() == QAccessible::ComboBox)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), nameless, depth + 1);
}

QStringList namelessIn(QWidget* window)
{
    QStringList nameless;
    walk(QAccessible::queryAccessibleInterface(window), nameless);
    return nameless;
}

QAccessibleInterface* viewOf(QObject* o)
{
    return QAccessible::queryAccessibleInterface(o);
}

// What an announcer told: the text it had each time it came into view,
// which is when a reader speaks it.
class ToldTexts final : public QObject
{
public:
    explicit ToldTexts(QWidget* announcer) : m_announcer(announcer) { announcer->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_announcer && event->type() == QEvent::Show)
            texts << viewOf(m_announcer)->text(QAccessible::Name);
        return false;
    }

private:
    QWidget* m_announcer;
};

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void everyControlHasAName_data();
    void everyControlHasAName();
    void picturesThatActArePressedAsButtons();
    void aPressReachesOnlyAPictureInView_data();
    void aPressReachesOnlyAPictureInView();
    void playbackSpeaks();
    void announcerTellsEachMessage_data();
    void announcerTellsEachMessage();
    void aRowPlayedAgainIsToldAgain();
    void messagesAreToldInFullScreen();

private:
    void loadRows(const QList<std::pair<QString, QString>>& idAndLength);

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    QString m_savedCwd;
};

void TestAccessibility::initTestCase()
{
    QAccessible::setActive(true);
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    m_window = startWindow(*m_folder);
    m_window->player().playbackTickMs = kTickMs;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAccessibility::cleanupTestCase()
{
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

void TestAccessibility::init()
{
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    Messages::clearHistory();
}

void TestAccessibility::loadRows(const QList<std::pair<QString, QString>>& idAndLength)
{
    showPlayRows(*m_window, *m_folder, idAndLength);
}

void TestAccessibility::everyControlHasAName_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("the main window") << u"main"_s;
    QTest::newRow("the favourite window") << u"favourites"_s;
    QTest::newRow("the settings window") << u"settings"_s;
    QTest::newRow("a question") << u"question"_s;
    QTest::newRow("a name asked for") << u"input"_s;
    QTest::newRow("an address to copy") << u"address"_s;
}

void TestAccessibility::everyControlHasAName()
{
    QFETCH(QString, window);
    QStringList nameless;
    if (window == u"main"_s) {
        // The distributor's pictures too, as a copy that has them shows them.
        for (QWidget* picture : {m_window->banner().ImgKokoku1(), m_window->banner().ImgAd2(),
                                 m_window->banner().imgLPLink(), m_window->banner().lblVer()})
            picture->show();
        nameless = namelessIn(m_window.get());
    } else if (window == u"favourites"_s) {
        TfrmFevChannel favourites(m_window->context(), m_window->navigator());
        favourites.show();
        QVERIFY(QTest::qWaitForWindowExposed(&favourites));
        nameless = namelessIn(&favourites);
    } else if (window == u"settings"_s) {
        SettingsWindow& settings = m_window->settingsWindow();
        settings.run(SettingsWindow::Section::All);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        nameless = namelessIn(&settings);
        settings.hide();
    } else {
        // The program's own boxes, read while they are up and then closed.
        Messages::setResponder(nullptr);
        Messages::setParentWindow(m_window.get());
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || seen)
                return;
            seen = true;
            nameless = namelessIn(box);
            QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        });
        poll.start(20);
        if (window == u"question"_s) {
            Messages::askYesNo(u"削除しますか？"_s, Messages::Icon::Question);
        } else if (window == u"input"_s) {
            Messages::inputText(u"カテゴリ追加"_s, u"カテゴリ名"_s, QString());
        } else {
            Messages::showAddress(u"ブラウザを開けませんでした"_s, u"https://example.com/"_s);
            QTRY_VERIFY(seen);
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == u"addressBox"_s && w->isVisible()) {
                    nameless = namelessIn(w);
                    w->close();
                }
            }
        }
        QTRY_VERIFY(seen);
        poll.stop();
        Messages::setParentWindow(nullptr);
    }
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u"; "_s)));
}

// The distributor's pictures read as buttons, and a reader's press acts as
// a click does.
void TestAccessibility::picturesThatActArePressedAsButtons()
{
    QWidget* version = m_window->banner().lblVer();
    version->show();
    QAccessibleInterface* view = viewOf(version);
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::Button);
    QVERIFY(!view->text(QAccessible::Name).isEmpty());
    QAccessibleActionInterface* actions = view->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QSignalSpy clicked(version, SIGNAL(clicked()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicked.count(), 1);
}

void TestAccessibility::aPressReachesOnlyAPictureInView_data()
{
    QTest::addColumn<bool>("pictureShown");
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("clicks");
    QTest::newRow("in view") << true << true << true << 1;
    QTest::newRow("not shown (no advert came)") << false << true << true << 0;
    QTest::newRow("its bar not shown (the video's full screen)") << true << false << true << 0;
    QTest::newRow("disabled") << true << true << false << 0;
}

// A reader's press is a click: what the mouse cannot reach is not pressed.
void TestAccessibility::aPressReachesOnlyAPictureInView()
{
    QFETCH(bool, pictureShown);
    QFETCH(bool, barShown);
    QFETCH(bool, enabled);
    QFETCH(int, clicks);
    QWidget window;
    auto* bar = new QWidget(&window);
    auto* picture = new ClickLabel(bar);
    nameControl(picture, u"広告"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    picture->setVisible(pictureShown);
    bar->setVisible(barShown);
    picture->setEnabled(enabled);
    QSignalSpy clicked(picture, &ClickLabel::clicked);
    viewOf(picture)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicked.count(), clicks);
}

// While a list plays the time bar says the time its label shows, the row
// that plays is marked in words and by a picture, and each row's title in
// the status bar is told to the reader; at the end no row is marked.
void TestAccessibility::playbackSpeaks()
{
    m_window->context().settings = AppSettings{};
    control<QRadioButton>(*m_window, "rdo1")->setChecked(true);
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(false);
    loadRows({{u"fsMusic0001"_s, u"8"_s}, {u"fsMusic0002"_s, u"60"_s}});
    PlayerArea& player = m_window->player();
    auto* list = control<QTreeWidget>(*m_window, "lvItiran");
    QAccessibleInterface* bar = viewOf(control<QWidget>(*m_window, "TrackBar1"));
    QVERIFY(bar && bar->valueInterface());
    // Told to a reader as each came up in the status bar (the toolkit hands
    // its events on to a reader's bus only, so the notice is read here).
    auto* announcer = m_window->findChild<QWidget*>(u"announcer"_s);
    QVERIFY(announcer);
    QStringList told;
    // Heard while this test runs only: the later ones play too.
    QObject hearing;
    connect(&player, &PlayerArea::statusChanged, &hearing, [&](const QString& text) {
        QAccessibleInterface* notice = viewOf(announcer);
        if (notice && notice->role() == QAccessible::Notification && announcer->isVisible() &&
            notice->text(QAccessible::Name) == text)
            told << text;
    });
    QString timeRead, labelRead, markRead, otherRead, failed;
    bool iconShown = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!player.mblnMoveing() || list->currentItem() != list->topLevelItem(1))
            return;
        if (player.timeBarPosition() < 2)
            return;
        timeRead = bar->text(QAccessible::Value);
        labelRead = control<QLabel>(*m_window, "lblTime")->text();
        if (bar->text(QAccessible::Description) != timeRead)
            failed = u"description %1"_s.arg(bar->text(QAccessible::Description));
        if (bar->valueInterface()->currentValue().toInt() != player.timeBarPosition())
            failed = u"value %1"_s.arg(bar->valueInterface()->currentValue().toInt());
        markRead = list->topLevelItem(1)->data(0, Qt::AccessibleTextRole).toString();
        otherRead = list->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString();
        iconShown = !list->topLevelItem(1)->icon(0).isNull() && list->topLevelItem(0)->icon(0).isNull();
        player.b2Click();
    });
    poll.start();
    player.b1Click();
    poll.stop();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(!timeRead.isEmpty());
    QCOMPARE(timeRead, labelRead);
    QVERIFY2(QRegularExpression(u"^\\d+:\\d\\d / \\d+:\\d\\d$"_s).match(timeRead).hasMatch(), qPrintable(timeRead));
    QCOMPARE(markRead, u"再生中: 動画2"_s);
    QVERIFY(otherRead.isEmpty());
    QVERIFY(iconShown);
    QVERIFY2(told.contains(u"動画1"_s) && told.contains(u"動画2"_s), qPrintable(told.join(u" | "_s)));
    QVERIFY(!announcer->hasFocus());
    // Ended: no row says it plays.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QVERIFY(list->topLevelItem(i)->data(0, Qt::AccessibleTextRole).isNull());
        QVERIFY(list->topLevelItem(i)->icon(0).isNull());
    }
}

void TestAccessibility::announcerTellsEachMessage_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("each new one") << QStringList{u"a"_s, u"b"_s, u"a"_s} << QStringList{u"a"_s, u"b"_s, u"a"_s};
    QTest::newRow("the same again, nothing new") << QStringList{u"a"_s, u"a"_s} << QStringList{u"a"_s};
    QTest::newRow("blanks around, the same") << QStringList{u"a"_s, u" a "_s} << QStringList{u"a"_s};
    QTest::newRow("the same after the bar went blank")
        << QStringList{u"a"_s, QString(), u"a"_s, u"  "_s, u"a"_s} << QStringList{u"a"_s, u"a"_s, u"a"_s};
    QTest::newRow("a blank alone") << QStringList{QString(), u" "_s} << QStringList{};
}

void TestAccessibility::announcerTellsEachMessage()
{
    QFETCH(QStringList, messages);
    QFETCH(QStringList, told);
    QWidget bar;
    auto* announcer = new Announcer(&bar);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    ToldTexts heard(announcer);
    for (const QString& m : messages)
        announcer->say(m);
    QCOMPARE(heard.texts, told);
}

// A list of one row played round again: the bar shows its title anew each
// time the row starts, and the reader hears it each time.
void TestAccessibility::aRowPlayedAgainIsToldAgain()
{
    m_window->context().settings = AppSettings{};
    control<QRadioButton>(*m_window, "rdo1")->setChecked(true);
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(true);
    loadRows({{u"fsMusic0001"_s, u"60"_s}});
    PlayerArea& player = m_window->player();
    ToldTexts heard(m_window->findChild<QWidget*>(u"announcer"_s));
    int starts = 0;
    QObject watching;
    connect(&player, &PlayerArea::rowStarted, &watching, [&] {
        if (++starts < 3)
            player.bSKIPClick();
        else
            player.b2Click();
    });
    player.b1Click();
    QCOMPARE(starts, 3);
    QCOMPARE(heard.texts.count(u"動画1"_s), starts);
}

// The video's own full screen hides the window's bars, the status bar with
// them; what comes meanwhile (the next row, a skip) is still told.
void TestAccessibility::messagesAreToldInFullScreen()
{
    auto* announcer = m_window->findChild<QWidget*>(u"announcer"_s);
    ToldTexts heard(announcer);
    Q_EMIT m_window->navigator().fullScreenChanged(true);
    QTRY_VERIFY(!m_window->statusBar()->isVisible());
    const QString skipped = u"再生できない動画をスキップしました: 動画1"_s;
    Q_EMIT m_window->playlist().statusChanged(skipped);
    QCOMPARE(heard.texts, QStringList{skipped});
    // Back from it, nothing is told again.
    Q_EMIT m_window->navigator().fullScreenChanged(false);
    QTRY_VERIFY(m_window->statusBar()->isVisible());
    QCOMPARE(heard.texts, QStringList{skipped});
}

int main(int argc, char** argv)
{
    prepareGuiTestEnvironment();
    QApplication app(argc, argv);
    TestAccessibility test;
    return runGuiTest(argc, argv, &test);
}
#include "tst_accessibility.moc"
