// The start-up support routine and the version check.
#include "app/apptitle.h"
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "distributor/distributorrules.h"
#include "platform/apperror.h"
#include "platform/httpclient.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>

void TfrmMain::timerSupTimer()
{
    timerSup->stop();
    // The usage report: its answer and its failures do not matter.
    try {
        IdHTTP2->get(m_deploy.usageReportUrl);
    } catch (const AppError&) {
    }
    mblnUDCheck = true;
    lblVerClick();
    mblnUDCheck = false;
    if (m_closeRequested)
        return; // an update was accepted: the program is ending

    QSettings store(QStringLiteral("trvnk"), QStringLiteral("pcply"));
    store.beginGroup(QStringLiteral("setting"));
    if (DistributorRules::isLaterRun(store.value(QStringLiteral("first")).toString())) {
        WebBrowser1->Navigate(site().homePage());
        return;
    }
    // Marked before the greeting, so a program ended meanwhile greets no more.
    store.setValue(QStringLiteral("first"), QStringLiteral("1"));
    store.sync();
    Messages::notice(DistributorRules::welcomeText(applicationTitle()));
    WebBrowser1->Navigate(site().subscribePrompt(mstrChId));
}

void TfrmMain::lblVerClick()
{
    IdHTTP2->setReadTimeout(versionCheckReadTimeoutMs);
    auto noNewVersion = [this] {
        if (!mblnUDCheck)
            Messages::notice(QStringLiteral("新しいバージョンはありません."));
    };
    QString list;
    try {
        list = IdHTTP2->get(m_deploy.updateListUrl);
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
    // The updater sits in the program's folder; the window closes whether or
    // not it could be started.
    const QString folder = QDir::currentPath();
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    startUpdater(QStringLiteral("./") + m_deploy.updater,
                 DistributorRules::updaterArguments(m_deploy.updateFolderUrl, executable), folder);
    m_closeRequested = true;
    // Closed from the event loop: this may run inside the start-up routine.
    QTimer::singleShot(0, this, &QWidget::close);
}

bool TfrmMain::startUpdater(const QString& program, const QStringList& arguments, const QString& folder)
{
    return QProcess::startDetached(program, arguments, folder);
}
