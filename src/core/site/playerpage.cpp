#include "site/playerpage.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace PlayerPage {

namespace {

QString htmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().replace(u'\'', QLatin1String("&#39;"));
}

// A JavaScript string literal that holds nothing but letters, digits, '-'
// and '_' as they are: no quote, no markup, no line end of the text can end
// the string or the script.
QString jsString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        if (plain)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    return out + u'"';
}

} // namespace

std::optional<Embed> embedOf(const QString& address, const QString& siteHost)
{
    const QUrl url(address);
    QString host = url.host();
    if (url.port() != -1)
        host += u':' + QString::number(url.port());
    const QString path = url.path();
    if (!url.isValid() || host.compare(siteHost, Qt::CaseInsensitive) != 0 ||
        !path.startsWith(QLatin1String("/embed/")))
        return std::nullopt;
    Embed e;
    e.videoId = path.mid(7);
    if (e.videoId.isEmpty() || e.videoId.contains(u'/'))
        return std::nullopt;
    bool ok = false;
    const int start = QUrlQuery(url).queryItemValue(QStringLiteral("start")).toInt(&ok);
    if (ok && start >= 0)
        e.startSeconds = start;
    return e;
}

QString iframeAddress(const QString& siteHost, const Embed& embed)
{
    // The ID goes in as one path segment, whatever it holds.
    QString address = QStringLiteral("https://") + siteHost + QStringLiteral("/embed/") +
                      QString::fromLatin1(QUrl::toPercentEncoding(embed.videoId)) +
                      QStringLiteral("?rel=0&autoplay=1&enablejsapi=1&origin=") + QLatin1String(kOrigin);
    if (embed.startSeconds >= 0)
        address += QStringLiteral("&start=") + QString::number(embed.startSeconds);
    return address;
}

QString html(const QString& siteHost, const Embed& embed, const QString& token, int volume)
{
    const QString api = QStringLiteral("https://") + siteHost + QStringLiteral("/iframe_api");
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>player</title>\n"
               "<style>html, body { margin: 0; height: 100%; overflow: hidden; background: #000; }\n"
               "iframe { display: block; border: 0; width: 100%; height: 100%; }</style></head>\n"
               "<body><iframe id=\"player\" src=\"%1\" referrerpolicy=\"strict-origin-when-cross-origin\"\n"
               " allow=\"autoplay; encrypted-media; fullscreen; picture-in-picture\" allowfullscreen></iframe>\n"
               "<script>\n"
               "var pocoplayReport = { videoId: %3, token: %4,\n"
               "  ready: false, state: null, error: 0, currentTime: -1, duration: -1, volume: -1,\n"
               "  autoplayBlocked: false };\n"
               "var pocoplayPlayer = null;\n"
               "var pocoplayVolume = %5;\n"
               "function onYouTubeIframeAPIReady() {\n"
               "  pocoplayPlayer = new YT.Player('player', { events: {\n"
               "    onReady: function (e) {\n"
               "      pocoplayReport.ready = true;\n"
               "      if (pocoplayVolume >= 0) e.target.setVolume(pocoplayVolume);\n"
               "    },\n"
               "    onStateChange: function (e) {\n"
               "      if (!pocoplayReport.ready && pocoplayVolume >= 0) e.target.setVolume(pocoplayVolume);\n"
               "      pocoplayReport.state = e.data; pocoplayReport.ready = true;\n"
               "      if (e.data === 1) pocoplayReport.autoplayBlocked = false;\n"
               "    },\n"
               "    onError: function (e) { pocoplayReport.error = e.data; },\n"
               "    onAutoplayBlocked: function () { pocoplayReport.autoplayBlocked = true; }\n"
               "  } });\n"
               "}\n"
               "function pocoplayState() {\n"
               "  var r = pocoplayReport;\n"
               "  if (pocoplayPlayer && r.ready) {\n"
               "    try { r.currentTime = pocoplayPlayer.getCurrentTime(); r.duration = pocoplayPlayer.getDuration(); }\n"
               "    catch (e) {}\n"
               "    try { var v = pocoplayPlayer.getVolume(); r.volume = typeof v === 'number' ? v : -1; }\n"
               "    catch (e) {}\n"
               "  }\n"
               "  return JSON.stringify(r);\n"
               "}\n"
               "function pocoplayCall(name, token) {\n"
               "  if (token !== pocoplayReport.token) return false;\n"
               "  if (!pocoplayPlayer || !pocoplayReport.ready) return false;\n"
               "  if (name === 'pauseVideo') pocoplayPlayer.pauseVideo();\n"
               "  else if (name === 'playVideo') pocoplayPlayer.playVideo();\n"
               "  else return false;\n"
               "  return true;\n"
               "}\n"
               "function pocoplaySetVolume(v, token) {\n"
               "  if (token !== pocoplayReport.token) return false;\n"
               "  pocoplayVolume = v;\n"
               "  if (!pocoplayPlayer || !pocoplayReport.ready) return false;\n"
               "  pocoplayPlayer.setVolume(v);\n"
               "  return true;\n"
               "}\n"
               "function pocoplayLoad(id, start, token) {\n"
               "  if (!pocoplayPlayer || !pocoplayReport.ready || typeof pocoplayPlayer.loadVideoById !== 'function')\n"
               "    return false;\n"
               "  pocoplayReport = { videoId: id, token: token,\n"
               "    ready: false, state: null, error: 0, currentTime: -1, duration: -1, volume: -1,\n"
               "    autoplayBlocked: false };\n"
               "  var o = { videoId: id };\n"
               "  if (start >= 0) o.startSeconds = start;\n"
               "  pocoplayPlayer.loadVideoById(o);\n"
               "  return true;\n"
               "}\n"
               "function pocoplaySeek(s, token) {\n"
               "  if (token !== pocoplayReport.token) return false;\n"
               "  if (!pocoplayPlayer || !pocoplayReport.ready) return false;\n"
               "  pocoplayPlayer.seekTo(s, true);\n"
               "  return true;\n"
               "}\n"
               "</script>\n"
               "<script src=\"%2\"></script>\n"
               "</body></html>\n")
        .arg(htmlEscaped(iframeAddress(siteHost, embed)), htmlEscaped(api), jsString(embed.videoId),
             jsString(token), QString::number(std::clamp(volume, -1, 100)));
}

QString loadScript(const Embed& embed, const QString& token)
{
    return QStringLiteral("typeof pocoplayLoad === 'function' && pocoplayLoad(%1, %2, %3)")
        .arg(jsString(embed.videoId))
        .arg(std::max(embed.startSeconds, -1))
        .arg(jsString(token));
}

} // namespace PlayerPage
