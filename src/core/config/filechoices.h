#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Where the file dialogs of the imports and exports open and what they
// suggest: the folder last used and each export's format last chosen, kept
// in etc/config.ini [pocoplay] (LASTFOLDER, LISTEXPORT, CHANNELEXPORT).
namespace FileChoices {

enum class Export { List, Channels };

struct Remembered
{
    QString folder;        // absolute; empty: none yet
    QString listExport;    // an extension without the dot: "csv", "db", "txt"
    QString channelExport; // "opml", "xml", "json", "db"
};

// A missing or unreadable file remembers nothing. The file sits at
// <programFolder>/etc/config.ini; a relative folder is taken from programFolder.
Remembered read(const QString& configPath);
// Each changes only its own key; raises AppError naming the file when it
// cannot be read or written, and the file then stays as it was.
void saveFolder(const QString& configPath, const QString& folder);
void saveExport(const QString& configPath, Export which, const QString& extension);

// The remembered folder while it is there, else the first of `usual` that
// is (the user's documents, downloads, home), else the last of them.
QString startFolder(const QString& remembered, const QStringList& usual);

// The extension an export suggests: the remembered one when `filter` offers
// it, else `fallback`.
QString exportExtension(const QString& remembered, const QString& filter, const QString& fallback);
// The entry of a ";;" filter list that offers `extension`, or empty.
QString filterFor(const QString& filter, const QString& extension);

// "未分類.db": the category's name made fit for a file name; "未分類-videos.csv"
// for the takeout's CSV, whose readers take the list's name from it.
QString listExportName(const QString& category, const QString& extension);
// "お気に入りチャンネル_2026-12-21.opml".
QString channelExportName(const QDate& day, const QString& extension);

} // namespace FileChoices
