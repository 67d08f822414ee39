// The browser pane's controls, its events and the page wait.
#include "browser/navigator.h"

#include "browser/browserpane.h"
#include "context/windowcontext.h"
#include "ui/accessible.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/keyedit.h"
#include "ui/webbrowser.h"
#include "base/pendinganswer.h"
#include "site/displayedvideo.h"
#include "text/toolstd.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineProfile>

#include <algorithm>

Navigator::Navigator(WindowContext& context, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_bBack(makePictureButton(QStringLiteral(":/images/back.png"), QStringLiteral("戻る"), "bBack")),
      m_bGo(makePictureButton(QStringLiteral(":/images/forward.png"), QStringLiteral("進む"), "bGo")),
      m_eURL(new KeyEdit),
      m_bRef(makePictureButton(QStringLiteral(":/images/reload.png"), QStringLiteral("再読み込み"), "bRef")),
      m_bStop(makePictureButton(QStringLiteral(":/images/stop.png"), QStringLiteral("中止"), "bStop")),
      m_bOutside(makePictureButton(QStringLiteral(":/images/outside.png"), QStringLiteral("ブラウザで開く"),
                                   "bOutside")),
      m_bMP3(makeButton(QStringLiteral("表示中動画をダウンロード"), "bMP3")),
      m_profile(createBrowserProfile(nullptr)),
      m_pane(new BrowserPane(m_profile, nullptr)),
      m_timerTimeout(new QTimer(this))
{
    m_eURL->setObjectName(QStringLiteral("eURL"));
    nameControl(m_eURL, QStringLiteral("アドレス"), QStringLiteral("Enter で表示します"));
    // The stop button's tip reads "中止" beside the page; alone it needs more.
    m_bStop->setAccessibleName(QStringLiteral("読み込み中止"));
    m_eURL->setReadOnly(true);
    m_eURL->setFrame(false);
    m_pane->setObjectName(QStringLiteral("WebBrowser1"));
    m_pane->browserPage()->trustExtraRoots(context.deploy().extraCaFile);
    m_pane->setSiteHost(context.deploy().siteHost);
    m_pane->browserPage()->setReach(PaneReach(context.deploy()));
    // Queued: the engine asks inside its own call, where no box may open.
    connect(
        m_pane->browserPage(), &BrowserPage::leftReach, this,
        [this](const QUrl& url, bool typed) { guarded([&] { onLeftReach(url, typed); }); }, Qt::QueuedConnection);
    m_timerTimeout->setInterval(60000);
    m_timerTimeout->setSingleShot(false);
    m_timerTimeout->setTimerType(Qt::PreciseTimer); // a wait never ends before its limit

    auto onClick = [this](QAbstractButton* button, void (Navigator::*handler)()) {
        onClickGuarded(button, this, handler);
    };
    onClick(m_bBack, &Navigator::bBackClick);
    onClick(m_bGo, &Navigator::bGoClick);
    onClick(m_bRef, &Navigator::bRefClick);
    onClick(m_bStop, &Navigator::bStopClick);
    onClick(m_bOutside, &Navigator::bOutsideClick);
    onClick(m_bMP3, &Navigator::bMP3Click);
    connect(m_eURL, &KeyEdit::keyPressed, this, [this](QChar key) { guarded([&] { eURLKeyPress(key); }); });
    connect(m_pane, &BrowserPane::downloadComplete, this, [this] { guarded([&] { WebBrowser1DownloadComplete(); }); });
    setNavigateCompleteConnected(true);
    // The address box follows every change of the pane's address, the
    // page's own included, whether a handler is connected or not.
    connect(m_pane, &QWebEngineView::urlChanged, this, [this] { showPaneAddress(); });
    connect(m_timerTimeout, &QTimer::timeout, this, [this] { guarded([&] { TimerTimeoutTimer(); }); });
    connect(m_pane, &BrowserPane::fullScreenChanged, this, &Navigator::fullScreenChanged);
}

Navigator::~Navigator()
{
    // The pane's page must go before the engine profile.
    delete m_pane;
    delete m_profile;
}

void Navigator::onLeftReach(const QUrl& url, bool typed)
{
    // The pane's address stays on the page it shows.
    showPaneAddress();
    const QString shown = url.toDisplayString(QUrl::RemoveUserInfo);
    // A page may ask again and again (a script clicks its links as well as
    // a user); only one of those reaches the desktop's browser in a few
    // seconds. An address typed or sent by the program always does.
    const bool paced = m_lastHandOut.isValid() && m_lastHandOut.elapsed() < handOutPaceMs;
    if (!PaneReach::handedOut(url) || (!typed && paced)) {
        Q_EMIT statusChanged(QStringLiteral("このページは開けません: ") + shown);
        return;
    }
    m_lastHandOut.start();
    openOutside(url.toString());
}

void Navigator::openOutside(const QString& address)
{
    // A desktop without a browser shows the address to copy instead.
    if (openInWebBrowser(address))
        Q_EMIT statusChanged(QStringLiteral("ブラウザで開きました: ") +
                             QUrl(address).toDisplayString(QUrl::RemoveUserInfo));
}

void Navigator::bOutsideClick()
{
    const QString shown = m_pane->LocationURL();
    if (m_pane->showsPlayerPage()) {
        if (const auto id = DisplayedVideo::videoId(shown, m_context.site().domain())) {
            openOutside(m_context.site().watchPage(*id));
            return;
        }
    }
    if (!PaneReach::handedOut(QUrl(shown))) {
        Q_EMIT statusChanged(QStringLiteral("ブラウザで開くページがありません"));
        return;
    }
    openOutside(shown);
}

QWidget* Navigator::bBack() const { return m_bBack; }
QWidget* Navigator::bGo() const { return m_bGo; }
QWidget* Navigator::eURL() const { return m_eURL; }
QWidget* Navigator::bRef() const { return m_bRef; }
QWidget* Navigator::bStop() const { return m_bStop; }
QWidget* Navigator::bMP3() const { return m_bMP3; }
QWidget* Navigator::bOutside() const { return m_bOutside; }

QList<QWidget*> Navigator::tabChain() const
{
    return {m_bBack, m_bGo, m_eURL, m_bOutside, m_bRef, m_bStop, m_bMP3, m_pane};
}

QString Navigator::LocationURL() const
{
    return m_pane->LocationURL();
}

void Navigator::Navigate(const QString& url)
{
    m_pane->Navigate(url);
}

void Navigator::showAndNavigate(const QString& url)
{
    m_eURL->setText(url);
    m_pane->Navigate(url);
}

void Navigator::scrollToTop()
{
    m_pane->page()->runJavaScript(QStringLiteral("window.scrollTo(0, 0);"));
}

void Navigator::askPlayer(const PendingAnswer& answer)
{
    if (m_pane->showsPlayerPage())
        m_pane->page()->runJavaScript(QStringLiteral("typeof pocoplayState === 'function' ? pocoplayState() : ''"),
                                      answer.receiver());
}

QString Navigator::playerPageToken() const
{
    return m_pane->playerPageToken();
}

bool Navigator::playerSeek(int seconds)
{
    if (!m_pane->showsPlayerPage())
        return false;
    PendingAnswer answer;
    m_pane->page()->runJavaScript(
        QStringLiteral("typeof pocoplaySeek === 'function' && pocoplaySeek(%1, '%2')")
            .arg(std::max(seconds, 0))
            .arg(playerPageToken()),
        answer.receiver());
    const std::optional<QVariant> done = answer.wait(pageScriptWaitMs, [this] { return m_closing; });
    return done && done->toBool();
}

void Navigator::playerPause(bool pause)
{
    if (!m_pane->showsPlayerPage())
        return;
    m_pane->page()->runJavaScript(
        QStringLiteral("typeof pocoplayCall === 'function' && pocoplayCall('%1', '%2')")
            .arg(pause ? QLatin1String("pauseVideo") : QLatin1String("playVideo"), playerPageToken()));
}

void Navigator::setPlayerVolume(int level)
{
    m_pane->setPlayerVolume(level);
    if (!m_pane->showsPlayerPage())
        return;
    m_pane->page()->runJavaScript(
        QStringLiteral("typeof pocoplaySetVolume === 'function' && pocoplaySetVolume(%1, '%2')")
            .arg(std::clamp(level, 0, 100))
            .arg(playerPageToken()));
}

void Navigator::setLocked(const StepGate::Locks& locks)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_bBack, m_bGo, m_bRef, m_bStop})
        w->setEnabled(!locks.playing);
    m_bMP3->setEnabled(!locks.playing && !locks.starts);
}

