#pragma once

#include <QString>
#include <QByteArray>
#include <QList>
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

// The advertisement's file extension from the reply's raw header lines:
// none when no line reads "content-type: image/" (any case), else the text
// after "image/" of the first Content-Type line holding "image", up to a
// "#", trimmed (parameters after the subtype stay part of it).
QString adExtension(const QList<QByteArray>& headerLines);
// Whether a picture of this extension is one the program shows; only these
// ever become part of a file name.
bool isPictureKind(const QString& extension);
// The image format a picture of this extension is decoded as (the names of
// QImageReader's formats); empty for a kind the program cannot decode. A
// picture is decoded as this kind only, whatever its content looks like.
QByteArray pictureFormat(const QString& extension);

// Whether an address may be handed to the user's web browser: http and
// https only, so a profile or a reply cannot open files or other handlers.
bool isWebAddress(const QString& address);

QString affiliateClickUrl(const QString& baseUrl, const QString& afCode, const QString& itemNumber);

} // namespace DistributorRules
