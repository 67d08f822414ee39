#include "app/mainwindow.h"

#include "app/apptitle.h"
#include "app/datafolder.h"
#include "app/profile.h"
#include "app/settingsfile.h"
#include "browser/browserpane.h"
#include "favourites/fevchannel.h"
#include "platform/anchors.h"
#include "platform/apperror.h"
#include "platform/clicklabel.h"
#include "platform/guard.h"
#include "platform/httpclient.h"
#include "platform/keyedit.h"
#include "platform/messages.h"
#include "platform/overlay.h"
#include "platform/textfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineProfile>

namespace {

constexpr QSize kClientSize(1224, 712);
constexpr int kLeftPaneWidth = 401;
constexpr int kSplitterWidth = 3;
constexpr int kTopBarHeight = 60;
constexpr int kBottomBarHeight = 68;
constexpr int kStatusBarHeight = 19;
constexpr int kPaneHeight = 712 - kTopBarHeight - kBottomBarHeight - kStatusBarHeight;
constexpr int kRightPaneWidth = 1224 - kLeftPaneWidth - kSplitterWidth;

const char kUserAgentG[] =
    "Mozilla/5.0 (Windows NT 6.4; WOW64; Trident/7.0; .NET4.0E; .NET4.0C; rv:11.0) like Gecko";
const char kUserAgent2[] = "zebrik";

QPushButton* makeButton(const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QToolButton* makePictureButton(const QString& picture, const QString& tip)
{
    auto* b = new QToolButton;
    b->setIcon(QIcon(picture));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A label sits at its designed top-left corner with the size of its text.
QLabel* makeLabel(const QString& caption)
{
    auto* l = new QLabel(caption);
    l->adjustSize();
    return l;
}

// A label that would run under the control it names (Japanese text is wider
// in the fonts here than the design's) ends just before that control instead.
void placeLabel(AnchorPanel* panel, QLabel* label, int x, int y,
                int anchors = AnchorPanel::Left | AnchorPanel::Top, int endBefore = 0)
{
    label->adjustSize();
    const QSize size = label->sizeHint();
    if (endBefore > 0 && x + size.width() > endBefore - 3)
        x = std::max(0, endBefore - 3 - size.width());
    panel->place(label, QRect(QPoint(x, y), size), anchors);
}

// A file that is there but cannot be read (a folder of that name, no read
// permission) is reported, and the built-in settings hold.
DeploySettings deploySettingsIn(const QString& programFolder)
{
    try {
        return DeploySettings::load(QDir(programFolder).filePath(QString::fromLatin1(kDeployIniPath)));
    } catch (const AppError& e) {
        Messages::notice(e.message(), Messages::Icon::Error);
        return DeploySettings::defaults();
    }
}

QString programFolderOf(const TfrmMain::Options& options)
{
    if (!options.programFolder.isEmpty())
        return options.programFolder;
    const QString exe = QCoreApplication::applicationDirPath();
    return DataFolder::choose(exe, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                              DataFolder::installedDefaults(exe));
}

} // namespace

TfrmMain::TfrmMain(const Options& options, QWidget* parent)
    : QMainWindow(parent),
      m_options(options),
      m_programFolder(programFolderOf(options)),
      m_deploy(deploySettingsIn(m_programFolder)),
      m_site(m_deploy),
      m_random(options.seed.value_or(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch())))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromUtf16(kProductTitle));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/images/icon-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    QFont font(QStringLiteral("Tahoma"));
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("IPAGothic"), QStringLiteral("sans-serif")});
    font.setPixelSize(11);
    setFont(font);

    createClients();
    timerSup = new QTimer(this);
    timerSup->setInterval(1);
    timerSup->setSingleShot(false);
    TimerTimeout = new QTimer(this);
    TimerTimeout->setInterval(60000);
    TimerTimeout->setSingleShot(false);
    TimerTimeout->setTimerType(Qt::PreciseTimer); // a wait never ends before its limit
    m_heldClose = new QTimer(this);
    m_heldClose->setInterval(50);
    connect(m_heldClose, &QTimer::timeout, this, [this] {
        if (mblnMoveing || !isEnabled() || m_pageWaits > 0)
            return;
        m_heldClose->stop();
        close();
    });

    buildWindow();
    connectHandlers();
    Messages::setParentWindow(this);
}

