#include "app/mainwindow.h"

#include "config/apptitle.h"
#include "config/datafolder.h"
#include "config/deploysettings.h"
#include "config/profile.h"
#include "config/settingsfile.h"
#include "config/windowplace.h"
#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "desktop/mediacontrol.h"
#include "desktop/mprisservice.h"
#include "desktop/notifier.h"
#include "distributor/bannerbar.h"
#include "favourites/fevchannel.h"
#include "ui/accessible.h"
#include "ui/anchors.h"
#include "ui/screenfit.h"
#include "base/apperror.h"
#include "base/startuptrace.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/messages.h"
#include "ui/taborder.h"
#include "base/textfile.h"
#include "text/toolstd.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"
#include "search/searchbox.h"
#include "config/apikeys.h"
#include "settings/settingswindow.h"

#include <QApplication>
#include <QLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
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

#include <cmath>
#include <future>

namespace {

constexpr QSize kClientSize(1224, 712);
constexpr int kLeftPaneWidth = 401;
constexpr int kSplitterWidth = 3;
constexpr int kTopBarHeight = 60;
constexpr int kBottomBarHeight = 68;
constexpr int kStatusBarHeight = 19;
constexpr int kPaneHeight = 712 - kTopBarHeight - kBottomBarHeight - kStatusBarHeight;
constexpr int kRightPaneWidth = 1224 - kLeftPaneWidth - kSplitterWidth;

// A label that would run under the control it names (Japanese text is wider
// in the fonts here than the design's) ends just before that control instead.
// A label keeps its own width at every font and the design's line of 14
// pixels: the Japanese fonts' lines are taller than the design's, and the
// control below starts there. The text, centred in it, stays whole.
void placeLabel(AnchorPanel* panel, QWidget* label, int x, int y,
                int anchors = AnchorPanel::Left | AnchorPanel::Top, int endBefore = 0)
{
    constexpr int kLine = 14;
    label->adjustSize();
    const QSize size = label->sizeHint();
    // Its width in the design's units, rounded up, so the shift clears the control.
    const int width = static_cast<int>(std::ceil(size.width() / designScale(panel->font())));
    if (endBefore > 0 && x + width > endBefore - 3)
        x = std::max(0, endBefore - 3 - width);
    panel->place(label, QRect(x, y, size.width(), kLine), anchors | AnchorPanel::Natural);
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
    // Absolute from the start: what reads it before FormCreate makes it the
    // working folder must not depend on the working folder.
    if (!options.programFolder.isEmpty())
        return QDir(options.programFolder).absolutePath();
    const QString exe = QCoreApplication::applicationDirPath();
    return QDir(DataFolder::choose(exe, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                                   DataFolder::installedDefaults(exe)))
        .absolutePath();
}

} // namespace


