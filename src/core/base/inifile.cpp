#include "base/inifile.h"

#include "text/toolstd.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Calls `take(line, section, key, value)` for every key line, in order.
template <typename Take> void forEachKey(const QString& text, Take take)
{
    QString section;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = trimText(lines.at(i));
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = trimText(line.sliced(1, line.size() - 2));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        take(i, section, trimText(line.left(eq)), trimText(line.sliced(eq + 1)));
    }
}

} // namespace

IniText IniText::parse(const QString& text)
{
    IniText ini;
    // A later line of the same key replaces an earlier one.
    forEachKey(text,
               [&ini](qsizetype, const QString& section, const QString& key, const QString& value) {
                   ini.m_values.insert(keyOf(section, key), value);
               });
    return ini;
}

QList<qsizetype> IniText::linesOf(const QString& text, const QString& section, const QString& key)
{
    const QString wanted = keyOf(section, key);
    QList<qsizetype> found;
    forEachKey(text, [&](qsizetype line, const QString& s, const QString& k, const QString&) {
        if (keyOf(s, k) == wanted)
            found.append(line);
    });
    return found;
}

bool IniText::contains(const QString& section, const QString& key) const
{
    return m_values.contains(keyOf(section, key));
}

QString IniText::value(const QString& section, const QString& key, const QString& fallback) const
{
    return m_values.value(keyOf(section, key), fallback);
}

void IniText::overrideWith(const IniText& other)
{
    for (auto it = other.m_values.cbegin(); it != other.m_values.cend(); ++it)
        m_values.insert(it.key(), it.value());
}

QString IniText::keyOf(const QString& section, const QString& key)
{
    return section.toLower() + u'\x0001' + key.toLower();
}
