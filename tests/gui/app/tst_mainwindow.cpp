#include "peers.h"
#include "app/application.h"
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "fakesite.h"
#include "guitest.h"
#include "base/apperror.h"
#include "ui/clicklabel.h"
#include "ui/guard.h"
#include "ui/keyedit.h"
#include "ui/messages.h"
#include "ui/overlay.h"
#include "ui/style.h"
#include "base/textfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The control a focus widget belongs to (the page's focus widget is the
// engine's own, inside the pane).
QString namedAncestor(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            return w->objectName();
    }
    return {};
}

const QString kRefused = u"起動用環境ファイルが欠損しているか壊れているため起動できません."_s;

std::unique_ptr<TfrmMain> makeWindow(const ProgramFolder& folder, std::uint32_t seed = 1, int second = 0)
{
    TfrmMain::Options o;
    o.programFolder = folder.path();
    o.seed = seed;
    o.secondOfMinute = [second] { return second; };
    return std::make_unique<TfrmMain>(o);
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartCreatesFoldersAndDefaultCategory();
    void refusedProfileEndsWithoutTouchingSettings_data();
    void refusedProfileEndsWithoutTouchingSettings();
    void initialControlStatesThenStoredChoice();
    void settingsSavedAtTheEnd();
    void apiKeyDrawAdvancedByTheSecond_data();
    void apiKeyDrawAdvancedByTheSecond();
    void everyKeyReachable();
    void warmUpRequestSent();
    void layoutAtDesignSize_data();
    void layoutAtDesignSize();
    void anchorsFollowTheWindow_data();
    void anchorsFollowTheWindow();
    void captionsAndColumns();
    void tabOrder_data();
    void tabOrder();
    void tabOrderFollowsTheState();
    void spacePressesTheFocusedButton();
    void editBoxKeysMoveFocus();
    void overlayFollowsResizeOnlyWhilePlaying();
    void timeBarTicksRepaintNoButton();
    void timeBarTicksLeaveNoStalePixels_data();
    void timeBarTicksLeaveNoStalePixels();
    void ticksRepaintNothingBeneathTheirPanel();
    void guardShowsUncaughtErrorAndGoesOn();
    void unreadableDeploySettingsAreReported();
    void questionDefaultsToNo();
    void toolkitTextsFollowTheLocale_data();
    void toolkitTextsFollowTheLocale();

private:
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    QString m_savedCwd;
};

void TestMainWindow::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
}

void TestMainWindow::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    Messages::clearHistory();
    m_site->clearRequests();
}

void TestMainWindow::cleanup()
{
    QDir::setCurrent(m_savedCwd);
    m_folder.reset();
}

void TestMainWindow::firstStartCreatesFoldersAndDefaultCategory()
{
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    QVERIFY(!w->startRefused());
    QVERIFY(QFileInfo(m_folder->file(u"etc/list"_s)).isDir());
    QVERIFY(QFileInfo(m_folder->file(u"etc/channel"_s)).isDir());
    QCOMPARE(m_folder->read(u"etc/list/category.lst"_s), TextFile::encode({u"未分類"_s}));
    QVERIFY(Messages::history().isEmpty());
}

void TestMainWindow::refusedProfileEndsWithoutTouchingSettings_data()
{
    QTest::addColumn<QByteArray>("profile"); // empty: no file
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("damaged") << QByteArray("bm90IGEgcHJvZmlsZQ==\r\n");
}

