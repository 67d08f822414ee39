#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The distributor profile etc/init.tbx: one line of Base64 over Blowfish CFB-8
// over a UTF-16 LE comma-separated line of six fields.
struct Profile
{
    bool accepted = false;
    QString modeField;  // field 1 as written
    int mode = 0;       // field 1 as a number, 0 when it is none
    QString afCode;     // field 2, the affiliate code
    QString check;      // field 3, the affiliate code's second character
    QString title;      // field 4, may be empty
    QString chId;       // field 5, the distributor's channel
    QString lpUrl;      // field 6, the landing page, may be empty

    QStringList fields() const;
};

inline constexpr char kProfilePath[] = "etc/init.tbx";

namespace ProfileCodec {

// Base64 taken in groups of four from the start; a short last group is
// ignored; a character outside the alphabet spoils its group's bytes.
QByteArray decodeBase64(QByteArrayView text);

// The file's lines joined with CR LF into the profile text.
QString decipher(const QString& joinedText, const QString& passphrase);

// Fields split and trimmed, then the acceptance rule.
Profile parse(const QString& profileText);

// A missing or unreadable file is refused.
Profile readFile(const QString& path, const QString& passphrase);

// For the distributor's tool. The six fields as one line that parse() reads
// back exactly; raises AppError when a field cannot survive that.
QString csvLine(const QStringList& fields);
QString encipher(const QStringList& fields, const QString& passphrase);

} // namespace ProfileCodec
