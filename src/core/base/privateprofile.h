#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// An INI file read and changed key by key as the Windows private profile
// routines do it, for files a user or a distributor may have edited by hand.
//
// Section and key names compare without regard to case; the first matching
// section counts, and its first matching key. A "name=value" line is a key,
// split at its first '='; a line starting with ';' is a comment, never a key.
// A change rewrites only the value of its own key, so every other byte stays
// as it was: comments, other sections, blank lines, line ends, a missing
// final line break, text in any code page.
//
// The file is kept as bytes. A mark selects UTF-8, UTF-16 LE or UTF-16 BE,
// as TextFile reads them, and stays; otherwise the bytes are code page 932.
// Text is decoded only to compare names and to hand out a value.
class PrivateProfile final
{
public:
    explicit PrivateProfile(QByteArray bytes = {}) : m_bytes(std::move(bytes)) {}

    // A missing file gives an empty profile and stays missing. Raises
    // AppError naming the file when it is there but cannot be read.
    static PrivateProfile load(const QString& path);

    // The text after the '=' with blanks around it removed, and then one pair
    // of matching double or single quotes around it. None when the section or
    // the key is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;

    // Every key of the section with its value, in the file's order, as
    // value() reads them; a key written twice comes twice.
    QList<std::pair<QString, QString>> entries(QStringView section) const;

    // Replaces the value in the key's line, or adds the key after the last
    // line of the section that is not blank, or adds the section with the key
    // at the end of the file. Added lines end as the file's first line does
    // (CR LF when no line has ended yet). The texts hold no line break.
    void setValue(QStringView section, QStringView key, QStringView value);

    // Replaces the value of the key on one line (counted from 0, lines ending
    // as TextFile reads them), whatever section it is in. False, and nothing
    // changed, when that line holds no key.
    bool setValueOnLine(qsizetype line, QStringView value);

    const QByteArray& bytes() const { return m_bytes; }

    // Replaces the file atomically; raises AppError naming the file and the
    // reason, and the old file then stays whole.
    void save(const QString& path) const;

private:
    QByteArray m_bytes;
};
