#include "base/zipentries.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace ZipEntries {

bool looksLikeZip(const QByteArray& bytes)
{
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

bool forEach(const QByteArray& bytes, QString* error, qint64 maxEntryBytes, qint64 maxTotalBytes,
             const std::function<bool(const QString& name)>& wanted, const std::function<void(Entry&)>& take)
{
    auto say = [error](const char* why) {
        if (error)
            *error = QString::fromUtf8(why ? why : "");
    };
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), &archive_read_free);
    if (!a) {
        say("no memory");
        return false;
    }
    archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK) {
        say(archive_error_string(a.get()));
        return false;
    }

    qint64 unpacked = 0; // everything inflated, what was passed over included
    int taken = 0;
    archive_entry* entry = nullptr;
    int headers = 0;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) {
            // Nothing at all in what is no empty archive: it is broken.
            if (headers == 0 && !bytes.startsWith("PK\x05\x06")) {
                say("no entry could be read");
                return false;
            }
            break;
        }
        ++headers;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            say(archive_error_string(a.get()));
            return taken > 0;
        }
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        // The stored size when the archive knows it; the data is counted as
        // it comes in any case, since a size can lie.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maxEntryBytes)
            continue;
        Entry e;
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* raw = utf8 ? utf8 : archive_entry_pathname(entry);
        e.name = QString::fromUtf8(raw ? raw : "");
        if (wanted && !wanted(e.name))
            continue;
        enum { Whole, Skipped, OverBudget } outcome = Whole;
        char buffer[16384];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer, sizeof buffer);
            if (n == 0)
                break;
            // A broken or encrypted member is passed over: others may be good.
            if (n < 0) {
                say(archive_error_string(a.get()));
                outcome = Skipped;
                break;
            }
            unpacked += n;
            if (unpacked > maxTotalBytes) {
                outcome = OverBudget;
                break;
            }
            if (e.data.size() + n > maxEntryBytes) {
                outcome = Skipped;
                break;
            }
            e.data.append(buffer, n);
        }
        if (outcome == OverBudget) {
            say("the archive unpacks to more than may be read");
            break;
        }
        if (outcome == Skipped)
            continue;
        ++taken;
        take(e);
    }
    return true;
}

std::optional<QList<Entry>> read(const QByteArray& bytes, QString* error, qint64 maxEntryBytes,
                                 qint64 maxTotalBytes)
{
    QList<Entry> entries;
    if (!forEach(bytes, error, maxEntryBytes, maxTotalBytes, {},
                 [&entries](Entry& e) { entries.append(std::move(e)); }))
        return std::nullopt;
    return entries;
}

} // namespace ZipEntries