void TestMainWindow::refusedProfileEndsWithoutTouchingSettings()
{
    QFETCH(QByteArray, profile);
    QFile::remove(m_folder->file(u"etc/init.tbx"_s));
    if (!profile.isEmpty()) {
        QFile f(m_folder->file(u"etc/init.tbx"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(profile);
    }
    const QByteArray config = "[ENV]\r\nMODE=2\r\nREPEAT=0\r\n";
    {
        QFile f(m_folder->file(u"etc/config.ini"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(config);
    }
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    QVERIFY(w->startRefused());
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, kRefused);
    QCOMPARE(shown[0].kind, Messages::Kind::Notice);
    QCOMPARE(shown[0].icon, Messages::Icon::None);
    QCOMPARE(shown[0].caption, u"ポコポコPlayer"_s);
    // Nothing after the profile ran: no folders, no warm-up request.
    QVERIFY(!QFileInfo::exists(m_folder->file(u"etc/list"_s)));
    QVERIFY(m_site->requestsTo(u"/warmup"_s).isEmpty());
    w->FormDestroy();
    QCOMPARE(m_folder->read(u"etc/config.ini"_s), config);
}

void TestMainWindow::initialControlStatesThenStoredChoice()
{
    TextFile::writeLines(m_folder->file(u"etc/config.ini"_s), {u"[ENV]"_s, u"MODE=2"_s, u"REPEAT=0"_s});
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    QVERIFY(control<QRadioButton>(*w, "rdo2")->isChecked());
    QVERIFY(!control<QRadioButton>(*w, "rdo1")->isChecked());
    QVERIFY(!control<QCheckBox>(*w, "chkRepeat")->isChecked());
    QVERIFY(control<QPushButton>(*w, "b1")->isEnabled());
    QVERIFY(!control<QPushButton>(*w, "b2")->isEnabled());
    QVERIFY(!control<QPushButton>(*w, "bSKIP")->isEnabled());
    QVERIFY(!control<QSlider>(*w, "TrackBar1")->isEnabled());
    QVERIFY(control<QWidget>(*w, "NkTransparent1")->isHidden());
    QCOMPARE(control<QComboBox>(*w, "cboOrder")->currentIndex(), 0);
    QCOMPARE(control<QComboBox>(*w, "cboLength")->currentIndex(), 0);
    QVERIFY(control<KeyEdit>(*w, "eKwd")->text().isEmpty());
    QCOMPARE(w->navigator().TimerTimeout()->interval(), 60000);
    QVERIFY(!w->navigator().TimerTimeout()->isActive());
    QVERIFY(w->banner().supportPending());
    // The advertisement is shown by its own step; the set-up hides it.
    QVERIFY(control<ClickLabel>(*w, "ImgKokoku1")->isVisibleTo(w.get()));
    w->Dsp_Form();
    QVERIFY(control<ClickLabel>(*w, "ImgKokoku1")->isHidden());
}

void TestMainWindow::settingsSavedAtTheEnd()
{
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    QVERIFY(control<QRadioButton>(*w, "rdo1")->isChecked());
    QVERIFY(control<QCheckBox>(*w, "chkRepeat")->isChecked());
    QVERIFY(!QFileInfo::exists(m_folder->file(u"etc/config.ini"_s)));
    control<QRadioButton>(*w, "rdo3")->setChecked(true);
    control<QCheckBox>(*w, "chkRepeat")->setChecked(false);
    w->FormDestroy();
    const QStringList lines = TextFile::readLines(m_folder->file(u"etc/config.ini"_s));
    QVERIFY(lines.contains(u"MODE=3"_s));
    QVERIFY(lines.contains(u"REPEAT=0"_s));
}

void TestMainWindow::apiKeyDrawAdvancedByTheSecond_data()
{
    QTest::addColumn<int>("second");
    QTest::newRow("second 0: not advanced") << 0;
    QTest::newRow("second 1") << 1;
    QTest::newRow("second 59") << 59;
}

void TestMainWindow::apiKeyDrawAdvancedByTheSecond()
{
    QFETCH(int, second);
    const QStringList keys{u"keyA"_s, u"keyB"_s, u"keyC"_s};
    m_folder->pointAt(*m_site, u"[api]\nkeys= keyA , keyB,keyC "_s);
    for (std::uint32_t seed : {7u, 8u, 9u}) {
        auto w = makeWindow(*m_folder, seed, second);
        w->FormCreate();
        std::mt19937 expected(seed);
        expected.discard(static_cast<unsigned long long>(second));
        QCOMPARE(w->context().mstrGApiKey, keys.at(std::uniform_int_distribution<int>(0, 2)(expected)));
    }
}

void TestMainWindow::everyKeyReachable()
{
    m_folder->pointAt(*m_site, u"[api]\nkeys=keyA,keyB,keyC"_s);
    QSet<QString> drawn;
    for (int second = 0; second < 60 && drawn.size() < 3; ++second) {
        auto w = makeWindow(*m_folder, 12345, second);
        w->FormCreate();
        drawn.insert(w->context().mstrGApiKey);
    }
    QCOMPARE(drawn, (QSet<QString>{u"keyA"_s, u"keyB"_s, u"keyC"_s}));
}

void TestMainWindow::warmUpRequestSent()
{
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    const auto warmups = m_site->requestsTo(u"/warmup"_s);
    QCOMPARE(warmups.size(), 1);
    QVERIFY(warmups[0].tls);
    QCOMPARE(warmups[0].header("User-Agent"),
             QByteArray("Mozilla/5.0 (Windows NT 6.4; WOW64; Trident/7.0; .NET4.0E; .NET4.0C; rv:11.0) like Gecko"));

    // A failing warm-up is passed over without a word. The first window
    // goes first: its start-up routine would speak inside the second's.
    w.reset();
    FakeBehaviour fail;
    fail.status = 500;
    m_site->setBehaviour(u"/warmup"_s, fail);
    auto w2 = makeWindow(*m_folder);
    w2->FormCreate();
    m_site->clearBehaviours();
    QVERIFY(!w2->startRefused());
    QVERIFY(Messages::history().isEmpty());
}

void TestMainWindow::layoutAtDesignSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("bBack") << "bBack" << QRect(403, 33, 25, 24);
    QTest::newRow("bGo") << "bGo" << QRect(427, 33, 25, 24);
    QTest::newRow("eURL") << "eURL" << QRect(452, 36, 679, 19);
    QTest::newRow("bOutside") << "bOutside" << QRect(1131, 33, 25, 24);
    QTest::newRow("bRef") << "bRef" << QRect(1155, 33, 25, 24);
    QTest::newRow("bStop") << "bStop" << QRect(1179, 33, 25, 24);
    QTest::newRow("eKwd") << "eKwd" << QRect(90, 12, 194, 21);
    QTest::newRow("bYkensaku") << "bYkensaku" << QRect(288, 10, 92, 24);
    QTest::newRow("cboOrder") << "cboOrder" << QRect(90, 39, 111, 21);
    QTest::newRow("cboLength") << "cboLength" << QRect(269, 39, 111, 21);
    QTest::newRow("cboMv") << "cboMv" << QRect(14, 79, 366, 21);
    QTest::newRow("bMvCeck") << "bMvCeck" << QRect(13, 101, 30, 32);
    QTest::newRow("bAddList") << "bAddList" << QRect(9, 139, 152, 32);
    QTest::newRow("bMP3") << "bMP3" << QRect(167, 139, 152, 32);
    QTest::newRow("cboCate") << "cboCate" << QRect(57, 182, 168, 21);
    QTest::newRow("bCateAdd") << "bCateAdd" << QRect(231, 181, 66, 22);
    QTest::newRow("bCateDel") << "bCateDel" << QRect(298, 181, 66, 22);
    QTest::newRow("lvItiran") << "lvItiran" << QRect(14, 224, 369, 198);
    QTest::newRow("bDel") << "bDel" << QRect(14, 428, 103, 32);
    QTest::newRow("bCLS") << "bCLS" << QRect(128, 428, 103, 32);
    QTest::newRow("bUP") << "bUP" << QRect(254, 428, 60, 32);
    QTest::newRow("bDown") << "bDown" << QRect(320, 428, 60, 32);
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(16, 463, 364, 27);
    QTest::newRow("b1") << "b1" << QRect(14, 510, 88, 29);
    QTest::newRow("b2") << "b2" << QRect(114, 510, 73, 29);
    QTest::newRow("bPause") << "bPause" << QRect(193, 510, 73, 29);
    QTest::newRow("bSKIP") << "bSKIP" << QRect(272, 510, 73, 29);
    QTest::newRow("TrackBar1") << "TrackBar1" << QRect(8, 538, 254, 26);
    QTest::newRow("lblTime") << "lblTime" << QRect(266, 538, 108, 26);
    QTest::newRow("bFevCh") << "bFevCh" << QRect(5, 7, 132, 25);
    QTest::newRow("bHaifuCh") << "bHaifuCh" << QRect(143, 7, 132, 25);
    QTest::newRow("ImgAd2") << "ImgAd2" << QRect(21, 5, 325, 50);
    QTest::newRow("imgLPLink") << "imgLPLink" << QRect(395, 5, 325, 50);
    QTest::newRow("bEnd") << "bEnd" << QRect(1107, 16, 102, 38);
    QTest::newRow("NkTransparent1") << "NkTransparent1" << QRect(3, 39, 576, 485);
    QTest::newRow("Panel2") << "Panel2" << QRect(0, 0, 1224, 60);
    QTest::newRow("Panel3") << "Panel3" << QRect(0, 0, 401, 565);
    QTest::newRow("Panel1") << "Panel1" << QRect(0, 625, 1224, 68);
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 693, 1224, 19);
    QTest::newRow("WebBrowser1") << "WebBrowser1" << QRect(0, 41, 820, 524);
}

void TestMainWindow::layoutAtDesignSize()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    auto w = makeWindow(*m_folder);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->size(), QSize(1224, 712));
    auto* control = w->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->geometry(), rect);
}

