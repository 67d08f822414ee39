#include "browser/browserpane.h"

#include "site/playerpage.h"
#include "base/tlsverify.h"
#include "ui/viewdrawing.h"

#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslSocket>
#include <QWebEngineCertificateError>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <exception>
#include <system_error>


BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent),
      m_token(QString::number(QRandomGenerator::system()->generate64(), 36))
{
    installWatcher();
    connect(this, &QWebEnginePage::certificateError, this, &BrowserPage::onCertificateError);
    // Log-in prompts are cancelled by leaving the authenticator untouched.
    // The site needs no permission: notifications, mouse lock, capture and
    // location are all denied without asking. Full screen comes through its
    // own request, not through this one.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

void BrowserPage::javaScriptAlert(const QUrl& origin, const QString& msg)
{
    if (!m_silent)
        QWebEnginePage::javaScriptAlert(origin, msg);
}

bool BrowserPage::javaScriptConfirm(const QUrl& origin, const QString& msg)
{
    if (m_silent)
        return false;
    return QWebEnginePage::javaScriptConfirm(origin, msg);
}

bool BrowserPage::javaScriptPrompt(const QUrl& origin, const QString& msg,
                                   const QString& defaultValue, QString* result)
{
    if (m_silent)
        return false;
    return QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
}

void BrowserPage::installWatcher()
{
    // The engine signals a committed document only through an address change,
    // which a reload or the same address again does not make; a script that
    // runs as each main-frame document is created does, before anything of
    // the page loads. It also reports the page's own address changes.
    QWebEngineScript watcher;
    watcher.setName(QStringLiteral("pocoplay-watcher"));
    watcher.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watcher.setWorldId(QWebEngineScript::MainWorld);
    watcher.setRunsOnSubFrames(false);
    watcher.setSourceCode(QStringLiteral(
        "(function () {"
        " var log = console.log.bind(console), tag = '%1 ';"
        " log(tag + 'document ' + location.href);"
        " var same = function () { log(tag + 'same'); };"
        " ['pushState', 'replaceState'].forEach(function (name) {"
        "  var original = history[name];"
        "  history[name] = function () { var r = original.apply(this, arguments); same(); return r; };"
        " });"
        " window.addEventListener('popstate', same);"
        " window.addEventListener('hashchange', same);"
        "})();")
                              .arg(m_token));
    scripts().insert(watcher);
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                           const QString&)
{
    // Script errors and console output of pages are never shown or logged;
    // only the watcher's lines are read.
    if (!message.startsWith(m_token + u' '))
        return;
    const QStringView rest = QStringView(message).mid(m_token.size() + 1);
    if (rest.startsWith(u"document "))
        Q_EMIT documentCommitted(rest.mid(9).toString());
    else if (rest == u"same")
        Q_EMIT addressChangedInPage();
}

namespace {

// Takes the first address a page's new window asks for and hands it back:
// the window opens in the pane, or, off the reach, goes where any other
// page off the reach goes. The engine checks no navigation of a new window
// made of the page itself.
class NewWindowCatcher final : public QWebEnginePage
{
public:
    NewWindowCatcher(QWebEngineProfile* profile, BrowserPage* owner)
        : QWebEnginePage(profile, owner), m_owner(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && !m_taken) {
            m_taken = true;
            QMetaObject::invokeMethod(m_owner, [owner = m_owner, url] { owner->openAsked(url); },
                                      Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    BrowserPage* m_owner;
    bool m_taken = false;
};

} // namespace

QWebEnginePage* BrowserPage::createWindow(WebWindowType)
{
    return new NewWindowCatcher(profile(), this);
}

void BrowserPage::openAsked(const QUrl& url)
{
    if (!m_reachSet || m_reach.inPane(url))
        load(url);
    else
        Q_EMIT leftReach(url, false);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // A page's frames (the player, the site's own parts) load as the page
    // asks; only what the pane itself shows is held to the reach.
    if (!isMainFrame || !m_reachSet || m_reach.inPane(url))
        return true;
    Q_EMIT leftReach(url, type == NavigationTypeTyped);
    return false;
}

void BrowserPage::trustExtraRoots(const QString& pemFile)
{
    if (pemFile.isEmpty()) {
        m_extraRoots = {};
        return;
    }
    // The first page's certificate asks for them while the window is still
    // being made; on the window's thread reading them, and the first
    // certificate the engine hands over (which loads the network module's
    // TLS backend), would hold that page's request up by some milliseconds.
    auto read = [pemFile] {
        QSslSocket::supportsSsl();
        return TrustedRoots::withExtraRoots(pemFile);
    };
    try {
        m_extraRoots = std::async(std::launch::async, read).share();
    } catch (const std::system_error&) {
        // No thread to be had: read at the first question instead.
        m_extraRoots = std::async(std::launch::deferred, read).share();
    }
}

void BrowserPage::onCertificateError(QWebEngineCertificateError error)
{
    // The engine trusts the system's roots only; a chain that verifies, host
    // name included, against those plus the configured extra roots is let
    // through, and every other certificate error fails the load.
    std::shared_ptr<const TrustedRoots> roots;
    try {
        if (m_extraRoots.valid())
            roots = m_extraRoots.get();
    } catch (const std::exception&) {
        // Roots that could not be read trust nothing.
    }
    QList<QByteArray> chain;
    for (const QSslCertificate& c : error.certificateChain())
        chain << c.toDer();
    if (roots && roots->verify(chain, error.url().host())) {
        error.acceptCertificate();
        return;
    }
    error.rejectCertificate();
}

BrowserPane::BrowserPane(QWebEngineProfile* profile, QWidget* parent)
    : QWebEngineView(parent), m_page(new BrowserPage(profile, this))
{
    setPage(m_page);
    connect(m_page, &QWebEnginePage::loadFinished, this, &BrowserPane::onLoadFinished);
    connect(m_page, &BrowserPage::documentCommitted, this, [this](const QString& href) {
        m_lastAddress = LocationURL();
        Q_EMIT navigateComplete(m_lastAddress, !href.startsWith(QLatin1String("chrome-error:")));
    });
    connect(m_page, &BrowserPage::addressChangedInPage, this, [this] {
        // A state pushed with the address it already had is no navigation.
        const QString now = LocationURL();
        if (now == m_lastAddress)
            return;
        m_lastAddress = now;
        Q_EMIT navigateComplete(now, true);
    });
    // A crashed page has no player to hand a row to.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] { m_playerPageAlive = false; });
    connect(m_page, &QWebEnginePage::fullScreenRequested, this,
            [this](QWebEngineFullScreenRequest request) {
                request.accept();
                Q_EMIT fullScreenChanged(request.toggleOn());
            });
}

BrowserPane::~BrowserPane()
{
    // Answers the dying page still gives are for nobody.
    ++m_navigations;
    // The page goes before the profile it belongs to.
    setPage(nullptr);
    delete m_page;
}

QString BrowserPane::LocationURL() const
{
    // A document of the program's own is loaded as data; it has no address.
    const QUrl u = url();
    if (u.scheme() == QLatin1String("data"))
        return QStringLiteral("about:blank");
    if (showsPlayerPage())
        return m_playerAddress;
    return u.toString();
}

bool BrowserPane::showsPlayerPage() const
{
    return !m_playerAddress.isEmpty() && url() == QUrl(QString::fromLatin1(PlayerPage::kAddress));
}

void BrowserPane::Navigate(const QString& address)
{
    const quint64 navigation = ++m_navigations;
    Q_EMIT navigationRequested(address);
    // The site plays an embed only inside a page that encloses it, which
    // the engine then names in the Referer.
    if (const std::optional<PlayerPage::Embed> embed = PlayerPage::embedOf(address, m_siteHost)) {
        const bool handOver = showsPlayerPage() && m_playerPageAlive;
        m_playerAddress = address;
        // Every such page has the same address: only its mark tells the
        // new document's (or the new row's) answers from the one before.
        m_playerToken = QString::number(++m_playerPages);
        if (!handOver) {
            loadPlayerPage(address);
            return;
        }
        // The page and its renderers stay; only the player takes the next
        // video. What sees the pane's navigations sees this one as a page
        // that arrived, once the page took it.
        m_page->runJavaScript(PlayerPage::loadScript(*embed, m_playerToken), [this, navigation, address](const QVariant& taken) {
            if (navigation != m_navigations)
                return;
            if (!taken.toBool()) {
                loadPlayerPage(address);
                return;
            }
            m_lastAddress = LocationURL();
            Q_EMIT navigateComplete(m_lastAddress, true);
            Q_EMIT downloadComplete();
        });
        return;
    }
    leavePlayerPage();
    load(QUrl::fromUserInput(address));
}

void BrowserPane::leavePlayerPage()
{
    // The player page still shows until the next document comes, but it
    // takes no row from now on.
    ++m_navigations;
    m_playerPageAlive = false;
}

void BrowserPane::loadPlayerPage(const QString& address)
{
    const std::optional<PlayerPage::Embed> embed = PlayerPage::embedOf(address, m_siteHost);
    if (!embed)
        return;
    m_playerPageAlive = true;
    setHtml(PlayerPage::html(m_siteHost, *embed, m_playerToken, m_playerVolume),
            QUrl(QString::fromLatin1(PlayerPage::kAddress)));
}

void BrowserPane::GoBack()
{
    leavePlayerPage();
    back();
}

void BrowserPane::GoForward()
{
    leavePlayerPage();
    forward();
}

void BrowserPane::Refresh()
{
    // The page's own text names the row it was loaded with, not the one
    // its player plays now.
    if (showsPlayerPage()) {
        ++m_navigations;
        loadPlayerPage(m_playerAddress);
        return;
    }
    reload();
}

void BrowserPane::Stop()
{
    stop();
}

void BrowserPane::loadDocument(const QByteArray& html, const QByteArray& charset)
{
    leavePlayerPage();
    setContent(html, QStringLiteral("text/html;charset=") + QString::fromLatin1(charset), QUrl());
}

void BrowserPane::setSilent(bool silent)
{
    m_page->setSilent(silent);
}

void BrowserPane::onLoadFinished(bool)
{
    Q_EMIT downloadComplete();
}

QWebEngineProfile* createBrowserProfile(QObject* parent)
{
    // The engine starts with its first profile and takes how its views draw
    // from then on.
    chooseViewDrawing();
    auto* profile = new QWebEngineProfile(QStringLiteral("pocoplay"), parent);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // The site answers in the users' language whatever the desktop's locale.
    profile->setHttpAcceptLanguage(QStringLiteral("ja-JP,ja;q=0.9,en;q=0.5"));
    QWebEngineSettings* s = profile->settings();
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    // Pages never read or write the user's clipboard.
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    return profile;
}

