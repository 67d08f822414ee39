#pragma once

#include <QString>
#include <QStringList>

// The maker's and distributor's services as plain text rules.
namespace DistributorRules {

inline constexpr int kThisVersion = 100; // shown as "Ver1.00"

// The first line of the update list as a whole number; 0 when there is none
// or it is not a number.
int newestVersion(const QString& updateList);

// The first-run greeting, with the application title between 「 and 」.
QString welcomeText(const QString& applicationTitle);

// The updater's arguments after its own path: the update folder address and
// the program's executable, both as the updater expects them.
QStringList updaterArguments(const QString& updateFolderUrl, const QString& executableName);

// The first-run mark as stored: a whole number other than 0 marks a later run.
bool isLaterRun(const QString& storedMark);

} // namespace DistributorRules