void TestMainWindow::anchorsFollowTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    // The window grows by 200 × 100; the left pane keeps its width.
    QTest::newRow("eURL stretches") << "eURL" << QRect(452, 36, 879, 19);
    QTest::newRow("bOutside moves") << "bOutside" << QRect(1331, 33, 25, 24);
    QTest::newRow("bRef moves") << "bRef" << QRect(1355, 33, 25, 24);
    QTest::newRow("bStop moves") << "bStop" << QRect(1379, 33, 25, 24);
    QTest::newRow("bBack stays") << "bBack" << QRect(403, 33, 25, 24);
    QTest::newRow("list grows down") << "lvItiran" << QRect(14, 224, 369, 298);
    QTest::newRow("bDel moves down") << "bDel" << QRect(14, 528, 103, 32);
    QTest::newRow("time bar moves down") << "TrackBar1" << QRect(8, 638, 254, 26);
    QTest::newRow("its time moves down") << "lblTime" << QRect(266, 638, 108, 26);
    QTest::newRow("bEnd moves right") << "bEnd" << QRect(1307, 16, 102, 38);
    QTest::newRow("pane grows") << "WebBrowser1" << QRect(0, 41, 1020, 624);
    QTest::newRow("hidden overlay stays") << "NkTransparent1" << QRect(3, 39, 576, 485);
}

