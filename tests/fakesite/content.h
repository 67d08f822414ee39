#pragma once

// The test service's built-in answers: pages of the video site, the Data API,
// the channel feeds, and the maker's, affiliate and download pages.

#include "fakesite.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace FakeContent {

inline constexpr char kWarmupPath[] = "/warmup";
inline constexpr char kUsageReportPath[] = "/pocoplay/hozon/uselog.php";
inline constexpr char kAdImagePath[] = "/pocoplay/ad/adimg.gif";
inline constexpr char kAdLinkPath[] = "/pocoplay/ad/link.html";
inline constexpr char kUpdateListPath[] = "/pocoplay/up/uplist.html";
inline constexpr char kUpdateFolderPath[] = "/pocoplay/up/";
inline constexpr char kAffiliateBasePath[] = "/affiliate";
inline constexpr char kAffiliateItemNumber[] = "4649";
inline constexpr char kDownloadPath[] = "/download/";
inline constexpr char kLandingPath[] = "/lp/";

struct Response
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
};

// `siteHost` is the host (with port) that addresses in the answer name.
Response respond(const FakeRequest& request, const QString& siteHost);

// The API's refusals of a spent day's searches ("Search Queries per day")
// and of a rate limit of a minute, as it writes them today.
Response searchesSpent();
Response rateLimited();

QByteArray adImage();
QString updateListText();
QByteArray reasonPhrase(int status);

} // namespace FakeContent
