#pragma once

#include "formats/listformats.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class SiteAddress;

// A play list of the site read through the Data API: its playlistItems
// pages, then the videos request for titles, channels and lengths, 50 IDs a
// request each.
namespace SiteLists {

// The list of "…/playlist?list=…", of a watch address carrying "&list=", or
// a list ID given alone; none for anything else.
std::optional<QString> playlistIdOf(const QString& address);
bool isPlaylistId(const QString& text);

// More pages than the site's largest list (5,000 videos, 100 pages) can need.
inline constexpr int kMaxPages = 200;

struct PlaylistItem
{
    QString itemId; // the entry's own ID; empty when the reply names none
    QString videoId;
    bool available = true; // false: deleted or private
};
struct PlaylistPage
{
    QList<PlaylistItem> items;
    QString nextPageToken;
};
// None when the reply is not a playlistItems reply.
std::optional<PlaylistPage> readPlaylistItems(const QString& reply);
// The videos of a videos reply by ID: title, channel, length. None when the
// reply is not a videos reply.
std::optional<QHash<QString, VideoRow>> readVideos(const QString& reply);

// A blocking GET that raises AppError when the request fails; an HttpError
// with the reply's body, where the API says why it refused (quota, key).
using Get = std::function<QString(const QString& url)>;

// Every entry of the list, in its order; deleted and private ones are
// problems. `error` set when the first page failed or its reply was not one.
// A later page that fails, a server that repeats a page, or kMaxPages
// reached ends the walk: the entries read so far are kept, and `stopped`
// says why.
ListFile readPlaylist(const QString& playlistId, const SiteAddress& site, const QString& apiKey, const Get& get);

struct Filled
{
    QString error;        // the first request failed: nothing was filled
    QList<VideoRow> rows; // the entries the reply held, in their order
    ImportProblems problems;
    QString stopped = {}; // a later request failed: the rows so far, and why
};
Filled fillDetails(const QList<ListEntry>& entries, const SiteAddress& site, const QString& apiKey, const Get& get);

} // namespace SiteLists
