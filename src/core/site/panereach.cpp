#include "site/panereach.h"

#include "config/deploysettings.h"
#include "site/playerpage.h"

#include <QUrl>

namespace {

// Hosts compare without case and without a trailing dot; a port given in
// the settings (the test service's) is not part of the host.
QString plainHost(QString host)
{
    host = host.trimmed().toLower();
    while (host.endsWith(u'.'))
        host.chop(1);
    return host;
}

QString hostOfSetting(const QString& value)
{
    // A host as the settings write it ("www.example.com", "127.0.0.1:8443")
    // or a whole address.
    const QUrl asAddress(value.contains(QLatin1String("://")) ? value : QStringLiteral("https://") + value);
    return plainHost(asAddress.host());
}

} // namespace

PaneReach::PaneReach(const DeploySettings& s)
{
    addHost(hostOfSetting(s.siteHost));
    const QString domain = hostOfSetting(s.siteDomain);
    if (!domain.isEmpty()) {
        // The site's own pages move between these: the mobile pages, the
        // cookie consent page, the short links.
        for (const char* prefix : {"", "www.", "m.", "consent."})
            addHost(QLatin1String(prefix) + domain);
        if (domain == u"youtube.com")
            addHost(QStringLiteral("youtu.be"));
    }
    addHost(hostOfSetting(QLatin1String(PlayerPage::kOrigin)));
    for (const QString* page : {&s.downloadServiceUrl, &s.adLinkUrl, &s.affiliateBaseUrl, &s.updateFolderUrl})
        addPage(*page);
}

void PaneReach::addPage(const QString& address)
{
    const QUrl url(address.trimmed());
    if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https"))
        addHost(plainHost(url.host()));
}

void PaneReach::addHost(const QString& host)
{
    if (!host.isEmpty() && !m_hosts.contains(host))
        m_hosts.append(host);
}

bool PaneReach::inPane(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"about" || scheme == u"data" || scheme == u"blob")
        return true;
    if (scheme != u"http" && scheme != u"https")
        return false;
    return m_hosts.contains(plainHost(url.host()));
}

bool PaneReach::handedOut(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return true;
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}
