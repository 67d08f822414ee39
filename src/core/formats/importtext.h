#pragma once

#include "formats/importsummary.h"
#include "base/csvreader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <functional>
#include <memory>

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
// As clean(), the blanks at either end kept: a name as the user's list holds
// it, written into a format that cannot hold every character.
QString writable(const QString& text);
// The first character that is not blank, or a null one.
QChar firstSignificant(const QString& text);
// A name or title as an import keeps it: cleaned, and no longer than
// kMaxName characters (the site's own are at most 100), so a file of a few
// huge names cannot fill the memory.
inline constexpr qsizetype kMaxName = 1000;
QString name(const QString& text);

// How many records (lines of a CSV or JSON lines file, entries of an OPML
// file) an import reads: far more than any real export holds (thousands of
// channels or videos). Past it the rest is left unread and the summary says
// where it stopped.
inline constexpr int kMaxRecords = 100000;
// The lines a reader looks at before it gives up on a file none of whose
// lines holds anything of its format.
inline constexpr int kProbeRecords = 1000;
// The summary's words when reading stopped at `line`.
QString cutAt(int line);

// Counts a reader's records: past kMaxRecords the reading stops, with the
// summary's words in `stopped`; past kProbeRecords with nothing of the
// format found yet the file is given up.
class RecordCount final
{
public:
    enum class Step { Take, Stop, GiveUp };
    Step next(int line, bool formatFound, QString& stopped);

private:
    int m_records = 0;
};

// A file's text as the readers scan it, without decoding it whole (a 64 MiB
// file would take 128 MiB more as one string, and its lines many times
// that): UTF-8 or code page 932 as bytes, chosen as decode() chooses; a
// UTF-16 file is turned into UTF-8 first.
class Text
{
public:
    explicit Text(const QByteArray& bytes);

    // Without a byte-order mark.
    QByteArrayView bytes() const { return QByteArrayView(m_data).sliced(m_start); }
    bool isUtf8() const { return !m_cp932; }
    // A part of bytes() as text.
    QString decode(QByteArrayView part) const;
    // The first character that is not blank, or a null one.
    QChar firstSignificant() const;
    // A NUL among the first bytes: an archive or a picture, no text of any
    // format, however its bytes would split into lines.
    bool isBinary() const;
    Csv::Reader csv() const;

private:
    QByteArray m_data;
    qsizetype m_start = 0;
    bool m_cp932 = false;
    std::shared_ptr<QStringDecoder> m_cp932Decoder;
};

// What parsing a JSON text would cost, told by a scan that keeps nothing:
// the parsed document takes about 16 bytes a value and some 100 an object
// or array, so a 64 MiB file of tiny values would take gigabytes. `weight`
// counts in those 16 bytes; `single` says the first value is all the text
// holds (blanks aside), else `weight` is the first value's alone.
// `longest` is the longest string in bytes: each is copied twice more once
// taken (decoded, then cleaned), so one of 64 MiB would take 400 MiB.
struct JsonShape
{
    qint64 weight = 0;
    bool single = true;
    qsizetype longest = 0;
};
JsonShape jsonShape(QByteArrayView bytes);
// The most a JSON import parses: some 32 MB, over ten times a FreeTube play
// list of 10,000 videos.
inline constexpr qint64 kMaxJsonWeight = 2000000;
// The longest string a JSON import takes: a name, a title or a description
// is never near it.
inline constexpr qsizetype kMaxJsonString = 1024 * 1024;

// The database files of FreeTube (NeDB): one JSON object a line. A record
// edited later appears again under its "_id": the last line counts, at the
// place where the record first appeared; a "$$deleted" line removes one;
// index lines are skipped. Lines that are no JSON object are problems.
// Reading stops after kMaxRecords lines or kMaxJsonWeight in all (`cut`
// then says where), and gives up (`gaveUp`) when none of the first
// kProbeRecords lines is an object `ofTheFormat`. A line with a string
// longer than kMaxJsonString is a problem, left unparsed.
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
    int cut = 0;     // the line reading stopped at, or 0
    bool gaveUp = false;
};
JsonLines readJsonLines(const Text& text, const std::function<bool(const QJsonObject&)>& ofTheFormat);

// Invidious's "Export data as JSON": its channels as bare IDs under
// "subscriptions", beside "watch_history", "preferences" and its play lists
// under "playlists". A FreeTube profile's channels are objects.
bool isInvidiousExport(const QJsonObject& o);

} // namespace ImportText
