#include "content.h"

#include "catalog.h"

#include <QCryptographicHash>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace FakeContent {

namespace {

// ---- text escapes ---------------------------------------------------------

QString htmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray jsonEscaped(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size() + 8);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20)
                out += "\\u00" + QByteArray::number(c, 16).rightJustified(2, '0');
            else
                out += ch;
        }
    }
    return out;
}

// A script literal that cannot close its <script> element.
QByteArray jsString(const QString& text)
{
    QByteArray s = '"' + jsonEscaped(text) + '"';
    s.replace('<', "\\u003c");
    return s;
}

// The Data API's layout: two blanks of indent per level, one blank after each
// colon, empty containers as [] and {}.
class JsonWriter final
{
public:
    JsonWriter() { m_out.reserve(4096); }

    void beginObject(const char* key = nullptr) { open(key, '{'); }
    void endObject() { close('}'); }
    void beginArray(const char* key = nullptr) { open(key, '['); }
    void endArray() { close(']'); }
    void string(const char* key, const QString& value)
    {
        item(key);
        m_out += '"' + jsonEscaped(value) + '"';
    }
    void number(const char* key, qint64 value)
    {
        item(key);
        m_out += QByteArray::number(value);
    }
    void boolean(const char* key, bool value)
    {
        item(key);
        m_out += value ? "true" : "false";
    }
    QByteArray result() const { return m_out + '\n'; }

private:
    void item(const char* key)
    {
        if (!m_counts.isEmpty()) {
            m_out += m_counts.last()++ ? ",\n" : "\n";
            m_out += QByteArray(2 * m_counts.size(), ' ');
        }
        if (key)
            m_out += '"' + QByteArray(key) + "\": ";
    }
    void open(const char* key, char bracket)
    {
        item(key);
        m_out += bracket;
        m_counts.append(0);
    }
    void close(char bracket)
    {
        const int count = m_counts.takeLast();
        if (count) {
            m_out += '\n';
            m_out += QByteArray(2 * m_counts.size(), ' ');
        }
        m_out += bracket;
    }

    QByteArray m_out;
    QList<int> m_counts;
};

QString apiTime(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString feedTime(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss+00:00"));
}

QString etagOf(const QByteArray& seed)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(seed, QCryptographicHash::Md5)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// ---- answers --------------------------------------------------------------

Response html(const QByteArray& body, int status = 200)
{
    Response r;
    r.status = status;
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    r.body = body;
    return r;
}

Response text(const QByteArray& body, const QByteArray& type = "text/plain; charset=utf-8")
{
    Response r;
    r.headers = {{"Content-Type", type}};
    r.body = body;
    return r;
}

// Every page tells a test that its scripts ran: #ran says "yes".
QByteArray page(const QString& title, const QString& body, const QString& script = {})
{
    QString s =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>%1</title>\n</head>\n<body>\n%2\n<p id=\"ran\">no</p>\n"
                       "<script>document.getElementById('ran').textContent = 'yes';"
                       " window.fakesiteRan = true;</script>\n")
            .arg(htmlEscaped(title), body);
    if (!script.isEmpty())
        s += QStringLiteral("<script>\n%1\n</script>\n").arg(script);
    s += QStringLiteral("</body>\n</html>\n");
    return s.toUtf8();
}

Response notFound(const QString& what)
{
    return html(page(QStringLiteral("404 Not Found"),
                     QStringLiteral("<h1 id=\"error\">404</h1>\n<p>%1</p>").arg(htmlEscaped(what))),
                404);
}

QString videoLinks(const QList<int>& indexes, int limit)
{
    const Catalog& catalog = Catalog::instance();
    QString list = QStringLiteral("<ul id=\"videos\">\n");
    for (int i = 0; i < indexes.size() && i < limit; ++i) {
        const FakeVideo& v = catalog.videos().at(indexes.at(i)).video;
        list += QStringLiteral("<li><a href=\"/watch?v=%1\">%2</a></li>\n")
                    .arg(htmlEscaped(v.id), htmlEscaped(v.title));
    }
    return list + QStringLiteral("</ul>");
}

Response homePage()
{
    const Catalog& catalog = Catalog::instance();
    QList<int> some;
    for (int i = 0; i < catalog.videos().size() && some.size() < 14; ++i)
        some.append(i);
    Response r =
        html(page(QStringLiteral("FakeTube"),
                  QStringLiteral("<h1 id=\"site\">FakeTube</h1>\n%1").arg(videoLinks(some, 14))));
    r.headers.emplaceBack("Set-Cookie", "VISITOR_INFO1_LIVE=fakesite; Path=/");
    return r;
}

Response watchPage(const FakeRequest& request)
{
    const QString id = request.query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    if (id.isEmpty())
        return notFound(QStringLiteral("no video named"));
    const Catalog& catalog = Catalog::instance();
    const CatalogVideo* v = catalog.video(id);
    // The push button changes the address without loading, as the real site does
    // when it moves to the next video.
    QString next = catalog.videos().first().video.id;
    if (v) {
        const qsizetype at = v - catalog.videos().constData();
        next = catalog.videos().at((at + 1) % catalog.videos().size()).video.id;
    }
    const QString title = v ? v->video.title : QStringLiteral("この動画は再生できません");
    QString body = QStringLiteral("<h1 id=\"title\">%1</h1>\n<p id=\"video\">%2</p>\n")
                       .arg(htmlEscaped(title), htmlEscaped(id));
    if (v) {
        body += QStringLiteral("<p id=\"channel\"><a href=\"/channel/%1/videos\">%2</a></p>\n"
                               "<p id=\"duration\">%3</p>\n")
                    .arg(htmlEscaped(v->video.channelId), htmlEscaped(v->video.channelTitle),
                         v->video.duration);
    }
    body += QStringLiteral("<button id=\"push\" type=\"button\">次の動画</button>");
    const QString script =
        QStringLiteral("document.getElementById('push').addEventListener('click', function () {\n"
                       "  history.pushState({}, '', '/watch?v=' + %1);\n"
                       "  document.getElementById('video').textContent = %1;\n"
                       "});")
            .arg(QString::fromUtf8(jsString(next)));
    Response r = html(page(title + QStringLiteral(" - FakeTube"), body, script));
    r.headers.emplaceBack("Set-Cookie", "YSC=fakesite-watch; Path=/");
    return r;
}

