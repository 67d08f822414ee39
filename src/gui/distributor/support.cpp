// The start-up support routine and the version check.
#include "distributor/bannerbar.h"

#include "distributor/asidequeue.h"
#include "base/startuptrace.h"

#include "config/apptitle.h"
#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "rules/distributorrules.h"
#include "base/apperror.h"
#include "base/httpclient.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>

BannerBar::~BannerBar()
{
    // The request under way ends within a second; the rest are dropped.
    m_aside.reset();
    for (HttpClient* client : {m_asideWeb.get(), m_asideMaker.get()}) {
        if (client)
            client->setAbortFlag(nullptr);
    }
}

void BannerBar::startSupport()
{
    m_timerSup->start();
}

void BannerBar::stopSupport()
{
    m_timerSup->stop();
    m_supportAside = false;
}

bool BannerBar::supportPending() const
{
    return m_timerSup->isActive() || m_supportAside;
}

void BannerBar::timerSupTimer()
{
    m_timerSup->stop();
    // The usage report: its answer and its failures do not matter.
    try {
        m_context.IdHTTP2->get(m_context.deploy().usageReportUrl);
    } catch (const AppError&) {
    }
    m_silentCheck = true;
    lblVerClick();
    m_silentCheck = false;
    finishSupport();
}

void BannerBar::finishSupport()
{
    if (m_updating)
        return; // an update was accepted: the program is ending

    QSettings store(QStringLiteral("trvnk"), QStringLiteral("pcply"));
    store.beginGroup(QStringLiteral("setting"));
    if (DistributorRules::isLaterRun(store.value(QStringLiteral("first")).toString())) {
        StartupTrace::mark("navigate");
        m_navigator.Navigate(m_context.site().homePage());
        Q_EMIT supportFinished();
        return;
    }
    // Marked before the greeting, so a program ended meanwhile greets no more.
    store.setValue(QStringLiteral("first"), QStringLiteral("1"));
    store.sync();
    Messages::notice(DistributorRules::welcomeText(applicationTitle()));
    StartupTrace::mark("navigate");
    m_navigator.Navigate(m_context.site().subscribePrompt(m_context.mstrChId));
    Q_EMIT supportFinished();
}

void BannerBar::lblVerClick()
{
    m_context.IdHTTP2->setReadTimeout(versionCheckReadTimeoutMs);
    answerUpdateList(fetchUpdateList(*m_context.IdHTTP2, m_context.deploy().updateListUrl));
}

std::optional<QString> BannerBar::fetchUpdateList(HttpClient& client, const QString& url)
{
    try {
        return client.get(url);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

void BannerBar::answerUpdateList(const std::optional<QString>& list)
{
    auto noNewVersion = [this] {
        if (!m_silentCheck)
            Messages::notice(QStringLiteral("新しいバージョンはありません."));
    };
    if (!list) {
        noNewVersion();
        return;
    }
    if (DistributorRules::newestVersion(*list) <= DistributorRules::kThisVersion) {
        noNewVersion();
        return;
    }
    if (!Messages::askYesNo(QStringLiteral("新しいバージョンがあります. 更新しますか？"), Messages::Icon::Information))
        return;
    // The updater sits beside the executable, which is not the data folder
    // of an installed copy; it runs there. The program ends only once it runs.
    const QString folder =
        m_executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_executableFolder;
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!startUpdater(QStringLiteral("./") + m_context.deploy().updater,
                      DistributorRules::updaterArguments(m_context.deploy().updateFolderUrl, executable), folder)) {
        Messages::notice(QStringLiteral("更新プログラムを起動できませんでした."), Messages::Icon::Error);
        return;
    }
    m_updating = true;
    // The window closes from the event loop: this may run inside the
    // start-up routine.
    QTimer::singleShot(0, this, &BannerBar::updaterStarted);
}

bool BannerBar::startUpdater(const QString& program, const QStringList& arguments, const QString& folder)
{
    const QFileInfo file(QDir(folder).filePath(program));
    if (m_context.deploy().updater.isEmpty() || !file.isFile() || !file.isExecutable())
        return false;
    return QProcess::startDetached(program, arguments, folder);
}

AsideQueue& BannerBar::aside()
{
    if (!m_aside) {
        // Clients of their own, as the window's are set up: the window's
        // stay free for the user's first search while these run.
        m_asideWeb = std::make_unique<HttpClient>(m_context.IdHTTPG->options());
        m_asideMaker = std::make_unique<HttpClient>(m_context.IdHTTP2->options());
        m_aside = std::make_unique<AsideQueue>();
        m_asideWeb->setAbortFlag(m_aside->abortFlag());
        m_asideMaker->setAbortFlag(m_aside->abortFlag());
    }
    return *m_aside;
}

void BannerBar::advertInBackground()
{
    clearAdvert();
    auto advert = std::make_shared<Advert>();
    HttpClient* client = (aside(), m_asideWeb.get());
    const QString url = m_adImageUrl;
    const QString etc = QDir::current().absoluteFilePath(QStringLiteral("etc"));
    ++m_asideOpen;
    aside().run([=] { *advert = fetchAdvert(*client, url, etc); }, this,
                [this, advert] {
                    --m_asideOpen;
                    guarded([&] { showAdvert(*advert); });
                    StartupTrace::mark("advert");
                });
}

void BannerBar::warmUpInBackground(const QString& url)
{
    HttpClient* client = (aside(), m_asideWeb.get());
    ++m_asideOpen;
    aside().run(
        [=] {
            // The answer does not matter; a failure neither.
            try {
                client->get(url);
            } catch (const AppError&) {
            }
        },
        this, [this] { --m_asideOpen; });
}

void BannerBar::supportInBackground()
{
    m_timerSup->stop();
    m_supportAside = true;
    HttpClient* client = (aside(), m_asideMaker.get());
    const int checkTimeoutMs = versionCheckReadTimeoutMs;
    // The window's client keeps the check's time-out, as after a check of its own.
    m_context.IdHTTP2->setReadTimeout(checkTimeoutMs);
    const QString report = m_context.deploy().usageReportUrl;
    const QString updateList = m_context.deploy().updateListUrl;
    auto list = std::make_shared<std::optional<QString>>();
    ++m_asideOpen;
    aside().run(
        [=] {
            try {
                client->get(report);
            } catch (const AppError&) {
            }
            client->setReadTimeout(checkTimeoutMs);
            *list = fetchUpdateList(*client, updateList);
        },
        this,
        [this, list] {
            --m_asideOpen;
            if (!m_supportAside)
                return; // stopped meanwhile
            m_supportAside = false;
            guarded([&] {
                m_silentCheck = true;
                answerUpdateList(*list);
                m_silentCheck = false;
                finishSupport();
            });
            m_silentCheck = false;
        });
}

bool BannerBar::backgroundBusy() const
{
    return m_asideOpen > 0;
}
