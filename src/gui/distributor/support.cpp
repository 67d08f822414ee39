// The start-up support routine and the version check.
#include "distributor/bannerbar.h"

#include "config/apptitle.h"
#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "rules/distributorrules.h"
#include "base/apperror.h"
#include "base/httpclient.h"
#include "ui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>

void BannerBar::startSupport()
{
    m_timerSup->start();
}

void BannerBar::stopSupport()
{
    m_timerSup->stop();
}

bool BannerBar::supportPending() const
{
    return m_timerSup->isActive();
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
    if (m_updating)
        return; // an update was accepted: the program is ending

    QSettings store(QStringLiteral("trvnk"), QStringLiteral("pcply"));
    store.beginGroup(QStringLiteral("setting"));
    if (DistributorRules::isLaterRun(store.value(QStringLiteral("first")).toString())) {
        m_navigator.Navigate(m_context.site().homePage());
        Q_EMIT supportFinished();
        return;
    }
    // Marked before the greeting, so a program ended meanwhile greets no more.
    store.setValue(QStringLiteral("first"), QStringLiteral("1"));
    store.sync();
    Messages::notice(DistributorRules::welcomeText(applicationTitle()));
    m_navigator.Navigate(m_context.site().subscribePrompt(m_context.mstrChId));
    Q_EMIT supportFinished();
}

void BannerBar::lblVerClick()
{
    m_context.IdHTTP2->setReadTimeout(versionCheckReadTimeoutMs);
    auto noNewVersion = [this] {
        if (!m_silentCheck)
            Messages::notice(QStringLiteral("新しいバージョンはありません."));
    };
    QString list;
    try {
        list = m_context.IdHTTP2->get(m_context.deploy().updateListUrl);
    } catch (const AppError&) {
        noNewVersion();
        return;
    }
    if (DistributorRules::newestVersion(list) <= DistributorRules::kThisVersion) {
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
