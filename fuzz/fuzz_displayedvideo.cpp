// Which video an address shows: the address, a line feed, the site's domain.
#include "fuzzsupport.h"

#include "site/displayedvideo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList p = fuzz::parts(fuzz::text(data, size), 2);
    const QString& address = p.at(0);
    for (auto pages : {DisplayedVideo::Pages::WatchOrEmbed, DisplayedVideo::Pages::WatchOnly}) {
        const std::optional<QString> id = DisplayedVideo::videoId(address, p.at(1), pages);
        if (id)
            FUZZ_CHECK((address + u'&').contains(*id));
    }
    return 0;
}
