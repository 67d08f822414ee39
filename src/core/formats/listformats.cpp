#include "formats/listformats.h"

#include "formats/importtext.h"
#include "text/toolstd.h"
#include "base/csvreader.h"
#include "base/textfile.h"
#include "site/siteaddress.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace ListFormats {

namespace {

const QString kNoId = QStringLiteral("動画 ID がありません");
const QString kBadId = QStringLiteral("動画 ID が正しくありません");
const QString kUnknownFormat = QStringLiteral("対応していない形式です.");
const QString kOpenQuote = QStringLiteral("引用符が閉じていません");
const QString kNotAList = QStringLiteral("再生リストではありません");
const QString kTooMuchJson = QStringLiteral("JSON の項目が多すぎます.");
const QString kTooLongJson = QStringLiteral("JSON に長すぎる項目があります.");

ListFile failed(const QString& why)
{
    ListFile f;
    f.error = why;
    return f;
}

bool take(ListFile& f, const QString& where, const QString& rawId, VideoRow row)
{
    const QString id = rawId.trimmed();
    if (id.isEmpty()) {
        f.problems.add(where, kNoId);
        return false;
    }
    if (!isVideoId(id)) {
        f.problems.add(where, kBadId);
        return false;
    }
    row.videoId = id;
    f.entries.append({row, where});
    return true;
}

// Where a list of a file of lists told by their place is.
QString nthList(qsizetype n)
{
    return QStringLiteral("%1 件目の再生リスト").arg(n);
}

// A list's name as kept, added to the file's names when it is new there.
QString nameList(ListFile& f, QSet<QString>& named, const QString& rawName)
{
    const QString list = ImportText::name(rawName);
    if (!named.contains(list)) {
        named.insert(list);
        f.lists.append(list);
    }
    return list;
}

// Lines of a database, or (`inArray`) the lists of FreeTube's older export,
// one JSON array, where a list is told by its place.
ListFile readFreeTube(const ImportText::JsonLines& lines, bool inArray = false)
{
    if (lines.objects == 0)
        return failed(QStringLiteral("JSON の書式が正しくありません."));
    ListFile f;
    f.format = ListFile::Format::FreeTube;
    f.problems = lines.problems;
    if (lines.cut > 0)
        f.stopped = ImportText::cutAt(lines.cut);
    bool lists = false;
    QSet<QString> named;
    for (const ImportText::JsonLine& l : lines.records) {
        const QString where = inArray ? nthList(l.line) : ImportSummary::line(l.line);
        if (!l.object.value(u"videos").isArray()) {
            f.problems.add(where, kNotAList);
            continue;
        }
        lists = true;
        const QString list = nameList(f, named, l.object.value(u"playlistName").toString());
        for (const QJsonValue& v : l.object.value(u"videos").toArray()) {
            const QJsonObject o = v.toObject();
            VideoRow row;
            row.title = ImportText::name(o.value(u"title").toString());
            row.channelName = ImportText::name(o.value(u"author").toString());
            row.channelId = ImportText::name(o.value(u"authorId").toString());
            row.duration = secondsOf(o.value(u"lengthSeconds"));
            if (take(f, where, o.value(u"videoId").toString(), row))
                f.entries.last().list = list;
        }
    }
    if (!lists)
        return failed(kUnknownFormat);
    return f;
}

ListFile readFreeTubeArray(const QJsonArray& array)
{
    ImportText::JsonLines lines;
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject()) {
            lines.problems.add(nthList(i + 1), kNotAList);
            continue;
        }
        ++lines.objects;
        lines.records.append({int(i + 1), array.at(i).toObject()});
    }
    if (lines.objects == 0)
        return failed(kUnknownFormat);
    return readFreeTube(lines, true);
}