void TestMainWindow::anchorsFollowTheWindow()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    auto w = makeWindow(*m_folder);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->resize(1424, 812);
    auto* control = w->findChild<QWidget*>(name);
    QVERIFY(control);
    QTRY_COMPARE_WITH_TIMEOUT(control->geometry(), rect, 60000);
}

void TestMainWindow::captionsAndColumns()
{
    auto w = makeWindow(*m_folder);
    QCOMPARE(w->windowTitle(), u"ポコポコPlayer"_s);
    // The icon carries each of its pictures, at its own size.
    const QList<QSize> iconSizes = w->windowIcon().availableSizes();
    QCOMPARE(iconSizes.size(), 7);
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    QCOMPARE(control<QPushButton>(*w, "bYkensaku")->text(), u"検索"_s);
    QCOMPARE(control<QPushButton>(*w, "bAddList")->text(), u"▼表示中動画をリストに追加"_s);
    QCOMPARE(control<QPushButton>(*w, "b1")->text(), u"■再生開始"_s);
    QCOMPARE(control<QPushButton>(*w, "bEnd")->text(), u"終了"_s);
    QCOMPARE(control<ClickLabel>(*w, "lblVer")->text(), u"Ver1.00"_s);
    QStringList orders;
    for (int i = 0; i < control<QComboBox>(*w, "cboOrder")->count(); ++i)
        orders << control<QComboBox>(*w, "cboOrder")->itemText(i);
    QCOMPARE(orders, (QStringList{u" 関連性の高い順"_s, u" 視聴回数"_s, u" 評価 "_s, u" アップロード日"_s}));
    QCOMPARE(control<QComboBox>(*w, "cboLength")->itemText(1), u"短い（4 分以内）"_s);
    auto* header = control<QTreeWidget>(*w, "lvItiran")->headerItem();
    QCOMPARE(header->text(0), u"タイトル"_s);
    QCOMPARE(header->text(4), u"再生時間"_s);
    // The length beside the title; the IDs and the channel stay in the rows, unseen.
    auto* list = control<QTreeWidget>(*w, "lvItiran");
    QCOMPARE(list->header()->visualIndex(4), 1);
    for (int column : {1, 2, 3})
        QVERIFY(list->isColumnHidden(column));
    QCOMPARE(control<QSlider>(*w, "TrackBar1")->minimum(), 0);
    QCOMPARE(control<QSlider>(*w, "TrackBar1")->maximum(), 100);
    QVERIFY(control<KeyEdit>(*w, "eURL")->isReadOnly());
    // Every button is reached by Tab; a click leaves the focus where it was.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QRadioButton*>(b) && !qobject_cast<QCheckBox*>(b))
            QVERIFY2(b->focusPolicy() == Qt::TabFocus, qPrintable(b->objectName()));
    }
}