// How the stand-in player behaves for a video: IDs "fsPlayEndNN" end after
// NN seconds, "fsPlayErrNN" fail with the error 100 + NN (00: 100, 01: 101,
// 50: 150, 52: 152, 53: 153), "fsPlayBadId" with the error 2 (an ID the
// player cannot take), "fsPlaySilnt" never says a word, "fsPlayPausNN"
// pauses by itself NN seconds in (00: stands paused from the start) until the page asks it
// to play, "fsPlayBlckd" is refused autoplay (it stands unstarted and says
// so through onAutoplayBlocked until the page asks it to play); every other
// video plays on. Each pauses and plays when asked.
QByteArray playerBehaviour(const QString& id, qint64 seconds)
{
    const int n = id.right(2).toInt();
    if (id.startsWith(u"fsPlayEnd"))
        return "{\"kind\": \"ends\", \"seconds\": " + QByteArray::number(n) + "}";
    if (id.startsWith(u"fsPlayErr"))
        return "{\"kind\": \"error\", \"code\": " + QByteArray::number(100 + n) + "}";
    if (id == u"fsPlayBadId")
        return "{\"kind\": \"error\", \"code\": 2}";
    if (id == u"fsPlaySilnt")
        return "{\"kind\": \"silent\"}";
    if (id == u"fsPlayBlckd")
        return "{\"kind\": \"blocked\", \"seconds\": 600}";
    if (id.startsWith(u"fsPlayPaus"))
        return "{\"kind\": \"pauses\", \"at\": " + QByteArray::number(n) + ", \"seconds\": 600}";
    return "{\"kind\": \"plays\", \"seconds\": " + QByteArray::number(seconds > 0 ? seconds : 600) + "}";
}

Response embedPage(const FakeRequest& request, const QString& id)
{
    const QString autoplay =
        request.query.queryItemValue(QStringLiteral("autoplay"), QUrl::FullyDecoded);
    const QString start = request.query.queryItemValue(QStringLiteral("start"), QUrl::FullyDecoded);
    const QString api = request.query.queryItemValue(QStringLiteral("enablejsapi"), QUrl::FullyDecoded);
    const QString referer = QString::fromUtf8(request.header("Referer"));
    const CatalogVideo* v = Catalog::instance().video(id);
    QString body =
        QStringLiteral(
            "<h1 id=\"title\">%1</h1>\n<p id=\"video\">%2</p>\n<p id=\"autoplay\">%3</p>\n"
            "<p id=\"start\">%4</p>\n<p id=\"referer\">%5</p>\n<p id=\"playing\">no</p>\n"
            "<p id=\"time\">%6</p>\n<p id=\"seeks\">0</p>\n<p id=\"volume\">100</p>")
            .arg(htmlEscaped(v ? v->video.title : QString()), htmlEscaped(id),
                 htmlEscaped(autoplay), htmlEscaped(start), htmlEscaped(referer),
                 QString::number(start.toLongLong()));
    // A stand-in for the player: with autoplay=1 it counts seconds from start.
    // With enablejsapi=1 it speaks to the page above it through the stand-in
    // of the API script (/iframe_api), once that page listens. What it plays
    // is set up from the page's player data; for loadVideoById the page above
    // hands it the next video's page, and it switches in place, keeping its
    // document as the site's player does.
    body += QStringLiteral("\n<script type=\"application/json\" id=\"playerData\">"
                           "{\"id\": %1, \"autoplay\": %2, \"start\": %3, \"behaviour\": %4, \"api\": %5}</script>")
                .arg(QString::fromUtf8(jsString(id)), QString::fromUtf8(jsString(autoplay)),
                     QString::number(start.toLongLong()),
                     QString::fromUtf8(playerBehaviour(id, v ? v->video.seconds : 0)),
                     QString::fromUtf8(jsString(api)));
    const QString script = QStringLiteral(
        "var behaviour, api, autoplay, heard, t, ended, seeks, volume, duration, paused, blocked, timer = null;\n"
        "function text(id, value) { document.getElementById(id).textContent = value; }\n"
        "function setUp(data) {\n"
        "  clearInterval(timer); timer = null;\n"
        "  document.title = 'embed:' + data.id;\n"
        "  behaviour = data.behaviour; api = data.api === '1'; autoplay = data.autoplay;\n"
        "  heard = false; t = data.start; ended = false; seeks = 0; volume = 100; paused = false;\n"
        "  blocked = behaviour.kind === 'blocked';\n"
        "  duration = behaviour.kind === 'ends' ? behaviour.seconds : (behaviour.seconds || 0);\n"
        "  // A video that pauses itself at 0 s never starts on its own.\n"
        "  if (behaviour.kind === 'pauses' && behaviour.at === 0) {\n"
        "    paused = true; text('playing', 'paused');\n"
        "  } else if (autoplay === '1' && behaviour.kind !== 'error' && !blocked) {\n"
        "    run();\n"
        "  }\n"
        "}\n"
        "function tell(event, data) {\n"
        "  if (!api || !heard || behaviour.kind === 'silent') return;\n"
        "  parent.postMessage(JSON.stringify({ fakesite: 'player', event: event, data: data,\n"
        "                                      currentTime: t, duration: duration, volume: volume }), '*');\n"
        "}\n"
        "function state() { return behaviour.kind === 'error' || blocked ? -1 : ended ? 0 : paused ? 2 : autoplay === '1' ? 1 : 5; }\n"
        "function run() {\n"
        "  if (timer || ended) return;\n"
        "  text('playing', 'yes');\n"
        "  timer = setInterval(function () {\n"
        "    text('time', ++t);\n"
        "    tell('time');\n"
        "    if (behaviour.kind === 'ends' && t >= duration) {\n"
        "      ended = true; clearInterval(timer); tell('state', 0);\n"
        "    } else if (behaviour.kind === 'pauses' && t === behaviour.at) {\n"
        "      pause();\n"
        "    }\n"
        "  }, 1000);\n"
        "}\n"
        "function pause() {\n"
        "  if (ended || behaviour.kind === 'error') return;\n"
        "  paused = true; clearInterval(timer); timer = null;\n"
        "  text('playing', 'paused');\n"
        "  tell('state', 2);\n"
        "}\n"
        "// The next video's page as the service answered it: its texts take the\n"
        "// place of these, its player data sets the player up anew. An answer\n"
        "// without player data (an error page, no answer) leaves no player, as\n"
        "// that page in the frame would.\n"
        "function switchTo(page) {\n"
        "  var next = new DOMParser().parseFromString(page, 'text/html');\n"
        "  var data = next.getElementById('playerData');\n"
        "  data = data ? JSON.parse(data.textContent) : null;\n"
        "  next.querySelectorAll('script').forEach(function (e) { e.remove(); });\n"
        "  document.body.replaceChildren.apply(document.body, Array.from(next.body.childNodes));\n"
        "  document.title = next.title;\n"
        "  if (data) {\n"
        "    text('ran', 'yes');\n"
        "    setUp(data);\n"
        "  } else {\n"
        "    clearInterval(timer); timer = null; heard = false; behaviour = { kind: 'silent' };\n"
        "  }\n"
        "}\n"
        "window.addEventListener('message', function (e) {\n"
        "  if (e.source !== parent) return;\n"
        "  var m; try { m = JSON.parse(e.data); } catch (x) { return; }\n"
        "  if (!m || m.fakesite !== 'api') return;\n"
        "  if (m.command === 'load') {\n"
        "    switchTo(m.args[0]);\n"
        "  } else if (m.command === 'listening' && !heard) {\n"
        "    heard = true; tell('ready'); tell('state', state());\n"
        "    if (behaviour.kind === 'error') tell('error', behaviour.code);\n"
        "    if (blocked) tell('autoplayBlocked');\n"
        "  } else if (m.command === 'seekTo') {\n"
        "    t = m.args[0]; text('time', t);\n"
        "    text('seeks', ++seeks); tell('time');\n"
        "  } else if (m.command === 'setVolume') {\n"
        "    volume = Math.max(0, Math.min(100, Math.round(Number(m.args[0]) || 0)));\n"
        "    text('volume', volume); tell('volume');\n"
        "  } else if (m.command === 'pauseVideo') {\n"
        "    pause();\n"
        "  } else if (m.command === 'playVideo' && !ended && behaviour.kind !== 'error') {\n"
        "    paused = false; blocked = false; run(); tell('state', 1);\n"
        "  }\n"
        "});\n"
        "setUp(JSON.parse(document.getElementById('playerData').textContent));");
    Response r = html(page(QStringLiteral("embed:") + id, body, script));
    // The API script of the page above asks for the next video's page.
    r.headers.emplaceBack("Access-Control-Allow-Origin", "*");
    return r;
}