void Navigator::setNavigateCompleteConnected(bool connected)
{
    if (connected == static_cast<bool>(m_navigateComplete))
        return;
    if (connected) {
        m_navigateComplete = connect(m_pane, &BrowserPane::navigateComplete, this, [this](const QString&, bool arrived) {
            guarded([&] { WebBrowser1NavigateComplete2(arrived); });
        });
    } else {
        disconnect(m_navigateComplete);
        m_navigateComplete = {};
    }
}

void Navigator::bBackClick()
{
    m_pane->GoBack();
}

void Navigator::bGoClick()
{
    m_pane->GoForward();
}

void Navigator::bRefClick()
{
    m_pane->Refresh();
}

void Navigator::bStopClick()
{
    m_pane->Stop();
}

void Navigator::eURLKeyPress(QChar key)
{
    if (key == QChar(u'\r'))
        m_pane->Navigate(m_eURL->text());
}

void Navigator::showPaneAddress()
{
    // Text the user is typing is not overwritten under their hands.
    if (m_eURL->hasFocus() && m_eURL->isModified())
        return;
    m_eURL->setText(m_pane->LocationURL());
}

void Navigator::WebBrowser1NavigateComplete2(bool arrived)
{
    showPaneAddress();
    // The engine's error page is an event but no arrival of the page.
    if (!arrived)
        return;
    m_naviOk = true;
    // A watch page reached for the first time is loaded once more.
    if (m_pane->LocationURL() != m_nowUrl && m_eURL->text().contains(QLatin1String("watch?"))) {
        setNavigateCompleteConnected(false);
        m_pane->Refresh();
        WaitTime(static_cast<quint32>(watchReloadWaitMs));
        m_nowUrl = m_pane->LocationURL();
        setNavigateCompleteConnected(true);
    }
}

