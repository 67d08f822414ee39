#include "benchsupport.h"

#include "app/application.h"
#include "app/mainwindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

void prepareBenchEnvironment(const QTemporaryDir& home)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(var));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(var, dir.toLocal8Bit());
    }
    prepareEngineFlags();
}

void makeProgramFolder(const QTemporaryDir& folder)
{
    QDir(folder.path()).mkpath(QStringLiteral("etc/list"));
    QDir(folder.path()).mkpath(QStringLiteral("etc/channel"));
    QFile::copy(QStringLiteral(DEMO_PROFILE), folder.filePath(QStringLiteral("etc/init.tbx")));
}

double cpuSeconds(int who)
{
    rusage ru{};
    getrusage(who, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

std::unique_ptr<TfrmMain> startBenchWindow(const QTemporaryDir& folder)
{
    TfrmMain::Options o;
    o.programFolder = folder.path();
    auto window = std::make_unique<TfrmMain>(o);
    window->FormCreate();
    window->banner().stopSupport();
    return window;
}