TfrmMain::TfrmMain(const Options& options, QWidget* parent)
    : QMainWindow(parent),
      m_options(options),
      m_programFolder(programFolderOf(options)),
      m_random(options.seed.value_or(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch())))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromUtf16(kProductTitle));
    // Decoding the icon's seven pictures held this thread ~10 ms before the
    // engine could start; they are read on a thread of their own meanwhile
    // and set before the window is first shown.
    std::future<QList<QImage>> iconImages = std::async(std::launch::async, [] {
        QList<QImage> images;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            images << QImage(QStringLiteral(":/images/icon-%1.png").arg(size));
        return images;
    });
    // The desktop's font and size: the layout spreads out to fit it.

    m_context = std::make_unique<WindowContext>(deploySettingsIn(m_programFolder));
    // The start-up's requests begin before the engine starts, once the
    // profile is known to be good: a refused start makes none.
    if (options.requestsInBackground &&
        ProfileCodec::readFile(QDir(m_programFolder).filePath(QString::fromLatin1(kProfilePath)),
                               m_context->deploy().passphrase)
            .accepted)
        m_early = BannerBar::beginInBackground(*m_context, QDir(m_programFolder).absoluteFilePath(QStringLiteral("etc")));
    m_navigator = std::make_unique<Navigator>(*m_context, nullptr);
    StartupTrace::mark("engine");
    m_search = std::make_unique<SearchBox>(*m_context, *m_navigator, nullptr);
    m_playlist = std::make_unique<PlaylistArea>(*m_context, *m_navigator, nullptr);
    m_player = std::make_unique<PlayerArea>(*m_context, *m_navigator, *m_playlist, nullptr);
    m_banner = std::make_unique<BannerBar>(*m_context, *m_navigator, options.executableFolder, nullptr);
    m_media = std::make_unique<MediaControl>(*m_context, *m_player, *m_playlist, nullptr);

    m_heldClose = new QTimer(this);
    m_heldClose->setInterval(50);
    connect(m_heldClose, &QTimer::timeout, this, [this] {
        if (busy()) {
            // Each timed wait of a step (a tick, a page's settle, the
            // download's retries) ends at once, one begun since as well.
            WaitBreak = true;
            return;
        }
        m_heldClose->stop();
        close();
    });

    buildWindow();
    QIcon icon;
    for (const QImage& image : iconImages.get())
        icon.addPixmap(QPixmap::fromImage(image));
    setWindowIcon(icon);
    connectAreas();
    buildShortcuts();
    Messages::setParentWindow(this);
    Messages::setCaption(applicationTitle());
}

TfrmMain::~TfrmMain()
{
    // The areas hold no widgets of their own; the pane goes with the
    // navigator, before the engine profile it belongs to.
    m_mpris.reset();
    m_notifier.reset();
    m_media.reset();
    m_banner.reset();
    m_player.reset();
    m_playlist.reset();
    m_search.reset();
    m_navigator.reset();
}

