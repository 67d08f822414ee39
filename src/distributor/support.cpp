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
    // The updater sits beside the executable, which is not the data folder
    // of an installed copy; it runs there. The program ends only once it runs.
    const QString folder = m_options.executableFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                : m_options.executableFolder;
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!startUpdater(QStringLiteral("./") + m_deploy.updater,
                      DistributorRules::updaterArguments(m_deploy.updateFolderUrl, executable), folder)) {
        Messages::notice(QStringLiteral("更新プログラムを起動できませんでした."), Messages::Icon::Error);
        return;
    }
    m_closeRequested = true;
    // Closed from the event loop: this may run inside the start-up routine.
    QTimer::singleShot(0, this, &QWidget::close);
}

bool TfrmMain::startUpdater(const QString& program, const QStringList& arguments, const QString& folder)
{
    const QFileInfo file(QDir(folder).filePath(program));
    if (m_deploy.updater.isEmpty() || !file.isFile() || !file.isExecutable())
        return false;
    return QProcess::startDetached(program, arguments, folder);
}
