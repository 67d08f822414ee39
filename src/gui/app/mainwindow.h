#pragma once

#include "context/windowcontext.h"
#include "distributor/bannerbar.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <random>

class AnchorPanel;
class Announcer;
class DesktopNotifier;
class MediaControl;
class MprisService;
class Navigator;
class PlayerArea;
class PlaylistArea;
class QLabel;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTimer;
class ScreenFit;
class SearchBox;
class SettingsWindow;
class TfrmFevChannel;
class WindowContext;
struct WindowPlace;

// The main window: lays out the areas (the search box, the play list, the
// player, the navigator with the pane, the banner bar), wires them together,
// and runs the window's creation and end. Each area owns its controls and
// its handlers; this class owns only the panels that hold them.
class TfrmMain final : public QMainWindow
{
    Q_OBJECT
public:
    struct Options
    {
        // The folder that becomes the working folder; every data path is
        // relative to it. Empty: the executable's folder.
        QString programFolder;
        // The folder of the program's executable, where the updater sits.
        // Empty: the real one.
        QString executableFolder;
        // The pseudo-random generator's seed (the clock when not set) and
        // the clock's second of the minute, which advances it.
        std::optional<std::uint32_t> seed;
        std::function<int()> secondOfMinute;
        // The start-up's requests (the advertisement, the warm-up, the
        // support routine's) run off the window's thread, as the entry
        // routine starts the window; otherwise FormCreate makes the first
        // two before it returns, and the routine runs its own on the timer.
        bool requestsInBackground = false;
    };

    explicit TfrmMain(const Options& options, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Window creation and end, as the entry routine runs them.
    void FormCreate();
    void FormDestroy();
    bool startRefused() const { return m_startRefused; }

    void Dsp_Form();
    void FormResize();
    bool get_idFile();
    void Read_ini();
    void Save_ini();
    void bEndClick();
    // A close was asked for: the window goes as soon as what runs has ended.
    bool closing() const { return m_closeRequested || m_context->gate.closing(); }
    // The settings window, from its button; at its keys when a search or an
    // add found none.
    void bSetteiClick();
    void openSettings(bool atKeys);
    // After the support routine of a copy's first start without a key: the
    // settings window at its keys, with a word for the new user. Once only.
    void firstStartKeys();

    // The favourite channel window: its button, the offer after an add, and
    // the lock while it checks for uploads run through here. Without one
    // set, the maker makes it when it is first wanted.
    void setFavouriteWindow(TfrmFevChannel* window);
    void setFavouriteWindowMaker(std::function<TfrmFevChannel*()> make);
    TfrmFevChannel* favouriteWindow() const { return m_favouriteWindow; }
    // The window, made now if it is not yet; null where it cannot be made.
    TfrmFevChannel* wantFavouriteWindow();

    WindowContext& context() { return *m_context; }
    Navigator& navigator() { return *m_navigator; }
    SearchBox& searchBox() { return *m_search; }
    PlaylistArea& playlist() { return *m_playlist; }
    PlayerArea& player() { return *m_player; }
    BannerBar& banner() { return *m_banner; }
    // The desktop's side: the media controls the keys and the shell drive,
    // the media player entry on the session bus (none without a bus or with
    // the media keys off) and the notices.
    MediaControl& media() { return *m_media; }
    MprisService* mpris() const { return m_mpris.get(); }
    // Brings the window up and gives it the focus.
    void bringToFront();
    // Made when first wanted: most runs never open it.
    SettingsWindow& settingsWindow();
    std::mt19937& random() { return m_random; }

Q_SIGNALS:
    // A close request came while a step runs; what can stop, stops.
    void closeHeld();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The main status panel's message, told to a screen reader too.
    void showStatus(const QString& text);
    void buildWindow();
    void buildTopBar(QWidget* parent);
    void buildLeftPane();
    void buildRightPane();
    void buildBottomBar(QWidget* parent);
    void connectAreas();
    void buildShortcuts();
    void startDesktop();
    void setPaneFullScreen(bool on);
    // The areas' controls as what runs allows.
    void applyLocks();
    void stopForClose();
    // The window's kept place and size, and the left pane's width in it.
    void restorePlace(const WindowPlace& place);
    void applyLeftPane();
    // The left pane's width held to what the splitter allows now.
    int fitLeftPane(int width) const;
    // The left pane's width as shown, kept while it is shown.
    void keepLeftPane();
    bool busy() const;
    QList<QWidget*> tabOrder() const;

    Options m_options;
    QString m_programFolder; // becomes the working folder
    std::mt19937 m_random;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<SearchBox> m_search;
    std::unique_ptr<PlaylistArea> m_playlist;
    std::unique_ptr<PlayerArea> m_player;
    std::unique_ptr<BannerBar> m_banner;
    // The start-up's requests, begun before the banner bar exists; it takes them.
    std::shared_ptr<BannerBar::Background> m_early;
    std::unique_ptr<MediaControl> m_media;
    std::unique_ptr<MprisService> m_mpris;
    std::unique_ptr<DesktopNotifier> m_notifier;

    // The panels that hold the areas' controls, and the window's own.
    AnchorPanel* m_topBar = nullptr;    // Panel2
    QSplitter* m_splitter = nullptr;    // Splitter1
    AnchorPanel* m_leftPane = nullptr;  // Panel3
    AnchorPanel* m_rightPane = nullptr; // Panel4
    AnchorPanel* m_paneBar = nullptr;   // Panel5
    AnchorPanel* m_bottomBar = nullptr; // Panel1
    ScreenFit* m_screenFit = nullptr;   // the window held to its screen
    QPushButton* m_bFevCh = nullptr;
    QPushButton* m_bEnd = nullptr;
    QPushButton* m_bSettei = nullptr;
    SettingsWindow* m_settings = nullptr;
    QStatusBar* m_statusBar = nullptr;  // StatusBar1
    QLabel* m_statusPanel = nullptr;    // StatusPanel0
    QLabel* m_searchStatus = nullptr;   // StatusPanel1: what the last search found
    Announcer* m_announcer = nullptr;

    bool m_created = false;
    bool m_firstStart = false; // config.ini showed no earlier start
    bool m_startRefused = false;
    bool m_wasMaximized = false;
    bool m_closeRequested = false;
    int m_keptLeftPane = 0;       // the left pane's width to restore or keep
    bool m_leftPaneApplied = false;
    QTimer* m_heldClose = nullptr; // closes a held close request once idle
    TfrmFevChannel* m_favouriteWindow = nullptr;
    std::function<TfrmFevChannel*()> m_makeFavouriteWindow;
};
