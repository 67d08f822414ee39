#pragma once

#include "formats/importsummary.h"
#include "config/playlistfile.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SiteAddress;

// Play lists to and from other apps' files: FreeTube's play-list database
// (and its older single array), Invidious's JSON, the site's takeout CSV, a
// list of watch addresses and our own older titled CSV in; FreeTube's
// database, the takeout's CSV and a list of addresses out.
struct ListEntry
{
    VideoRow row;  // only the video ID when the file names no more
    QString where; // "3 行目", for the summary
    QString list = {}; // the name of the list that holds it, where the file names its lists
};

struct ListFile
{
    enum class Format { None, FreeTube, TakeoutCsv, AddressList, OwnCsv, Invidious };
    Format format = Format::None;
    QString error;             // not empty: nothing could be read, and why
    QList<ListEntry> entries;  // in file order, repeats included
    ImportProblems problems;
    // The takeout names only the videos: titles, channels and lengths come
    // from the videos request.
    bool needsDetails = false;
    // Not empty: the reading ended before the list did, and why; what came
    // before is in `entries`.
    QString stopped = {};
    // The names of the file's lists, each once, in file order (FreeTube's
    // and Invidious's name them); empty lists included.
    QStringList lists = {};
};

namespace ListFormats {

// Told apart by content, not by the file's name.
ListFile read(const QByteArray& bytes);

// 11 letters, digits, "-" or "_".
bool isVideoId(const QString& text);
// FreeTube's length: a number of seconds, or a text "253", "4:13", "1:02:03";
// whole seconds as digits (held at kLongestLength), or empty when it is
// neither or 0, which FreeTube and LibreTube write for a length they do not know.
QString secondsOf(const QJsonValue& length);
// The video of a watch address ("…/watch?v=…"), a short one ("youtu.be/…"),
// a shorts, live or embed address, on any host that serves the site's paths,
// or a bare video ID; empty for anything else.
QString videoIdOfAddress(const QString& text);

enum class ExportFormat { FreeTube, Csv, AddressList };
// By the name's extension: .db, .csv or .txt.
std::optional<ExportFormat> exportFormatOf(const QString& fileName);
// One line: the category as a FreeTube play list, `nowMs` its time.
QByteArray writeFreeTube(const QString& name, const QList<VideoRow>& rows, qint64 nowMs);
// The takeout's play-list form: "Video ID,Playlist Video Creation Timestamp",
// a row a video stamped a second apart up to `nowMs`, LF. The form keeps the
// list's name in the file's name (FileChoices::listExportName).
QByteArray writeCsv(const QList<VideoRow>& rows, qint64 nowMs);
// One watch address a line, LF, as FreeTube's and LibreTube's lists of URLs.
QByteArray writeAddressList(const QList<VideoRow>& rows, const SiteAddress& site);

// What an import adds to a category holding `existingIds`: each video once,
// in file order; the rest counted as there already.
struct Merge
{
    QList<ListEntry> fresh;
    int already = 0;
};
Merge merge(const QStringList& existingIds, const QList<ListEntry>& entries);

// Where an import's entries go. A file of one list, or of none named, goes
// whole to `selected`. Of several, each list goes to the category of its
// name: one of `categories` whose name is the same trimmed, else a new one;
// a list whose name no category can have (blank, too long, or one whose
// file would be category.lst), or that names a category keeping no list
// file of its own, goes to `selected`. Lists that land in one
// category are one destination; in the order they first appear.
struct Destination
{
    QString category;
    bool isNew = false; // not among `categories`: made when it gets rows
    QList<ListEntry> entries;
};
QList<Destination> destinations(const ListFile& file, const QString& selected, const QStringList& categories);

} // namespace ListFormats