void TestMainWindow::tabOrder_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QStringList>("expected");
    // The left pane top to bottom, each row from the left, then the address
    // row above the page, the page's strip and the page. At rest the stop,
    // skip and time bar wait for playback; the radio group is one stop, at
    // its checked button. (Inside the page, Tab belongs to the page.)
    QTest::newRow("left pane, address row, page")
        << u"eKwd"_s << false
        << QStringList{u"bYkensaku"_s, u"cboOrder"_s, u"cboLength"_s, u"cboMv"_s,  u"bMvCeck"_s,   u"bAddList"_s,
                       u"bMP3"_s,      u"cboCate"_s,  u"bCateAdd"_s,  u"bCateDel"_s, u"lvItiran"_s, u"bDel"_s,
                       u"bCLS"_s,      u"bUP"_s,      u"bDown"_s,     u"rdo1"_s,     u"chkRepeat"_s, u"b1"_s,
                       u"bSettei"_s,   u"lblVer"_s,   u"bBack"_s,     u"bGo"_s,      u"eURL"_s,      u"bOutside"_s,
                       u"bRef"_s,      u"bStop"_s,     u"bFevCh"_s,   u"bHaifuCh"_s,  u"WebBrowser1"_s};
    // The bottom bar last (the pictures, the advertisement among them, and
    // the quit button), then round to the keyword.
    QTest::newRow("bottom bar, round to the start")
        << u"ImgAd2"_s << false << QStringList{u"imgLPLink"_s, u"ImgKokoku1"_s, u"bEnd"_s, u"eKwd"_s, u"bYkensaku"_s};
    QTest::newRow("back from the start")
        << u"eKwd"_s << true << QStringList{u"bEnd"_s, u"ImgKokoku1"_s, u"imgLPLink"_s, u"ImgAd2"_s, u"WebBrowser1"_s};
    QTest::newRow("back from the top bar")
        << u"bBack"_s << true << QStringList{u"lblVer"_s, u"bSettei"_s, u"b1"_s, u"chkRepeat"_s, u"rdo1"_s, u"bDown"_s};
}

void TestMainWindow::tabOrder()
{
    QFETCH(QString, from);
    QFETCH(bool, back);
    QFETCH(QStringList, expected);
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->banner().stopSupport();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get(), 60000));
    control<QWidget>(*w, qPrintable(from))->setFocus();
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab);
        seen << namedAncestor(QApplication::focusWidget());
    }
    QCOMPARE(seen, expected);
}

