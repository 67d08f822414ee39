#pragma once

#include "app/deploysettings.h"
#include "platform/xmldocument.h"
#include "playlist/playlistfile.h"
#include "search/siteaddress.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <random>

class AnchorPanel;
class BrowserPane;
class ClickLabel;
class TfrmFevChannel;
class HttpClient;
class InputOverlay;
class KeyEdit;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWebEngineProfile;

// The main window: the search pane, the play list and player controls, the
// browser pane and the banner bar. Its handlers live with their subsystems
// (src/search defines the search handlers, and so on) and stay thin.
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

    // Browser pane.
    void bBackClick();
    void bGoClick();
    void bRefClick();
    void bStopClick();
    void eURLKeyPress(QChar key);
    void WebBrowser1NavigateComplete2(bool arrived);
    void WebBrowser1DownloadComplete();
    void WebBrowser1ScriptError();
    void TimerTimeoutTimer();
    bool WaitNavigate(const QString& vstrURL);
    // The settle time after a page wait's arrival; tests make it shorter.
    int navigateSettleMs = 3000;

    // Page fields and the download button.
    void AutoInput(const QString& vsTAG, const QString& vsTYPE, const QString& vsName, const QString& vsInputValue);
    bool AutoInputCheck(const QString& vsTAG, const QString& vsTYPE, const QString& vsName,
                        const QString& vsInputValue);
    void bMP3Click();
    int autoInputCheckWaitMs = 2000;
    int autoInputRetryWaitMs = 1000;
    // How long a page script may take to answer; tests make it shorter.
    int pageScriptWaitMs = 5000;

    // Video search.
    void bYkensakuClick();
    void eKwdKeyPress(QChar key);
    void GetMv();
    void cboMvChange();

    // Play lists.
    void Read_CategoryList();
    void Save_CategoryList();
    void Read_MovieList();
    void Save_MovieList();
    void bAddListClick();
    void bDelClick();
    void bCLSClick();
    void bUPClick();
    void bDownClick();
    void bCateAddClick();
    void bCateDelClick();
    void cboCateChange();
    // After an add: offers the video's channel for the favourite channels.
    void offerChannelRegistration(const QString& channelName, const QString& channelId);
    QList<VideoRow> playlistRows() const;

    // Player mode.
    void b1Click();
    void b2Click();
    void bSKIPClick();
    void TrackBar1Change();
    void main_proc2();
    void bMvCeckClick();
    // One tick of the time bar; tests make it shorter.
    int playbackTickMs = 1000;
    // The favourite channel window, hidden when a list starts playing.
    void setFavouriteWindow(TfrmFevChannel* window);
    TfrmFevChannel* favouriteWindow() const { return m_favouriteWindow; }

    // Favourite channels and the feed page.
    void bFevChClick();
    void ShowXml(const QString& vstrURLstring);
    XmlDocument XMLDocument1;

    // Distributor services.
    void timerSupTimer();
    void lblVerClick();
    // The version check's read time-out, set on every check; tests make it shorter.
    int versionCheckReadTimeoutMs = 30000;
    bool startUpdater(const QString& program, const QStringList& arguments, const QString& folder);
    void dsp_Kokoku();
    void ImgKokoku1Click();
    void ImgAd2Click();
    void imgLPLinkClick();
    void bHaifuChClick();
    // Opens an address in the user's web browser; tests catch it here.
    void openInBrowser(const QString& address);
    std::function<void(const QString&)> openUrlHook;

    void bEndClick();

    const DeploySettings& deploy() const { return m_deploy; }
    const SiteAddress& site() const { return m_site; }
    std::mt19937& random() { return m_random; }

    // Top bar.
    AnchorPanel* Panel2 = nullptr;
    QToolButton* bBack = nullptr;
    QToolButton* bGo = nullptr;
    KeyEdit* eURL = nullptr;
    QToolButton* bRef = nullptr;
    QToolButton* bStop = nullptr;
    ClickLabel* lblVer = nullptr;

    // Left pane.
    QSplitter* Splitter1 = nullptr;
    AnchorPanel* Panel3 = nullptr;
    QLabel* Label1 = nullptr;
    KeyEdit* eKwd = nullptr;
    QPushButton* bYkensaku = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* cboOrder = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* cboLength = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cboMv = nullptr;
    QPushButton* bMvCeck = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* bAddList = nullptr;
    QPushButton* bMP3 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cboCate = nullptr;
    QPushButton* bCateAdd = nullptr;
    QPushButton* bCateDel = nullptr;
    QLabel* Label4 = nullptr;
    QTreeWidget* lvItiran = nullptr;
    QPushButton* bDel = nullptr;
    QPushButton* bCLS = nullptr;
    QPushButton* bUP = nullptr;
    QPushButton* bDown = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rdo1 = nullptr;
    QRadioButton* rdo2 = nullptr;
    QRadioButton* rdo3 = nullptr;
    QCheckBox* chkRepeat = nullptr;
    QPushButton* b1 = nullptr;
    QPushButton* b2 = nullptr;
    QPushButton* bSKIP = nullptr;
    QSlider* TrackBar1 = nullptr;

    // Right pane.
    AnchorPanel* Panel4 = nullptr;
    AnchorPanel* Panel5 = nullptr;
    QPushButton* bFevCh = nullptr;
    QPushButton* bHaifuCh = nullptr;
    BrowserPane* WebBrowser1 = nullptr;
    InputOverlay* NkTransparent1 = nullptr;

    // Bottom bar and status bar.
    AnchorPanel* Panel1 = nullptr;
    ClickLabel* ImgAd2 = nullptr;
    ClickLabel* imgLPLink = nullptr;
    ClickLabel* ImgKokoku1 = nullptr;
    QPushButton* bEnd = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;

    // Components without a place on screen.
    std::unique_ptr<HttpClient> IdHTTPG;
    std::unique_ptr<HttpClient> IdHTTP2;
    QTimer* timerSup = nullptr;
    QTimer* TimerTimeout = nullptr;

    // Window-wide fields.
    QString mstrGApiKey;
    bool CancelF = false;
    QStringList mlstVideoList;
    QString mstrNowURL;
    int mintChUpdateCount = 0;
    bool mblnSKIP = false;
    bool mblnMoveFlg = false;
    bool mblnMoveing = false;
    int mintAFmode = 0;
    QString mstrAfCode;
    QString mstrChId;
    QString mstrLPURL;
    bool blnTimeOut = false;
    bool blnNaviOk = false;
    bool mblnUDCheck = false;
    QString psADImgURL;
    QString psADLinkURL;

Q_SIGNALS:
    // A close request came while a step runs; what can stop, stops.
    void closeHeld();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildWindow();
    void buildTopBar();
    void buildLeftPane();
    void buildRightPane();
    void buildBottomBar();
    void connectHandlers();
    void setNavigateCompleteConnected(bool connected);
    void showPaneAddress();
    void createClients();
    void setPaneFullScreen(bool on);
    void showPlaylistRows(const QList<VideoRow>& rows);
    void moveSelectedRow(bool up);
    void setPlaybackLocked(bool playing);
    void setTimeBar(int maximum, int position);
    QList<QWidget*> tabOrder() const;
    bool runPageScript(const QString& script);

    Options m_options;
    QString m_programFolder; // becomes the working folder
    DeploySettings m_deploy;
    SiteAddress m_site;
    std::mt19937 m_random;
    QWebEngineProfile* m_profile = nullptr;
    QMetaObject::Connection m_navigateComplete;
    bool m_created = false;
    bool m_startRefused = false;
    bool m_wasMaximized = false;
    bool m_closeRequested = false;
    int m_pageWaits = 0;        // page waits under way
    QTimer* m_heldClose = nullptr; // closes a held close request once idle
    TfrmFevChannel* m_favouriteWindow = nullptr;
};
