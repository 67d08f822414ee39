#include "config/datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DataFolder {

QString choose(const QString& programFolder, const QString& userDataFolder, const QString& defaultsEtc)
{
    const QFileInfo portable(QDir(programFolder).filePath(QStringLiteral("etc")));
    if (portable.isDir() && portable.isWritable())
        return programFolder;
    const QDir user(userDataFolder);
    user.mkpath(QStringLiteral("etc"));
    for (const char* name : {"init.tbx", "deploy.ini"}) {
        const QString target = user.filePath(QStringLiteral("etc/") + QLatin1String(name));
        const QString source = QDir(defaultsEtc).filePath(QLatin1String(name));
        if (!QFileInfo::exists(target) && QFileInfo::exists(source)) {
            QFile::copy(source, target);
            // Installed files are read-only; the user's copy is the user's.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    return userDataFolder;
}

QString installedDefaults(const QString& programFolder)
{
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/pocoplay/etc"));
}

QString holding(const QString& settingsFile)
{
    return QDir::cleanPath(QFileInfo(settingsFile).absolutePath() + QStringLiteral("/.."));
}

QString resolve(const QString& programFolder, const QString& path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir(QDir(programFolder).absolutePath()).absoluteFilePath(path));
}

} // namespace DataFolder
