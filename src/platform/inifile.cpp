#include "platform/inifile.h"

#include "toolstd/toolstd.h"

#include <QRegularExpression>
#include <QStringList>

IniText IniText::parse(const QString& text)
{
    IniText ini;
    QString section;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = trimText(raw);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = trimText(line.sliced(1, line.size() - 2));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        ini.m_values.insert(keyOf(section, trimText(line.left(eq))), trimText(line.sliced(eq + 1)));
    }
    return ini;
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
