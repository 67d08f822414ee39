#include "base/privateprofile.h"

#include "base/textfile.h"

#include <QFileInfo>
#include <QList>

namespace {

// How the file's bytes hold text. Lines are found by code units, so that
// bytes of a double-byte character are never taken for a line end or an '=':
// in code page 932 and UTF-8 every byte below 0x40 is a character of its own,
// in UTF-16 a unit is two bytes.
class Codec
{
public:
    enum Kind { Cp932, Utf8, Utf16Le, Utf16Be };

    explicit Codec(const QByteArray& bytes)
    {
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            m_kind = Utf8;
            m_start = 3;
        } else if (bytes.startsWith("\xFF\xFE")) {
            m_kind = Utf16Le;
            m_start = 2;
        } else if (bytes.startsWith("\xFE\xFF")) {
            m_kind = Utf16Be;
            m_start = 2;
        }
        // An odd last byte of a UTF-16 file is no unit; it stays after the text.
        m_end = m_start + (bytes.size() - m_start) / width() * width();
    }

    qsizetype width() const { return m_kind == Utf16Le || m_kind == Utf16Be ? 2 : 1; }
    // Where the text starts (after the mark) and ends.
    qsizetype start() const { return m_start; }
    qsizetype end() const { return m_end; }

    char16_t unit(const QByteArray& bytes, qsizetype at) const
    {
        const auto b0 = static_cast<unsigned char>(bytes[at]);
        if (width() == 1)
            return b0;
        const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char16_t>(m_kind == Utf16Le ? b0 | (b1 << 8) : (b0 << 8) | b1);
    }

    QString decode(const QByteArray& bytes, qsizetype from, qsizetype to) const
    {
        const QByteArray part = bytes.sliced(from, to - from);
        switch (m_kind) {
        case Cp932:
            return TextFile::fromCp932(part);
        case Utf8:
            return QString::fromUtf8(part);
        case Utf16Le:
        case Utf16Be:
            break;
        }
        QString text;
        text.reserve(part.size() / 2);
        for (qsizetype at = 0; at + 1 < part.size(); at += 2)
            text.append(QChar(unit(part, at)));
        return text;
    }

    QByteArray encode(QStringView text) const
    {
        switch (m_kind) {
        case Cp932:
            return TextFile::toCp932(text.toString());
        case Utf8:
            return text.toUtf8();
        case Utf16Le:
            return TextFile::toUtf16le(text.toString());
        case Utf16Be:
            break;
        }
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (const QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() >> 8));
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
        }
        return bytes;
    }

private:
    Kind m_kind = Cp932;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};

struct Line
{
    qsizetype begin;
    qsizetype contentEnd; // where its line end starts
    qsizetype end;        // after its line end
    bool ended() const { return end > contentEnd; }
};

// CR LF, LF and a lone CR end a line, as TextFile reads them.
QList<Line> splitLines(const QByteArray& bytes, const Codec& codec)
{
    QList<Line> lines;
    const qsizetype w = codec.width();
    qsizetype begin = codec.start();
    for (qsizetype at = begin; at < codec.end(); at += w) {
        const char16_t u = codec.unit(bytes, at);
        if (u != u'\r' && u != u'\n')
            continue;
        qsizetype end = at + w;
        if (u == u'\r' && end < codec.end() && codec.unit(bytes, end) == u'\n')
            end += w;
        lines.append({begin, at, end});
        begin = end;
        at = end - w;
    }
    if (begin < codec.end())
        lines.append({begin, codec.end(), codec.end()});
    return lines;
}

bool isBlank(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\v' || u == u'\f';
}

QStringView trimBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front().unicode()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back().unicode()))
        text.chop(1);
    return text;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// What one line is to the profile.
struct Entry
{
    enum Kind { Blank, Comment, Section, Key, Other } kind = Other;
    QString name;
    // The value's bytes, blanks around them left out.
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
};

