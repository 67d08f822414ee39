// The favourite channels' import: every format, told apart by content (zip
// archives included), and the exports read back.
#include "fuzzsupport.h"

#include "formats/channelformats.h"
#include "site/siteaddress.h"

#include <QByteArray>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ChannelFile file = ChannelFormats::read(bytes);
    if (!file.error.isEmpty()) {
        FUZZ_CHECK(file.channels.isEmpty());
        return 0;
    }
    // Whatever the file held, a row of channel.lst stays one row.
    for (const ChannelEntry& c : file.channels) {
        FUZZ_CHECK(ChannelFormats::isChannelId(c.id));
        for (const QChar ch : c.name)
            FUZZ_CHECK(ch.unicode() >= 0x20);
    }
    FUZZ_CHECK(file.problems.count >= 0);
    FUZZ_CHECK((file.problems.count == 0) == file.problems.first.isEmpty());

    // Into an empty list: every channel the file names, once, and none there already.
    const ChannelFormats::Merge m = ChannelFormats::merge({}, file);
    QSet<QString> named;
    for (const ChannelEntry& c : file.channels)
        named.insert(c.id);
    FUZZ_CHECK(m.counts.already == 0);
    FUZZ_CHECK(m.counts.added == named.size());
    QSet<QString> ids;
    for (const ChannelEntry& c : m.added)
        ids.insert(c.id);
    FUZZ_CHECK(ids.size() == m.added.size());

    const SiteAddress site(QStringLiteral("www.youtube.com"), QStringLiteral("youtube.com"), QStringLiteral("api"));
    for (auto format : {ChannelFormats::ExportFormat::Opml, ChannelFormats::ExportFormat::NewPipe,
                        ChannelFormats::ExportFormat::FreeTube}) {
        const ChannelFile back = ChannelFormats::read(ChannelFormats::write(format, m.added, site));
        if (m.added.isEmpty())
            continue;
        FUZZ_CHECK(back.error.isEmpty());
        FUZZ_CHECK(back.channels == m.added);
    }
    return 0;
}