TfrmMain::~TfrmMain()
{
    // The pane's page must go before the engine profile.
    delete WebBrowser1;
    WebBrowser1 = nullptr;
    delete m_profile;
}

void TfrmMain::createClients()
{
    HttpClient::Options g;
    g.userAgent = kUserAgentG;
    g.extraCaFile = m_deploy.extraCaFile;
    IdHTTPG = std::make_unique<HttpClient>(g);
    HttpClient::Options two;
    two.userAgent = kUserAgent2;
    two.allowHttps = false;
    IdHTTP2 = std::make_unique<HttpClient>(two);
}

void TfrmMain::buildWindow()
{
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildTopBar();
    buildLeftPane();
    buildRightPane();
    buildBottomBar();

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(kSplitterWidth);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(Panel3);
    Splitter1->addWidget(Panel4);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kLeftPaneWidth, kRightPaneWidth});

    column->addWidget(Panel2);
    column->addWidget(Splitter1, 1);
    column->addWidget(Panel1);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(kStatusBarHeight);
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel0 = new QLabel;
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel0, 1);
    setStatusBar(StatusBar1);


    resize(kClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), kClientSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QList<QWidget*> TfrmMain::tabOrder() const
{
    // Keyboard order: the left pane, then the address box, then the page.
    QWidget* page = WebBrowser1->focusProxy() ? WebBrowser1->focusProxy() : WebBrowser1;
    return {eKwd, lvItiran, cboMv, rdo1, rdo2, rdo3, chkRepeat, TrackBar1,
            cboCate, cboOrder, cboLength, eURL, page};
}

