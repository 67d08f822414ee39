#include "site/videodetails.h"

#include "config/playlistfile.h"
#include "text/toolstd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace VideoDetailsScan {

namespace {
// One video's reply is a few kilobytes: one far past that is not parsed.
constexpr qsizetype kMaxReplyChars = 4 * 1024 * 1024;

QString valueOf(const QString& reply, const char* key)
{
    return GetStrBetween(reply, QStringLiteral("\"%1\": \"").arg(QLatin1String(key)),
                         QStringLiteral("\""));
}
} // namespace

VideoDetails scanReply(const QString& reply)
{
    // The reply is JSON: its strings carry escapes (a title's quotes among
    // them), which a scan for the next quote would cut at.
    const QJsonDocument doc = reply.size() <= kMaxReplyChars
                                  ? QJsonDocument::fromJson(reply.toUtf8())
                                  : QJsonDocument();
    if (doc.isObject()) {
        VideoDetails d;
        const QJsonArray items = doc.object().value(u"items").toArray();
        const QJsonObject item = items.isEmpty() ? QJsonObject() : items.first().toObject();
        const QJsonObject snippet = item.value(u"snippet").toObject();
        d.title = HtmlDecode(oneLineText(snippet.value(u"title").toString()));
        d.videoId = trimText(item.value(u"id").toString());
        d.channelTitle = oneLineText(snippet.value(u"channelTitle").toString());
        d.channelId = oneLineText(snippet.value(u"channelId").toString());
        d.duration = durationSeconds(item.value(u"contentDetails").toObject().value(u"duration").toString());
        return d;
    }
    VideoDetails d;
    d.title = HtmlDecode(trimText(valueOf(reply, "title")));
    d.videoId = trimText(valueOf(reply, "id"));
    d.channelTitle = valueOf(reply, "channelTitle");
    d.channelId = valueOf(reply, "channelId");
    d.duration = durationSeconds(valueOf(reply, "duration"));
    return d;
}

QString durationSeconds(const QString& iso)
{
    QString text = StrReplaceAll(iso, QStringLiteral("PT"), QString());
    text = StrReplaceAll(text, QStringLiteral(" "), QString());
    qint64 total = 0;
    // A video longer than a day: "P1DT2H3M4S". Only that leading form counts
    // its days, so every other text reads as it always has.
    if (text.startsWith(u'P')) {
        qsizetype end = 1;
        qint64 days = 0;
        while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9') {
            days = std::min<qint64>(days * 10 + (text.at(end).unicode() - u'0'), kLongestLength);
            ++end;
        }
        if (end > 1 && end < text.size() && text.at(end) == u'D')
            total = std::min<qint64>(days * 86400, kLongestLength);
    }
    for (const auto& [letter, multiplier] : {std::pair{u'H', 3600}, std::pair{u'M', 60}, std::pair{u'S', 1}}) {
        const qsizetype at = text.indexOf(QChar(letter));
        if (at < 0)
            continue;
        qsizetype from = at;
        while (from > 0 && text.at(from - 1) >= u'0' && text.at(from - 1) <= u'9')
            --from;
        if (from == at)
            return {};
        // Held at the longest length as it grows: a huge run is a very long
        // video, and nothing here may overflow.
        qint64 run = 0;
        for (qsizetype i = from; i < at; ++i)
            run = std::min<qint64>(run * 10 + (text.at(i).unicode() - u'0'), kLongestLength);
        total = std::min<qint64>(total + run * multiplier, kLongestLength);
    }
    return QString::number(total);
}

} // namespace VideoDetailsScan
