#pragma once

#include "formats/importsummary.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SiteAddress;

// Favourite channels to and from the files of the apps users come from: the
// site's OPML and takeout (CSV, its zip, the older JSON), NewPipe's JSON,
// FreeTube's databases, Invidious's JSON and OPML, and RSS readers' OPML.
struct ChannelEntry
{
    QString id;
    QString name;

    bool operator==(const ChannelEntry&) const = default;
};

struct ChannelFile
{
    enum class Format {
        None,
        Opml,
        NewPipe,
        TakeoutCsv,
        TakeoutZip,
        TakeoutJson,
        FreeTubeProfiles,
        FreeTubeChannels,
        Invidious
    };
    Format format = Format::None;
    QString error;                // not empty: nothing could be read, and why
    QList<ChannelEntry> channels; // in file order, repeats included
    ImportProblems problems;      // entries that could not be read
    QString stopped;              // not empty: why reading ended before the file did
};

namespace ChannelFormats {

// Told apart by content, not by the file's name.
ChannelFile read(const QByteArray& bytes);

// "UC" and 22 letters, digits, "-" or "_", as the site gives them.
bool isChannelId(const QString& text);
// The channel of a "/channel/UC…" address, or empty.
QString channelOfAddress(const QString& address);

enum class ExportFormat { Opml, NewPipe, FreeTube };
// By the name's extension: .opml or .xml, .json, .db.
std::optional<ExportFormat> exportFormatOf(const QString& fileName);
QByteArray write(ExportFormat format, const QList<ChannelEntry>& channels, const SiteAddress& site);
QByteArray writeOpml(const QList<ChannelEntry>& channels, const SiteAddress& site);
QByteArray writeNewPipe(const QList<ChannelEntry>& channels, const SiteAddress& site);
QByteArray writeFreeTube(const QList<ChannelEntry>& channels);

// What an import adds to a list holding `existingIds`: each channel once,
// in file order; those the list held counted as there already, each once
// however often the file names it.
struct Merge
{
    QList<ChannelEntry> added;
    ImportCounts counts;
};
Merge merge(const QStringList& existingIds, const ChannelFile& file);

} // namespace ChannelFormats