// Invidious's "Export data as JSON": its lists by title, their videos as
// bare IDs, whose titles, channels and lengths come from the videos request.
ListFile readInvidious(const QJsonObject& data)
{
    const QJsonArray playlists = data.value(u"playlists").toArray();
    if (playlists.isEmpty())
        return failed(QStringLiteral("再生リストがありません."));
    ListFile f;
    f.format = ListFile::Format::Invidious;
    f.needsDetails = true;
    QSet<QString> named;
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const QString where = nthList(i + 1);
        const QJsonObject p = playlists.at(i).toObject();
        if (!p.value(u"videos").isArray()) {
            f.problems.add(where, kNotAList);
            continue;
        }
        const QString list = nameList(f, named, p.value(u"title").toString());
        for (const QJsonValue& v : p.value(u"videos").toArray()) {
            if (take(f, where, v.toString(), {}))
                f.entries.last().list = list;
        }
    }
    return f;
}

// Each line of a text, its number and its bytes without the line end; CR,
// LF and CR LF end a line. False from `take` stops.
template<typename Take>
void forEachLine(QByteArrayView bytes, Take take)
{
    const qsizetype n = bytes.size();
    qsizetype pos = 0;
    int number = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        const QByteArrayView line = bytes.sliced(pos, end - pos);
        pos = end < n && bytes.at(end) == '\r' && end + 1 < n && bytes.at(end + 1) == '\n' ? end + 2 : end + 1;
        if (!take(++number, line))
            return;
    }
}

// No address or ID is near this long: a longer line is not decoded.
constexpr qsizetype kLongestAddress = 4096;

QString addressOf(const ImportText::Text& text, QByteArrayView line)
{
    return line.size() > kLongestAddress ? QString() : videoIdOfAddress(text.decode(line));
}

// A list of addresses has one alone on a line among its first lines, and no
// comma before it (a CSV's header and rows hold one): a mistyped address on
// the first line does not make the rest a CSV.
bool isAddressList(const ImportText::Text& text)
{
    bool found = false;
    int lines = 0;
    forEachLine(text.bytes(), [&](int, QByteArrayView line) {
        if (line.trimmed().isEmpty())
            return true;
        if (line.contains(','))
            return false;
        found = !addressOf(text, line).isEmpty();
        return !found && ++lines < ImportText::kProbeRecords;
    });
    return found;
}

ListFile readAddressList(const ImportText::Text& text)
{
    ListFile f;
    f.format = ListFile::Format::AddressList;
    f.needsDetails = true;
    ImportText::RecordCount count;
    forEachLine(text.bytes(), [&](int number, QByteArrayView line) {
        // A line of blanks only, full-width ones included, is no address gone wrong.
        if (line.trimmed().isEmpty() || (line.size() <= kLongestAddress && text.decode(line).trimmed().isEmpty()))
            return true;
        if (count.next(number, true, f.stopped) != ImportText::RecordCount::Step::Take)
            return false;
        const QString id = addressOf(text, line);
        if (id.isEmpty())
            f.problems.add(ImportSummary::line(number), QStringLiteral("動画のアドレスではありません"));
        else
            take(f, ImportSummary::line(number), id, {});
        return true;
    });
    return f;
}

// The form this program wrote before the takeout's.
const QStringList kOwnCsvHeader{QStringLiteral("Video ID"), QStringLiteral("Title"), QStringLiteral("Channel"),
                                QStringLiteral("Channel ID"), QStringLiteral("Seconds")};

bool isOwnCsv(const ImportText::Text& text)
{
    Csv::Reader reader = text.csv();
    Csv::Record r;
    while (reader.next(r)) {
        if (r.isBlank())
            continue;
        QStringList fields;
        for (const QString& field : std::as_const(r.fields))
            fields.append(field.trimmed());
        return fields == kOwnCsvHeader;
    }
    return false;
}

// Our writer kept a text a spreadsheet would run as a formula as text, with
// a "'" before it.
QString unguarded(const QString& text)
{
    if (text.size() >= 2 && text.front() == u'\'' && QStringLiteral("=+-@").contains(text.at(1)))
        return text.mid(1);
    return text;
}