void TestMainWindow::tabOrderFollowsTheState()
{
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->banner().stopSupport();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get(), 60000));
    auto walk = [&](const char* from, Qt::Key key, int steps) {
        control<QWidget>(*w, from)->setFocus();
        QStringList seen;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            seen << namedAncestor(QApplication::focusWidget());
        }
        return seen;
    };
    // Another mode chosen: the group's stop moves with it. Playback's
    // controls come in once enabled, and a disabled one is passed over.
    control<QRadioButton>(*w, "rdo2")->setChecked(true);
    control<QPushButton>(*w, "b2")->setEnabled(true);
    control<QSlider>(*w, "TrackBar1")->setEnabled(true);
    control<QPushButton>(*w, "bMP3")->setEnabled(false);
    QCOMPARE(walk("bDown", Qt::Key_Tab, 6),
             (QStringList{u"rdo2"_s, u"chkRepeat"_s, u"b1"_s, u"b2"_s, u"TrackBar1"_s, u"bSettei"_s}));
    QCOMPARE(walk("cboCate", Qt::Key_Backtab, 2), (QStringList{u"bAddList"_s, u"bMvCeck"_s}));
    // Without an advertisement its hidden picture is passed over.
    control<QWidget>(*w, "ImgKokoku1")->hide();
    QCOMPARE(walk("imgLPLink", Qt::Key_Tab, 2), (QStringList{u"bEnd"_s, u"eKwd"_s}));
}

void TestMainWindow::spacePressesTheFocusedButton()
{
    auto w = makeWindow(*m_folder);
    w->FormCreate();
    w->banner().stopSupport();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get(), 60000));
    // Reached by Tab from the empty keyword, the search button says what
    // is missing, as its click does.
    control<KeyEdit>(*w, "eKwd")->setFocus();
    QTest::keyClick(control<KeyEdit>(*w, "eKwd"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(*w, "bYkensaku"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(Messages::history().size(), 1, 60000);
    QCOMPARE(Messages::history().at(0).text, u"キーワードが入力されていません"_s);
    // A picture that acts on a click acts on Space and Enter as well.
    QSignalSpy banner(control<ClickLabel>(*w, "imgLPLink"), &ClickLabel::clicked);
    control<QWidget>(*w, "ImgAd2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(*w, "imgLPLink"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(banner.count(), 2);
}

void TestMainWindow::editBoxKeysMoveFocus()
{
    auto w = makeWindow(*m_folder);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QSignalSpy keys(control<KeyEdit>(*w, "eKwd"), &KeyEdit::keyPressed);

    control<KeyEdit>(*w, "eKwd")->setFocus();
    QTest::keyClick(control<KeyEdit>(*w, "eKwd"), Qt::Key_Down);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), control<QWidget>(*w, "bYkensaku"), 60000);

    control<KeyEdit>(*w, "eKwd")->setFocus();
    QTest::keyClicks(control<KeyEdit>(*w, "eKwd"), u"ab"_s);
    QTest::keyClick(control<KeyEdit>(*w, "eKwd"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), control<QWidget>(*w, "bYkensaku"), 60000);
    QCOMPARE(control<KeyEdit>(*w, "eKwd")->text(), u"ab"_s);
    QVERIFY(keys.count() >= 1);
    QCOMPARE(keys.last().at(0).value<QChar>(), QChar(u'\r'));

    control<KeyEdit>(*w, "eURL")->setFocus();
    QTest::keyClick(control<KeyEdit>(*w, "eURL"), Qt::Key_Up);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), control<QWidget>(*w, "bGo"), 60000);
    // Down from the address box goes on along the row.
    control<KeyEdit>(*w, "eURL")->setFocus();
    QTest::keyClick(control<KeyEdit>(*w, "eURL"), Qt::Key_Down);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), control<QWidget>(*w, "bOutside"), 60000);
}

void TestMainWindow::overlayFollowsResizeOnlyWhilePlaying()
{
    auto w = makeWindow(*m_folder);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QRect design(3, 39, 576, 485);
    w->resize(1300, 760);
    QTest::qWait(50);
    QCOMPARE(control<QWidget>(*w, "NkTransparent1")->geometry(), design);

    PlayerAreaPeer::setMblnMoveing(w->player(), true);
    w->resize(1400, 800);
    QTRY_COMPARE_WITH_TIMEOUT(control<QWidget>(*w, "NkTransparent1")->geometry(), w->navigator().WebBrowser1()->geometry(), 60000);
    QVERIFY(control<QWidget>(*w, "NkTransparent1")->geometry() != design);
}

