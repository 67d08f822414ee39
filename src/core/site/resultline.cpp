#include "site/resultline.h"

#include "site/videodetails.h"
#include "text/toolstd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace ResultLine {

namespace {

std::optional<QJsonArray> itemsOf(const QString& reply)
{
    // Cheap refusals first: an error page or a flood is not parsed at all.
    const QStringView text = QStringView(reply).trimmed();
    if (text.isEmpty() || text.front() != u'{' || reply.size() > kMaxReplyChars)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    if (!doc.isObject() || !doc.object().value(u"items").isArray())
        return std::nullopt;
    return doc.object().value(u"items").toArray();
}

// The search resource writes its texts HTML-escaped ("料理 &amp; くらし").
QString unescaped(const QString& text)
{
    static const std::pair<QStringView, QChar> kNamed[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''},
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype end = text.at(i) == u'&' ? text.indexOf(u';', i + 1) : -1;
        if (end < 0 || end - i > 10) {
            out += text.at(i);
            continue;
        }
        const QStringView name = QStringView(text).sliced(i + 1, end - i - 1);
        char32_t code = 0;
        bool ok = false;
        if (name.startsWith(u'#')) {
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            const uint n = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            ok = ok && n > 0 && n <= 0x10FFFF && (n < 0xD800 || n > 0xDFFF);
            code = n;
        } else {
            for (const auto& [entity, ch] : kNamed) {
                if (name == entity) {
                    code = ch.unicode();
                    ok = true;
                }
            }
        }
        if (!ok) {
            out += text.at(i);
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        i = end;
    }
    return out;
}

} // namespace



QHash<QString, Snippet> readSearchReply(const QString& reply)
{
    QHash<QString, Snippet> found;
    const std::optional<QJsonArray> items = itemsOf(reply);
    if (!items)
        return found;
    for (const QJsonValue& v : *items) {
        const QJsonObject item = v.toObject();
        const QString id = trimText(item.value(u"id").toObject().value(u"videoId").toString());
        if (id.isEmpty() || found.contains(id))
            continue;
        const QJsonObject snippet = item.value(u"snippet").toObject();
        Snippet s;
        s.title = oneLineText(unescaped(snippet.value(u"title").toString()));
        s.channel = oneLineText(unescaped(snippet.value(u"channelTitle").toString()));
        s.published =
            QDateTime::fromString(snippet.value(u"publishedAt").toString(), Qt::ISODate).toUTC();
        found.insert(id, s);
    }
    return found;
}

QHash<QString, qint64> readLengths(const QString& reply)
{
    QHash<QString, qint64> found;
    const std::optional<QJsonArray> items = itemsOf(reply);
    if (!items)
        return found;
    for (const QJsonValue& v : *items) {
        const QJsonObject item = v.toObject();
        const QString id = trimText(item.value(u"id").toString());
        const QJsonValue duration = item.value(u"contentDetails").toObject().value(u"duration");
        if (id.isEmpty() || !duration.isString())
            continue;
        // The same reading as a video added to a play list gets.
        const QString seconds = VideoDetailsScan::durationSeconds(duration.toString());
        if (!seconds.isEmpty())
            found.insert(id, seconds.toLongLong());
    }
    return found;
}

QString secondLine(const QString& channel, qint64 seconds, const QDateTime& published)
{
    QStringList parts;
    if (!channel.isEmpty())
        parts << channel;
    // Nothing to count (a live stream gives "P0D"): no length is said.
    if (seconds > 0)
        parts << lengthText(seconds);
    if (published.isValid())
        parts << published.toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
    return parts.join(u'・');
}

QString outcome(int count, const QString& keyword)
{
    if (count <= 0)
        return QStringLiteral("見つかりませんでした: ") + keyword;
    return QStringLiteral("%1 件").arg(count);
}

} // namespace ResultLine
