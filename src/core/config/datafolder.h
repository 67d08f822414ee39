#pragma once

#include <QString>

// Where the program keeps its files. A copy whose own folder holds a
// writable "etc" keeps them there (a portable copy). An installed program
// cannot write beside its executable: it uses "etc" under the user's data
// location, made on the first start and seeded with the installed defaults
// (the profile, deploy.ini) without overwriting anything.
namespace DataFolder {

// The folder that becomes the working folder; every data path ("etc/...")
// is relative to it. defaultsEtc: the installed defaults, may not exist.
QString choose(const QString& programFolder, const QString& userDataFolder, const QString& defaultsEtc);

// The installed defaults beside an executable in <prefix>/bin.
QString installedDefaults(const QString& programFolder);

// The program folder of a settings file that sits at <programFolder>/etc/<name>.
QString holding(const QString& settingsFile);

// A path a setting holds, made absolute: a relative one is taken from the
// program folder, so it means the same before the working folder is set
// (start-up's threads read some settings that early) as after. Empty stays
// empty.
QString resolve(const QString& programFolder, const QString& path);

} // namespace DataFolder
