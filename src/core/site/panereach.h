#pragma once

#include <QString>
#include <QStringList>

class QUrl;
struct DeploySettings;

// Which pages the browser pane loads itself: the video site's own hosts, the
// program's player page and the distributor's configured pages. The pane's
// engine gets no security updates and the site's sign-in refuses it, so
// every other page goes to the desktop's browser.
class PaneReach final
{
public:
    PaneReach() = default;
    explicit PaneReach(const DeploySettings& settings);

    // A page of the distributor's own (its landing page from the profile):
    // its host joins the reach.
    void addPage(const QString& address);

    // Loaded in the pane: the site's hosts, the configured pages' hosts, the
    // player page's, and the engine's own documents (about:, data:, blob:).
    bool inPane(const QUrl& url) const;
    // Worth handing to the desktop's browser: an http, https or mailto
    // address; anything else (file:, javascript:, an app's own scheme) is
    // only refused.
    static bool handedOut(const QUrl& url);

    const QStringList& hosts() const { return m_hosts; }

private:
    void addHost(const QString& host);
    QStringList m_hosts;
};
