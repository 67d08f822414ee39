#pragma once

#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;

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
    // Roots from a PEM file trusted besides the system's (the [tls] setting).
    void trustExtraRoots(const QString& pemFile) { m_extraRootsFile = pemFile; }

protected:
    void javaScriptAlert(const QUrl& origin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void onCertificateError(QWebEngineCertificateError error);
    bool m_silent = false;
    QString m_extraRootsFile;
};

// The pane `WebBrowser1`. navigateComplete comes once for every main-frame
// navigation (a new address, the same one again, a reload, a failed load, an
// address change inside the page); downloadComplete when a load ends.
class BrowserPane final : public QWebEngineView
{
    Q_OBJECT
public:
    BrowserPane(QWebEngineProfile* profile, QWidget* parent);
    ~BrowserPane() override;

    // The address of what the pane shows, as text.
    QString LocationURL() const;
    void Navigate(const QString& url);
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();
    // A document of the program's own, with no address.
    void loadDocument(const QByteArray& html, const QByteArray& charset);

    void setSilent(bool silent);
    BrowserPage* browserPage() const { return m_page; }

Q_SIGNALS:
    void navigateComplete(const QString& url);
    void downloadComplete();
    // A page asked to show its video on the whole screen, or to stop.
    void fullScreenChanged(bool on);

private:
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onUrlChanged(const QUrl& url);

    BrowserPage* m_page;
    bool m_loading = false;
};

// The pane's engine profile: its own persistent cookies and storage, video
// without a click, and the Referer the embedded player requires.
QWebEngineProfile* createBrowserProfile(const QString& siteHost, QObject* parent);

