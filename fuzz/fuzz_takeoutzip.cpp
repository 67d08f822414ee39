// The takeout's zip archive through libarchive, within its limits.
#include "fuzzsupport.h"

#include "base/zipentries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    constexpr qint64 kEntry = 64 * 1024, kTotal = 256 * 1024;
    QString error;
    const auto entries = ZipEntries::read(bytes, &error, kEntry, kTotal);
    if (!entries)
        return 0;
    qint64 total = 0;
    for (const ZipEntries::Entry& e : *entries) {
        FUZZ_CHECK(e.data.size() <= kEntry);
        total += e.data.size();
    }
    FUZZ_CHECK(total <= kTotal);
    return 0;
}
