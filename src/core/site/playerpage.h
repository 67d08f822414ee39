#pragma once

#include <QString>

#include <optional>

// The page of the program's own that encloses the site's embedded player:
// the site refuses an embed that no page encloses, and hears the player
// through its IFrame Player API only from such a page.
namespace PlayerPage {

// The page's own address (the program's identity), under which it is shown.
inline constexpr char kAddress[] = "https://io.github.pocoplay/player";
inline constexpr char kOrigin[] = "https://io.github.pocoplay";

// The video ID and start second of a player address as the rest of the
// program builds them ("…/embed/ID?rel=0&autoplay=1[&start=N]") on the site's
// host; none when the address is no player address of that host.
struct Embed
{
    QString videoId;
    int startSeconds = -1; // -1: from the start
};
std::optional<Embed> embedOf(const QString& address, const QString& siteHost);

// The iframe's address: the site's embed over https, with the API enabled
// and the enclosing page's origin.
QString iframeAddress(const QString& siteHost, const Embed& embed);

// The whole page: one iframe that fills it, the site's API script from the
// site's host, and the functions the window calls: pocoplayState() gives a
// JSON text {videoId, token, ready, state, error, currentTime, duration};
// pocoplaySeek(s, token) seeks through the API and is true when the API was
// ready and `token` is this page's (the document being replaced must not
// take a seek meant for the one that replaces it).
// pocoplayCall(name, token) does the same for the player's pauseVideo and
// playVideo. `volume` (0 to 100; -1: the player's own) is set on the player
// once it is ready; pocoplaySetVolume(v, token) changes it, for a player not
// yet ready too, and the report's `volume` is the player's getVolume.
// pocoplayLoad(id, start, token) hands the next row to the same player
// (loadVideoById, from `start` when it is 0 or more) and takes `token` as
// the page's mark from then on; false when the API is not ready, and the
// page must then be loaded anew. Till the new video's player speaks, the
// page reports it not ready, so no seek or call reaches the video before.
// Every report names the video the player plays and `token`, the pane's
// mark of this navigation, so an answer of the page before (or of another
// video, once a page loads another one into its player) is told apart.
QString html(const QString& siteHost, const Embed& embed, const QString& token, int volume = -1);

// The script that runs pocoplayLoad for `embed` and `token` in a shown
// page: its result is true when the page took the row.
QString loadScript(const Embed& embed, const QString& token);

} // namespace PlayerPage
