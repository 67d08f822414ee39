#include "config/settingsfile.h"

#include "base/apperror.h"
#include "base/privateprofile.h"
#include "text/toolstd.h"

#include <QUrl>

#include <algorithm>

namespace SettingsFile {

namespace {

constexpr QStringView kSection = u"ENV";
constexpr QStringView kAppSection = u"pocoplay";

struct Switch
{
    QStringView key;
    bool AppSettings::*field;
};
constexpr Switch kSwitches[] = {{u"FOLLOWEND", &AppSettings::followEnd},
                                {u"SKIPERRORS", &AppSettings::skipErrors},
                                {u"MEDIAKEYS", &AppSettings::mediaKeys},
                                {u"NOTIFY", &AppSettings::notify}};

} // namespace

PlaySettings read(const QString& path)
{
    PlaySettings s;
    PrivateProfile ini;
    try {
        ini = PrivateProfile::load(path);
    } catch (const AppError&) {
        // A file that cannot be read holds no choice; the defaults stand.
        return s;
    }
    const QString mode = trimText(ini.value(kSection, u"MODE").value_or(QStringLiteral("1")));
    s.mode = mode == QLatin1String("1") ? 1 : mode == QLatin1String("2") ? 2 : 3;
    const auto repeat = parseWholeNumber(ini.value(kSection, u"REPEAT").value_or(QString()));
    s.repeat = repeat.value_or(1) != 0;
    return s;
}

void save(const QString& path, const PlaySettings& settings)
{
    // An existing file that cannot be read raises here, before anything
    // could replace what it holds.
    PrivateProfile ini = PrivateProfile::load(path);
    const int mode = settings.mode == 1 || settings.mode == 2 ? settings.mode : 3;
    ini.setValue(kSection, u"MODE", QString::number(mode));
    ini.setValue(kSection, u"REPEAT", settings.repeat ? u"1" : u"0");
    ini.save(path);
}

AppSettings readAppSettings(const QString& path)
{
    AppSettings s;
    PrivateProfile ini;
    try {
        ini = PrivateProfile::load(path);
    } catch (const AppError&) {
        return s;
    }
    for (const Switch& sw : kSwitches) {
        if (const auto v = parseWholeNumber(ini.value(kAppSection, sw.key).value_or(QString())))
            s.*sw.field = *v != 0;
    }
    // Never more than the site tolerates from one reader, never none.
    if (const auto v = parseWholeNumber(ini.value(kAppSection, u"FEEDS").value_or(QString())))
        s.feeds = std::clamp(*v, 1, 6);
    // Each page is one of the day's searches; past four the result box is full.
    if (const auto v = parseWholeNumber(ini.value(kAppSection, u"SEARCHPAGES").value_or(QString())))
        s.searchPages = std::clamp(*v, 1, 4);
    return s;
}

void saveAppSettings(const QString& path, const AppSettings& settings)
{
    PrivateProfile ini = PrivateProfile::load(path);
    for (const Switch& sw : kSwitches)
        ini.setValue(kAppSection, sw.key, settings.*sw.field ? u"1" : u"0");
    ini.setValue(kAppSection, u"SEARCHPAGES", QString::number(std::clamp(settings.searchPages, 1, 4)));
    ini.save(path);
}

int readVolume(const QString& path)
{
    PrivateProfile ini;
    try {
        ini = PrivateProfile::load(path);
    } catch (const AppError&) {
        return 100;
    }
    const auto v = parseWholeNumber(ini.value(kAppSection, u"VOLUME").value_or(QString()));
    return std::clamp(v.value_or(100), 0, 100);
}

void saveVolume(const QString& path, int level)
{
    PrivateProfile ini = PrivateProfile::load(path);
    ini.setValue(kAppSection, u"VOLUME", QString::number(std::clamp(level, 0, 100)));
    ini.save(path);
}

std::optional<QString> readShownCategory(const QString& path)
{
    PrivateProfile ini;
    try {
        ini = PrivateProfile::load(path);
    } catch (const AppError&) {
        return std::nullopt;
    }
    const std::optional<QString> v = ini.value(kAppSection, u"CATEGORY");
    if (!v)
        return std::nullopt;
    // A name typed in by hand, not encoded, reads as it stands.
    return QUrl::fromPercentEncoding(v->toUtf8());
}

void saveShownCategory(const QString& path, const QString& category)
{
    PrivateProfile ini = PrivateProfile::load(path);
    ini.setValue(kAppSection, u"CATEGORY", QString::fromLatin1(QUrl::toPercentEncoding(category)));
    ini.save(path);
}

bool isFirstStart(const QString& path)
{
    PrivateProfile ini;
    try {
        ini = PrivateProfile::load(path);
    } catch (const AppError&) {
        // A file that is there was written by some start.
        return false;
    }
    return !ini.value(kSection, u"MODE") && !ini.value(kSection, u"REPEAT") &&
           !ini.value(kAppSection, u"STARTED");
}

void markStarted(const QString& path)
{
    PrivateProfile ini = PrivateProfile::load(path);
    ini.setValue(kAppSection, u"STARTED", u"1");
    ini.save(path);
}

} // namespace SettingsFile
