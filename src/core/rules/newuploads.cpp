#include "rules/newuploads.h"

#include <QDate>
#include <QHash>

namespace NewUploads {

namespace {

QDate dateOf(const QString& text)
{
    return text.size() == 10 ? QDate::fromString(text, QStringLiteral("yyyy/MM/dd")) : QDate();
}

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

} // namespace

QStringList newerChannels(const QList<Channel>& before, const QList<Channel>& after,
                          const QSet<QString>& firstCheck)
{
    QHash<QString, QDate> earlier;
    for (const Channel& c : before)
        earlier.insert(c.id, dateOf(c.date));
    QStringList names;
    QSet<QString> counted; // a channel listed twice is one channel
    for (const Channel& c : after) {
        if (firstCheck.contains(c.id) || counted.contains(c.id))
            continue;
        const QDate was = earlier.value(c.id);
        const QDate now = dateOf(c.date);
        if (was.isValid() && now.isValid() && now > was) {
            names.append(c.name);
            counted.insert(c.id);
        }
    }
    return names;
}

QString notificationBody(const QStringList& names, bool markup)
{
    QStringList lines;
    for (qsizetype i = 0; i < names.size() && i < kNamesShown; ++i)
        lines.append(markup ? escaped(names.at(i)) : names.at(i));
    if (names.size() > kNamesShown)
        lines.append(QStringLiteral("ほか %1 チャンネル").arg(names.size() - kNamesShown));
    return lines.join(u'\n');
}

} // namespace NewUploads