// The stand-in of the site's IFrame Player API script: YT.Player on an
// iframe of the page (by its id), with the events onReady, onStateChange,
// onError and onAutoplayBlocked and the functions getCurrentTime, getDuration, getPlayerState,
// seekTo, pauseVideo, playVideo, setVolume and getVolume (what the player
// last said, as the site's script has it) and loadVideoById (an ID and a
// start second, or {videoId, startSeconds}); it calls the page's
// onYouTubeIframeAPIReady once loaded. loadVideoById keeps the frame's
// document, as the site's player does: it asks the service for the new
// video's embed page (so each video is still asked of the service, under
// the page's Referer) and hands the answer to the player in the frame; till
// the player speaks for the new video, nothing it still sends of the one
// before is heard, and onReady comes only once, for the first. The player's
// volume stays with the player, as the site's does.
Response iframeApi()
{
    return text(
        "(function () {\n"
        "  var YT = window.YT = window.YT || {};\n"
        "  YT.PlayerState = { UNSTARTED: -1, ENDED: 0, PLAYING: 1, PAUSED: 2, BUFFERING: 3, CUED: 5 };\n"
        "  YT.Player = function (id, options) {\n"
        "    var self = this, events = (options && options.events) || {};\n"
        "    var frame = typeof id === 'string' ? document.getElementById(id) : id;\n"
        "    var time = 0, duration = 0, state = -1, heard = false, readyTold = false, src = frame.src, volume = 100, carry = null;\n"
        "    function post(m) { m.fakesite = 'api'; frame.contentWindow.postMessage(JSON.stringify(m), '*'); }\n"
        "    window.addEventListener('message', function (e) {\n"
        "      if (e.source !== frame.contentWindow) return;\n"
        "      var m; try { m = JSON.parse(e.data); } catch (x) { return; }\n"
        "      if (!m || m.fakesite !== 'player') return;\n"
        "      if (!heard && m.event !== 'ready') return;\n"
        "      heard = true; time = m.currentTime; duration = m.duration;\n"
        "      if (typeof m.volume === 'number') volume = m.volume;\n"
        "      if (m.event === 'ready' && carry !== null) { volume = carry; post({ command: 'setVolume', args: [carry] }); carry = null; }\n"
        "      if (m.event === 'ready' && !readyTold) { readyTold = true; if (events.onReady) events.onReady({ target: self }); }\n"
        "      if (m.event === 'state') { state = m.data; if (events.onStateChange) events.onStateChange({ target: self, data: m.data }); }\n"
        "      if (m.event === 'error' && events.onError) events.onError({ target: self, data: m.data });\n"
        "      if (m.event === 'autoplayBlocked' && events.onAutoplayBlocked) events.onAutoplayBlocked({ target: self });\n"
        "    });\n"
        "    var ask = null;\n"
        "    function listen() {\n"
        "      clearInterval(ask);\n"
        "      ask = setInterval(function () { if (heard) clearInterval(ask); else post({ command: 'listening' }); }, 200);\n"
        "    }\n"
        "    listen();\n"
        "    this.loadVideoById = function (a, s) {\n"
        "      var id = typeof a === 'object' ? a.videoId : a, start = typeof a === 'object' ? a.startSeconds : s;\n"
        "      src = src.replace(/\\/embed\\/[^?]*/, '/embed/' + encodeURIComponent(id)).replace(/&start=[^&]*/, '');\n"
        "      if (typeof start === 'number' && start >= 0) src += '&start=' + Math.floor(start);\n"
        "      carry = volume;\n"
        "      heard = false; time = start > 0 ? Math.floor(start) : 0; duration = 0; state = -1;\n"
        "      clearInterval(ask);\n"
        "      var asked = src;\n"
        "      fetch(src, { referrerPolicy: 'strict-origin-when-cross-origin' })\n"
        "        .then(function (r) { return r.text(); })\n"
        "        .catch(function () { return ''; })\n"
        "        .then(function (page) {\n"
        "          if (asked !== src) return; // a later video was asked meanwhile\n"
        "          post({ command: 'load', args: [page] });\n"
        "          listen();\n"
        "        });\n"
        "    };\n"
        "    this.getCurrentTime = function () { return time; };\n"
        "    this.getDuration = function () { return duration; };\n"
        "    this.getPlayerState = function () { return state; };\n"
        "    this.seekTo = function (s) { post({ command: 'seekTo', args: [s, true] }); };\n"
        "    this.pauseVideo = function () { post({ command: 'pauseVideo' }); };\n"
        "    this.playVideo = function () { post({ command: 'playVideo' }); };\n"
        "    this.setVolume = function (v) { post({ command: 'setVolume', args: [v] }); };\n"
        "    this.getVolume = function () { return volume; };\n"
        "  };\n"
        "  if (typeof window.onYouTubeIframeAPIReady === 'function') setTimeout(window.onYouTubeIframeAPIReady, 0);\n"
        "})();\n",
        "application/javascript; charset=utf-8");
}

