#include "site/siteaddress.h"

#include "config/deploysettings.h"

#include <QUrl>

SiteAddress::SiteAddress(const DeploySettings& settings)
    : SiteAddress(settings.siteHost, settings.siteDomain, settings.apiHost, settings.siteImageHost)
{
}

SiteAddress::SiteAddress(const QString& host, const QString& domain, const QString& apiHost,
                         const QString& imageHost)
    : m_host(host), m_domain(domain), m_apiHost(apiHost), m_imageHost(imageHost)
{
}

QString SiteAddress::videoPicture(const QString& videoId) const
{
    if (m_imageHost.isEmpty())
        return {};
    // The ID goes in as one path segment, whatever a hand-edited list holds.
    return QStringLiteral("https://") + m_imageHost + QStringLiteral("/vi/") +
           QString::fromLatin1(QUrl::toPercentEncoding(videoId)) + QStringLiteral("/hqdefault.jpg");
}

QString SiteAddress::homePage() const
{
    return QStringLiteral("https://") + m_host;
}

QString SiteAddress::watchPage(const QString& videoId) const
{
    return QStringLiteral("https://") + m_host + QStringLiteral("/watch?v=") + videoId;
}

QString SiteAddress::embedPage(const QString& videoId, int startSeconds) const
{
    QString a = QStringLiteral("http://") + m_host + QStringLiteral("/embed/") + videoId +
                QStringLiteral("?rel=0&autoplay=1");
    if (startSeconds >= 0)
        a += QStringLiteral("&start=") + QString::number(startSeconds);
    return a;
}

QString SiteAddress::channelVideos(const QString& channelId) const
{
    return QStringLiteral("https://") + m_host + QStringLiteral("/channel/") + channelId +
           QStringLiteral("/videos");
}

QString SiteAddress::subscribePrompt(const QString& channelId) const
{
    return QStringLiteral("https://") + m_host + QStringLiteral("/channel/") + channelId +
           QStringLiteral("?sub_confirmation=1");
}

QString SiteAddress::channelFeed(const QString& channelId) const
{
    return QStringLiteral("https://") + m_host + QStringLiteral("/feeds/videos.xml?channel_id=") +
           channelId;
}

QString SiteAddress::apiSearch(const QString& query) const
{
    return QStringLiteral("https://") + m_apiHost + QStringLiteral("/youtube/v3/search?") + query;
}

QString SiteAddress::apiVideos(const QString& videoId, const QString& apiKey) const
{
    return QStringLiteral("https://") + m_apiHost +
           QStringLiteral("/youtube/v3/videos?part=id%2Csnippet%2CcontentDetails%2Cstatistics%2Cstatus&id=") +
           videoId + QStringLiteral("&key=") + apiKey;
}

QString SiteAddress::channelPage(const QString& channelId) const
{
    return QStringLiteral("https://") + m_host + QStringLiteral("/channel/") + channelId;
}

QString SiteAddress::apiVideosOf(const QStringList& videoIds, const QString& apiKey) const
{
    return QStringLiteral("https://") + m_apiHost + QStringLiteral("/youtube/v3/videos?part=snippet%2CcontentDetails&id=") +
           videoIds.join(QStringLiteral("%2C")) + QStringLiteral("&key=") + apiKey;
}

QString SiteAddress::apiPlaylistItems(const QString& playlistId, const QString& pageToken, const QString& apiKey) const
{
    QString a = QStringLiteral("https://") + m_apiHost +
                QStringLiteral("/youtube/v3/playlistItems?part=snippet%2CcontentDetails%2Cstatus&maxResults=50&playlistId=") +
                playlistId;
    if (!pageToken.isEmpty())
        a += QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(pageToken));
    return a + QStringLiteral("&key=") + apiKey;
}

QString SiteAddress::apiLatestUpload(const QString& uploadsListId, const QString& apiKey) const
{
    return QStringLiteral("https://") + m_apiHost +
           QStringLiteral("/youtube/v3/playlistItems?part=contentDetails&maxResults=1&playlistId=") + uploadsListId +
           QStringLiteral("&key=") + apiKey;
}

QString SiteAddress::apiVideoLengths(const QStringList& videoIds, const QString& apiKey) const
{
    // A real ID is letters, digits, "-" and "_", unchanged by the encoding;
    // an odd one from an odd reply stays inside its own parameter.
    QStringList ids;
    ids.reserve(videoIds.size());
    for (const QString& id : videoIds)
        ids << QString::fromLatin1(QUrl::toPercentEncoding(id));
    return QStringLiteral("https://") + m_apiHost + QStringLiteral("/youtube/v3/videos?part=contentDetails&id=") +
           ids.join(QStringLiteral("%2C")) + QStringLiteral("&key=") + apiKey;
}

QString SiteAddress::apiVideoIdOnly(const QString& videoId, const QString& apiKey) const
{
    return QStringLiteral("https://") + m_apiHost + QStringLiteral("/youtube/v3/videos?part=id&id=") + videoId +
           QStringLiteral("&key=") + apiKey;
}
