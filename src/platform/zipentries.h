#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The files inside a zip archive (the site's takeout), read with libarchive.
namespace ZipEntries {

struct Entry
{
    QString name; // path inside the archive, as stored
    QByteArray data;
};

// Whether the bytes begin as a zip archive does.
bool looksLikeZip(const QByteArray& bytes);

// Every regular file of at most `maxEntryBytes`, in archive order; larger
// ones (a takeout also holds the user's uploads) are passed over unread, and
// reading stops once `maxTotalBytes` were taken, so a small archive that
// unpacks to gigabytes cannot fill the memory. None when the bytes are no
// archive libarchive can read; `error` then says why. A damaged archive
// gives what could be read, and `error` says what could not.
std::optional<QList<Entry>> read(const QByteArray& bytes, QString* error = nullptr,
                                 qint64 maxEntryBytes = 32 * 1024 * 1024,
                                 qint64 maxTotalBytes = 64 * 1024 * 1024);

} // namespace ZipEntries