Response channelPage(const FakeRequest& request, const QString& rest)
{
    const qsizetype slash = rest.indexOf(u'/');
    const QString id = slash < 0 ? rest : rest.left(slash);
    const QString sub = slash < 0 ? QString() : rest.mid(slash + 1);
    const CatalogChannel* c = Catalog::instance().channel(id);
    if (!c || (!sub.isEmpty() && sub != u"videos"))
        return notFound(QStringLiteral("no such channel"));
    QString body = QStringLiteral("<h1 id=\"channel\">%1</h1>\n<p id=\"channelId\">%2</p>\n")
                       .arg(htmlEscaped(c->name), htmlEscaped(c->id));
    if (sub.isEmpty() && request.query.queryItemValue(QStringLiteral("sub_confirmation")) == u"1")
        body += QStringLiteral("<div id=\"subscribe\">%1 をチャンネル登録しますか？"
                               "<button id=\"subscribeButton\">登録する</button></div>\n")
                    .arg(htmlEscaped(c->name));
    body += videoLinks(c->videos, 60);
    // Tall enough to scroll, so a test can see a scroll back to the top.
    body += QStringLiteral("\n<div id=\"filler\" style=\"height: 5000px\"></div>\n"
                           "<p id=\"bottom\">end</p>");
    return html(page(c->name + QStringLiteral(" - FakeTube"), body));
}

Response feed(const FakeRequest& request, const QString& siteHost)
{
    const QString id =
        request.query.queryItemValue(QStringLiteral("channel_id"), QUrl::FullyDecoded);
    const Catalog& catalog = Catalog::instance();
    const CatalogChannel* c = catalog.channel(id);
    if (!c)
        return notFound(QStringLiteral("no such channel"));
    auto x = [](const QString& s) { return htmlEscaped(s); };
    const QString base = QStringLiteral("https://") + siteHost;
    QString out =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<feed xmlns:yt=\"http://www.youtube.com/xml/schemas/2015\" "
            "xmlns:media=\"http://search.yahoo.com/mrss/\" xmlns=\"http://www.w3.org/2005/Atom\">\n"
            " <link rel=\"self\" href=\"%1/feeds/videos.xml?channel_id=%2\"/>\n"
            " <id>yt:channel:%2</id>\n"
            " <yt:channelId>%2</yt:channelId>\n"
            " <title>%3</title>\n"
            " <link rel=\"alternate\" href=\"%1/channel/%2\"/>\n"
            " <author>\n  <name>%3</name>\n  <uri>%1/channel/%2</uri>\n </author>\n"
            " <published>%4</published>\n")
            .arg(base, x(c->id), x(c->name), feedTime(c->published));
    for (int i = 0; i < c->videos.size() && i < Catalog::kFeedLength; ++i) {
        const CatalogVideo& cv = catalog.videos().at(c->videos.at(i));
        const FakeVideo& v = cv.video;
        out += QStringLiteral(
                   " <entry>\n"
                   "  <id>yt:video:%1</id>\n"
                   "  <yt:videoId>%1</yt:videoId>\n"
                   "  <yt:channelId>%2</yt:channelId>\n"
                   "  <title>%3</title>\n"
                   "  <link rel=\"alternate\" href=\"%4/watch?v=%1\"/>\n"
                   "  <author>\n   <name>%5</name>\n   <uri>%4/channel/%2</uri>\n  </author>\n"
                   "  <published>%6</published>\n"
                   "  <updated>%7</updated>\n"
                   "  <media:group>\n"
                   "   <media:title>%3</media:title>\n"
                   "   <media:content url=\"%4/v/%1?version=3\" "
                   "type=\"application/x-shockwave-flash\" "
                   "width=\"640\" height=\"390\"/>\n"
                   "   <media:thumbnail url=\"%4/vi/%1/hqdefault.jpg\" width=\"480\" "
                   "height=\"360\"/>\n"
                   "   <media:description>%8</media:description>\n"
                   "   <media:community>\n"
                   "    <media:starRating count=\"%9\" average=\"%10\" min=\"1\" max=\"5\"/>\n"
                   "    <media:statistics views=\"%11\"/>\n"
                   "   </media:community>\n"
                   "  </media:group>\n"
                   " </entry>\n")
                   .arg(x(v.id), x(v.channelId), x(v.title), base, x(v.channelTitle),
                        feedTime(v.publishedAt), feedTime(v.publishedAt.addDays(1)),
                        x(cv.description), QString::number(cv.likeCount),
                        QString::number(cv.rating, 'f', 2), QString::number(v.viewCount));
    }
    out += QStringLiteral("</feed>\n");
    return text(out.toUtf8(), "text/xml; charset=UTF-8");
}

// ---- the Data API ---------------------------------------------------------

Response apiError(int code, const QString& message, const char* reason, const char* status,
                  const char* domain = "global", const char* infoReason = nullptr)
{
    JsonWriter w;
    w.beginObject();
    w.beginObject("error");
    w.number("code", code);
    w.string("message", message);
    w.beginArray("errors");
    w.beginObject();
    w.string("message", message);
    w.string("domain", QLatin1String(domain));
    w.string("reason", QLatin1String(reason));
    w.endObject();
    w.endArray();
    // Some refusals (the quota's, the older key form) still come without it.
    if (status)
        w.string("status", QLatin1String(status));
    // The newer replies add a google.rpc.ErrorInfo that names the reason again.
    if (infoReason) {
        w.beginArray("details");
        w.beginObject();
        w.string("@type", QStringLiteral("type.googleapis.com/google.rpc.ErrorInfo"));
        w.string("reason", QLatin1String(infoReason));
        w.string("domain", QStringLiteral("googleapis.com"));
        w.beginObject("metadata");
        w.string("service", QStringLiteral("youtube.googleapis.com"));
        w.endObject();
        w.endObject();
        w.endArray();
    }
    w.endObject();
    w.endObject();
    // The API writes the markup in its messages escaped.
    QByteArray body = w.result();
    body.replace('<', "\\u003c").replace('>', "\\u003e");
    Response r = text(body, "application/json; charset=UTF-8");
    r.status = code;
    return r;
}

// A limit of the API's quota system, as it writes one today: 429,
// RESOURCE_EXHAUSTED, the metric and limit named in the message and again
// in an ErrorInfo, with a Help link after it.
Response quotaLimitError(const QString& metric, const QString& limit, const QString& metricId,
                         const QString& limitId, int limitValue)
{
    const QString message =
        QStringLiteral("Quota exceeded for quota metric '%1' and limit '%2' of service "
                       "'youtube.googleapis.com' for consumer 'project_number:123456789012'.")
            .arg(metric, limit);
    JsonWriter w;
    w.beginObject();
    w.beginObject("error");
    w.number("code", 429);
    w.string("message", message);
    w.beginArray("errors");
    w.beginObject();
    w.string("message", message);
    w.string("domain", QStringLiteral("global"));
    w.string("reason", QStringLiteral("rateLimitExceeded"));
    w.endObject();
    w.endArray();
    w.string("status", QStringLiteral("RESOURCE_EXHAUSTED"));
    w.beginArray("details");
    w.beginObject();
    w.string("@type", QStringLiteral("type.googleapis.com/google.rpc.ErrorInfo"));
    w.string("reason", QStringLiteral("RATE_LIMIT_EXCEEDED"));
    w.string("domain", QStringLiteral("googleapis.com"));
    w.beginObject("metadata");
    w.string("quota_metric", metricId);
    w.string("quota_limit", limitId);
    w.string("quota_limit_value", QString::number(limitValue));
    w.string("consumer", QStringLiteral("projects/123456789012"));
    w.string("service", QStringLiteral("youtube.googleapis.com"));
    w.string("quota_location", QStringLiteral("global"));
    w.endObject();
    w.endObject();
    w.beginObject();
    w.string("@type", QStringLiteral("type.googleapis.com/google.rpc.Help"));
    w.beginArray("links");
    w.beginObject();
    w.string("description", QStringLiteral("Request a higher quota limit."));
    w.string("url", QStringLiteral("https://cloud.google.com/docs/quotas/help/request_increase"));
    w.endObject();
    w.endArray();
    w.endObject();
    w.endArray();
    w.endObject();
    w.endObject();
    Response r = text(w.result(), "application/json; charset=UTF-8");
    r.status = 429;
    return r;
}

