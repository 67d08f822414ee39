#include "formats/listformats.h"

#include "formats/importtext.h"
#include "text/toolstd.h"
#include "base/csvreader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace ListFormats {

namespace {

const QString kNoId = QStringLiteral("動画 ID がありません");
const QString kBadId = QStringLiteral("動画 ID が正しくありません");
const QString kUnknownFormat = QStringLiteral("対応していない形式です.");
const QString kOpenQuote = QStringLiteral("引用符が閉じていません");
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

ListFile readFreeTube(const ImportText::JsonLines& lines)
{
    if (lines.objects == 0)
        return failed(QStringLiteral("JSON の書式が正しくありません."));
    ListFile f;
    f.format = ListFile::Format::FreeTube;
    f.problems = lines.problems;
    if (lines.cut > 0)
        f.stopped = ImportText::cutAt(lines.cut);
    bool lists = false;
    for (const ImportText::JsonLine& l : lines.records) {
        const QString where = ImportSummary::line(l.line);
        if (!l.object.value(u"videos").isArray()) {
            f.problems.add(where, QStringLiteral("再生リストではありません"));
            continue;
        }
        lists = true;
        for (const QJsonValue& v : l.object.value(u"videos").toArray()) {
            const QJsonObject o = v.toObject();
            VideoRow row;
            row.title = ImportText::name(o.value(u"title").toString());
            row.channelName = ImportText::name(o.value(u"author").toString());
            row.channelId = ImportText::name(o.value(u"authorId").toString());
            row.duration = secondsOf(o.value(u"lengthSeconds"));
            take(f, where, o.value(u"videoId").toString(), row);
        }
    }
    if (!lists)
        return failed(kUnknownFormat);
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

QString csvText(const QString& text)
{
    // A title is the site's outside text: one a spreadsheet would take for a
    // formula is kept as text.
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        return u'\'' + text;
    return text;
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
        return QString::number(std::llround(std::min(d, double(kLongestLength))));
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
    return QString::number(total);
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
        // One record, however it is laid out, is read as one line.
        if (doc.isObject())
            return readFreeTube(ImportText::JsonLines{{{1, doc.object()}}, {}, 1});
        if (doc.isArray())
            return failed(kUnknownFormat);
        return readFreeTube(
            ImportText::readJsonLines(text, [](const QJsonObject& o) { return o.value(u"videos").isArray(); }));
    }
    return readCsv(text);
}

std::optional<ExportFormat> exportFormatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"db")
        return ExportFormat::FreeTube;
    if (suffix == u"csv")
        return ExportFormat::Csv;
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

QByteArray writeCsv(const QList<VideoRow>& rows)
{
    QString out = QStringLiteral("Video ID,Title,Channel,Channel ID,Seconds\r\n");
    for (const VideoRow& r : rows)
        out += Csv::line({r.videoId, csvText(r.title), csvText(r.channelName), r.channelId, r.duration}) +
               QStringLiteral("\r\n");
    // With its mark, a spreadsheet reads the Japanese as UTF-8.
    return "\xEF\xBB\xBF" + out.toUtf8();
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

} // namespace ListFormats
