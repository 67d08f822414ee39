#include "base/textfile.h"

#include "base/apperror.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace TextFile {

namespace {

// ICU's name for code page 932 (Microsoft's Shift-JIS, 0x8160 is U+FF5E).
constexpr const char* kCp932 = "windows-31j";

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// NAME_MAX of ext4, btrfs, xfs and tmpfs, and the part QSaveFile adds for its
// temporary file ("." and six random characters, seen with strace).
constexpr qsizetype kNameMaxBytes = 255;
constexpr qsizetype kSaveSuffixBytes = 7;

[[noreturn]] void failSave(const QString& path, const QString& why)
{
    throw AppError(QStringLiteral("ファイル %1 に保存できません: %2").arg(path, why));
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(QString(p + start, i - start));
        if (c == u'\r' && i + 1 < n && p[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QString(p + start, n - start));
    return lines;
}

QString joinWithCrLf(const QStringList& lines)
{
    qsizetype size = 0;
    for (const QString& l : lines)
        size += l.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return text;
}

// UTF-16 files may hold half of a pair; such a unit becomes U+FFFD, as the
// other decoders do, so a save gives back exactly what was read.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

QString fromCp932(const QByteArray& bytes)
{
    QStringDecoder decoder(kCp932);
    return decoder.decode(bytes);
}

QByteArray toCp932(const QString& text)
{
    QStringEncoder encoder(kCp932);
    return encoder.encode(text);
}

QByteArray toUtf16le(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString fromUtf16le(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
    }
    return text;
}

std::optional<QByteArray> toCp932Exactly(const QString& text)
{
    QStringEncoder encoder(kCp932);
    QByteArray bytes = encoder.encode(text);
    // The encoder reports characters it cannot hold; the round trip also
    // catches those it maps to a look-alike, which would change the text.
    if (encoder.hasError() || fromCp932(bytes) != text)
        return std::nullopt;
    return bytes;
}

QStringList decode(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom)) {
        // Only the first mark is the file's; one after it is text (fromUtf8
        // would drop it, and a save would lose it).
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return splitLines(decoder.decode(QByteArrayView(bytes).sliced(3)));
    }
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            QStringDecoder decoder(b0 == 0xFF ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                                   QStringConverter::Flag::ConvertInitialBom);
            return splitLines(withoutLoneSurrogates(decoder.decode(QByteArrayView(bytes).sliced(2))));
        }
    }
    return splitLines(fromCp932(bytes));
}

QByteArray encode(const QStringList& lines, Encoding* used)
{
    const QString text = joinWithCrLf(lines);
    if (std::optional<QByteArray> bytes = toCp932Exactly(text)) {
        if (used)
            *used = Encoding::Cp932;
        return *bytes;
    }
    if (used)
        *used = Encoding::Utf8Bom;
    return kUtf8Bom + text.toUtf8();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("ファイル %1 を読み込めません: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("ファイル %1 を読み込めません: %2").arg(path, file.errorString()));
    return bytes;
}

QStringList readLines(const QString& path)
{
    return decode(readBytes(path));
}

bool nameFitsSave(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).fileName()).size() + kSaveSuffixBytes <= kNameMaxBytes;
}

void requireNameFitsSave(const QString& path)
{
    // Told before trying: the failed rename has no reason of its own to give.
    if (!nameFitsSave(path))
        failSave(path, QStringLiteral("ファイル名が長すぎます"));
}

void writeLines(const QString& path, const QStringList& lines)
{
    writeBytes(path, encode(lines));
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    requireNameFitsSave(path);
    QSaveFile file(path);
    auto fail = [&path](const QString& why) { failSave(path, why); };
    // Unbuffered, and written until done: a disk that fills up cuts a write
    // short without a reason, and only the next write says it is full.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString why = file.errorString();
            file.cancelWriting();
            fail(why);
        }
        done += n;
    }
    // On disk before the rename, so a power cut cannot leave an empty list.
    if (::fsync(file.handle()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        fail(why);
    }
    if (!file.commit())
        fail(file.errorString());
}

} // namespace TextFile
