// etc/config.ini and etc/deploy.ini as the user or a distributor left them.
#include "fuzzsupport.h"

#include "app/deploysettings.h"
#include "app/settingsfile.h"
#include "platform/apperror.h"
#include "platform/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/pocoplay-fuzz-settings-%1.ini")
                                                       .arg(QCoreApplication::applicationPid());
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }

    const PlaySettings before = SettingsFile::read(path);
    FUZZ_CHECK(before.mode >= 1 && before.mode <= 3);
    try {
        DeploySettings::load(path);
    } catch (const AppError&) {
    }
    const IniText ini = IniText::parse(QString::fromUtf8(bytes));
    const QStringList keys = DeploySettings::parseKeyList(ini.value(QStringLiteral("api"), QStringLiteral("keys")));
    FUZZ_CHECK(keys.isEmpty() || keys.size() == 3);

    // Whatever else the file holds, the choices saved are the ones read back.
    const PlaySettings changed{before.mode % 3 + 1, !before.repeat};
    try {
        SettingsFile::save(path, changed);
        const PlaySettings after = SettingsFile::read(path);
        FUZZ_CHECK(after.mode == changed.mode && after.repeat == changed.repeat);
    } catch (const AppError&) {
        // A file QSettings refuses to rewrite is reported, not half written.
    }
    QFile::remove(path);
    return 0;
}
