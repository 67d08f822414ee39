#include "site/feedscan.h"

#include "base/apperror.h"
#include "base/textfile.h"
#include "base/xmldocument.h"
#include "text/toolstd.h"

#include <QCollator>

namespace FeedScan {

namespace {

QString escapeText(const QString& text)
{
    QString t = StrReplaceAll(text, QStringLiteral("&"), QStringLiteral("&amp;"));
    t = StrReplaceAll(t, QStringLiteral("<"), QStringLiteral("&lt;"));
    return StrReplaceAll(t, QStringLiteral(">"), QStringLiteral("&gt;"));
}

QString escapeAttribute(const QString& text)
{
    return StrReplaceAll(escapeText(text), QStringLiteral("\""), QStringLiteral("&quot;"));
}

// Only a web address may become a link: a feed's "javascript:" one would run
// in the pane when clicked.
bool isWebAddress(const QString& href)
{
    return href.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           href.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

const QString kCharsetLine =
    QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">");

} // namespace

QString dateOf(const QString& published)
{
    const qsizetype t = published.indexOf(u'T');
    if (t < 0)
        return {};
    return StrReplaceAll(published.left(t), QStringLiteral("-"), QStringLiteral("/"));
}

std::optional<QString> latestDate(XmlDocument& document, const QString& reply)
{
    try {
        document.load(reply);
    } catch (const AppError&) {
        return std::nullopt;
    }
    QStringList dates;
    for (QDomNode entry = document.documentElement().firstChild(); !entry.isNull();
         entry = entry.nextSibling()) {
        if (entry.nodeName() != QLatin1String("entry"))
            continue;
        QString date;
        for (QDomNode child = entry.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (child.nodeName() != QLatin1String("published"))
                continue;
            QString text;
            date = XmlDocument::singleText(child, &text) ? dateOf(text) : QString();
        }
        if (date.size() == 10)
            dates.append(date);
    }
    if (dates.isEmpty())
        return std::nullopt;
    sortLines(dates);
    return dates.last();
}

QString feedPage(const QString& channelName, const XmlDocument& document)
{
    QStringList lines{
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                       "\"http://www.w3.org/TR/html4/loose.dtd\">"),
        QStringLiteral("<html lang=\"ja\">"),
        QStringLiteral("<head>"),
        kCharsetLine,
        QStringLiteral("<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<br>"),
        QStringLiteral("<br>"),
        QStringLiteral("<p><b><font size=\"+1\">") + escapeText(channelName) +
            QStringLiteral("</font></b></p>"),
        QStringLiteral("<hr>"),
        QStringLiteral("<br>"),
    };
    for (QDomNode entry = document.documentElement().firstChild(); !entry.isNull();
         entry = entry.nextSibling()) {
        if (entry.nodeName() != QLatin1String("entry"))
            continue;
        QString title, link, date;
        for (QDomNode child = entry.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QString name = child.nodeName();
            QString text;
            if (name == QLatin1String("title")) {
                title = XmlDocument::singleText(child, &text) ? text : QString();
            } else if (name == QLatin1String("link")) {
                const QString href = child.toElement().attribute(QStringLiteral("href"));
                if (href.contains(QLatin1String("watch?")) && isWebAddress(href))
                    link = href;
            } else if (name == QLatin1String("published")) {
                date = XmlDocument::singleText(child, &text) ? dateOf(text) : QString();
            }
        }
        lines.append(QStringLiteral("<p><b><font size=\"+1\"><a href=\"") + escapeAttribute(link) +
                     QStringLiteral("\">") + escapeText(title) +
                     QStringLiteral("</a></font></b><br>") + escapeText(date) +
                     QStringLiteral("</p><br>"));
    }
    lines.append(QStringLiteral("</body>"));
    lines.append(QStringLiteral("</html>"));
    QString page;
    for (const QString& line : std::as_const(lines))
        page += line + QStringLiteral("\r\n");
    return page;
}

EncodedPage encodeFeedPage(const QString& page)
{
    if (std::optional<QByteArray> cp932 = TextFile::toCp932Exactly(page))
        return {*cp932, "Shift_JIS"};
    QString utf8 = page;
    utf8.replace(kCharsetLine, QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"));
    return {utf8.toUtf8(), "UTF-8"};
}

void sortLines(QStringList& lines)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

} // namespace FeedScan
