#include "common/importtext.h"

#include "platform/textfile.h"

#include <QHash>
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
    return out.trimmed();
}

QChar firstSignificant(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar(0xFEFF))
            return c;
    }
    return {};
}

JsonLines readJsonLines(const QString& text)
{
    JsonLines result;
    QHash<QString, qsizetype> byId;
    QList<bool> removed;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString lineText = lines.at(i).trimmed();
        if (lineText.isEmpty())
            continue;
        const int number = int(i + 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(lineText.toUtf8(), &error);
        if (!doc.isObject()) {
            result.problems.add(ImportSummary::line(number), QStringLiteral("読み込めない行です"));
            continue;
        }
        ++result.objects;
        const QJsonObject o = doc.object();
        if (o.contains(u"$$indexCreated") || o.contains(u"$$indexRemoved"))
            continue;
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

} // namespace ImportText
