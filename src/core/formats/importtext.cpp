#include "formats/importtext.h"

#include "base/textfile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace ImportText {

QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return TextFile::decode(bytes).join(u'\n');
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return TextFile::fromCp932(bytes);
}

QByteArray withoutMark(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

QString clean(const QString& text)
{
    return writable(text).trimmed();
}

QString writable(const QString& text)
{
    // A byte-order mark inside a text is a leftover of files put together
    // (a second export appended to a first), never part of a name; the
    // readers of some formats drop it and others would not.
    QString out;
    out.reserve(text.size());
    // Nor can a non-character or half a surrogate pair (a JSON "\ud800") be
    // written into every format a name is exported to (XML holds neither).
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (!QChar::isNonCharacter(code))
                out.append(c).append(text.at(i + 1));
            ++i;
        } else if (c.isSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else if (c.unicode() != 0xFEFF && !c.isNonCharacter()) {
            out.append(c);
        }
    }
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = u' ';
    }
    return out;
}

QString name(const QString& text)
{
    return clean(text.left(kMaxName));
}

QChar firstSignificant(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar(0xFEFF))
            return c;
    }
    return {};
}

QString cutAt(int line)
{
    return QStringLiteral("件数が多すぎるため, %1 行目から先は読み込みませんでした.").arg(line);
}

RecordCount::Step RecordCount::next(int line, bool formatFound, QString& stopped)
{
    if (++m_records > kMaxRecords) {
        stopped = cutAt(line);
        return Step::Stop;
    }
    if (!formatFound && m_records > kProbeRecords)
        return Step::GiveUp;
    return Step::Take;
}

Text::Text(const QByteArray& bytes) : m_data(bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::ConvertInitialBom);
        m_data = QString(utf16.decode(QByteArrayView(bytes).sliced(2))).toUtf8();
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_start = 3;
        return;
    }
    if (!QByteArrayView(bytes).isValidUtf8()) {
        m_cp932 = true;
        // Made once: a decoder is dear to make and a field ends on a whole character.
        m_cp932Decoder = std::make_shared<QStringDecoder>("windows-31j");
    }
}

QString Text::decode(QByteArrayView part) const
{
    if (!m_cp932)
        return QString::fromUtf8(part);
    return m_cp932Decoder->decode(part);
}

QChar Text::firstSignificant() const
{
    const QByteArrayView b = bytes();

    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b.at(i);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            continue;
        // Not plain ASCII: the one character decides (a mark left inside, a
        // wide blank).
        if (uchar(c) >= 0x80) {
            const QChar first = ImportText::firstSignificant(decode(b.sliced(i, qMin<qsizetype>(b.size() - i, 4096))));
            return first.isNull() ? ImportText::firstSignificant(decode(b.sliced(i))) : first;
        }
        return QChar(QLatin1Char(c));
    }
    return {};
}

bool Text::isBinary() const
{
    const QByteArrayView b = bytes();
    return b.first(qMin<qsizetype>(b.size(), 4096)).contains('\0');
}

Csv::Reader Text::csv() const
{
    return Csv::Reader(bytes(), [this](QByteArrayView part) { return decode(part); });
}

JsonShape jsonShape(QByteArrayView bytes)
{
    JsonShape shape;
    bool inString = false, escaped = false;
    qsizetype depth = 0, stringStart = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                shape.longest = qMax(shape.longest, i - stringStart);
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            stringStart = i + 1;
        } else if (c == '{' || c == '[') {
            shape.weight += 6;
            ++depth;
        } else if (c == ',') {
            ++shape.weight;
        } else if ((c == '}' || c == ']') && depth > 0 && --depth == 0) {
            for (qsizetype j = i + 1; j < n; ++j) {
                const char after = bytes.at(j);
                if (after != ' ' && after != '\t' && after != '\n' && after != '\r') {
                    shape.single = false;
                    break;
                }
            }
            break;
        }
    }
    if (inString)
        shape.longest = qMax(shape.longest, n - stringStart);
    return shape;
}

JsonLines readJsonLines(const Text& text, const std::function<bool(const QJsonObject&)>& ofTheFormat)
{
    JsonLines result;
    QHash<QString, qsizetype> byId;
    QList<bool> removed;
    const QByteArrayView bytes = text.bytes();
    const qsizetype n = bytes.size();
    qsizetype pos = 0;
    int number = 0, read = 0;
    qint64 weight = 0;
    bool found = false;
    while (pos < n) {
        // CR, LF and CR LF end a line, as in the other text files.
        qsizetype end = pos;
        while (end < n && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        const QByteArrayView lineBytes = bytes.sliced(pos, end - pos).trimmed();
        pos = end < n && bytes.at(end) == '\r' && end + 1 < n && bytes.at(end + 1) == '\n' ? end + 2 : end + 1;
        ++number;
        if (lineBytes.isEmpty())
            continue;
        if (read == kMaxRecords) {
            result.cut = number;
            break;
        }
        if (++read > kProbeRecords && !found) {
            result.gaveUp = true;
            break;
        }
        const JsonShape shape = jsonShape(lineBytes);
        if (shape.longest > kMaxJsonString) {
            result.problems.add(ImportSummary::line(number), QStringLiteral("長すぎる項目があります"));
            continue;
        }
        weight += shape.weight;
        if (weight > kMaxJsonWeight) {
            result.cut = number;
            break;
        }
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(text.isUtf8() ? QByteArray::fromRawData(lineBytes.data(), lineBytes.size())
                                                  : text.decode(lineBytes).toUtf8(),
                                    &error);
        if (!doc.isObject()) {
            result.problems.add(ImportSummary::line(number), QStringLiteral("読み込めない行です"));
            continue;
        }
        ++result.objects;
        const QJsonObject o = doc.object();
        if (o.contains(u"$$indexCreated") || o.contains(u"$$indexRemoved"))
            continue;
        found = found || ofTheFormat(o);
        const QString id = o.value(u"_id").toString();
        const auto known = id.isEmpty() ? byId.cend() : byId.constFind(id);
        if (o.value(u"$$deleted").toBool()) {
            if (known != byId.cend())
                removed[*known] = true;
            continue;
        }
        if (known != byId.cend()) {
            result.records[*known] = {number, o};
            removed[*known] = false;
            continue;
        }
        if (!id.isEmpty())
            byId.insert(id, result.records.size());
        result.records.append({number, o});
        removed.append(false);
    }
    QList<JsonLine> kept;
    for (qsizetype i = 0; i < result.records.size(); ++i) {
        if (!removed.at(i))
            kept.append(result.records.at(i));
    }
    result.records = kept;
    return result;
}

bool isInvidiousExport(const QJsonObject& o)
{
    const QJsonValue subscriptions = o.value(u"subscriptions");
    if (!subscriptions.isArray())
        return false;
    return o.contains(u"watch_history") || o.contains(u"preferences") || subscriptions.toArray().at(0).isString();
}

} // namespace ImportText