bool TfrmMain::focusNextPrevChild(bool next)
{
    // The toolkit's focus chain cannot be ordered reliably around the
    // engine's page widget, so the window walks its own order.
    const QList<QWidget*> order = tabOrder();
    qsizetype at = -1;
    for (QWidget* f = QApplication::focusWidget(); f && at < 0; f = f->parentWidget())
        at = order.indexOf(f == WebBrowser1 ? order.last() : f);
    if (at < 0)
        return QMainWindow::focusNextPrevChild(next);
    auto takes = [&](QWidget* w) {
        if (!w->isEnabled() || !w->isVisible() || !(w->focusPolicy() & Qt::TabFocus))
            return false;
        // A group of radio buttons is one stop: its checked button.
        if (auto* radio = qobject_cast<QRadioButton*>(w))
            return radio->isChecked() || !(rdo1->isChecked() || rdo2->isChecked() || rdo3->isChecked());
        return true;
    };
    for (qsizetype step = 1; step < order.size(); ++step) {
        QWidget* w = order.at((at + (next ? step : order.size() - step)) % order.size());
        if (takes(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void TfrmMain::buildTopBar()
{
    using A = AnchorPanel;
    Panel2 = new AnchorPanel(QSize(kClientSize.width(), kTopBarHeight));
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(kTopBarHeight);

    bBack = makePictureButton(QStringLiteral(":/images/back.png"), QStringLiteral("戻る"));
    bGo = makePictureButton(QStringLiteral(":/images/forward.png"), QStringLiteral("進む"));
    bRef = makePictureButton(QStringLiteral(":/images/reload.png"), QStringLiteral("再読み込み"));
    bStop = makePictureButton(QStringLiteral(":/images/stop.png"), QStringLiteral("中止"));
    eURL = new KeyEdit;
    eURL->setReadOnly(true);
    eURL->setFrame(false);
    lblVer = new ClickLabel;
    lblVer->setText(QStringLiteral("Ver1.00"));
    lblVer->setCursor(Qt::PointingHandCursor);

    Panel2->place(bBack, QRect(403, 33, 25, 24));
    Panel2->place(bGo, QRect(427, 33, 25, 24));
    Panel2->place(eURL, QRect(452, 36, 703, 19), A::Left | A::Top | A::Right);
    Panel2->place(bRef, QRect(1155, 33, 25, 24), A::Top | A::Right);
    Panel2->place(bStop, QRect(1179, 33, 25, 24), A::Top | A::Right);
    placeLabel(Panel2, lblVer, 1173, 7, A::Top | A::Right);

    const std::pair<QWidget*, const char*> names[] = {
        {bBack, "bBack"}, {bGo, "bGo"}, {eURL, "eURL"}, {bRef, "bRef"}, {bStop, "bStop"}, {lblVer, "lblVer"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QLatin1String(name));
}

void TfrmMain::buildLeftPane()
{
    using A = AnchorPanel;
    constexpr int LB = A::Left | A::Bottom;
    Panel3 = new AnchorPanel(QSize(kLeftPaneWidth, kPaneHeight));
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setMinimumWidth(200);

    Label1 = makeLabel(QStringLiteral("検索キーワード"));
    eKwd = new KeyEdit;
    eKwd->setAttribute(Qt::WA_InputMethodEnabled);
    bYkensaku = makeButton(QStringLiteral("検索"));
    Label6 = makeLabel(QStringLiteral("検索順位"));
    cboOrder = new QComboBox;
    cboOrder->addItems({QStringLiteral(" 関連性の高い順"), QStringLiteral(" 視聴回数"),
                        QStringLiteral(" 評価 "), QStringLiteral(" アップロード日")});
    Label7 = makeLabel(QStringLiteral("再生時間"));
    cboLength = new QComboBox;
    cboLength->addItems({QStringLiteral("全て"), QStringLiteral("短い（4 分以内）"),
                         QStringLiteral("長い（20 分以上）")});
    Label2 = makeLabel(QStringLiteral("検索動画一覧"));
    cboMv = new QComboBox;
    bMvCeck = new QPushButton;
    bMvCeck->setIcon(QIcon(QStringLiteral(":/images/binoculars.png")));
    bMvCeck->setIconSize(QSize(24, 24));
    bMvCeck->setFocusPolicy(Qt::NoFocus);
    bMvCeck->setToolTip(QStringLiteral("プレイヤーモード再生可能な動画かチェックします"));
    Label5 = makeLabel(QStringLiteral("プレイヤーモード再生可能な動画かチェックします"));
    bAddList = makeButton(QStringLiteral("▼表示中動画をリストに追加"));
    bMP3 = makeButton(QStringLiteral("表示中動画をダウンロード"));
    Label3 = makeLabel(QStringLiteral("カテゴリ"));
    cboCate = new QComboBox;
    bCateAdd = makeButton(QStringLiteral("追加"));
    bCateDel = makeButton(QStringLiteral("削除"));
    Label4 = makeLabel(QStringLiteral("動画再生リスト"));

    lvItiran = new QTreeWidget;
    lvItiran->setColumnCount(5);
    lvItiran->setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("動画ID"),
                               QStringLiteral("チャンネル名"), QStringLiteral("チャンネルID"),
                               QStringLiteral("再生時間")});
    const int widths[] = {300, 200, 150, 150, 100};
    for (int i = 0; i < 5; ++i)
        lvItiran->setColumnWidth(i, widths[i]);
    lvItiran->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    lvItiran->setRootIsDecorated(false);
    lvItiran->setItemsExpandable(false);
    lvItiran->setUniformRowHeights(true);
    lvItiran->setAllColumnsShowFocus(true);
    lvItiran->setSelectionMode(QAbstractItemView::SingleSelection);
    lvItiran->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvItiran->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvItiran->header()->setStretchLastSection(false);
    keepSelectionVisible(lvItiran);

    bDel = makeButton(QStringLiteral("選択動画削除"));
    bCLS = makeButton(QStringLiteral("全動画削除"));
    bUP = makeButton(QStringLiteral("▲"));
    bDown = makeButton(QStringLiteral("▼"));
    GroupBox1 = new QGroupBox;
    rdo1 = new QRadioButton(QStringLiteral("全動画再生"), GroupBox1);
    rdo2 = new QRadioButton(QStringLiteral("選択動画から再生"), GroupBox1);
    rdo3 = new QRadioButton(QStringLiteral("選択動画のみ再生"), GroupBox1);
    for (auto [radio, x] : {std::pair{rdo1, 12}, std::pair{rdo2, 102}, std::pair{rdo3, 220}}) {
        radio->adjustSize();
        radio->move(x, 5);
    }
    chkRepeat = new QCheckBox(QStringLiteral("リピート再生"));
    b1 = makeButton(QStringLiteral("■再生開始"));
    b2 = makeButton(QStringLiteral("停止"));
    bSKIP = makeButton(QStringLiteral("SKIP"));
    TrackBar1 = new QSlider(Qt::Horizontal);
    TrackBar1->setRange(0, 100);
    TrackBar1->setTickPosition(QSlider::TicksBelow);

    placeLabel(Panel3, Label1, 14, 15, A::Left | A::Top, 90);
    Panel3->place(eKwd, QRect(90, 12, 194, 21));
    Panel3->place(bYkensaku, QRect(288, 10, 92, 24));
    placeLabel(Panel3, Label6, 36, 43, A::Left | A::Top, 90);
    Panel3->place(cboOrder, QRect(90, 39, 111, 21));
    placeLabel(Panel3, Label7, 214, 43, A::Left | A::Top, 269);
    Panel3->place(cboLength, QRect(269, 39, 111, 21));
    placeLabel(Panel3, Label2, 14, 63);
    Panel3->place(cboMv, QRect(14, 79, 366, 21), A::Left | A::Top | A::Right);
    Panel3->place(bMvCeck, QRect(13, 101, 30, 32));
    placeLabel(Panel3, Label5, 49, 110);
    Panel3->place(bAddList, QRect(9, 139, 152, 32));
    Panel3->place(bMP3, QRect(167, 139, 152, 32));
    placeLabel(Panel3, Label3, 17, 185, A::Left | A::Top, 57);
    Panel3->place(cboCate, QRect(57, 182, 168, 21));
    Panel3->place(bCateAdd, QRect(231, 181, 66, 22));
    Panel3->place(bCateDel, QRect(298, 181, 66, 22));
    placeLabel(Panel3, Label4, 14, 210);
    Panel3->place(lvItiran, QRect(14, 224, 369, 198), A::Left | A::Top | A::Right | A::Bottom);
    Panel3->place(bDel, QRect(14, 428, 103, 32), LB);
    Panel3->place(bCLS, QRect(128, 428, 103, 32), LB);
    Panel3->place(bUP, QRect(254, 428, 60, 32), LB);
    Panel3->place(bDown, QRect(320, 428, 60, 32), LB);
    Panel3->place(GroupBox1, QRect(16, 463, 364, 27), LB);
    chkRepeat->adjustSize();
    Panel3->place(chkRepeat, QRect(QPoint(17, 491), chkRepeat->sizeHint()), LB);
    Panel3->place(b1, QRect(14, 510, 88, 29), LB);
    Panel3->place(b2, QRect(114, 510, 73, 29), LB);
    Panel3->place(bSKIP, QRect(193, 510, 73, 29), LB);
    Panel3->place(TrackBar1, QRect(8, 538, 366, 26), LB | A::Right);

    const std::pair<QWidget*, const char*> names[] = {
        {Label1, "Label1"}, {eKwd, "eKwd"}, {bYkensaku, "bYkensaku"}, {Label6, "Label6"},
        {cboOrder, "cboOrder"}, {Label7, "Label7"}, {cboLength, "cboLength"}, {Label2, "Label2"},
        {cboMv, "cboMv"}, {bMvCeck, "bMvCeck"}, {Label5, "Label5"}, {bAddList, "bAddList"},
        {bMP3, "bMP3"}, {Label3, "Label3"}, {cboCate, "cboCate"}, {bCateAdd, "bCateAdd"},
        {bCateDel, "bCateDel"}, {Label4, "Label4"}, {lvItiran, "lvItiran"}, {bDel, "bDel"},
        {bCLS, "bCLS"}, {bUP, "bUP"}, {bDown, "bDown"}, {GroupBox1, "GroupBox1"},
        {rdo1, "rdo1"}, {rdo2, "rdo2"}, {rdo3, "rdo3"}, {chkRepeat, "chkRepeat"}, {b1, "b1"},
        {b2, "b2"}, {bSKIP, "bSKIP"}, {TrackBar1, "TrackBar1"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QLatin1String(name));
}

void TfrmMain::buildRightPane()
{
    using A = AnchorPanel;
    Panel4 = new AnchorPanel(QSize(kRightPaneWidth, kPaneHeight));
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel5 = new AnchorPanel(QSize(kRightPaneWidth, 41));
    Panel5->setObjectName(QStringLiteral("Panel5"));
    bFevCh = makeButton(QStringLiteral("お気に入りチャンネル"));
    bFevCh->setObjectName(QStringLiteral("bFevCh"));
    bHaifuCh = makeButton(QStringLiteral("アプリ配布者チャンネル"));
    bHaifuCh->setObjectName(QStringLiteral("bHaifuCh"));
    Panel5->place(bFevCh, QRect(5, 7, 132, 25));
    Panel5->place(bHaifuCh, QRect(143, 7, 132, 25));

    m_profile = createBrowserProfile(m_deploy.siteHost, nullptr);
    WebBrowser1 = new BrowserPane(m_profile, nullptr);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->browserPage()->trustExtraRoots(m_deploy.extraCaFile);
    NkTransparent1 = new InputOverlay;
    NkTransparent1->setObjectName(QStringLiteral("NkTransparent1"));

    Panel4->place(Panel5, QRect(0, 0, kRightPaneWidth, 41), A::Left | A::Top | A::Right);
    Panel4->place(WebBrowser1, QRect(0, 41, kRightPaneWidth, kPaneHeight - 41),
                  A::Left | A::Top | A::Right | A::Bottom);
    Panel4->place(NkTransparent1, QRect(3, 39, 576, 485));
    NkTransparent1->hide();
    NkTransparent1->raise();
}

void TfrmMain::buildBottomBar()
{
    using A = AnchorPanel;
    Panel1 = new AnchorPanel(QSize(kClientSize.width(), kBottomBarHeight));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kBottomBarHeight);

    auto banner = [](const char* name, const QString& picture) {
        auto* l = new ClickLabel;
        l->setObjectName(QLatin1String(name));
        l->setCursor(Qt::PointingHandCursor);
        if (!picture.isEmpty())
            l->setPictureFile(picture);
        return l;
    };
    ImgAd2 = banner("ImgAd2", QStringLiteral(":/images/banner-ad.png"));
    imgLPLink = banner("imgLPLink", QStringLiteral(":/images/banner-lp.png"));
    ImgKokoku1 = banner("ImgKokoku1", {});
    bEnd = makeButton(QStringLiteral("終了"));
    bEnd->setObjectName(QStringLiteral("bEnd"));

    Panel1->place(ImgAd2, QRect(QPoint(21, 5), QSize(325, 50)));
    Panel1->place(imgLPLink, QRect(QPoint(395, 5), QSize(325, 50)));
    Panel1->place(ImgKokoku1, QRect(QPoint(767, 5), QSize(325, 50)));
    Panel1->place(bEnd, QRect(1107, 16, 102, 38), A::Right | A::Bottom);
    ImgKokoku1->hide();
}

void TfrmMain::connectHandlers()
{
    auto onClick = [this](QAbstractButton* button, void (TfrmMain::*handler)()) {
        onClickGuarded(button, this, handler);
    };
    onClick(bBack, &TfrmMain::bBackClick);
    onClick(bGo, &TfrmMain::bGoClick);
    onClick(bRef, &TfrmMain::bRefClick);
    onClick(bStop, &TfrmMain::bStopClick);
    onClick(bEnd, &TfrmMain::bEndClick);
    onClick(bYkensaku, &TfrmMain::bYkensakuClick);
    onClick(bAddList, &TfrmMain::bAddListClick);
    onClick(b1, &TfrmMain::b1Click);
    onClick(b2, &TfrmMain::b2Click);
    onClick(bSKIP, &TfrmMain::bSKIPClick);
    onClick(bMvCeck, &TfrmMain::bMvCeckClick);
    onClick(bFevCh, &TfrmMain::bFevChClick);
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { guarded([&] { TrackBar1Change(); }); });
    onClick(bDel, &TfrmMain::bDelClick);
    onClick(bCLS, &TfrmMain::bCLSClick);
    onClick(bUP, &TfrmMain::bUPClick);
    onClick(bDown, &TfrmMain::bDownClick);
    onClick(bCateAdd, &TfrmMain::bCateAddClick);
    onClick(bCateDel, &TfrmMain::bCateDelClick);
    connect(cboCate, &QComboBox::activated, this, [this] { guarded([&] { cboCateChange(); }); });
    connect(eKwd, &KeyEdit::keyPressed, this, [this](QChar key) { guarded([&] { eKwdKeyPress(key); }); });
    // Only a pick by the user: choosing an entry from code raises nothing.
    connect(cboMv, &QComboBox::activated, this, [this] { guarded([&] { cboMvChange(); }); });
    connect(eURL, &KeyEdit::keyPressed, this, [this](QChar key) { guarded([&] { eURLKeyPress(key); }); });
    connect(WebBrowser1, &BrowserPane::downloadComplete, this,
            [this] { guarded([&] { WebBrowser1DownloadComplete(); }); });
    setNavigateCompleteConnected(true);
    // The address box follows every change of the pane's address, the
    // page's own included, whether a handler is connected or not.
    connect(WebBrowser1, &QWebEngineView::urlChanged, this, [this] { showPaneAddress(); });
    connect(TimerTimeout, &QTimer::timeout, this, [this] { guarded([&] { TimerTimeoutTimer(); }); });
    onClick(bHaifuCh, &TfrmMain::bHaifuChClick);
    onClick(bMP3, &TfrmMain::bMP3Click);
    for (auto [label, handler] : {std::pair{ImgKokoku1, &TfrmMain::ImgKokoku1Click}, std::pair{ImgAd2, &TfrmMain::ImgAd2Click},
                                  std::pair{imgLPLink, &TfrmMain::imgLPLinkClick}})
        connect(label, &ClickLabel::clicked, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    connect(lblVer, &ClickLabel::clicked, this, [this] { guarded([&] { lblVerClick(); }); });
    connect(timerSup, &QTimer::timeout, this, [this] { guarded([&] { timerSupTimer(); }); });
    connect(WebBrowser1, &BrowserPane::fullScreenChanged, this, &TfrmMain::setPaneFullScreen);
    connect(Panel4, &AnchorPanel::resized, this, [this] { guarded([&] { FormResize(); }); });
}

void TfrmMain::setNavigateCompleteConnected(bool connected)
{
    if (connected == static_cast<bool>(m_navigateComplete))
        return;
    if (connected) {
        m_navigateComplete = connect(WebBrowser1, &BrowserPane::navigateComplete, this, [this](const QString&, bool arrived) {
            guarded([&] { WebBrowser1NavigateComplete2(arrived); });
        });
    } else {
        disconnect(m_navigateComplete);
        m_navigateComplete = {};
    }
}

void TfrmMain::setPaneFullScreen(bool on)
{
    // The pane alone fills the screen; everything else comes back after.
    for (QWidget* w : {static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Panel1),
                       static_cast<QWidget*>(Panel3), static_cast<QWidget*>(Panel5),
                       static_cast<QWidget*>(StatusBar1)})
        w->setVisible(!on);
    if (on) {
        m_wasMaximized = isMaximized();
        showFullScreen();
    } else if (m_wasMaximized) {
        showMaximized();
    } else {
        showNormal();
    }
}

void TfrmMain::FormCreate()
{
    // 1. Every data path is relative to the program's folder.
    QDir::setCurrent(m_programFolder);
    // 2.
    TimerTimeout->stop();
    timerSup->stop();
    mblnUDCheck = false;
    // 3. The generator moves on by the clock's second, so runs differ.
    const int second = m_options.secondOfMinute ? m_options.secondOfMinute() : QTime::currentTime().second();
    m_random.discard(static_cast<unsigned long long>(std::clamp(second, 0, 59)));
    // 4.
    mlstVideoList.clear();
    mblnSKIP = false;
    mblnMoveFlg = false;
    mblnMoveing = false;
    // 5.
    if (!get_idFile()) {
        m_startRefused = true;
        Messages::notice(QStringLiteral("起動用環境ファイルが欠損しているか壊れているため起動できません."));
        return;
    }
    // 6.
    Dsp_Form();
    // 7.
    dsp_Kokoku();
    // 8.
    Read_ini();
    // 9. A list file that cannot be read is reported, and start-up goes on.
    guarded([this] {
        Read_CategoryList();
        Read_MovieList();
    });
    // 10. The answer does not matter; a failure neither.
    try {
        IdHTTPG->get(m_deploy.warmupUrl);
    } catch (const AppError&) {
    }
    // 11. One of the three keys for the whole run, with equal chances.
    mstrGApiKey = m_deploy.apiKeyForDraw(std::uniform_int_distribution<int>(0, 2)(m_random));
    // 12.
    timerSup->start();
    m_created = true;
}

bool TfrmMain::get_idFile()
{
    const Profile p = ProfileCodec::readFile(QString::fromLatin1(kProfilePath), m_deploy.passphrase);
    mintAFmode = p.mode;
    mstrAfCode = p.afCode;
    mstrChId = p.chId;
    mstrLPURL = p.lpUrl;
    if (!p.accepted)
        return false;
    if (!p.title.isEmpty()) {
        setWindowTitle(p.title);
        setApplicationTitle(p.title);
    }
    return true;
}

void TfrmMain::Dsp_Form()
{
    QDir().mkpath(QStringLiteral("etc/list"));
    QDir().mkpath(QStringLiteral("etc/channel"));
    const QString categories = QString::fromLatin1(kCategoryListPath);
    if (!QFileInfo::exists(categories))
        TextFile::writeLines(categories, {QString::fromUtf16(kDefaultCategory)});

    eKwd->clear();
    cboOrder->setCurrentIndex(0);
    cboLength->setCurrentIndex(0);
    cboMv->clear();
    cboCate->clear();
    lvItiran->clear();
    rdo1->setChecked(true);
    chkRepeat->setChecked(true);
    b1->setEnabled(true);
    b2->setEnabled(false);
    bSKIP->setEnabled(false);
    TrackBar1->setEnabled(false);
    NkTransparent1->hide();
    ImgKokoku1->hide();
}

void TfrmMain::Read_ini()
{
    const PlaySettings s = SettingsFile::read(QString::fromLatin1(kConfigIniPath));
    (s.mode == 1 ? rdo1 : s.mode == 2 ? rdo2 : rdo3)->setChecked(true);
    chkRepeat->setChecked(s.repeat);
}

void TfrmMain::Save_ini()
{
    PlaySettings s;
    s.mode = rdo1->isChecked() ? 1 : rdo2->isChecked() ? 2 : 3;
    s.repeat = chkRepeat->isChecked();
    SettingsFile::save(QString::fromLatin1(kConfigIniPath), s);
}

void TfrmMain::FormDestroy()
{
    // After a refused start the controls never held the stored choice, so
    // saving them would overwrite it.
    if (m_created)
        Save_ini();
    mlstVideoList.clear();
}

void TfrmMain::FormResize()
{
    if (mblnMoveing)
        NkTransparent1->setGeometry(WebBrowser1->geometry());
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Playback, the update check (which disables this window) and a page
    // wait run inside a handler; the window goes once that has returned, so
    // nothing runs on behind a closed window. What can stop is stopped at
    // once: playback, the check's cancel, the wait's time-out path.
    const bool pageWait = m_pageWaits > 0;
    if (mblnMoveing || !isEnabled() || pageWait) {
        m_closeRequested = true;
        if (mblnMoveing)
            CancelF = true;
        if (pageWait)
            blnTimeOut = true;
        Q_EMIT closeHeld();
        m_heldClose->start();
        event->ignore();
        return;
    }
    m_heldClose->stop();
    event->accept();
}

void TfrmMain::setFavouriteWindow(TfrmFevChannel* window)
{
    if (m_favouriteWindow)
        disconnect(this, &TfrmMain::closeHeld, m_favouriteWindow, nullptr);
    m_favouriteWindow = window;
    if (window)
        connect(this, &TfrmMain::closeHeld, window, [window] { window->CancelF = true; });
}

void TfrmMain::bEndClick()
{
    close();
}

