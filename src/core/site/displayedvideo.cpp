#include "site/displayedvideo.h"

#include "text/toolstd.h"

namespace DisplayedVideo {

std::optional<QString> videoId(const QString& address, const QString& domain, Pages pages)
{
    const QString a = address + u'&';
    if (!a.contains(domain))
        return std::nullopt;
    if (a.contains(QLatin1String("watch")) && a.contains(QLatin1String("v=")))
        return GetStrAfter(a, QStringLiteral("v="), QStringLiteral("&"), {}, {});
    if (pages == Pages::WatchOrEmbed && a.contains(QLatin1String("/embed/")) &&
        a.contains(QLatin1String("autoplay=1")))
        return GetStrAfter(a, QStringLiteral("embed/"), QStringLiteral("?"), {}, {});
    return std::nullopt;
}

} // namespace DisplayedVideo
