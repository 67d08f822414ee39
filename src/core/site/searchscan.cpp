#include "site/searchscan.h"

#include "text/toolstd.h"

#include <QUrl>

namespace SearchScan {

namespace {

const QString kItemMarker = QStringLiteral("\"youtube#searchResult\"");
const QString kIdKey = QStringLiteral("\"videoId\":");
const QString kTitleKey = QStringLiteral("\"title\":");
const QString kPageTokenMarker = QStringLiteral("\"nextPageToken\": \"");
const QString kQuote = QStringLiteral("\"");

QString withoutLineBreaks(QString text)
{
    text = StrReplaceAll(text, QStringLiteral("\r\n"), QString());
    text.remove(u'\r');
    text.remove(u'\n');
    text.remove(u'\t');
    return text;
}

// The text of the block after the first occurrence of key, or empty.
QString afterKey(QStringView block, const QString& key)
{
    const qsizetype at = block.indexOf(key);
    if (at < 0)
        return {};
    return block.sliced(at + key.size()).toString();
}

} // namespace

QString orderValue(int index)
{
    static const char* const kValues[] = {"relevance", "viewCount", "rating", "date"};
    return QLatin1String(index >= 0 && index < 4 ? kValues[index] : kValues[0]);
}

QString durationValue(int index)
{
    static const char* const kValues[] = {"any", "short", "long"};
    return QLatin1String(index >= 0 && index < 3 ? kValues[index] : kValues[0]);
}

QString joinKeyword(const QString& text)
{
    QString k = StrReplaceAll(trimText(text), QString(QChar(0x3000)), QStringLiteral(" "));
    return StrReplaceAll(k, QStringLiteral(" "), QStringLiteral("+"));
}

QString encodeKeyword(const QString& keyword)
{
    static const QByteArray kKept("*@._-$!'()");
    const QByteArray bytes = keyword.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            kKept.contains(ch)) {
            out += QLatin1Char(ch);
        } else if (b == ' ') {
            out += u'+';
        } else {
            out += u'%';
            out += QString::number(b, 16).toUpper().rightJustified(2, u'0');
        }
    }
    return out;
}

QString searchQuery(const QString& keyword, const QString& apiKey, const QString& order,
                    const QString& duration, const QString& pageToken)
{
    QString q = QStringLiteral("part=id%2Csnippet") + QStringLiteral("&q=") + encodeKeyword(keyword) +
                QStringLiteral("&key=") + trimText(apiKey) + QStringLiteral("&order=") +
                trimText(order) + QStringLiteral("&videoDuration=") + trimText(duration) +
                QStringLiteral("&type=video") + QStringLiteral("&maxResults=50");
    if (!pageToken.isEmpty())
        // The token comes from the server's reply: encoded, it can only ever
        // be this one parameter's value (the site's tokens are unchanged by it).
        q += QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(pageToken));
    return q;
}

QString nextPageToken(const QString& reply)
{
    return trimText(GetStrAfter(reply, kPageTokenMarker, kQuote, {}, {}));
}

int scanReply(const QString& reply, QStringList& records, int limit)
{
    int added = 0;
    qsizetype at = reply.indexOf(kItemMarker);
    while (at >= 0 && records.size() < limit) {
        // The block runs from after this marker's opening quote up to and
        // including the first character of the next marker.
        const qsizetype start = at + 1;
        const qsizetype next = reply.indexOf(kItemMarker, start);
        const QStringView block =
            next < 0 ? QStringView(reply).sliced(start) : QStringView(reply).sliced(start, next - start + 1);

        const QString id = trimText(withoutLineBreaks(
            trimText(GetStrAfter(afterKey(block, kIdKey), kQuote, kQuote, {}, {}))));
        QString title = withoutLineBreaks(
            trimText(GetStrBetween(afterKey(block, kTitleKey), kQuote, QStringLiteral("\","))));
        title = trimText(StrReplaceAll(title, QStringLiteral("\\\""), kQuote));

        if (!id.isEmpty() && !title.isEmpty()) {
            records.append(title + u'\t' + id);
            ++added;
        }
        at = next;
    }
    return added;
}

} // namespace SearchScan
