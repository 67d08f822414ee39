#pragma once

#include "base/xmldocument.h"
#include "rules/stepgate.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class BrowserPane;
class KeyEdit;
class PendingAnswer;
class QPushButton;
class QTimer;
class QUrl;
class QToolButton;
class QWebEngineProfile;
class QWidget;
class WindowContext;

// The browser pane and its navigation: the top bar's buttons and address
// box, the pane `WebBrowser1`, the page wait `WaitNavigate` with its timer,
// the feed page and the download button's page work. Every other area opens
// pages through here.
class Navigator final : public QObject
{
    Q_OBJECT
public:
    Navigator(WindowContext& context, QObject* parent);
    ~Navigator() override;

    // The controls, for the main window's layout.
    QWidget* bBack() const;
    QWidget* bGo() const;
    QWidget* eURL() const;
    QWidget* bRef() const;
    QWidget* bStop() const;
    QWidget* bMP3() const;
    QWidget* bOutside() const;
    BrowserPane* WebBrowser1() const { return m_pane; }
    // Its keyboard stops, the pane with them, for the window's Tab order (which reads them by
    // where they are shown).
    QList<QWidget*> tabChain() const;

    // The pane's current address.
    QString LocationURL() const;
    // A plain navigation: returns at once, the page loads meanwhile.
    void Navigate(const QString& url);
    // The same, with the address shown in the box at once.
    void showAndNavigate(const QString& url);
    // Opens vstrURL and waits until it arrives (true, after a settle time),
    // its time-out, a stop request or a close (false).
    bool WaitNavigate(const QString& vstrURL);
    void scrollToTop();
    // The player page: asks its report of the player (the answer comes into
    // `answer`, or none when no player page is shown; it may still come from
    // the document before the one last handed over), and seeks through the
    // site's player API (false when the API is not ready, or when the
    // document that answers is not the one last handed over).
    void askPlayer(const PendingAnswer& answer);
    // The mark of the player page the pane was last handed, which the
    // reports of that page (and no other) carry.
    QString playerPageToken() const;
    bool playerSeek(int seconds);
    // Pauses the player page's video or plays it on, through the same API,
    // without waiting for the page (a page not yet ready misses it).
    void playerPause(bool pause);
    // The player's volume, 0 to 100: for every player page from now on, and
    // for the one shown, through the same API.
    void setPlayerVolume(int level);
    // A channel's feed as a page of the program's own.
    void ShowXml(const QString& vstrURLstring, const QString& channelName);

    // Page fields and the download button.
    void AutoInput(const QString& vsTAG, const QString& vsTYPE, const QString& vsName, const QString& vsInputValue);
    bool AutoInputCheck(const QString& vsTAG, const QString& vsTYPE, const QString& vsName,
                        const QString& vsInputValue);
    void bMP3Click();

    // The handlers of the controls and the pane's events.
    void bBackClick();
    void bGoClick();
    void bRefClick();
    void bStopClick();
    // The page shown, in the desktop's browser: what the pane cannot do
    // (sign in, the site's age and bot checks). The player page hands over
    // its video's watch page.
    void bOutsideClick();
    // Any address in the desktop's browser, said in the status bar.
    void openOutside(const QString& address);
    void eURLKeyPress(QChar key);
    void WebBrowser1NavigateComplete2(bool arrived);
    void WebBrowser1DownloadComplete();
    void TimerTimeoutTimer();

    // Playback locks the buttons; any step the download button, whose page
    // work would run inside it.
    void setLocked(const StepGate::Locks& locks);
    // Page waits under way; a close of the window waits for them.
    bool waiting() const { return m_pageWaits > 0; }
    // The window is closing: the running wait takes its time-out path and
    // no new one starts.
    void endWaitsForClose();
    bool closing() const { return m_closing; }

    // What the page wait found, and the last watch page reloaded.
    bool blnNaviOk() const { return m_naviOk; }
    bool blnTimeOut() const { return m_timeOut; }
    const QString& mstrNowURL() const { return m_nowUrl; }
    QTimer* TimerTimeout() const { return m_timerTimeout; }

    // Waits that tests make shorter.
    int navigateSettleMs = 3000;     // after a page wait's arrival
    int pageScriptWaitMs = 5000;     // for a page script's answer
    int autoInputCheckWaitMs = 2000; // before the download button checks the field
    int autoInputRetryWaitMs = 1000; // before it tries again
    int watchReloadWaitMs = 2000;    // after a watch page's reload
    int handOutPaceMs = 3000;        // between two pages a page itself hands out

Q_SIGNALS:
    // A page asked to show its video on the whole screen, or to stop.
    void fullScreenChanged(bool on);
    // A line for the status bar: a page handed to the desktop's browser, or
    // refused.
    void statusChanged(const QString& text);

private:
    void onLeftReach(const QUrl& url, bool typed);
    void setNavigateCompleteConnected(bool connected);
    void showPaneAddress();
    bool runPageScript(const QString& script);

    WindowContext& m_context;
    QToolButton* m_bBack;
    QToolButton* m_bGo;
    KeyEdit* m_eURL;
    QToolButton* m_bRef;
    QToolButton* m_bStop;
    QToolButton* m_bOutside;
    QPushButton* m_bMP3;
    QWebEngineProfile* m_profile;
    BrowserPane* m_pane;
    QTimer* m_timerTimeout;
    XmlDocument m_xml;
    QMetaObject::Connection m_navigateComplete;
    bool m_naviOk = false;
    bool m_timeOut = false;
    QString m_nowUrl;
    int m_pageWaits = 0;
    bool m_closing = false;
    QElapsedTimer m_lastHandOut;

    friend class NavigatorPeer;
};