Entry entryOf(const QByteArray& bytes, const Codec& codec, const Line& line)
{
    const qsizetype w = codec.width();
    qsizetype first = line.begin;
    while (first < line.contentEnd && isBlank(codec.unit(bytes, first)))
        first += w;
    Entry e;
    if (first == line.contentEnd) {
        e.kind = Entry::Blank;
        return e;
    }
    const char16_t lead = codec.unit(bytes, first);
    if (lead == u';') {
        e.kind = Entry::Comment;
        return e;
    }
    if (lead == u'[') {
        // Decoded before the ']' is looked for: in code page 932 it can be
        // the second byte of a character.
        const QString text = codec.decode(bytes, first + w, line.contentEnd);
        const qsizetype close = text.lastIndexOf(u']');
        if (close >= 0) {
            e.kind = Entry::Section;
            e.name = trimBlanks(QStringView(text).first(close)).toString();
            return e;
        }
    }
    qsizetype eq = first;
    while (eq < line.contentEnd && codec.unit(bytes, eq) != u'=')
        eq += w;
    if (eq == line.contentEnd)
        return e;
    e.kind = Entry::Key;
    e.name = trimBlanks(codec.decode(bytes, first, eq)).toString();
    e.valueBegin = eq + w;
    while (e.valueBegin < line.contentEnd && isBlank(codec.unit(bytes, e.valueBegin)))
        e.valueBegin += w;
    e.valueEnd = line.contentEnd;
    while (e.valueEnd > e.valueBegin && isBlank(codec.unit(bytes, e.valueEnd - w)))
        e.valueEnd -= w;
    return e;
}

} // namespace

PrivateProfile PrivateProfile::load(const QString& path)
{
    if (!QFileInfo::exists(path))
        return PrivateProfile();
    return PrivateProfile(TextFile::readBytes(path));
}

namespace {

QString valueOf(const QByteArray& bytes, const Codec& codec, const Entry& e)
{
    QString v = codec.decode(bytes, e.valueBegin, e.valueEnd);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v;
}

} // namespace

std::optional<QString> PrivateProfile::value(QStringView section, QStringView key) const
{
    const Codec codec(m_bytes);
    bool inSection = false;
    for (const Line& line : splitLines(m_bytes, codec)) {
        const Entry e = entryOf(m_bytes, codec, line);
        if (e.kind == Entry::Section) {
            if (inSection)
                return std::nullopt;
            inSection = sameName(e.name, section);
        } else if (inSection && e.kind == Entry::Key && sameName(e.name, key)) {
            return valueOf(m_bytes, codec, e);
        }
    }
    return std::nullopt;
}

QList<std::pair<QString, QString>> PrivateProfile::entries(QStringView section) const
{
    const Codec codec(m_bytes);
    QList<std::pair<QString, QString>> found;
    bool inSection = false;
    for (const Line& line : splitLines(m_bytes, codec)) {
        const Entry e = entryOf(m_bytes, codec, line);
        if (e.kind == Entry::Section) {
            if (inSection)
                break;
            inSection = sameName(e.name, section);
        } else if (inSection && e.kind == Entry::Key) {
            found.append({e.name, valueOf(m_bytes, codec, e)});
        }
    }
    return found;
}

void PrivateProfile::setValue(QStringView section, QStringView key, QStringView value)
{
    const Codec codec(m_bytes);
    const QList<Line> lines = splitLines(m_bytes, codec);
    qsizetype header = -1;
    qsizetype last = -1; // the section's last line that is not blank
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Entry e = entryOf(m_bytes, codec, lines.at(i));
        if (e.kind == Entry::Section) {
            if (header >= 0)
                break;
            if (sameName(e.name, section))
                header = last = i;
            continue;
        }
        if (header < 0)
            continue;
        if (e.kind == Entry::Key && sameName(e.name, key)) {
            m_bytes.replace(e.valueBegin, e.valueEnd - e.valueBegin, codec.encode(value));
            return;
        }
        if (e.kind != Entry::Blank)
            last = i;
    }

    QByteArray eol = codec.encode(u"\r\n");
    for (const Line& line : lines) {
        if (line.ended()) {
            eol = m_bytes.sliced(line.contentEnd, line.end - line.contentEnd);
            break;
        }
    }
    QByteArray text = codec.encode(key.toString() + u'=' + value.toString());
    if (header < 0) {
        text = codec.encode(u'[' + section.toString() + u']') + eol + text;
        last = lines.size() - 1;
    }
    if (last < 0) {
        m_bytes.insert(codec.end(), text + eol);
    } else {
        // After a last line without a line break the file still ends without one.
        const Line& after = lines.at(last);
        m_bytes.insert(after.end, after.ended() ? text + eol : eol + text);
    }
}

bool PrivateProfile::setValueOnLine(qsizetype line, QStringView value)
{
    const Codec codec(m_bytes);
    const QList<Line> lines = splitLines(m_bytes, codec);
    if (line < 0 || line >= lines.size())
        return false;
    const Entry e = entryOf(m_bytes, codec, lines.at(line));
    if (e.kind != Entry::Key)
        return false;
    m_bytes.replace(e.valueBegin, e.valueEnd - e.valueBegin, codec.encode(value));
    return true;
}

void PrivateProfile::save(const QString& path) const
{
    TextFile::writeBytes(path, m_bytes);
}
