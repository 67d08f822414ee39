#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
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
// ones (a takeout also holds the user's uploads) are passed over, and
// reading stops once `maxTotalBytes` were unpacked (what was passed over
// counted too), so a small archive that unpacks to gigabytes can fill
// neither the memory nor the time. None when the bytes are no archive
// libarchive can read; `error` then says why. A damaged archive gives what
// could be read, and `error` says what could not, as it says when reading
// stopped at the total.
std::optional<QList<Entry>> read(const QByteArray& bytes, QString* error = nullptr,
                                 qint64 maxEntryBytes = 32 * 1024 * 1024,
                                 qint64 maxTotalBytes = 64 * 1024 * 1024);

// The same files handed to `take` one at a time and let go after it, so only
// one is ever held; only those whose name `wanted` accepts are unpacked at
// all. False when the bytes are no archive (`error` says why).
bool forEach(const QByteArray& bytes, QString* error, qint64 maxEntryBytes, qint64 maxTotalBytes,
             const std::function<bool(const QString& name)>& wanted, const std::function<void(Entry&)>& take);

} // namespace ZipEntries