QString keyOf(const FakeRequest& request)
{
    return request.query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded).trimmed();
}

bool hasKey(const FakeRequest& request)
{
    return !keyOf(request).isEmpty();
}

Response missingKey()
{
    return apiError(400, QStringLiteral("API key not valid. Please pass a valid API key."),
                    "badRequest", "INVALID_ARGUMENT");
}

// The refusals of the API for the test keys named after them (see fakesite.h).
std::optional<Response> keyRefusal(const FakeRequest& request)
{
    const QString key = keyOf(request);
    if (key.startsWith(u"badkey"))
        return apiError(400, QStringLiteral("Bad Request"), "keyInvalid", nullptr, "usageLimits");
    if (key.startsWith(u"newbadkey"))
        return apiError(400, QStringLiteral("API key not valid. Please pass a valid API key."),
                        "badRequest", "INVALID_ARGUMENT", "global", "API_KEY_INVALID");
    if (key.startsWith(u"quotakey"))
        return apiError(403,
                        QStringLiteral("The request cannot be completed because you have exceeded "
                                       "your <a href=\"/youtube/v3/getting-started#quota\">quota</a>."),
                        "quotaExceeded", nullptr, "youtube.quota");
    if (key.startsWith(u"disabledkey"))
        return apiError(403,
                        QStringLiteral("YouTube Data API v3 has not been used in project 123456 "
                                       "before or it is disabled."),
                        "accessNotConfigured", "PERMISSION_DENIED", "usageLimits", "SERVICE_DISABLED");
    if (key.startsWith(u"ratelimitkey"))
        return rateLimited();
    if (key.startsWith(u"blockedkey"))
        return apiError(403,
                        QStringLiteral("Requests from referer <empty> are blocked."),
                        "forbidden", "PERMISSION_DENIED", "global",
                        "API_KEY_HTTP_REFERRER_BLOCKED");
    return std::nullopt;
}

// The raw value of a query parameter, exactly as sent.
QByteArray rawParameter(const FakeRequest& request, const QByteArray& name)
{
    const QByteArray target = request.target.toUtf8();
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return {};
    for (const QByteArray& pair : target.mid(q + 1).split('&')) {
        if (pair.startsWith(name + '='))
            return pair.mid(name.size() + 1);
    }
    return {};
}

// The keyword as a form encodes it: '+' is a blank, %XX a byte; the words the
// program joined with an (encoded) plus sign come apart at it.
QStringList keywordWords(const FakeRequest& request)
{
    QByteArray raw = rawParameter(request, "q");
    raw.replace('+', ' ');
    const QString keyword = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
    QString spaced = keyword;
    spaced.replace(u'+', u' ').replace(QChar(0x3000), u' ');
    return spaced.split(u' ', Qt::SkipEmptyParts);
}