// A deploy.ini that is there but cannot be read names itself and its reason;
// the window is built on the built-in settings instead of aborting.
void TestMainWindow::unreadableDeploySettingsAreReported()
{
    const QString ini = m_folder->file(u"etc/deploy.ini"_s);
    QVERIFY(QFile::remove(ini));
    QVERIFY(QDir().mkpath(ini));
    std::unique_ptr<TfrmMain> w;
    QVERIFY_THROWS_NO_EXCEPTION(w = makeWindow(*m_folder));
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Messages::Icon::Error);
    QVERIFY2(shown[0].text.contains(ini), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(u"directory"_s, Qt::CaseInsensitive), qPrintable(shown[0].text));
    QCOMPARE(w->context().deploy().siteHost, DeploySettings::defaults().siteHost);
    QCOMPARE(w->context().deploy().passphrase, DeploySettings::defaults().passphrase);
}

namespace {

// Paint events each watched widget has had.
struct PaintCounter : QObject
{
    QHash<QObject*, int> count;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count[watched];
        return false;
    }
};

} // namespace

// The buttons above the time bar overlap its top row; a tick that moves the
// bar must not repaint them every second.
void TestMainWindow::timeBarTicksRepaintNoButton()
{
    auto w = makeWindow(*m_folder);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto* bar = w->findChild<QSlider*>(u"TrackBar1"_s);
    QVERIFY(bar);
    QList<QWidget*> buttons;
    for (const char* name : {"b1", "b2", "bPause"}) {
        buttons << w->findChild<QWidget*>(QLatin1String(name));
        QVERIFY(buttons.last());
        QVERIFY(buttons.last()->geometry().intersects(bar->geometry()));
    }
    PaintCounter paints;
    bar->installEventFilter(&paints);
    for (QWidget* b : buttons)
        b->installEventFilter(&paints);
    bar->setRange(0, 10);
    QTRY_VERIFY(paints.count.value(bar) > 0);
    paints.count.clear();
    for (int second = 1; second <= 3; ++second) {
        bar->setValue(second);
        QTRY_COMPARE(paints.count.value(bar), second);
    }
    for (QWidget* b : buttons)
        QCOMPARE(paints.count.value(b), 0);
}

void TestMainWindow::timeBarTicksLeaveNoStalePixels_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

