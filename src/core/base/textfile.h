#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Text files as the program keeps them: lines in, lines out.
//
// Reading: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE, otherwise
// the bytes are code page 932. CR, LF and CR LF end a line; a final line break
// gives no extra line.
//
// Writing: code page 932, CR LF after every line, no mark. When a line holds a
// character code page 932 cannot hold, the whole file is written as UTF-8 with
// a mark instead, so nothing the user had is lost. A save replaces the file
// atomically: the old content stays whole if the save fails or is cut short.
namespace TextFile {

enum class Encoding { Cp932, Utf8Bom };

// Raises AppError naming the file when it cannot be read.
QStringList readLines(const QString& path);
// Raises AppError naming the file when it cannot be written.
void writeLines(const QString& path, const QStringList& lines);

// The file's bytes as they are, and an atomic save of bytes as given, for
// callers that keep a file's own encoding. Each raises AppError naming the
// file and the reason.
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// Whether a save can replace a file of this name. The save writes beside it
// first, under the name and ".XXXXXX", and file systems end a name at 255
// bytes, so a longer name could be written once and never again.
bool nameFitsSave(const QString& path);
// Raises the AppError writeLines would when the name does not fit.
void requireNameFitsSave(const QString& path);

QStringList decode(const QByteArray& bytes);
QByteArray encode(const QStringList& lines, Encoding* used = nullptr);

// Code page 932 conversions for other callers (a lossy encode turns what the
// code page lacks into '?'), so the whole program agrees on one converter.
QString fromCp932(const QByteArray& bytes);
QByteArray toCp932(const QString& text);
// The text in code page 932 when every character survives the trip, else none.
std::optional<QByteArray> toCp932Exactly(const QString& text);

// UTF-16 LE without a mark, two bytes per code unit (an odd last byte is dropped).
QByteArray toUtf16le(const QString& text);
QString fromUtf16le(QByteArrayView bytes);

} // namespace TextFile
