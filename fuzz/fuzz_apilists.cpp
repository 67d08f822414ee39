// The Data API's playlistItems and videos replies as the site play-list add
// reads them, and the play-list address the user types.
#include "fuzzsupport.h"

#include "formats/listformats.h"
#include "formats/sitelists.h"
#include "site/siteaddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = fuzz::text(data, size);
    // Every page answered with this reply: the walk ends, and only valid
    // IDs come out of it.
    int calls = 0;
    const SiteAddress site(QStringLiteral("h"), QStringLiteral("h"), QStringLiteral("api"));
    const ListFile list = SiteLists::readPlaylist(QStringLiteral("PLfuzz"), site, QStringLiteral("k"),
                                                  [&](const QString&) {
                                                      ++calls;
                                                      return reply;
                                                  });
    FUZZ_CHECK(calls <= 2);
    FUZZ_CHECK(list.error.isEmpty() == SiteLists::readPlaylistItems(reply).has_value());
    for (const ListEntry& e : list.entries)
        FUZZ_CHECK(ListFormats::isVideoId(e.row.videoId));
    if (const auto videos = SiteLists::readVideos(reply)) {
        for (auto it = videos->cbegin(); it != videos->cend(); ++it) {
            FUZZ_CHECK(ListFormats::isVideoId(it.key()) && it.value().videoId == it.key());
            for (const QChar ch : it.value().title + it.value().channelName + it.value().channelId)
                FUZZ_CHECK(ch.unicode() >= 0x20);
            for (const QChar ch : it.value().duration)
                FUZZ_CHECK(ch.isDigit());
        }
    }
    // What goes into the request's address is a plain ID: nothing of the
    // typed text can add a parameter.
    if (const auto id = SiteLists::playlistIdOf(reply.left(2000))) {
        FUZZ_CHECK(SiteLists::isPlaylistId(*id));
        FUZZ_CHECK(!id->contains(u'&') && !id->contains(u'=') && !id->contains(u'%'));
    }
    return 0;
}
