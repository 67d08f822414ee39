#pragma once

#include <QString>

#include <optional>

// Which video of the site the browser pane shows, read from its address.
namespace DisplayedVideo {

enum class Pages { WatchOrEmbed, WatchOnly };

// The address gets one "&" appended; then a watch page (domain, "watch" and
// "v=" in it) gives the text after the first "v=" up to the next "&", and
// an embedded player page (domain, "/embed/" and "autoplay=1") the text after
// "embed/" up to the next "?". Anything else is no video.
std::optional<QString> videoId(const QString& address, const QString& domain,
                               Pages pages = Pages::WatchOrEmbed);

} // namespace DisplayedVideo
