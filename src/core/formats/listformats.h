#pragma once

#include "formats/importsummary.h"
#include "config/playlistfile.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Play lists to and from other apps' files: FreeTube's play-list database
// and the site's takeout CSV in, FreeTube's database and a plain CSV out.
struct ListEntry
{
    VideoRow row;  // only the video ID when the file names no more
    QString where; // "3 行目", for the summary
};

struct ListFile
{
    enum class Format { None, FreeTube, TakeoutCsv };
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
};

namespace ListFormats {

// Told apart by content, not by the file's name.
ListFile read(const QByteArray& bytes);

// 11 letters, digits, "-" or "_".
bool isVideoId(const QString& text);
// FreeTube's length: a number of seconds, or a text "253", "4:13", "1:02:03";
// whole seconds as digits (held at kLongestLength), or empty when it is neither.
QString secondsOf(const QJsonValue& length);

enum class ExportFormat { FreeTube, Csv };
// By the name's extension: .db or .csv.
std::optional<ExportFormat> exportFormatOf(const QString& fileName);
// One line: the category as a FreeTube play list, `nowMs` its time.
QByteArray writeFreeTube(const QString& name, const QList<VideoRow>& rows, qint64 nowMs);
// "Video ID,Title,Channel,Channel ID,Seconds", UTF-8 with its byte-order mark, CR LF.
QByteArray writeCsv(const QList<VideoRow>& rows);

// What an import adds to a category holding `existingIds`: each video once,
// in file order; the rest counted as there already.
struct Merge
{
    QList<ListEntry> fresh;
    int already = 0;
};
Merge merge(const QStringList& existingIds, const QList<ListEntry>& entries);

} // namespace ListFormats