// Our own seconds: digits, 0 included (the site's length of a live video).
QString ownSeconds(const QString& text)
{
    QStringView digits = QStringView(text).trimmed();
    if (digits.isEmpty() ||
        std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c < u'0' || c > u'9'; }))
        return {};
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.sliced(1);
    // Held at the longest, as secondsOf() holds it: more than ten digits is past it.
    if (digits.size() > 10)
        return QString::number(kLongestLength);
    return QString::number(std::min(digits.toULongLong(), qulonglong(kLongestLength)));
}

ListFile readOwnCsv(const ImportText::Text& text)
{
    ListFile f;
    f.format = ListFile::Format::OwnCsv;
    Csv::Reader reader = text.csv();
    Csv::Record r;
    ImportText::RecordCount count;
    bool header = true;
    while (reader.next(r)) {
        if (count.next(r.line, true, f.stopped) == ImportText::RecordCount::Step::Stop)
            break;
        if (r.isBlank())
            continue;
        if (header) {
            header = false;
            continue;
        }
        if (r.openQuote > 0) {
            f.problems.add(ImportSummary::line(r.openQuote), kOpenQuote);
            continue;
        }
        VideoRow row;
        row.title = ImportText::name(unguarded(r.fields.value(1)));
        row.channelName = ImportText::name(unguarded(r.fields.value(2)));
        row.channelId = ImportText::name(r.fields.value(3));
        row.duration = ownSeconds(r.fields.value(4));
        take(f, ImportSummary::line(r.line), r.fields.value(0), row);
    }
    return f;
}

// Both forms of the takeout: the older one begins with a block of the list's
// own fields, then blank lines, then the videos; the newer one is the videos
// alone. Either way the videos are the last block, under a header line in
// the user's language.
ListFile readCsv(const ImportText::Text& text)
{
    ListFile f;
    f.format = ListFile::Format::TakeoutCsv;
    f.needsDetails = true;
    Csv::Reader reader = text.csv();
    Csv::Record r;
    bool gap = true;      // the next line that is not blank begins a block
    bool any = false;     // a line that is not blank was seen
    int headerFields = 0; // of the last block's first line
    ImportText::RecordCount count;
    bool anyId = false;
    while (reader.next(r)) {
        // A file none of whose first lines names a video is no takeout.
        const ImportText::RecordCount::Step step = count.next(r.line, anyId, f.stopped);
        if (step == ImportText::RecordCount::Step::Stop)
            break;
        if (step == ImportText::RecordCount::Step::GiveUp)
            return failed(kUnknownFormat);
        if (r.isBlank()) {
            gap = true;
            continue;
        }
        const QString id = r.fields.value(0).trimmed();
        anyId = anyId || isVideoId(id);
        if (gap) {
            // Only the last block counts: what came before is let go.
            gap = false;
            any = true;
            f.entries.clear();
            f.problems = {};
            headerFields = int(r.fields.size());
            // A block that is all videos has no header of its own.
            if (!isVideoId(id) && r.openQuote == 0)
                continue;
        }
        if (r.openQuote > 0) {
            f.problems.add(ImportSummary::line(r.openQuote), kOpenQuote);
            continue;
        }
        take(f, ImportSummary::line(r.line), r.fields.value(0), {});
    }
    if (!any)
        return failed(QStringLiteral("ファイルが空です."));
    if (f.entries.isEmpty() && headerFields < 2)
        return failed(kUnknownFormat);
    return f;
}

} // namespace

bool isVideoId(const QString& text)
{
    return text.size() == 11 && isIdText(text);
}