void Navigator::WebBrowser1DownloadComplete()
{
    showPaneAddress();
}

void Navigator::TimerTimeoutTimer()
{
    m_timerTimeout->stop();
    m_timeOut = true;
}

void Navigator::endWaitsForClose()
{
    m_closing = true;
    if (m_pageWaits > 0)
        m_timeOut = true;
}

bool Navigator::WaitNavigate(const QString& vstrURL)
{
    // A program that is closing starts no page wait: it takes the time-out path.
    if (m_closing || m_context.gate.closing())
        return false;
    // A step of its own, unless it runs as part of one (the download
    // button's, a handler's that opens a page and waits).
    StepGate::Hold step;
    if (!m_context.gate.running(StepGate::Step::PageWait))
        step = m_context.gate.enter(StepGate::Step::PageWait);
    ++m_pageWaits;
    struct Count
    {
        int& n;
        ~Count() { --n; }
    } count{m_pageWaits};
    m_naviOk = false;
    m_timeOut = false;
    try {
        m_timerTimeout->start();
        setNavigateCompleteConnected(true);
        m_pane->setSilent(true);
        m_pane->Navigate(vstrURL);
    } catch (...) {
        m_context.CancelF = true;
        return false;
    }
    while (!m_naviOk) {
        processMessages();
        if (m_timeOut || m_context.CancelF || m_context.gate.stopRequested(StepGate::Step::PageWait))
            break;
        if (!m_naviOk)
            sleepInEventLoop(100);
    }
    setNavigateCompleteConnected(false);
    m_timerTimeout->stop();
    if (m_timeOut || m_context.CancelF || m_context.gate.stopRequested(StepGate::Step::PageWait))
        return false;
    WaitTime(static_cast<quint32>(navigateSettleMs));
    return !m_context.gate.stopRequested(StepGate::Step::PageWait);
}
