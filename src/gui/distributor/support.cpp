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
#include "base/requestservice.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>

BannerBar::~BannerBar() = default;

bool BannerBar::isLaterRun()
{
    QSettings store(QStringLiteral("trvnk"), QStringLiteral("pcply"));
    return DistributorRules::isLaterRun(store.value(QStringLiteral("setting/first")).toString());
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
    // Its question, its greeting and its first page wait for a step that
    // runs (a list the desktop started) to end.
    StepGate::Hold step = m_context.gate.enter(StepGate::Step::VersionCheck);
    if (!step) {
        if (!m_context.gate.closing())
            m_context.gate.whenFree(this, [this] { guarded([&] { timerSupTimer(); }); });
        return;
    }
    // The usage report: its answer and its failures do not matter.
    try {
        m_context.IdHTTP2->get(m_context.deploy().usageReportUrl);
    } catch (const AppError&) {
    }
    if (step.stopped())
        return;
    m_silentCheck = true;
    checkVersion();
    m_silentCheck = false;
    if (step.stopped())
        return;
    // The greeting and what follows it are the program's own, after the check.
    step.release();
    finishSupport();
}

void BannerBar::finishSupport()
{
    // An update was accepted, or the window closed during the question:
    // the program is ending.
    if (m_updating || m_context.gate.closing())
        return;

    QSettings store(QStringLiteral("trvnk"), QStringLiteral("pcply"));
    store.beginGroup(QStringLiteral("setting"));
    if (DistributorRules::isLaterRun(store.value(QStringLiteral("first")).toString())) {
        StartupTrace::mark("navigate");
        m_navigator.Navigate(m_context.site().homePage());
        if (m_collecting) {
            // Taken while the window is made: what follows the routine
            // (a first start's key question) waits until it is up.
            QMetaObject::invokeMethod(this, [this] { Q_EMIT supportFinished(); }, Qt::QueuedConnection);
            return;
        }
        Q_EMIT supportFinished();
        return;
    }
    // Marked before the greeting, so a program ended meanwhile greets no more.
    store.setValue(QStringLiteral("first"), QStringLiteral("1"));
    store.sync();
    Messages::notice(DistributorRules::welcomeText(applicationTitle()));
    // Closed while the greeting was up: neither its page nor the keys follow.
    if (m_context.gate.closing())
        return;
    StartupTrace::mark("navigate");
    m_navigator.Navigate(m_context.site().subscribePrompt(m_context.mstrChId));
    Q_EMIT supportFinished();
}

void BannerBar::lblVerClick()
{
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::VersionCheck);
    if (!step)
        return;
    checkVersion();
}

void BannerBar::checkVersion()
{
    m_context.IdHTTP2->setReadTimeout(versionCheckReadTimeoutMs);
    RequestService& client = *m_context.IdHTTP2;
    answerUpdateList(
        fetchUpdateList([&client](const QString& url) { return client.get(url); }, m_context.deploy().updateListUrl));
}

