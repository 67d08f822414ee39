#include "config/profile.h"

#include "base/apperror.h"
#include "base/blowfish.h"
#include "base/textfile.h"
#include "text/toolstd.h"

#include <QFileInfo>

QStringList Profile::fields() const
{
    return {modeField, afCode, check, title, chId, lpUrl};
}

namespace ProfileCodec {

namespace {

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;
}

bool needsQuotes(const QString& field)
{
    return field.contains(u',') || field.contains(u'"');
}

} // namespace

QByteArray decodeBase64(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    for (qsizetype g = 0; g + 4 <= text.size(); g += 4) {
        const char* p = text.data() + g;
        const std::uint32_t v = (base64Value(p[0]) << 18) | (base64Value(p[1]) << 12) |
                                (base64Value(p[2]) << 6) | base64Value(p[3]);
        out.append(static_cast<char>(v >> 16));
        if (p[2] == '=')
            continue;
        out.append(static_cast<char>((v >> 8) & 0xFF));
        if (p[3] == '=')
            continue;
        out.append(static_cast<char>(v & 0xFF));
    }
    return out;
}

QString decipher(const QString& joinedText, const QString& passphrase)
{
    QByteArray bytes = decodeBase64(TextFile::toCp932(joinedText));
    bytes.truncate(bytes.size() / 2 * 2);
    return TextFile::fromUtf16le(PassphraseCipher(passphrase).decrypt(bytes));
}

Profile parse(const QString& profileText)
{
    auto field = [&](int n) { return trimText(GetCsvItem(profileText, n)); };
    Profile p;
    p.modeField = field(1);
    p.mode = toIntDef(p.modeField, 0);
    p.afCode = field(2);
    p.check = field(3);
    p.title = field(4);
    p.chId = field(5);
    p.lpUrl = field(6);
    p.accepted = p.mode != 0 && p.mode < 3 && !p.afCode.isEmpty() && p.afCode.mid(1, 1) == p.check;
    return p;
}

Profile readFile(const QString& path, const QString& passphrase)
{
    if (!QFileInfo::exists(path))
        return {};
    try {
        const QStringList lines = TextFile::readLines(path);
        QString joined;
        for (const QString& line : lines)
            joined += line + QLatin1String("\r\n");
        return parse(decipher(joined, passphrase));
    } catch (const AppError&) {
        return {};
    }
}

QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields) {
        if (needsQuotes(f))
            quoted.append(u'"' + QString(f).replace(u'"', QLatin1String("\"\"")) + u'"');
        else
            quoted.append(f);
    }
    const QString line = quoted.join(u',');
    // Some texts cannot pass the reader's quote rules (a quote before a comma
    // inside a quoted field, blanks at a field's ends); refuse rather than
    // write a profile that reads back differently.
    for (int i = 0; i < fields.size(); ++i) {
        if (trimText(GetCsvItem(line, i + 1)) != fields.at(i))
            throw AppError(QStringLiteral("field %1 cannot be stored exactly: %2")
                               .arg(i + 1)
                               .arg(fields.at(i)));
    }
    return line;
}

QString encipher(const QStringList& fields, const QString& passphrase)
{
    const QByteArray plain = TextFile::toUtf16le(csvLine(fields));
    return QString::fromLatin1(PassphraseCipher(passphrase).encrypt(plain).toBase64());
}

} // namespace ProfileCodec
