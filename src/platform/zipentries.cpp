#include "platform/zipentries.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace ZipEntries {

bool looksLikeZip(const QByteArray& bytes)
{
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

std::optional<QList<Entry>> read(const QByteArray& bytes, QString* error, qint64 maxEntryBytes,
                                 qint64 maxTotalBytes)
{
    auto fail = [error](const char* why) -> std::optional<QList<Entry>> {
        if (error)
            *error = QString::fromUtf8(why ? why : "");
        return std::nullopt;
    };
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), &archive_read_free);
    if (!a)
        return fail("no memory");
    archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
        return fail(archive_error_string(a.get()));

    QList<Entry> entries;
    qint64 total = 0;
    archive_entry* entry = nullptr;
    int headers = 0;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) {
            // Nothing at all in what is no empty archive: it is broken.
            if (headers == 0 && !bytes.startsWith("PK\x05\x06"))
                return fail("no entry could be read");
            break;
        }
        ++headers;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            if (entries.isEmpty())
                return fail(archive_error_string(a.get()));
            fail(archive_error_string(a.get()));
            return entries;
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
        enum { Whole, Skipped, OverBudget } outcome = Whole;
        char buffer[16384];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer, sizeof buffer);
            if (n == 0)
                break;
            // A broken or encrypted member is passed over: others may be good.
            if (n < 0)
                fail(archive_error_string(a.get()));
            if (n < 0 || e.data.size() + n > maxEntryBytes) {
                outcome = Skipped;
                break;
            }
            if (total + e.data.size() + n > maxTotalBytes) {
                outcome = OverBudget;
                break;
            }
            e.data.append(buffer, n);
        }
        if (outcome == OverBudget)
            break;
        if (outcome == Skipped)
            continue;
        total += e.data.size();
        entries.append(std::move(e));
    }
    return entries;
}

} // namespace ZipEntries
