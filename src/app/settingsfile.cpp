#include "app/settingsfile.h"

#include "platform/apperror.h"
#include "toolstd/toolstd.h"

#include <QFileInfo>
#include <QSettings>

namespace SettingsFile {

namespace {

// QSettings turns a value holding a comma into a list; read it back as the
// text the file holds.
QString textValue(const QSettings& ini, const QString& key, const QString& fallback)
{
    const QVariant v = ini.value(key);
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.toString();
}

void writeValue(QSettings& ini, const QString& path, const QString& key, const QString& value)
{
    ini.setValue(key, value);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw AppError(QStringLiteral("設定ファイル %1 に書き込めません").arg(path));
}

} // namespace

PlaySettings read(const QString& path)
{
    PlaySettings s;
    if (!QFileInfo::exists(path))
        return s;
    const QSettings ini(path, QSettings::IniFormat);
    const QString mode = trimText(textValue(ini, QStringLiteral("ENV/MODE"), QStringLiteral("1")));
    s.mode = mode == QLatin1String("1") ? 1 : mode == QLatin1String("2") ? 2 : 3;
    const auto repeat = parseWholeNumber(textValue(ini, QStringLiteral("ENV/REPEAT"), {}));
    s.repeat = repeat.value_or(1) != 0;
    return s;
}

void save(const QString& path, const PlaySettings& settings)
{
    QSettings ini(path, QSettings::IniFormat);
    const int mode = settings.mode == 1 || settings.mode == 2 ? settings.mode : 3;
    writeValue(ini, path, QStringLiteral("ENV/MODE"), QString::number(mode));
    writeValue(ini, path, QStringLiteral("ENV/REPEAT"),
               settings.repeat ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace SettingsFile
