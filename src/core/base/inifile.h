#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A read-only INI text: "[section]" headers, "key=value" lines, ';' or '#'
// comments. Section and key names compare without regard to case, as INI
// files on the desktop do; values are trimmed and otherwise kept as written
// (a comma is just a character here).
class IniText final
{
public:
    static IniText parse(const QString& text);

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Every key of `other` replaces the same key here.
    void overrideWith(const IniText& other);

    // The lines of `text` (counted from 0) that give section/key a value as
    // parse reads them, in file order, the repeats of the section included:
    // the last one is the value that counts. Whoever changes the value in a
    // file changes that line, so what it writes is what is read.
    static QList<qsizetype> linesOf(const QString& text, const QString& section,
                                    const QString& key);

private:
    static QString keyOf(const QString& section, const QString& key);
    QHash<QString, QString> m_values;
};
