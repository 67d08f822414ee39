#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Comma-separated text as spreadsheets and the site's takeout write it: a
// field that begins with a double quote may hold commas, line breaks and
// doubled quotes; a quote anywhere else in a field is a character of it (as
// lenient readers take it); CR, LF and CR LF end a record. Nothing is ever
// refused: a quote left open runs to the end of the text, and the record
// says where it opened. A field keeps its first kMaxField code units (bytes
// for the byte reader): no name or ID is nearly as long, and one field of a
// 64 MiB file would otherwise take hundreds of MiB once decoded.
namespace Csv {

inline constexpr qsizetype kMaxField = 64 * 1024;

struct Record
{
    int line = 0; // where the record starts, from 1
    QStringList fields;
    int openQuote = 0; // the line of a quote still open at the end of the text, or 0

    // A line with nothing on it (or only commas and blanks).
    bool isBlank() const;
};

// The records one at a time, so a large text never becomes a list of them.
class Reader
{
public:
    explicit Reader(QStringView text);
    // Bytes in UTF-8 or code page 932: the quote, the comma and the line ends
    // are single bytes in both and never part of another character, so the
    // text is split as bytes and only each field is decoded.
    Reader(QByteArrayView bytes, std::function<QString(QByteArrayView)> decode);

    // The next record, or false at the end of the text.
    bool next(Record& record);

private:
    QStringView m_text;
    QByteArrayView m_bytes;
    std::function<QString(QByteArrayView)> m_decode;
    qsizetype m_pos = 0;
    int m_line = 1;
};

QList<Record> parse(QStringView text);

// One field as a writer must put it: in quotes when it holds a comma, a
// quote, a line break or a blank at either end.
QString quoted(const QString& field);
// Fields joined by commas, each quoted as needed, without a line end.
QString line(const QStringList& fields);

} // namespace Csv
