#include "search/siteaddress.h"

#include "app/deploysettings.h"

SiteAddress::SiteAddress(const DeploySettings& settings)
    : SiteAddress(settings.siteHost, settings.siteDomain, settings.apiHost)
{
}

SiteAddress::SiteAddress(const QString& host, const QString& domain, const QString& apiHost)
    : m_host(host), m_domain(domain), m_apiHost(apiHost)
{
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

QString SiteAddress::apiVideoIdOnly(const QString& videoId, const QString& apiKey) const
{
    return QStringLiteral("https://") + m_apiHost + QStringLiteral("/youtube/v3/videos?part=id&id=") + videoId +
           QStringLiteral("&key=") + apiKey;
}