QString secondsOf(const QJsonValue& length)
{
    if (length.isDouble()) {
        const double d = length.toDouble();
        if (std::isnan(d) || d < 0)
            return {};
        const long long seconds = std::llround(std::min(d, double(kLongestLength)));
        return seconds == 0 ? QString() : QString::number(seconds);
    }
    const QString text = length.toString().trimmed();
    if (text.isEmpty())
        return {};
    const QStringList parts = text.split(u':');
    if (parts.size() > 3)
        return {};
    // Held at the longest length as it grows: a huge text is a very long
    // video, and nothing here may overflow.
    qint64 total = 0;
    for (const QString& p : parts) {
        if (p.isEmpty())
            return {};
        qint64 n = 0;
        for (const QChar c : p) {
            if (c < u'0' || c > u'9')
                return {};
            n = std::min<qint64>(n * 10 + (c.unicode() - u'0'), kLongestLength);
        }
        total = std::min<qint64>(total * 60 + n, kLongestLength);
    }
    return total == 0 ? QString() : QString::number(total);
}

QString videoIdOfAddress(const QString& text)
{
    const QString t = text.trimmed();
    if (isVideoId(t))
        return t;
    if (t.isEmpty() || std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isSpace(); }))
        return {};
    const QUrl url = QUrl::fromUserInput(t);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
        return {};
    const QStringList path = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    QString id;
    if (url.host().compare(u"youtu.be", Qt::CaseInsensitive) == 0) {
        if (path.size() == 1)
            id = path.first();
    } else if (path.size() == 1 && path.first() == u"watch") {
        id = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    } else if (path.size() == 2 && (path.first() == u"shorts" || path.first() == u"embed" ||
                                    path.first() == u"live" || path.first() == u"v")) {
        id = path.at(1);
    }
    return isVideoId(id) ? id : QString();
}

ListFile read(const QByteArray& bytes)
{
    const ImportText::Text text(bytes);
    const QChar c = text.firstSignificant();
    if (c.isNull())
        return failed(QStringLiteral("ファイルが空です."));
    if (text.isBinary())
        return failed(kUnknownFormat);
    if (c == u'{' || c == u'[') {
        // A text that is more than one value can only be lines; one that is
        // a single value is parsed whole when it is not too large for that.
        const ImportText::JsonShape shape = ImportText::jsonShape(text.bytes());
        if (shape.single && shape.weight > ImportText::kMaxJsonWeight)
            return failed(kTooMuchJson);
        if (shape.single && shape.longest > ImportText::kMaxJsonString)
            return failed(kTooLongJson);
        QJsonDocument doc;
        if (shape.single) {
            QJsonParseError error;
            doc = QJsonDocument::fromJson(QByteArray::fromRawData(text.bytes().data(), text.bytes().size()), &error);
        }
        if (doc.isObject() && ImportText::isInvidiousExport(doc.object()))
            return readInvidious(doc.object());
        // One record, however it is laid out, is read as one line.
        if (doc.isObject())
            return readFreeTube(ImportText::JsonLines{{{1, doc.object()}}, {}, 1});
        if (doc.isArray())
            return readFreeTubeArray(doc.array());
        return readFreeTube(
            ImportText::readJsonLines(text, [](const QJsonObject& o) { return o.value(u"videos").isArray(); }));
    }
    if (isAddressList(text))
        return readAddressList(text);
    if (isOwnCsv(text))
        return readOwnCsv(text);
    return readCsv(text);
}

std::optional<ExportFormat> exportFormatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"db")
        return ExportFormat::FreeTube;
    if (suffix == u"csv")
        return ExportFormat::Csv;
    if (suffix == u"txt")
        return ExportFormat::AddressList;
    return std::nullopt;
}

