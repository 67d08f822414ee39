#pragma once

#include "common/importsummary.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// What the readers of other apps' files share.
namespace ImportText {

// A byte-order mark chooses UTF-8 or UTF-16; otherwise UTF-8 when the bytes
// are valid UTF-8, else code page 932 (a list saved again by a Japanese
// spreadsheet).
QString decode(const QByteArray& bytes);
// Without a UTF-8 mark, for the parsers that take bytes.
QByteArray withoutMark(const QByteArray& bytes);
// A text for one field of our tab-separated files: every control character
// becomes a blank (a tab or a line break would split the row), a stray
// byte-order mark and non-characters go, half a surrogate pair becomes
// U+FFFD, then trimmed.
QString clean(const QString& text);
// The first character that is not blank, or a null one.
QChar firstSignificant(const QString& text);

// The database files of FreeTube (NeDB): one JSON object a line. A record
// edited later appears again under its "_id": the last line counts, at the
// place where the record first appeared; a "$$deleted" line removes one;
// index lines are skipped. Lines that are no JSON object are problems.
struct JsonLine
{
    int line = 0;
    QJsonObject object;
};
struct JsonLines
{
    QList<JsonLine> records;
    ImportProblems problems;
    int objects = 0; // lines that were JSON objects, the skipped ones included
};
JsonLines readJsonLines(const QString& text);

} // namespace ImportText