// Under the program's style sheet: what the window shows of the bar after
// each tick is what the bar draws afresh at that position.
void TestMainWindow::timeBarTicksLeaveNoStalePixels()
{
    QFETCH(Qt::LayoutDirection, direction);
    QVERIFY(applyNamedStyle(*qApp, u"Amethyst Kamri"_s));
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    auto w = makeWindow(*m_folder);
    w->setLayoutDirection(direction);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto* bar = w->findChild<QSlider*>(u"TrackBar1"_s);
    QVERIFY(bar);
    PaintCounter paints;
    bar->installEventFilter(&paints);
    const auto shown = [&] {
        const QPoint at = bar->mapTo(w.get(), QPoint(0, 0));
        return w->screen()
            ->grabWindow(w->winId(), at.x(), at.y(), bar->width(), bar->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto fresh = [&] {
        return bar->parentWidget()->grab(bar->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    bar->setRange(0, 200);
    QTRY_VERIFY(paints.count.value(bar) > 0);
    for (int second = 1; second <= 200; second += 13) {
        const int before = paints.count.value(bar);
        bar->setValue(second);
        QTRY_VERIFY(paints.count.value(bar) > before);
        QCoreApplication::processEvents();
        QVERIFY2(shown() == fresh(), qPrintable(u"at %1 s"_s.arg(second)));
    }
}

// Under the program's style sheet: a tick (the bar's knob and the label's
// time) repaints the left pane under them and nothing beneath the pane,
// and the window shows what the pane draws afresh there.
void TestMainWindow::ticksRepaintNothingBeneathTheirPanel()
{
    QVERIFY(applyNamedStyle(*qApp, u"Amethyst Kamri"_s));
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    auto w = makeWindow(*m_folder);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto* bar = w->findChild<QSlider*>(u"TrackBar1"_s);
    auto* time = w->findChild<QLabel*>(u"lblTime"_s);
    QVERIFY(bar && time);
    QWidget* pane = bar->parentWidget();
    QCOMPARE(time->parentWidget(), pane);
    PaintCounter paints;
    for (QWidget* p = pane; p; p = p->parentWidget())
        p->installEventFilter(&paints);
    bar->installEventFilter(&paints);
    time->installEventFilter(&paints);
    bar->setRange(0, 200);
    QTRY_VERIFY(paints.count.value(bar) > 0);
    const QRect rows = bar->geometry().united(time->geometry());
    for (int second = 1; second <= 3; ++second) {
        paints.count.clear();
        bar->setValue(second * 40);
        time->setText(u"0:%1 / 3:20"_s.arg(second * 40));
        QTRY_VERIFY(paints.count.value(bar) > 0 && paints.count.value(time) > 0);
        QCoreApplication::processEvents();
        for (QWidget* p = pane->parentWidget(); p; p = p->parentWidget())
            QVERIFY2(!paints.count.contains(p), qPrintable(p->objectName() + u" repainted"_s));
        const QPoint at = pane->mapTo(w.get(), rows.topLeft());
        const QImage shown = w->screen()
                                 ->grabWindow(w->winId(), at.x(), at.y(), rows.width(), rows.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        QVERIFY2(shown == pane->grab(rows).toImage().convertToFormat(QImage::Format_RGB32),
                 qPrintable(u"at %1 s"_s.arg(second * 40)));
    }
}

void TestMainWindow::guardShowsUncaughtErrorAndGoesOn()
{
    bool after = false;
    guarded([] { throw AppError(u"ファイル etc/list/a.lst に保存できません"_s); });
    guarded([] { throw std::runtime_error("plain"); });
    guarded([&] { after = true; });
    QVERIFY(after);
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, u"ファイル etc/list/a.lst に保存できません"_s);
    QCOMPARE(shown[0].caption, u"ポコポコPlayer"_s);
    QCOMPARE(shown[0].icon, Messages::Icon::Error);
    QCOMPARE(shown[1].text, u"plain"_s);
}

void TestMainWindow::questionDefaultsToNo()
{
    // A real box this time: Enter on it must answer No.
    Messages::setResponder({});
    QString caption;
    bool defaultIsNo = false;
    // Answered once it is up, however long that takes.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        caption = box->windowTitle();
        defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start();
    const bool yes = Messages::askYesNo(u"削除しますか？"_s, Messages::Icon::Warning);
    poll.stop();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    QVERIFY(defaultIsNo);
    QVERIFY(!yes);
    QCOMPARE(caption, u"ポコポコPlayer"_s);
}

void TestMainWindow::toolkitTextsFollowTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("copy");   // in an edit box's menu
    QTest::addColumn<QString>("cancel"); // a standard button
    QTest::addColumn<QString>("folder"); // the file dialog's type of a folder
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << u"コピー(&C)"_s
                              << u"キャンセル"_s << u"フォルダ"_s;
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << u"&Copy"_s << u"Cancel"_s
                             << u"Folder"_s;
    QTest::newRow("C") << QLocale::c() << u"&Copy"_s << u"Cancel"_s << u"Folder"_s;
}

// What the toolkit itself writes: the menus of the edit boxes, the buttons of
// its boxes, the file dialog.
void TestMainWindow::toolkitTextsFollowTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, copy);
    QFETCH(QString, cancel);
    QFETCH(QString, folder);
    const QList<QTranslator*> installed = installToolkitTranslations(locale);
    const auto removed = qScopeGuard([&] { qDeleteAll(installed); });

    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    for (const QAction* a : menu->actions())
        entries << a->text().section(u'\t', 0, 0);
    QVERIFY2(entries.contains(copy), qPrintable(entries.join(u", "_s)));
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(root), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(model.type(model.index(0, 0, root)), folder, 10000);
}

// A desktop's screen, which holds the window at its design size; the
// window fits a smaller one (tst_place).
int main(int argc, char** argv)
{
    prepareGuiTestEnvironment();
    QTemporaryDir config;
    useOffscreenScreens(config, {{u"desk"_s, QRect(0, 0, 1600, 1000)}});
    QApplication app(argc, argv);
    TestMainWindow test;
    return runGuiTest(argc, argv, &test);
}
#include "tst_mainwindow.moc"
