#include "base/csvreader.h"

#include <string>

namespace Csv {

bool Record::isBlank() const
{
    for (const QString& f : fields) {
        if (!f.trimmed().isEmpty())
            return false;
    }
    return true;
}

namespace {

// One record from `pos` of the code units `text` (UTF-16 or bytes); each
// field's units go through `take`.
template <typename Unit, typename Take>
bool nextRecord(const Unit* text, qsizetype n, qsizetype& pos, int& line, Record& record, Take take)
{
    if (pos >= n)
        return false;
    record = Record{};
    record.line = line;
    std::basic_string<Unit> field;
    bool quoted = false; // inside a quoted part of the field
    bool atStart = true; // nothing of the field read yet
    int quoteLine = 0;
    auto endField = [&] {
        record.fields.append(take(field));
        field.clear();
        atStart = true;
    };
    while (pos < n) {
        const Unit c = text[pos++];
        if (quoted) {
            if (c == Unit('"')) {
                if (pos < n && text[pos] == Unit('"')) {
                    if (qsizetype(field.size()) < kMaxField)
                        field += Unit('"');
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                if (c == Unit('\n') || (c == Unit('\r') && !(pos < n && text[pos] == Unit('\n'))))
                    ++line;
                if (qsizetype(field.size()) < kMaxField)
                    field += c;
            }
            continue;
        }
        if (c == Unit('"') && atStart) {
            quoted = true;
            atStart = false;
            quoteLine = line;
        } else if (c == Unit(',')) {
            endField();
        } else if (c == Unit('\r') || c == Unit('\n')) {
            if (c == Unit('\r') && pos < n && text[pos] == Unit('\n'))
                ++pos;
            ++line;
            endField();
            return true;
        } else {
            if (qsizetype(field.size()) < kMaxField)
                field += c;
            atStart = false;
        }
    }
    if (quoted)
        record.openQuote = quoteLine;
    endField();
    return true;
}

} // namespace

Reader::Reader(QStringView text) : m_text(text) {}

Reader::Reader(QByteArrayView bytes, std::function<QString(QByteArrayView)> decode)
    : m_bytes(bytes), m_decode(std::move(decode))
{
}

bool Reader::next(Record& record)
{
    if (m_decode) {
        return nextRecord(m_bytes.data(), m_bytes.size(), m_pos, m_line, record, [this](const std::string& f) {
            return m_decode(QByteArrayView(f.data(), qsizetype(f.size())));
        });
    }
    return nextRecord(m_text.utf16(), m_text.size(), m_pos, m_line, record, [](const std::u16string& f) {
        return QString(reinterpret_cast<const QChar*>(f.data()), qsizetype(f.size()));
    });
}

QList<Record> parse(QStringView text)
{
    QList<Record> records;
    Reader reader(text);
    Record record;
    while (reader.next(record))
        records.append(record);
    return records;
}

QString quoted(const QString& field)
{
    const bool needs = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                       field.contains(u'\r') ||
                       (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!needs)
        return field;
    QString out = field;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString line(const QStringList& fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out.append(quoted(f));
    return out.join(u',');
}

} // namespace Csv