void TfrmMain::buildWindow()
{
    // Every panel is made inside the window before its controls go in: with
    // the program's style sheet a finished panel moved into its parent has
    // the style of all its controls worked out again, at each level.
    auto* central = new QWidget;
    m_screenFit = new ScreenFit(this, central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setHandleWidth(kSplitterWidth);
    m_splitter->setChildrenCollapsible(false);

    buildTopBar(central);
    buildLeftPane();
    buildRightPane();
    buildBottomBar(central);

    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    const qreal k = designScale(font());
    m_keptLeftPane = scaledLength(kLeftPaneWidth, k);
    m_splitter->setSizes({m_keptLeftPane, scaledLength(kRightPaneWidth, k)});
    // Kept as the user leaves it: once the window is closed the panes are
    // no longer shown and their widths say nothing.
    connect(m_splitter, &QSplitter::splitterMoved, this, &TfrmMain::keepLeftPane);

    column->addWidget(m_topBar);
    column->addWidget(m_splitter, 1);
    column->addWidget(m_bottomBar);

    m_statusBar = new QStatusBar;
    setStatusBar(m_statusBar);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setFixedHeight(scaledLength(kStatusBarHeight, k));
    m_statusBar->setSizeGripEnabled(true);
    m_statusPanel = new QLabel;
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel0"));
    // It shows row titles: as written, never as markup.
    m_statusPanel->setTextFormat(Qt::PlainText);
    m_statusPanel->setMinimumWidth(50);
    m_statusBar->addWidget(m_statusPanel, 1);
    // A panel of its own, so the count of the results and the playing row's
    // title never take each other's place.
    m_searchStatus = new QLabel;
    m_searchStatus->setObjectName(QStringLiteral("StatusPanel1"));
    m_searchStatus->setTextFormat(Qt::PlainText); // it shows the keyword as typed
    m_searchStatus->setMaximumWidth(360);
    m_statusBar->addPermanentWidget(m_searchStatus);
    nameControl(m_statusBar, QStringLiteral("ステータスバー"));
    // Each message is told to a screen reader as it comes. It lives on the
    // pane's panel, which the video's full screen keeps (the status bar
    // goes), and which lays nothing out anew when it shows.
    m_announcer = new Announcer(m_rightPane);

    // A large font spreads the window out no further than the screen.
    m_screenFit->placeFirst(QSize(scaledLength(kClientSize.width(), k), scaledLength(kClientSize.height(), k)));
}

void TfrmMain::showStatus(const QString& text)
{
    m_statusPanel->setText(text);
    m_announcer->say(text);
}

QList<QWidget*> TfrmMain::tabOrder() const
{
    // Each area names its own stops; the window reads them as they are
    // shown: the left pane, then the address row above the page, the page's
    // strip and the page, then the bottom bar.
    QList<QWidget*> stops{m_bSettei, m_bFevCh, m_bEnd};
    for (const QList<QWidget*>& chain : {m_search->tabChain(), m_playlist->tabChain(), m_player->tabChain(),
                                         m_navigator->tabChain(), m_banner->tabChain()})
        stops.append(chain);
    return readingOrder(stops, {m_leftPane, m_topBar, m_rightPane, m_bottomBar});
}

bool TfrmMain::focusNextPrevChild(bool next)
{
    // The toolkit's focus chain cannot be ordered reliably around the
    // engine's page widget, so the window walks its own order.
    if (moveFocusAlong(tabOrder(), next))
        return true;
    return QMainWindow::focusNextPrevChild(next);
}

void TfrmMain::buildTopBar(QWidget* parent)
{
    using A = AnchorPanel;
    m_topBar = new AnchorPanel(QSize(kClientSize.width(), kTopBarHeight), parent);
    m_topBar->setObjectName(QStringLiteral("Panel2"));
    m_topBar->setFixedHeight(m_topBar->scaledDesignSize().height());
    const Navigator& n = *m_navigator;
    m_topBar->place(n.bBack(), QRect(403, 33, 25, 24));
    m_topBar->place(n.bGo(), QRect(427, 33, 25, 24));
    m_topBar->place(n.eURL(), QRect(452, 36, 679, 19), A::Left | A::Top | A::Right);
    m_topBar->place(n.bOutside(), QRect(1131, 33, 25, 24), A::Top | A::Right);
    m_topBar->place(n.bRef(), QRect(1155, 33, 25, 24), A::Top | A::Right);
    m_topBar->place(n.bStop(), QRect(1179, 33, 25, 24), A::Top | A::Right);
    placeLabel(m_topBar, m_banner->lblVer(), 1173, 7, A::Top | A::Right);
    m_bSettei = makeButton(QStringLiteral("設定"), "bSettei");
    m_topBar->place(m_bSettei, QRect(1121, 4, 48, 20), A::Top | A::Right);
}

void TfrmMain::buildLeftPane()
{
    using A = AnchorPanel;
    constexpr int LB = A::Left | A::Bottom;
    // Named before it goes into the splitter, which names its handle after it.
    m_leftPane = new AnchorPanel(QSize(kLeftPaneWidth, kPaneHeight));
    m_leftPane->setObjectName(QStringLiteral("Panel3"));
    // The time bar and its label repaint every second while a list plays.
    m_leftPane->setOpaqueBackground(true);
    m_splitter->addWidget(m_leftPane);
    AnchorPanel* p = m_leftPane;
    const SearchBox& s = *m_search;
    const PlaylistArea& l = *m_playlist;
    const PlayerArea& r = *m_player;

    placeLabel(p, s.Label1(), 14, 15, A::Left | A::Top, 90);
    p->place(s.eKwd(), QRect(90, 12, 194, 21));
    p->place(s.bYkensaku(), QRect(288, 10, 92, 24));
    placeLabel(p, s.Label6(), 36, 43, A::Left | A::Top, 90);
    p->place(s.cboOrder(), QRect(90, 39, 111, 21));
    placeLabel(p, s.Label7(), 214, 43, A::Left | A::Top, 269);
    p->place(s.cboLength(), QRect(269, 39, 111, 21));
    placeLabel(p, s.Label2(), 14, 63);
    p->place(s.cboMv(), QRect(14, 79, 366, 21), A::Left | A::Top | A::Right);
    p->place(r.bMvCeck(), QRect(13, 101, 30, 32));
    placeLabel(p, r.Label5(), 49, 110);
    p->place(l.bAddList(), QRect(9, 139, 152, 32));
    p->place(m_navigator->bMP3(), QRect(167, 139, 152, 32));
    placeLabel(p, l.Label3(), 17, 185, A::Left | A::Top, 57);
    p->place(l.cboCate(), QRect(57, 182, 168, 21));
    p->place(l.bCateAdd(), QRect(231, 181, 66, 22));
    p->place(l.bCateDel(), QRect(298, 181, 66, 22));
    placeLabel(p, l.Label4(), 14, 210);
    p->place(l.lvItiran(), QRect(14, 224, 369, 198), A::Left | A::Top | A::Right | A::Bottom);
    // However small the window, the play list shows its header and four rows.
    auto* list = qobject_cast<QTreeWidget*>(l.lvItiran());
    list->setMinimumHeight(list->header()->sizeHint().height() + 4 * list->fontMetrics().height() +
                           2 * list->frameWidth());
    p->place(l.bDel(), QRect(14, 428, 103, 32), LB);
    p->place(l.bCLS(), QRect(128, 428, 103, 32), LB);
    p->place(l.bUP(), QRect(254, 428, 60, 32), LB);
    p->place(l.bDown(), QRect(320, 428, 60, 32), LB);
    p->place(r.GroupBox1(), QRect(16, 463, 364, 27), LB);
    p->place(r.chkRepeat(), QRect(17, 491, 0, 0), LB | A::Natural);
    p->place(r.b1(), QRect(14, 510, 88, 29), LB);
    p->place(r.b2(), QRect(114, 510, 73, 29), LB);
    p->place(r.bPause(), QRect(193, 510, 73, 29), LB);
    p->place(r.bSKIP(), QRect(272, 510, 73, 29), LB);
    p->place(r.TrackBar1(), QRect(8, 538, 254, 26), LB | A::Right);
    p->place(r.lblTime(), QRect(266, 538, 108, 26), A::Right | A::Bottom);
}

void TfrmMain::buildRightPane()
{
    using A = AnchorPanel;
    // Named before it goes into the splitter, which names its handle after it.
    m_rightPane = new AnchorPanel(QSize(kRightPaneWidth, kPaneHeight));
    m_rightPane->setObjectName(QStringLiteral("Panel4"));
    m_splitter->addWidget(m_rightPane);
    m_paneBar = new AnchorPanel(QSize(kRightPaneWidth, 41), m_rightPane);
    m_paneBar->setFixedHeight(m_paneBar->scaledDesignSize().height());
    m_paneBar->setObjectName(QStringLiteral("Panel5"));
    m_bFevCh = makeButton(QStringLiteral("お気に入りチャンネル"), "bFevCh");
    m_paneBar->place(m_bFevCh, QRect(5, 7, 132, 25));
    m_paneBar->place(m_banner->bHaifuCh(), QRect(143, 7, 132, 25));

    m_rightPane->place(m_paneBar, QRect(0, 0, kRightPaneWidth, 41), A::Left | A::Top | A::Right);
    m_rightPane->place(m_navigator->WebBrowser1(), QRect(0, 41, kRightPaneWidth, kPaneHeight - 41),
                       A::Left | A::Top | A::Right | A::Bottom);
    QWidget* overlay = m_player->NkTransparent1();
    m_rightPane->place(overlay, QRect(3, 39, 576, 485), A::Left | A::Top | A::Loose);
    overlay->hide();
    overlay->raise();
}

void TfrmMain::buildBottomBar(QWidget* parent)
{
    using A = AnchorPanel;
    m_bottomBar = new AnchorPanel(QSize(kClientSize.width(), kBottomBarHeight), parent);
    m_bottomBar->setObjectName(QStringLiteral("Panel1"));
    // Banners are pictures of fixed size: spread out with a large font they
    // would make the window wider than a screen.
    m_bottomBar->setSpreadsWithFont(false);
    m_bottomBar->setFixedHeight(m_bottomBar->scaledDesignSize().height());
    m_bEnd = makeButton(QStringLiteral("終了"), "bEnd");
    m_bottomBar->place(m_banner->ImgAd2(), QRect(QPoint(21, 5), QSize(325, 50)));
    m_bottomBar->place(m_banner->imgLPLink(), QRect(QPoint(395, 5), QSize(325, 50)));
    // Sized to its picture, which comes later: a panel that follows a new
    // size of the window gives it the picture's size, not a design's.
    m_bottomBar->place(m_banner->ImgKokoku1(), QRect(767, 5, 0, 0), A::Left | A::Top | A::Natural);
    m_bottomBar->place(m_bEnd, QRect(1107, 16, 102, 38), A::Right | A::Bottom);
    m_banner->ImgKokoku1()->hide();
}

void TfrmMain::connectAreas()
{
    onClickGuarded(m_bEnd, this, &TfrmMain::bEndClick);
    onClickGuarded(m_bSettei, this, &TfrmMain::bSetteiClick);
    connect(m_search.get(), &SearchBox::apiKeyMissing, this, [this] { openSettings(true); });
    connect(m_playlist.get(), &PlaylistArea::apiKeyMissing, this, [this] { openSettings(true); });
    connect(m_bFevCh, &QPushButton::clicked, this, [this] {
        guarded([&] {
            if (TfrmFevChannel* favourites = wantFavouriteWindow())
                favourites->bFevChClick();
        });
    });
    connect(m_navigator.get(), &Navigator::fullScreenChanged, this, &TfrmMain::setPaneFullScreen);
    connect(m_rightPane, &AnchorPanel::resized, this, [this] { guarded([&] { FormResize(); }); });
    // Every lock follows what runs, so only the step that locked a control
    // unlocks it.
    connect(&m_context->gate, &StepGate::changed, this, &TfrmMain::applyLocks);
    connect(m_player.get(), &PlayerArea::playbackStarting, this, [this] {
        if (m_favouriteWindow && m_favouriteWindow->isVisible())
            m_favouriteWindow->hide();
    });
    connect(m_player.get(), &PlayerArea::statusChanged, this, &TfrmMain::showStatus);
    connect(m_navigator.get(), &Navigator::statusChanged, this, &TfrmMain::showStatus);
    connect(m_search.get(), &SearchBox::statusChanged, this, [this](const QString& text) {
        m_searchStatus->setText(text);
        m_announcer->say(text);
    });
    connect(m_playlist.get(), &PlaylistArea::statusChanged, this, &TfrmMain::showStatus);
    connect(m_playlist.get(), &PlaylistArea::videoAdded, this, [this](const QString& name, const QString& id) {
        guarded([&] {
            if (TfrmFevChannel* favourites = wantFavouriteWindow())
                favourites->offerChannelRegistration(name, id);
        });
    });
    connect(m_banner.get(), &BannerBar::updaterStarted, this, [this] {
        m_closeRequested = true;
        close();
    });
    connect(m_banner.get(), &BannerBar::supportFinished, this, [this] { guarded([&] { firstStartKeys(); }); });
}

void TfrmMain::setFavouriteWindowMaker(std::function<TfrmFevChannel*()> make)
{
    m_makeFavouriteWindow = std::move(make);
}

TfrmFevChannel* TfrmMain::wantFavouriteWindow()
{
    if (!m_favouriteWindow && m_makeFavouriteWindow) {
        // Made once: a maker that failed has said why and is not asked again.
        const std::function<TfrmFevChannel*()> make = std::exchange(m_makeFavouriteWindow, {});
        if (TfrmFevChannel* window = make())
            setFavouriteWindow(window);
    }
    return m_favouriteWindow;
}

void TfrmMain::setFavouriteWindow(TfrmFevChannel* window)
{
    // A window set, or none, is the window from now on.
    m_makeFavouriteWindow = {};
    if (m_favouriteWindow)
        disconnect(m_favouriteWindow, nullptr, this, nullptr);
    m_favouriteWindow = window;
    if (!window)
        return;
    window->setFont(font());
    window->setWindowIcon(windowIcon());
    // The window stays usable while the favourites are checked; a close waits for the check.
    connect(this, &TfrmMain::closeHeld, window, &TfrmFevChannel::cancelUpdateCheck);
    connect(window, &TfrmFevChannel::statusChanged, this, &TfrmMain::showStatus);
    connect(window, &TfrmFevChannel::newUploads, this, [this](const QStringList& names) {
        if (m_notifier && m_context->settings.notify)
            m_notifier->announceNewUploads(names);
    });
}

void TfrmMain::applyLocks()
{
    const StepGate::Locks locks = m_context->gate.locks();
    m_search->setLocked(locks);
    m_playlist->setLocked(locks);
    m_player->setLocked(locks);
    m_navigator->setLocked(locks);
    m_banner->setLocked(locks);
    m_bFevCh->setEnabled(!locks.playing);
    // The settings window is modal: opened inside a step it would hold it.
    m_bSettei->setEnabled(!locks.playing && !locks.starts);
}

void TfrmMain::setPaneFullScreen(bool on)
{
    // The pane alone fills the screen; everything else comes back after.
    for (QWidget* w : {static_cast<QWidget*>(m_topBar), static_cast<QWidget*>(m_bottomBar),
                       static_cast<QWidget*>(m_leftPane), static_cast<QWidget*>(m_paneBar),
                       static_cast<QWidget*>(m_statusBar)})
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
    m_navigator->TimerTimeout()->stop();
    m_banner->stopSupport();
    // 3. The generator moves on by the clock's second, so runs differ.
    const int second = m_options.secondOfMinute ? m_options.secondOfMinute() : QTime::currentTime().second();
    m_random.discard(static_cast<unsigned long long>(std::clamp(second, 0, 59)));
    // 4.
    m_search->clearVideoList();
    // 5.
    if (!get_idFile()) {
        m_startRefused = true;
        Messages::notice(QStringLiteral("起動用環境ファイルが欠損しているか壊れているため起動できません."));
        return;
    }
    // 6.
    Dsp_Form();
    // 7.
    const bool background = m_early != nullptr;
    if (background)
        m_banner->takeBackground(std::move(m_early));
    else
        m_banner->dsp_Kokoku();
    // 8.
    Read_ini();
    // 9. A list file that cannot be read is reported, and start-up goes on.
    guarded([this] {
        m_playlist->Read_CategoryList();
        // The category left shown at the last end, when it is still there.
        m_playlist->selectStartCategory(SettingsFile::readShownCategory(QString::fromLatin1(kConfigIniPath)));
        m_playlist->Read_MovieList();
    });
    // 10. The answer does not matter; a failure neither.
    if (!background) {
        try {
            m_context->IdHTTPG->get(m_context->deploy().warmupUrl);
        } catch (const AppError&) {
        }
    }
    // 11. One of the three keys for the whole run, with equal chances.
    m_context->mstrGApiKey = m_context->deploy().apiKeyForDraw(std::uniform_int_distribution<int>(0, 2)(m_random));
    // The search goes on from it to the others when it is spent.
    m_context->searchKeys.setKeys(m_context->deploy().apiKeys);
    m_context->searchKeys.open(QString::fromLatin1(kSearchQuotaPath));
    // 12.
    if (!background)
        m_banner->startSupport();
    m_created = true;
    startDesktop();
    // The answers in by now show at once: the first page starts loading
    // before the window is first painted.
    if (background)
        m_banner->takeAnswersSoFar();
}

bool TfrmMain::get_idFile()
{
    const Profile p = ProfileCodec::readFile(QString::fromLatin1(kProfilePath), m_context->deploy().passphrase);
    m_context->mintAFmode = p.mode;
    m_context->mstrAfCode = p.afCode;
    m_context->mstrChId = p.chId;
    m_context->mstrLPURL = p.lpUrl;
    if (!p.accepted)
        return false;
    if (!p.title.isEmpty()) {
        setWindowTitle(p.title);
        setApplicationTitle(p.title);
        Messages::setCaption(p.title);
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

    m_search->reset();
    m_playlist->reset();
    m_player->reset();
    m_banner->reset();
}

void TfrmMain::Read_ini()
{
    const PlaySettings s = SettingsFile::read(QString::fromLatin1(kConfigIniPath));
    m_player->setPlayMode(s.mode);
    m_player->setRepeat(s.repeat);
    m_player->setVolume(SettingsFile::readVolume(QString::fromLatin1(kConfigIniPath)));
    // The program's own switches, from the same file; edited by hand they
    // take effect at the next start.
    m_context->settings = SettingsFile::readAppSettings(QString::fromLatin1(kConfigIniPath));
    m_firstStart = SettingsFile::isFirstStart(QString::fromLatin1(kConfigIniPath));
    restorePlace(WindowPlaceFile::read(QString::fromLatin1(kConfigIniPath)));
}

void TfrmMain::restorePlace(const WindowPlace& place)
{
    if (place.geometry)
        m_screenFit->placeKept(*place.geometry);
    if (place.leftPane) {
        m_keptLeftPane = *place.leftPane;
        if (isVisible())
            applyLeftPane();
    }
    if (place.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

int TfrmMain::fitLeftPane(int width) const
{
    // The splitter spans the window; until the window is first shown the
    // splitter has no width of its own, and the window's stands for it.
    const int whole = (m_leftPaneApplied ? m_splitter->width() : this->width()) - m_splitter->handleWidth();
    const int least = m_leftPane->minimumSizeHint().width();
    const int most = whole - m_rightPane->minimumSizeHint().width();
    return WindowFit::leftPane(width, least, most);
}

void TfrmMain::applyLeftPane()
{
    // The splitter shares out a change of its sizes by their weights; given
    // both panes whole it takes them as they are.
    const int whole = m_splitter->width() - m_splitter->handleWidth();
    m_keptLeftPane = fitLeftPane(m_keptLeftPane);
    m_splitter->setSizes({m_keptLeftPane, std::max(whole - m_keptLeftPane, 0)});
}

void TfrmMain::keepLeftPane()
{
    // Hidden in full screen and with the window: the width it had stays.
    if (m_leftPane->isVisible())
        m_keptLeftPane = m_splitter->sizes().value(0);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only now has the splitter its width, so the kept place can be set.
    if (!m_leftPaneApplied) {
        m_leftPaneApplied = true;
        applyLeftPane();
    }
}

void TfrmMain::Save_ini()
{
    PlaySettings s;
    s.mode = m_player->keptPlayMode();
    s.repeat = m_player->repeat();
    SettingsFile::save(QString::fromLatin1(kConfigIniPath), s);
    SettingsFile::saveVolume(QString::fromLatin1(kConfigIniPath), m_player->volume());
    if (const std::optional<QString> shown = m_playlist->shownCategory())
        SettingsFile::saveShownCategory(QString::fromLatin1(kConfigIniPath), *shown);

    WindowPlace place;
    place.maximized = isMaximized() || (isFullScreen() && m_wasMaximized);
    place.geometry = place.maximized || isFullScreen() ? normalGeometry() : geometry();
    keepLeftPane();
    place.leftPane = fitLeftPane(m_keptLeftPane);
    WindowPlaceFile::save(QString::fromLatin1(kConfigIniPath), place);
}

void TfrmMain::FormDestroy()
{
    // After a refused start the controls never held the stored choice, so
    // saving them would overwrite it.
    if (m_created)
        Save_ini();
    m_search->clearVideoList();
}

void TfrmMain::FormResize()
{
    m_player->followPane();
}

bool TfrmMain::busy() const
{
    // Every step is counted by the gate (playback, page waits and the update
    // check among them). A box up (a question of a handler that runs no
    // step, a file dialog) left behind the closed window would keep the
    // program from ending: it is taken down first, as any step is ended.
    return m_context->gate.anyRuns() || QApplication::activeModalWidget();
}

void TfrmMain::stopForClose()
{
    // Every step ends at its next look, nothing new starts, nothing the
    // program would open by itself comes up, and every request under way
    // ends within a second whatever the site does.
    m_context->gate.close();
    if (m_player->mblnMoveing())
        m_context->CancelF = true;
    m_context->IdHTTPG->stop();
    m_context->IdHTTP2->stop();
    m_navigator->endWaitsForClose();
    WaitBreak = true;
    Q_EMIT closeHeld();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The steps run inside a handler; the window goes once that has
    // returned, so nothing runs on behind a closed window.
    if (busy()) {
        m_closeRequested = true;
        stopForClose();
        // A box a step waits on (a question, a file dialog) is answered No.
        Messages::closeOpenBoxes();
        m_heldClose->start();
        event->ignore();
        return;
    }
    m_heldClose->stop();
    // The window goes: what the program would open by itself from now on
    // (the greeting's follow-ups) opens no more, and a timed wait of a
    // handler that runs no step (a watch page's reload) ends at once.
    m_context->gate.close();
    WaitBreak = true;
    // The last moment the panes are shown: a window made narrower may have
    // narrowed the left pane since the splitter last moved.
    keepLeftPane();
    event->accept();
}

void TfrmMain::bEndClick()
{
    close();
}

SettingsWindow& TfrmMain::settingsWindow()
{
    if (!m_settings) {
        m_settings = new SettingsWindow(*m_context, this);
        // New keys count at once: the run's key is drawn again from them.
        connect(m_settings, &SettingsWindow::apiKeysSaved, this, [this](const QStringList& keys) {
            m_context->mstrGApiKey = ApiKeys::keyForDraw(keys, std::uniform_int_distribution<int>(0, 2)(m_random));
            m_context->searchKeys.setKeys(keys);
        });
    }
    return *m_settings;
}

void TfrmMain::bSetteiClick()
{
    openSettings(false);
}

void TfrmMain::openSettings(bool atKeys)
{
    SettingsWindow& settings = settingsWindow();
    settings.setFont(font());
    settings.setWindowIcon(windowIcon());
    settings.run(atKeys ? SettingsWindow::Section::Keys : SettingsWindow::Section::All);
}

void TfrmMain::firstStartKeys()
{
    if (!m_firstStart || !trimText(m_context->mstrGApiKey).isEmpty() || closing())
        return;
    // A modal window opened inside a step would hold it: it waits for the end.
    if (m_context->gate.windowStepRuns()) {
        m_context->gate.whenFree(this, [this] { guarded([&] { firstStartKeys(); }); });
        return;
    }
    m_firstStart = false;
    // Marked before the window shows, as the greeting is: a program ended
    // meanwhile does not ask again. A file that cannot take the mark only
    // means the word comes once more.
    try {
        SettingsFile::markStarted(QString::fromLatin1(kConfigIniPath));
    } catch (const AppError&) {
    }
    SettingsWindow& settings = settingsWindow();
    settings.setFont(font());
    settings.setWindowIcon(windowIcon());
    settings.run(SettingsWindow::Section::FirstStart);
}