QString pageToken(qsizetype offset)
{
    return QString::fromLatin1(
        ("fs" + QByteArray::number(offset))
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

qsizetype offsetOfToken(const QString& token, bool* ok)
{
    const QByteArray raw = QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding);
    *ok = raw.startsWith("fs");
    const qsizetype offset = *ok ? raw.mid(2).toLongLong(ok) : 0;
    *ok = *ok && offset >= 0 && pageToken(offset) == token;
    return offset;
}

void thumbnails(JsonWriter& w, const QString& base, const QString& id, bool all)
{
    struct Size
    {
        const char* name;
        const char* file;
        int width;
        int height;
    };
    static const Size sizes[] = {{"default", "default", 120, 90},
                                 {"medium", "mqdefault", 320, 180},
                                 {"high", "hqdefault", 480, 360},
                                 {"standard", "sddefault", 640, 480},
                                 {"maxres", "maxresdefault", 1280, 720}};
    w.beginObject("thumbnails");
    for (const Size& s : sizes) {
        if (!all && qstrcmp(s.name, "standard") == 0)
            break;
        w.beginObject(s.name);
        w.string("url", QStringLiteral("%1/vi/%2/%3.jpg").arg(base, id, QLatin1String(s.file)));
        w.number("width", s.width);
        w.number("height", s.height);
        w.endObject();
    }
    w.endObject();
}

Response search(const FakeRequest& request, const QString& siteHost)
{
    auto param = [&request](const char* name) {
        return request.query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    if (!hasKey(request))
        return missingKey();
    if (std::optional<Response> refused = keyRefusal(request))
        return *refused;
    // The searches have a bucket of their own: the other resources answer.
    if (keyOf(request).startsWith(u"spentkey"))
        return searchesSpent();
    if (param("part").isEmpty())
        return apiError(400, QStringLiteral("Required parameter: part"), "required",
                        "INVALID_ARGUMENT");
    const QString maxText = param("maxResults");
    bool numeric = true;
    const int maxResults = maxText.isEmpty() ? 5 : maxText.toInt(&numeric);
    if (!numeric || maxResults < 0 || maxResults > 50)
        return apiError(
            400,
            QStringLiteral("Invalid value '%1'. Values must be within the range: [0, 50]")
                .arg(maxText),
            "invalidParameter", "INVALID_ARGUMENT");
    qsizetype offset = 0;
    const QString token = param("pageToken");
    if (!token.isEmpty()) {
        bool ok = false;
        offset = offsetOfToken(token, &ok);
        if (!ok)
            return apiError(400, QStringLiteral("The request specifies an invalid page token."),
                            "invalidPageToken", "INVALID_ARGUMENT");
    }
    const QString order = param("order").isEmpty() ? QStringLiteral("relevance") : param("order");
    const QString duration =
        param("videoDuration").isEmpty() ? QStringLiteral("any") : param("videoDuration");
    const QList<const CatalogVideo*> found =
        Catalog::instance().search(keywordWords(request), order, duration);

    const qsizetype end = std::min<qsizetype>(found.size(), offset + maxResults);
    const QString base = QStringLiteral("https://") + siteHost;
    JsonWriter w;
    w.beginObject();
    w.string("kind", QStringLiteral("youtube#searchListResponse"));
    w.string("etag", etagOf(request.target.toUtf8()));
    if (end < found.size())
        w.string("nextPageToken", pageToken(end));
    if (offset > 0)
        w.string("prevPageToken", pageToken(std::max<qsizetype>(0, offset - maxResults)));
    w.string("regionCode", QStringLiteral("JP"));
    w.beginObject("pageInfo");
    w.number("totalResults", found.size());
    w.number("resultsPerPage", maxResults);
    w.endObject();
    w.beginArray("items");
    for (qsizetype i = offset; i < end; ++i) {
        const CatalogVideo& cv = *found.at(i);
        const FakeVideo& v = cv.video;
        w.beginObject();
        w.string("kind", QStringLiteral("youtube#searchResult"));
        w.string("etag", etagOf(v.id.toUtf8() + "search"));
        w.beginObject("id");
        w.string("kind", QStringLiteral("youtube#video"));
        w.string("videoId", v.id);
        w.endObject();
        w.beginObject("snippet");
        w.string("publishedAt", apiTime(v.publishedAt));
        w.string("channelId", v.channelId);
        // The search resource gives its texts HTML-escaped; the videos one does not.
        w.string("title", htmlEscaped(v.title));
        w.string("description", htmlEscaped(QString(cv.description).replace(u'\n', u' ')));
        thumbnails(w, base, v.id, false);
        w.string("channelTitle", htmlEscaped(v.channelTitle));
        w.string("liveBroadcastContent", QStringLiteral("none"));
        w.string("publishTime", apiTime(v.publishedAt));
        w.endObject();
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return text(w.result(), "application/json; charset=UTF-8");
}

Response videos(const FakeRequest& request, const QString& siteHost)
{
    if (!hasKey(request))
        return missingKey();
    if (std::optional<Response> refused = keyRefusal(request))
        return *refused;
    const QStringList parts =
        request.query.queryItemValue(QStringLiteral("part"), QUrl::FullyDecoded)
            .split(u',', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return apiError(400, QStringLiteral("Required parameter: part"), "required",
                        "INVALID_ARGUMENT");
    const QStringList ids = request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded)
                                .split(u',', Qt::SkipEmptyParts);
    // As the real one: at most 50 IDs, and no paging of a request by ID.
    if (ids.size() > 50 || (!ids.isEmpty() && request.query.hasQueryItem(QStringLiteral("maxResults"))))
        return apiError(400, QStringLiteral("The request specifies an invalid filter parameter."), "invalidFilters",
                        "INVALID_ARGUMENT");
    QList<const CatalogVideo*> found;
    for (const QString& id : ids) {
        if (const CatalogVideo* v = Catalog::instance().video(id.trimmed()))
            found.append(v);
    }
    const QString base = QStringLiteral("https://") + siteHost;
    JsonWriter w;
    w.beginObject();
    w.string("kind", QStringLiteral("youtube#videoListResponse"));
    w.string("etag", etagOf(request.target.toUtf8()));
    w.beginArray("items");
    for (const CatalogVideo* cv : found) {
        const FakeVideo& v = cv->video;
        w.beginObject();
        w.string("kind", QStringLiteral("youtube#video"));
        w.string("etag", etagOf(v.id.toUtf8() + "videos"));
        w.string("id", v.id);
        if (parts.contains(u"snippet")) {
            w.beginObject("snippet");
            w.string("publishedAt", apiTime(v.publishedAt));
            w.string("channelId", v.channelId);
            w.string("title", v.title);
            w.string("description", cv->description);
            thumbnails(w, base, v.id, true);
            w.string("channelTitle", v.channelTitle);
            w.string("categoryId", QStringLiteral("10"));
            w.string("liveBroadcastContent", QStringLiteral("none"));
            w.beginObject("localized");
            w.string("title", v.title);
            w.string("description", cv->description);
            w.endObject();
            w.endObject();
        }
        if (parts.contains(u"contentDetails")) {
            w.beginObject("contentDetails");
            w.string("duration", v.duration);
            w.string("dimension", QStringLiteral("2d"));
            w.string("definition", QStringLiteral("hd"));
            w.string("caption", QStringLiteral("false"));
            w.boolean("licensedContent", true);
            w.beginObject("contentRating");
            w.endObject();
            w.string("projection", QStringLiteral("rectangular"));
            w.endObject();
        }
        if (parts.contains(u"status")) {
            w.beginObject("status");
            w.string("uploadStatus", QStringLiteral("processed"));
            w.string("privacyStatus", QStringLiteral("public"));
            w.string("license", QStringLiteral("youtube"));
            w.boolean("embeddable", true);
            w.boolean("publicStatsViewable", true);
            w.boolean("madeForKids", false);
            w.endObject();
        }
        if (parts.contains(u"statistics")) {
            w.beginObject("statistics");
            w.string("viewCount", QString::number(v.viewCount));
            w.string("likeCount", QString::number(cv->likeCount));
            w.string("favoriteCount", QStringLiteral("0"));
            w.string("commentCount", QString::number(cv->commentCount));
            w.endObject();
        }
        w.endObject();
    }
    w.endArray();
    w.beginObject("pageInfo");
    w.number("totalResults", found.size());
    w.number("resultsPerPage", found.size());
    w.endObject();
    w.endObject();
    return text(w.result(), "application/json; charset=UTF-8");
}

// Like the real one: 5 entries unless maxResults says up to 50, paging by
// pageToken; deleted and private entries keep their place without a video.
Response playlistItems(const FakeRequest& request, const QString& siteHost)
{
    auto param = [&request](const char* name) {
        return request.query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    if (!hasKey(request))
        return missingKey();
    if (std::optional<Response> refused = keyRefusal(request))
        return *refused;
    const QStringList parts = param("part").split(u',', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return apiError(400, QStringLiteral("Required parameter: part"), "required", "INVALID_ARGUMENT");
    const QString maxText = param("maxResults");
    bool numeric = true;
    const int maxResults = maxText.isEmpty() ? 5 : maxText.toInt(&numeric);
    if (!numeric || maxResults < 0 || maxResults > 50)
        return apiError(400,
                        QStringLiteral("Invalid value '%1'. Values must be within the range: [0, 50]").arg(maxText),
                        "invalidParameter", "INVALID_ARGUMENT");
    const FakePlaylist* list = Catalog::instance().playlist(param("playlistId"));
    if (!list)
        return apiError(404,
                        QStringLiteral("The playlist identified with the request's <code>playlistId</code> "
                                       "parameter cannot be found."),
                        "playlistNotFound", "NOT_FOUND");
    qsizetype offset = 0;
    const QString token = param("pageToken");
    if (!token.isEmpty() && !list->ignoresPageToken) {
        bool ok = false;
        offset = offsetOfToken(token, &ok);
        if (!ok)
            return apiError(400, QStringLiteral("The request specifies an invalid page token."), "invalidPageToken",
                            "INVALID_ARGUMENT");
    }
    const int perPage = list->pageSize > 0 ? std::min(maxResults, list->pageSize) : maxResults;
    const qsizetype end = std::min<qsizetype>(list->items.size(), offset + perPage);
    const QString base = QStringLiteral("https://") + siteHost;
    const Catalog& catalog = Catalog::instance();
    JsonWriter w;
    w.beginObject();
    w.string("kind", QStringLiteral("youtube#playlistItemListResponse"));
    w.string("etag", etagOf(request.target.toUtf8()));
    if (end < list->items.size())
        w.string("nextPageToken", pageToken(end));
    if (offset > 0)
        w.string("prevPageToken", pageToken(std::max<qsizetype>(0, offset - perPage)));
    w.beginArray("items");
    for (qsizetype i = offset; i < end; ++i) {
        const FakePlaylistItem& item = list->items.at(i);
        const CatalogVideo* cv = catalog.video(item.videoId);
        const bool shown = item.kind == FakePlaylistItem::Kind::Public;
        w.beginObject();
        w.string("kind", QStringLiteral("youtube#playlistItem"));
        w.string("etag", etagOf(list->id.toUtf8() + QByteArray::number(i)));
        w.string("id", QString::fromLatin1((list->id + QString::number(i)).toUtf8().toBase64()));
        if (parts.contains(u"snippet")) {
            w.beginObject("snippet");
            w.string("publishedAt", QStringLiteral("2024-01-01T00:00:00Z"));
            w.string("channelId", QStringLiteral("UCfakesiteMusic000000001"));
            QString title = cv ? cv->video.title : QStringLiteral("消えた動画");
            if (item.kind == FakePlaylistItem::Kind::Deleted)
                title = QStringLiteral("Deleted video");
            else if (item.kind == FakePlaylistItem::Kind::Private)
                title = QStringLiteral("Private video");
            w.string("title", title);
            w.string("description", shown ? QString() : QStringLiteral("This video is unavailable."));
            if (shown)
                thumbnails(w, base, item.videoId, false);
            else {
                w.beginObject("thumbnails");
                w.endObject();
            }
            w.string("channelTitle", list->title);
            w.string("playlistId", list->id);
            w.number("position", i);
            w.beginObject("resourceId");
            w.string("kind", QStringLiteral("youtube#video"));
            w.string("videoId", item.videoId);
            w.endObject();
            if (shown && cv) {
                w.string("videoOwnerChannelTitle", cv->video.channelTitle);
                w.string("videoOwnerChannelId", cv->video.channelId);
            }
            w.endObject();
        }
        if (parts.contains(u"contentDetails")) {
            w.beginObject("contentDetails");
            w.string("videoId", item.videoId);
            if (shown && cv)
                w.string("videoPublishedAt", apiTime(cv->video.publishedAt));
            w.endObject();
        }
        if (parts.contains(u"status")) {
            w.beginObject("status");
            w.string("privacyStatus", item.kind == FakePlaylistItem::Kind::Deleted   ? QStringLiteral("privacyStatusUnspecified")
                                      : item.kind == FakePlaylistItem::Kind::Private ? QStringLiteral("private")
                                                                                     : QStringLiteral("public"));
            w.endObject();
        }
        w.endObject();
    }
    w.endArray();
    w.beginObject("pageInfo");
    w.number("totalResults", list->items.size());
    w.number("resultsPerPage", perPage);
    w.endObject();
    w.endObject();
    return text(w.result(), "application/json; charset=UTF-8");
}

// ---- test pages -----------------------------------------------------------

Response dialogsPage()
{
    // Every kind of page dialog, then a script error; the page still finishes.
    const QString body =
        QStringLiteral("<p id=\"confirm\">-</p>\n<p id=\"prompt\">-</p>\n"
                       "<p id=\"result\">pending</p>\n<p id=\"after\">pending</p>");
    const QString script = QStringLiteral(
        "alert('fakesite alert');\n"
        "document.getElementById('confirm').textContent = String(confirm('fakesite confirm?'));\n"
        "document.getElementById('prompt').textContent = String(prompt('fakesite prompt?', "
        "'default'));\n"
        "document.getElementById('result').textContent = 'dialogs-done';\n"
        "</script>\n<script>\n"
        "fakesiteNoSuchFunction();\n"
        "</script>\n<script>\n"
        "document.getElementById('after').textContent = 'after-error';\n"
        "document.title = 'dialogs:done';");
    return html(page(QStringLiteral("dialogs"), body, script));
}

Response slowPage(const FakeRequest& request)
{
    const int ms =
        std::clamp(request.query.queryItemValue(QStringLiteral("ms")).toInt(), 0, 600000);
    Response r = html(
        page(QStringLiteral("slow:%1").arg(ms), QStringLiteral("<p id=\"slow\">%1</p>").arg(ms)));
    r.delayMs = ms;
    return r;
}

Response newWindowPage(const FakeRequest& request)
{
    const QString body = QStringLiteral(
        "<a id=\"blank\" href=\"/pages/opened?via=link\" target=\"_blank\">新しいウィンドウ</a>\n"
        "<button id=\"open\" type=\"button\" "
        "onclick=\"window.open('/pages/opened?via=button')\">開く</button>");
    // Opens one by itself unless asked not to (auto=0), so a test needs no click.
    const QString script = request.query.queryItemValue(QStringLiteral("auto")) == u"0"
                               ? QString()
                               : QStringLiteral("window.open('/pages/opened?via=script');");
    return html(page(QStringLiteral("newwindow"), body, script));
}

Response openedPage(const FakeRequest& request)
{
    const QString via = request.query.queryItemValue(QStringLiteral("via"), QUrl::FullyDecoded);
    return html(page(QStringLiteral("opened:") + via,
                     QStringLiteral("<p id=\"via\">%1</p>").arg(htmlEscaped(via))));
}

Response loginPage()
{
    Response r =
        html(page(QStringLiteral("login"), QStringLiteral("<p id=\"user\">logged-in</p>")));
    r.headers.emplaceBack("Set-Cookie", "SID=fakesite-login; Max-Age=31536000; Path=/; HttpOnly");
    return r;
}

Response whoamiPage(const FakeRequest& request)
{
    const QString cookies = QString::fromUtf8(request.header("Cookie"));
    const bool in = cookies.contains(QLatin1String("SID=fakesite-login"));
    return html(page(QStringLiteral("whoami"),
                     QStringLiteral("<p id=\"user\">%1</p>\n<p id=\"cookies\">%2</p>")
                         .arg(in ? QStringLiteral("logged-in") : QStringLiteral("guest"),
                              htmlEscaped(cookies))));
}

// The download service's start page: two matching fields, and two near
// misses (another type, another name) that must be left alone.
Response downloadPage(bool stubborn)
{
    QString body =
        QStringLiteral("<h1>ダウンロードサービス</h1>\n"
                       "<form id=\"form\" action=\"/download/convert\" method=\"get\">\n"
                       "<input type=\"text\" name=\"track\" id=\"track1\" value=\"\">\n"
                       "<input type=\"text\" name=\"track\" id=\"track2\" value=\"\">\n"
                       "<input type=\"hidden\" name=\"track\" id=\"trackHidden\" value=\"\">\n"
                       "<input type=\"text\" name=\"other\" id=\"other\" value=\"\">\n"
                       "<button type=\"submit\" id=\"convert\">変換</button>\n</form>");
    // A page that keeps throwing the value away, so a filler never succeeds.
    const QString script =
        stubborn ? QStringLiteral(
                       "setInterval(function () {\n"
                       "  document.querySelectorAll('input[name=track]').forEach(function (e) {\n"
                       "    e.removeAttribute('value'); e.value = ''; });\n"
                       "}, 100);")
                 : QString();
    return html(page(QStringLiteral("download"), body, script));
}

Response convertPage(const FakeRequest& request)
{
    const QString track = request.query.queryItemValue(QStringLiteral("track"), QUrl::FullyDecoded);
    return html(page(QStringLiteral("convert"),
                     QStringLiteral("<p id=\"track\">%1</p>").arg(htmlEscaped(track))));
}

Response affiliatePage(const FakeRequest& request)
{
    auto q = [&request](const char* name) {
        return htmlEscaped(request.query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded));
    };
    return html(
        page(QStringLiteral("affiliate"),
             QStringLiteral("<h1>アフィリエイト</h1>\n<p id=\"aid\">%1</p>\n<p id=\"iid\">%2</p>")
                 .arg(q("aid"), q("iid"))));
}

// A GIF written by hand (the library has no image code): a clear code before
// every second pixel keeps the LZW codes three bits wide, so no compressor is
// needed and any decoder reads it.
QByteArray makeGif(int width, int height)
{
    QByteArray gif("GIF89a");
    auto word = [&gif](int v) {
        gif += char(v & 0xFF);
        gif += char((v >> 8) & 0xFF);
    };
    word(width);
    word(height);
    gif += char(0x81); // global colour table of 4 entries
    gif += char(0);
    gif += char(0);
    const unsigned char palette[] = {0x6B, 0x3F, 0xA0, 0xFF, 0xFF, 0xFF,
                                     0xE6, 0xD5, 0xF5, 0x2E, 0x1A, 0x47};
    gif.append(reinterpret_cast<const char*>(palette), sizeof palette);
    gif += ',';
    word(0);
    word(0);
    word(width);
    word(height);
    gif += char(0);
    gif += char(2); // minimum code size

    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    auto code = [&](int c) {
        acc |= quint32(c) << bits;
        bits += 3;
        while (bits >= 8) {
            data += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    };
    const int clear = 4, end = 5;
    int n = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (n++ % 2 == 0)
                code(clear);
            const bool border = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            const bool stripe = (x / 6 + y / 6) % 2 == 0;
            code(border ? 3 : (stripe ? 0 : 2));
        }
    }
    code(end);
    if (bits > 0)
        data += char(acc & 0xFF);
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += char(0);
    gif += ';';
    return gif;
}

bool isPath(const QString& path, const char* known)
{
    return path == QLatin1String(known);
}

} // namespace

QByteArray adImage()
{
    static const QByteArray gif = makeGif(234, 60);
    return gif;
}

QString updateListText()
{
    // This version's number: no newer version, so a silent check shows nothing.
    return QStringLiteral("100\r\n");
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

Response searchesSpent()
{
    return quotaLimitError(QStringLiteral("Search Queries"), QStringLiteral("Search Queries per day"),
                           QStringLiteral("youtube.googleapis.com/search_queries"),
                           QStringLiteral("SearchQueriesPerDay"), 100);
}

Response rateLimited()
{
    return quotaLimitError(QStringLiteral("Queries"), QStringLiteral("Queries per minute"),
                           QStringLiteral("youtube.googleapis.com/default"),
                           QStringLiteral("defaultPerMinutePerProject"), 180000);
}

Response respond(const FakeRequest& request, const QString& siteHost)
{
    const QString& p = request.path;
    if (p == u"/")
        return homePage();
    if (p == u"/watch")
        return watchPage(request);
    if (p.startsWith(u"/embed/") && p.size() > 7)
        return embedPage(request, p.mid(7));
    if (p == u"/iframe_api")
        return iframeApi();
    if (p.startsWith(u"/channel/") && p.size() > 9)
        return channelPage(request, p.mid(9));
    if (p == u"/feeds/videos.xml")
        return feed(request, siteHost);
    if (p == u"/youtube/v3/search")
        return search(request, siteHost);
    if (p == u"/youtube/v3/videos")
        return videos(request, siteHost);
    if (p == u"/youtube/v3/playlistItems")
        return playlistItems(request, siteHost);
    if (isPath(p, kWarmupPath)) {
        Response r = html(page(QStringLiteral("warmup"), QStringLiteral("<p>warm</p>")));
        r.headers.emplaceBack("Set-Cookie", "NID=fakesite-warmup; Path=/");
        return r;
    }
    if (p == u"/pages/dialogs")
        return dialogsPage();
    if (p == u"/pages/slow")
        return slowPage(request);
    if (p == u"/pages/newwindow")
        return newWindowPage(request);
    if (p == u"/pages/opened")
        return openedPage(request);
    if (p == u"/pages/login")
        return loginPage();
    if (p == u"/pages/whoami")
        return whoamiPage(request);
    if (isPath(p, kUsageReportPath))
        return text("OK\n", "text/html; charset=utf-8");
    if (isPath(p, kUpdateListPath))
        return text(updateListText().toUtf8(), "text/html; charset=utf-8");
    if (isPath(p, kUpdateFolderPath))
        return html(page(QStringLiteral("pocoplay update"),
                         QStringLiteral("<ul id=\"files\"><li>pocoplay.exe</li></ul>")));
    if (isPath(p, kAdImagePath))
        return text(adImage(), "image/gif");
    if (isPath(p, kAdLinkPath))
        return html(page(QStringLiteral("advertisement"),
                         QStringLiteral("<h1 id=\"ad\">広告のページ</h1>")));
    if (p == QLatin1String(kAffiliateBasePath) + QLatin1String("/click.php"))
        return affiliatePage(request);
    if (isPath(p, kDownloadPath))
        return downloadPage(false);
    if (p == QLatin1String(kDownloadPath) + QLatin1String("stubborn"))
        return downloadPage(true);
    if (p == QLatin1String(kDownloadPath) + QLatin1String("convert"))
        return convertPage(request);
    if (isPath(p, kLandingPath))
        return html(
            page(QStringLiteral("landing"), QStringLiteral("<h1 id=\"lp\">配布者のページ</h1>")));
    return notFound(QStringLiteral("nothing at this address"));
}

} // namespace FakeContent
