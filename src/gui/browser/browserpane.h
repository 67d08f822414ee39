#pragma once

#include "site/panereach.h"

#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <future>
#include <memory>
#include <utility>

class QWebEngineProfile;
class TrustedRoots;

// The page of the browser pane: silent mode answers the page's own dialogs
// without showing anything, script errors never show, and a page that opens
// a new window opens it here.
class BrowserPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile* profile, QObject* parent);

    void setSilent(bool silent) { m_silent = silent; }
    bool silent() const { return m_silent; }
    // Roots from a PEM file trusted besides the system's (the [tls] setting),
    // read once, aside, as soon as they are named.
    void trustExtraRoots(const QString& pemFile);
    // The pages loaded here; a main-frame navigation to any other is
    // refused and reported through leftReach.
    void setReach(PaneReach reach) { m_reach = std::move(reach); m_reachSet = true; }
    // A new window the page asked for: loaded here, or refused as off the
    // reach.
    void openAsked(const QUrl& url);

Q_SIGNALS:
    // From the watcher script every main-frame document runs first: a new
    // document was committed (its address; the engine's own error page
    // reads "chrome-error:"), or the page changed its address in place.
    void documentCommitted(const QString& href);
    void addressChangedInPage();
    // A page outside the reach was asked for; typed: through the address
    // box or the program, not by the page.
    void leftReach(const QUrl& url, bool typed);

protected:
    void javaScriptAlert(const QUrl& origin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void onCertificateError(QWebEngineCertificateError error);
    void installWatcher();
    bool m_silent = false;
    PaneReach m_reach;
    bool m_reachSet = false;
    std::shared_future<std::shared_ptr<const TrustedRoots>> m_extraRoots;
    // Marks the watcher's own console lines; pages cannot know it.
    QString m_token;
};

// The pane `WebBrowser1`. navigateComplete comes once for every main-frame
// navigation (a new address, the same one again, a reload, a failed load, an
// address change inside the page) as soon as the new document is committed,
// before its images and scripts; `arrived` is false for a failed load (the
// engine's error page). An aborted load raises none. downloadComplete comes
// when a load ends.
class BrowserPane final : public QWebEngineView
{
    Q_OBJECT
public:
    BrowserPane(QWebEngineProfile* profile, QWidget* parent);
    ~BrowserPane() override;

    // The video site's host: its player addresses are shown inside the
    // program's own player page.
    void setSiteHost(const QString& host) { m_siteHost = host; }
    // The volume each new player page sets on its player (0 to 100; -1: the
    // player's own).
    void setPlayerVolume(int level) { m_playerVolume = level; }
    // The address of what the pane shows, as text; the player address
    // while the player page shows it.
    QString LocationURL() const;
    void Navigate(const QString& url);
    bool showsPlayerPage() const;
    // The mark of the player page last handed over, which its reports
    // carry; a new one for every navigation to a player address. While
    // the player page is shown, the next player address is handed to the
    // same page's player, which then carries the new mark; the page is
    // loaded anew only when it is gone or its player was never ready.
    const QString& playerPageToken() const { return m_playerToken; }
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();
    // A document of the program's own, with no address.
    void loadDocument(const QByteArray& html, const QByteArray& charset);

    void setSilent(bool silent);
    BrowserPage* browserPage() const { return m_page; }

Q_SIGNALS:
    // Every Navigate, as asked, before the engine has anything of it.
    void navigationRequested(const QString& url);
    void navigateComplete(const QString& url, bool arrived);
    void downloadComplete();
    // A page asked to show its video on the whole screen, or to stop.
    void fullScreenChanged(bool on);

private:
    void onLoadFinished(bool ok);
    void loadPlayerPage(const QString& address);
    void leavePlayerPage();

    BrowserPage* m_page;
    QString m_siteHost;
    QString m_playerAddress; // what the player page shows
    QString m_playerToken;
    quint64 m_playerPages = 0;
    int m_playerVolume = -1;
    // Every Navigate counts, so a row handed over that the page answers
    // late cannot overrule a navigation made since.
    quint64 m_navigations = 0;
    // The player page's document still runs (no crash since it was loaded).
    bool m_playerPageAlive = false;
    QString m_lastAddress;   // as last reported, for in-page changes
};

// The pane's engine profile: its own persistent cookies and storage, video
// without a click, pages in Japanese.
QWebEngineProfile* createBrowserProfile(QObject* parent);

