#pragma once

#include <QString>
#include <QStringList>

struct DeploySettings;

// Every address of the video site and its Data API, built in one place from
// the deployment settings by plain concatenation.
class SiteAddress final
{
public:
    SiteAddress() = default;
    explicit SiteAddress(const DeploySettings& settings);
    SiteAddress(const QString& host, const QString& domain, const QString& apiHost,
                const QString& imageHost = {});

    const QString& host() const { return m_host; }
    // Looked for in the browser pane's address to tell the site's own pages.
    const QString& domain() const { return m_domain; }
    const QString& apiHost() const { return m_apiHost; }

    QString homePage() const;
    QString watchPage(const QString& videoId) const;
    // The video's picture on the picture host; empty without that host.
    QString videoPicture(const QString& videoId) const;
    // The embedded player, starting by itself; startSeconds < 0: from the start.
    QString embedPage(const QString& videoId, int startSeconds = -1) const;
    QString channelVideos(const QString& channelId) const;
    QString subscribePrompt(const QString& channelId) const;
    QString channelFeed(const QString& channelId) const;
    // The channel's own page, as other apps name a channel.
    QString channelPage(const QString& channelId) const;
    // `query` is the parameter text after the question mark.
    QString apiSearch(const QString& query) const;
    QString apiVideos(const QString& videoId, const QString& apiKey) const;
    // Up to 50 videos at once, with what a play list row needs.
    QString apiVideosOf(const QStringList& videoIds, const QString& apiKey) const;
    // One page of 50 entries of a site play list; an empty token: the first.
    // The IDs and the key must be checked by the caller; the token is encoded here.
    QString apiPlaylistItems(const QString& playlistId, const QString& pageToken, const QString& apiKey) const;
    // The newest entry of a channel's uploads list (one unit of quota); the
    // list's ID is the channel's with "UU" for its "UC".
    QString apiLatestUpload(const QString& uploadsListId, const QString& apiKey) const;
    // The lengths of up to 50 videos (part=contentDetails, one unit of
    // quota); each ID is encoded here.
    QString apiVideoLengths(const QStringList& videoIds, const QString& apiKey) const;
    // The cheapest videos request (part=id, one unit of quota), to check a key.
    QString apiVideoIdOnly(const QString& videoId, const QString& apiKey) const;

private:
    QString m_host;
    QString m_domain;
    QString m_apiHost;
    QString m_imageHost;
};
