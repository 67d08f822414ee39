#include "context/windowcontext.h"

#include "base/requestservice.h"

namespace {
const char kUserAgentG[] =
    "Mozilla/5.0 (Windows NT 6.4; WOW64; Trident/7.0; .NET4.0E; .NET4.0C; rv:11.0) like Gecko";
const char kUserAgent2[] = "zebrik";
} // namespace

WindowContext::WindowContext(const DeploySettings& deploy) : m_deploy(deploy), m_site(m_deploy)
{
    HttpClient::Options g;
    g.userAgent = kUserAgentG;
    g.extraCaFile = m_deploy.extraCaFile;
    IdHTTPG = std::make_unique<RequestService>(g);
    HttpClient::Options two;
    two.userAgent = kUserAgent2;
    two.allowHttps = false;
    IdHTTP2 = std::make_unique<RequestService>(two);
}

WindowContext::~WindowContext() = default;
