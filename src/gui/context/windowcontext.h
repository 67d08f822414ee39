#pragma once

#include "config/deploysettings.h"
#include "rules/stepgate.h"
#include "config/settingsfile.h"
#include "site/searchquota.h"
#include "site/siteaddress.h"

#include <QString>

#include <memory>

class RequestService;

// What the whole window shares: the deployment settings and the site's
// addresses made from them, the two HTTP clients, the stop request every
// long step tests, the API key drawn for the run and the distributor's
// profile. The main window owns it and lends it to the areas by reference.
class WindowContext final
{
public:
    explicit WindowContext(const DeploySettings& deploy);
    ~WindowContext();
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    const DeploySettings& deploy() const { return m_deploy; }
    const SiteAddress& site() const { return m_site; }

    // The clients, each on a thread of its own: the window waits for their
    // answers in the event loop. Tests put clients with shorter time-outs
    // in their place.
    std::unique_ptr<RequestService> IdHTTPG; // http and https, the browser's user agent
    std::unique_ptr<RequestService> IdHTTP2; // plain http only, the maker's services
    // What may start now, for every button, key, desktop call and held offer.
    StepGate gate;

    // The shared stop request: set by the stop button and a page wait that
    // cannot start; cleared when a search or playback starts, and when
    // playback ends (a stop belongs to the playback it ended). A close stops
    // every step through the gate instead.
    bool CancelF = false;
    QString mstrGApiKey;
    // Every key the user entered, as the search goes through them, with
    // what each has searched today.
    SearchKeys searchKeys;
    // The program's own switches from etc/config.ini, read at start.
    AppSettings settings;

    // The distributor profile's fields.
    int mintAFmode = 0;
    QString mstrAfCode;
    QString mstrChId;
    QString mstrLPURL;

private:
    DeploySettings m_deploy;
    SiteAddress m_site;
};