QByteArray writeFreeTube(const QString& name, const QList<VideoRow>& rows, qint64 nowMs)
{
    QJsonArray videos;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const VideoRow& r = rows.at(i);
        // Added one millisecond apart, so an app that sorts by the time keeps the order.
        videos.append(QJsonObject{{QStringLiteral("videoId"), r.videoId},
                                  {QStringLiteral("title"), r.title},
                                  {QStringLiteral("author"), r.channelName},
                                  {QStringLiteral("authorId"), r.channelId},
                                  {QStringLiteral("lengthSeconds"), r.duration.toLongLong()},
                                  {QStringLiteral("timeAdded"), qint64(nowMs + i)},
                                  {QStringLiteral("playlistItemId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                  {QStringLiteral("type"), QStringLiteral("video")}});
    }
    const QJsonObject list{{QStringLiteral("playlistName"), name},
                           {QStringLiteral("protected"), false},
                           {QStringLiteral("description"), QString()},
                           {QStringLiteral("videos"), videos},
                           {QStringLiteral("_id"), QStringLiteral("ft-playlist--") + QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {QStringLiteral("createdAt"), nowMs},
                           {QStringLiteral("lastUpdatedAt"), nowMs}};
    return QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray writeCsv(const QList<VideoRow>& rows, qint64 nowMs)
{
    // Two fields a row and no more: LibreTube takes a third field of the
    // second line for the list's name. The IDs and times are ASCII, so the
    // file needs no byte-order mark, which a reader matching the header by
    // its text would not expect (the takeout writes none).
    QByteArray out = "Video ID,Playlist Video Creation Timestamp\n";
    const qint64 last = nowMs / 1000;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QDateTime added = QDateTime::fromSecsSinceEpoch(last - (rows.size() - 1 - i), Qt::UTC);
        out += Csv::quoted(rows.at(i).videoId).toUtf8() + ',' + added.toString(u"yyyy-MM-ddTHH:mm:ss").toLatin1() +
               "+00:00\n";
    }
    return out;
}

QByteArray writeAddressList(const QList<VideoRow>& rows, const SiteAddress& site)
{
    QByteArray out;
    for (const VideoRow& r : rows)
        out += site.watchPage(r.videoId).toUtf8() + '\n';
    return out;
}

Merge merge(const QStringList& existingIds, const QList<ListEntry>& entries)
{
    Merge m;
    QSet<QString> seen(existingIds.cbegin(), existingIds.cend());
    for (const ListEntry& e : entries) {
        if (seen.contains(e.row.videoId)) {
            ++m.already;
            continue;
        }
        seen.insert(e.row.videoId);
        m.fresh.append(e);
    }
    return m;
}

QList<Destination> destinations(const ListFile& file, const QString& selected, const QStringList& categories)
{
    if (file.lists.size() <= 1)
        return {{selected, false, file.entries}};
    QHash<QString, QString> categoryOf; // a list's name: where it goes
    QHash<QString, qsizetype> placeOf;  // a category: its place in `out`
    QList<Destination> out;
    auto destinationOf = [&](const QString& category, bool isNew) -> Destination& {
        const auto place = placeOf.constFind(category);
        if (place != placeOf.cend())
            return out[*place];
        placeOf.insert(category, out.size());
        out.append({category, isNew, {}});
        return out.last();
    };
    for (const QString& list : file.lists) {
        const QString trimmed = trimText(list);
        QString category = selected;
        bool isNew = false;
        const auto there = std::find_if(categories.cbegin(), categories.cend(),
                                        [&](const QString& c) { return trimText(c) == trimmed; });
        // A category of category.lst written by hand may hold a name that
        // keeps no list of its own: it takes no rows, as a new one would not.
        const bool ownFile = there != categories.cend() && !PlaylistFile::collidesWithCategoryList(*there) &&
                             TextFile::nameFitsSave(PlaylistFile::listPathOf(*there));
        if (ownFile) {
            category = *there;
        } else if (there == categories.cend() && !trimmed.isEmpty() &&
                   PlaylistFile::faultOfNewCategory(list, categories) ==
                                             PlaylistFile::NameFault::None) {
            category = list;
            isNew = true;
        }
        categoryOf.insert(list, category);
        destinationOf(category, isNew);
    }
    for (const ListEntry& e : file.entries)
        destinationOf(categoryOf.value(e.list, selected), false).entries.append(e);
    return out;
}

} // namespace ListFormats