std::optional<QString> BannerBar::fetchUpdateList(const std::function<QString(const QString&)>& get,
                                                  const QString& url)
{
    try {
        return get(url);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

void BannerBar::answerUpdateList(const std::optional<QString>& list)
{
    // A close during the request: nothing more is asked or said.
    if (m_context.gate.closing())
        return;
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

// The start-up's requests and what they brought, until the window shows it.
struct BannerBar::Background
{
    ~Background()
    {
        // The request under way ends within a second; the rest are dropped.
        queue.reset();
        for (HttpClient* client : {web.get(), maker.get()}) {
            if (client)
                client->setAbortFlag(nullptr);
        }
    }

    QObject relay; // the answers' way back to the window's thread
    std::unique_ptr<HttpClient> web;
    std::unique_ptr<HttpClient> maker;
    std::unique_ptr<AsideQueue> queue;
    int open = 0; // requests whose answer has not reached the window
    std::optional<Advert> advert;
    std::optional<std::optional<QString>> updateList;
    std::function<void()> advertArrived;
    std::function<void()> supportArrived;
};

std::shared_ptr<BannerBar::Background> BannerBar::beginInBackground(const WindowContext& context,
                                                                    const QString& etcFolder)
{
    auto b = std::make_shared<Background>();
    // Clients of their own, as the window's are set up: the window's stay
    // free for the user's first search while these run.
    b->web = std::make_unique<HttpClient>(context.IdHTTPG->options());
    b->maker = std::make_unique<HttpClient>(context.IdHTTP2->options());
    b->queue = std::make_unique<AsideQueue>();
    b->web->setAbortFlag(b->queue->abortFlag());
    b->maker->setAbortFlag(b->queue->abortFlag());
    Background* raw = b.get();
    const DeploySettings& deploy = context.deploy();

    auto advert = std::make_shared<Advert>();
    ++b->open;
    b->queue->run(
        [client = raw->web.get(), url = deploy.adImageUrl, etcFolder, advert] {
            StartupTrace::mark("aside-advert");
            *advert = fetchAdvert(
                [client](const QString& address, QIODevice& out) {
                    client->getToStream(address, out);
                    return client->lastResponseHeaders();
                },
                url, etcFolder);
        },
        &b->relay,
        [raw, advert] {
            --raw->open;
            raw->advert = *advert;
            if (raw->advertArrived)
                raw->advertArrived();
        });

    ++b->open;
    b->queue->run(
        [client = raw->web.get(), url = deploy.warmupUrl] {
            StartupTrace::mark("aside-warmup");
            // The answer does not matter; a failure neither.
            try {
                client->get(url);
            } catch (const AppError&) {
            }
        },
        &b->relay, [raw] { --raw->open; });

    auto list = std::make_shared<std::optional<QString>>();
    ++b->open;
    b->queue->run(
        [client = raw->maker.get(), report = deploy.usageReportUrl, updateList = deploy.updateListUrl, list] {
            StartupTrace::mark("aside-report");
            try {
                client->get(report);
            } catch (const AppError&) {
            }
            client->setReadTimeout(kVersionCheckReadTimeoutMs);
            *list = fetchUpdateList([client](const QString& url) { return client->get(url); }, updateList);
            StartupTrace::mark("aside-checked");
        },
        &b->relay,
        [raw, list] {
            --raw->open;
            raw->updateList = *list;
            if (raw->supportArrived)
                raw->supportArrived();
        });
    return b;
}

void BannerBar::takeBackground(std::shared_ptr<Background> background)
{
    m_background = std::move(background);
    clearAdvert();
    m_timerSup->stop();
    m_supportAside = true;
    // The window's client keeps the check's time-out, as after a check of its own.
    m_context.IdHTTP2->setReadTimeout(versionCheckReadTimeoutMs);
    Background& b = *m_background;
    b.advertArrived = [this] {
        guarded([&] { showAdvert(*m_background->advert); });
        StartupTrace::mark("advert");
    };
    b.supportArrived = [this] {
        if (!m_supportAside)
            return; // stopped meanwhile
        // Its question, greeting and first page wait for a step that runs
        // (a list the desktop started) to end.
        if (m_context.gate.windowStepRuns()) {
            m_context.gate.whenFree(this, [this] { m_background->supportArrived(); });
            return;
        }
        // Taken early, only an answer that shows nothing goes on at once;
        // a question or the greeting waits for the event loop.
        if (m_collecting && (DistributorRules::newestVersion(m_background->updateList->value_or(QString())) >
                                 DistributorRules::kThisVersion ||
                             !isLaterRun())) {
            QMetaObject::invokeMethod(this, m_background->supportArrived, Qt::QueuedConnection);
            return;
        }
        m_supportAside = false;
        guarded([&] {
            m_silentCheck = true;
            answerUpdateList(*m_background->updateList);
            m_silentCheck = false;
            finishSupport();
        });
        m_silentCheck = false;
    };
    // Answers in before this (a nested event loop): the advertisement shows
    // now, in its step; the routine goes on from the loop.
    if (b.advert)
        b.advertArrived();
    if (b.updateList)
        QMetaObject::invokeMethod(this, b.supportArrived, Qt::QueuedConnection);
}

void BannerBar::takeAnswersSoFar()
{
    if (!m_background)
        return;
    m_collecting = true;
    QCoreApplication::sendPostedEvents(&m_background->relay, QEvent::MetaCall);
    m_collecting = false;
}

bool BannerBar::backgroundBusy() const
{
    return m_background && m_background->open > 0;
}
