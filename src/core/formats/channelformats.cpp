#include "formats/channelformats.h"

#include "formats/importtext.h"
#include "text/toolstd.h"
#include "base/csvreader.h"
#include "base/zipentries.h"
#include "site/siteaddress.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace ChannelFormats {

namespace {

const QString kNoId = QStringLiteral("チャンネル ID がありません");
const QString kBadId = QStringLiteral("チャンネル ID が正しくありません");
const QString kNotYouTube = QStringLiteral("YouTube のチャンネルではありません");
const QString kUnknownFormat = QStringLiteral("対応していない形式です.");
const QString kOpenQuote = QStringLiteral("引用符が閉じていません");
const QString kTooMuchJson = QStringLiteral("JSON の項目が多すぎます.");
const QString kTooLongJson = QStringLiteral("JSON に長すぎる項目があります.");
// A takeout's list of channels is far smaller; larger members are passed
// over unread, and no more than the total is ever unpacked.
constexpr qint64 kMaxZipEntryBytes = 32 * 1024 * 1024;
constexpr qint64 kMaxZipBytes = 64 * 1024 * 1024;

ChannelFile failed(const QString& why)
{
    ChannelFile f;
    f.error = why;
    return f;
}

// A channel ID as read: added, or counted as a problem at `where`.
void take(ChannelFile& f, const QString& where, const QString& rawId, const QString& name)
{
    const QString id = rawId.trimmed();
    if (id.isEmpty())
        f.problems.add(where, kNoId);
    else if (!isChannelId(id))
        f.problems.add(where, kBadId);
    else
        f.channels.append({id, ImportText::name(name)});
}

// ---- OPML ------------------------------------------------------------------

QString attribute(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name().compare(name, Qt::CaseInsensitive) == 0)
            return a.value().toString();
    }
    return {};
}

// The channel of a feed's address: the site's own
// ("…/feeds/videos.xml?channel_id=UC…"), or an Invidious instance's, whatever
// its host ("https://<instance>/feed/channel/UC…"), as FreeTube reads them.
// Other sites' feeds have such paths too ("/feed/channel/politics"): only a
// channel ID makes one an instance's.
std::optional<QString> channelOfFeed(const QString& address)
{
    const QUrl url(address.trimmed());
    const QUrlQuery query(url);
    if (url.path().endsWith(u"/feeds/videos.xml") && query.hasQueryItem(QStringLiteral("channel_id")))
        return query.queryItemValue(QStringLiteral("channel_id"), QUrl::FullyDecoded);
    const QStringList path = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    const qsizetype n = path.size();
    if (n >= 3 && path.at(n - 3) == u"feed" && path.at(n - 2) == u"channel" && isChannelId(path.at(n - 1)))
        return path.at(n - 1);
    return std::nullopt;
}

ChannelFile readOpml(const QByteArray& bytes)
{
    ChannelFile f;
    f.format = ChannelFile::Format::Opml;
    // Handed over a piece at a time: given the whole file, the reader
    // decodes it whole, twice its size again.
    QXmlStreamReader xml;
    constexpr qsizetype kPiece = 1024 * 1024;
    qsizetype fed = 0;
    auto feed = [&] {
        const qsizetype n = std::min(kPiece, bytes.size() - fed);
        xml.addData(bytes.mid(fed, n));
        fed += n;
    };
    feed();
    bool root = true;
    int outlines = 0;
    // Every element costs time and the reader holds one name for each open
    // one: a file of millions of elements that are no channel, or of
    // folders millions deep, must stop as one of too many channels does.
    // A real export has about one element a channel, nested a few deep.
    constexpr int kMaxElements = 2 * ImportText::kMaxRecords;
    constexpr int kMaxDepth = 100;
    int elements = 0;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
            fed < bytes.size()) {
            feed();
            continue;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > kMaxDepth)
            return failed(QStringLiteral("XML の入れ子が深すぎます (%1 行目).").arg(xml.lineNumber()));
        if (++elements > kMaxElements) {
            f.stopped = ImportText::cutAt(int(xml.lineNumber()));
            break;
        }
        if (root) {
            if (xml.name() != u"opml")
                return failed(kUnknownFormat);
            root = false;
            continue;
        }
        if (xml.name() != u"outline")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString feed = attribute(a, QLatin1String("xmlUrl"));
        if (feed.isEmpty())
            continue; // a folder
        if (++outlines > ImportText::kMaxRecords) {
            f.stopped = ImportText::cutAt(int(xml.lineNumber()));
            break;
        }
        const QString where = ImportSummary::line(int(xml.lineNumber()));
        const std::optional<QString> channel = channelOfFeed(feed);
        if (!channel) {
            f.problems.add(where, kNotYouTube);
            continue;
        }
        QString name = attribute(a, QLatin1String("title"));
        if (name.trimmed().isEmpty())
            name = attribute(a, QLatin1String("text"));
        take(f, where, *channel, name);
    }
    if (xml.hasError())
        return failed(QStringLiteral("XML の書式が正しくありません (%1 行目).").arg(xml.lineNumber()));
    if (root)
        return failed(kUnknownFormat);
    return f;
}

// ---- JSON ------------------------------------------------------------------

ChannelFile readNewPipe(const QJsonArray& subscriptions)
{
    ChannelFile f;
    f.format = ChannelFile::Format::NewPipe;
    for (qsizetype i = 0; i < subscriptions.size(); ++i) {
        const QJsonObject o = subscriptions.at(i).toObject();
        const QString where = ImportSummary::item(int(i + 1));
        if (o.value(u"service_id").toInt(0) != 0) {
            f.problems.add(where, kNotYouTube);
            continue;
        }
        take(f, where, channelOfAddress(o.value(u"url").toString()), o.value(u"name").toString());
    }
    return f;
}

// Bare IDs: Invidious's export names no channel, so each shows by its ID,
// as one of any file without a name does.
ChannelFile readInvidious(const QJsonArray& subscriptions)
{
    ChannelFile f;
    f.format = ChannelFile::Format::Invidious;
    for (qsizetype i = 0; i < subscriptions.size(); ++i)
        take(f, ImportSummary::item(int(i + 1)), subscriptions.at(i).toString(), QString());
    return f;
}

ChannelFile readTakeoutJson(const QJsonArray& array)
{
    ChannelFile f;
    f.format = ChannelFile::Format::TakeoutJson;
    bool subscriptions = array.isEmpty();
    for (const QJsonValue& v : array)
        subscriptions = subscriptions || v.toObject().contains(u"snippet");
    if (!subscriptions)
        return failed(kUnknownFormat);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject snippet = array.at(i).toObject().value(u"snippet").toObject();
        take(f, ImportSummary::item(int(i + 1)), snippet.value(u"resourceId").toObject().value(u"channelId").toString(),
             snippet.value(u"title").toString());
    }
    return f;
}

void readProfile(ChannelFile& f, const QJsonObject& profile, const QString& where)
{
    for (const QJsonValue& v : profile.value(u"subscriptions").toArray()) {
        const QJsonObject s = v.toObject();
        take(f, where, s.value(u"id").toString(), s.value(u"name").toString());
    }
}

ChannelFile readFreeTube(const ImportText::JsonLines& lines)
{
    if (lines.objects == 0)
        return failed(QStringLiteral("JSON の書式が正しくありません."));
    ChannelFile f;
    f.problems = lines.problems;
    if (lines.cut > 0)
        f.stopped = ImportText::cutAt(lines.cut);
    bool profiles = false, channels = false;
    for (const ImportText::JsonLine& l : lines.records) {
        const QString where = ImportSummary::line(l.line);
        if (l.object.value(u"subscriptions").isArray()) {
            profiles = true;
            readProfile(f, l.object, where);
        } else if (l.object.contains(u"channelId")) {
            channels = true;
            take(f, where, l.object.value(u"channelId").toString(), l.object.value(u"channelName").toString());
        } else {
            f.problems.add(where, kNoId);
        }
    }
    if (!profiles && !channels)
        return failed(kUnknownFormat);
    f.format = channels && !profiles ? ChannelFile::Format::FreeTubeChannels : ChannelFile::Format::FreeTubeProfiles;
    return f;
}

bool isChannelRecord(const QJsonObject& o)
{
    return o.value(u"subscriptions").isArray() || o.contains(u"channelId");
}

ChannelFile readJson(const ImportText::Text& text)
{
    // A text that is more than one value can only be lines; one that is a
    // single value is parsed whole when it is not too large for that.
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
    if (doc.isArray())
        return readTakeoutJson(doc.array());
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        const QJsonArray subscriptions = o.value(u"subscriptions").toArray();
        if (ImportText::isInvidiousExport(o))
            return readInvidious(subscriptions);
        // NewPipe's entries carry an address; a FreeTube profile's an ID.
        const bool newPipe = o.contains(u"app_version") || o.contains(u"app_version_int") ||
                             (!subscriptions.isEmpty() && subscriptions.first().toObject().contains(u"url"));
        if (o.value(u"subscriptions").isArray() && newPipe)
            return readNewPipe(subscriptions);
        // One record, however it is laid out, is read as one line.
        return readFreeTube(ImportText::JsonLines{{{1, o}}, {}, 1});
    }
    return readFreeTube(ImportText::readJsonLines(text, isChannelRecord));
}

// ---- the takeout's CSV and zip ----------------------------------------------

// The takeout names the columns of its list of subscriptions in the user's
// language; these are the forms known. Any other is told by the rows.
bool isSubscriptionsHeader(const QStringList& fields)
{
    static const QStringList kForms{
        QStringLiteral("channel id,channel url,channel title"),
        QStringLiteral("チャンネル id,チャンネルの url,チャンネルのタイトル"),
        QStringLiteral("kanal-id,kanal-url,kanaltitel"),
        QStringLiteral("id del canal,url del canal,título del canal"),
        QStringLiteral("id de la chaîne,url de la chaîne,titre de la chaîne"),
        QStringLiteral("id del canale,url del canale,titolo del canale"),
        QStringLiteral("id do canal,url do canal,título do canal"),
        QStringLiteral("kanaal-id,kanaal-url,kanaaltitel"),
    };
    QStringList trimmed;
    for (const QString& f : fields)
        trimmed << ImportText::clean(f).toLower();
    return kForms.contains(trimmed.join(u','));
}

// The second column of the list of subscriptions is the channel's address on
// the site; no other list of the archive has it.
bool isAddressOf(const QString& address, const QString& id)
{
    if (!address.contains(id)) // most rows of the other lists: no address parsed
        return false;
    const QUrl url(address.trimmed());
    return (url.scheme() == u"http" || url.scheme() == u"https") &&
           url.path().split(u'/', Qt::SkipEmptyParts) == QStringList{QStringLiteral("channel"), id};
}

// `subscriptions`, when given, is set when the file shows itself as the
// takeout's list of subscriptions, by its header or by its rows.
ChannelFile readCsv(const ImportText::Text& text, bool* subscriptions = nullptr)
{
    ChannelFile f;
    f.format = ChannelFile::Format::TakeoutCsv;
    Csv::Reader reader = text.csv();
    Csv::Record r;
    bool first = true;
    int headerFields = 0;
    ImportText::RecordCount count;
    bool anyId = false;
    while (reader.next(r)) {
        // A file none of whose first lines names a channel is no takeout.
        const ImportText::RecordCount::Step step = count.next(r.line, anyId, f.stopped);
        if (step == ImportText::RecordCount::Step::Stop)
            break;
        if (step == ImportText::RecordCount::Step::GiveUp)
            return failed(kUnknownFormat);
        if (r.isBlank())
            continue;
        if (r.openQuote > 0) {
            f.problems.add(ImportSummary::line(r.openQuote), kOpenQuote);
            continue;
        }
        const QString id = r.fields.value(0).trimmed();
        anyId = anyId || isChannelId(id);
        // The header is in the user's language: it is the first line when
        // that line holds no channel.
        if (first) {
            first = false;
            if (!isChannelId(id)) {
                headerFields = int(r.fields.size());
                if (subscriptions && isSubscriptionsHeader(r.fields))
                    *subscriptions = true;
                continue;
            }
        }
        if (subscriptions && !*subscriptions && isChannelId(id) && isAddressOf(r.fields.value(1), id))
            *subscriptions = true;
        take(f, ImportSummary::line(r.line), id, r.fields.value(2));
    }
    if (f.channels.isEmpty() && headerFields < 3)
        return failed(kUnknownFormat);
    return f;
}

ChannelFile readText(const QByteArray& bytes)
{
    const ImportText::Text text(bytes);
    const QChar c = text.firstSignificant();
    if (c.isNull())
        return failed(QStringLiteral("ファイルが空です."));
    if (text.isBinary())
        return failed(kUnknownFormat);
    if (c == u'<')
        return readOpml(bytes);
    if (c == u'{' || c == u'[')
        return readJson(text);
    return readCsv(text);
}

ChannelFile readZip(const QByteArray& bytes)
{
    ChannelFile f;
    f.format = ChannelFile::Format::TakeoutZip;
    bool found = false;
    // The takeout's folders and files are named in the user's language;
    // only the kind of file is told by its extension. The rest (the user's
    // uploads among them) is never unpacked.
    auto wanted = [](const QString& name) {
        const QString suffix = QFileInfo(name).suffix().toLower();
        return suffix == u"csv" || suffix == u"json";
    };
    // One member at a time: each is read and let go before the next. Of
    // the CSVs only the list of subscriptions counts: the archive's others
    // (the account's own channel among them) also begin with a channel ID,
    // and are passed over without a word.
    auto take = [&](ZipEntries::Entry& e) {
        ChannelFile inner;
        if (QFileInfo(e.name).suffix().toLower() == u"csv") {
            const ImportText::Text text(e.data);
            bool subscriptions = false;
            if (!text.firstSignificant().isNull() && !text.isBinary())
                inner = readCsv(text, &subscriptions);
            if (!inner.error.isEmpty() || !subscriptions)
                return;
        } else {
            inner = readText(e.data);
            if (!inner.error.isEmpty() || inner.channels.isEmpty() || inner.format != ChannelFile::Format::TakeoutJson)
                return;
        }
        found = true;
        f.channels += inner.channels;
        if (inner.problems.count > 0) {
            ImportProblems named;
            named.count = inner.problems.count;
            named.first = QFileInfo(e.name).fileName() + u' ' + inner.problems.first;
            f.problems.add(named);
        }
        if (f.stopped.isEmpty() && !inner.stopped.isEmpty())
            f.stopped = QFileInfo(e.name).fileName() + u' ' + inner.stopped;
    };
    QString why;
    if (!ZipEntries::forEach(bytes, &why, kMaxZipEntryBytes, kMaxZipBytes, wanted, take))
        return failed(QStringLiteral("zip ファイルを読み込めません (%1).").arg(why));
    if (!found && !why.isEmpty())
        return failed(QStringLiteral("zip ファイルを読み込めません (%1).").arg(why));
    if (!found)
        return failed(QStringLiteral("zip ファイルの中に登録チャンネルの一覧がありません."));
    // What was found is kept; what could not be read is said.
    if (!why.isEmpty())
        f.problems.add(QString(), QStringLiteral("zip ファイルの一部を読み込めません (%1)").arg(why));
    return f;
}

// ---- writing ---------------------------------------------------------------

// As the list holds it, blanks at either end too, as the play-list export
// keeps its channels' names; only what a format cannot hold goes.
QString nameOf(const ChannelEntry& c)
{
    const QString name = ImportText::writable(c.name);
    return name.trimmed().isEmpty() ? c.id : name;
}

} // namespace

bool isChannelId(const QString& text)
{
    return text.size() == 24 && text.startsWith(u"UC") && isIdText(text);
}

QString channelOfAddress(const QString& address)
{
    const QStringList parts = QUrl(address.trimmed()).path().split(u'/', Qt::SkipEmptyParts);
    const qsizetype at = parts.indexOf(QStringLiteral("channel"));
    return at >= 0 && at + 1 < parts.size() ? parts.at(at + 1) : QString();
}

ChannelFile read(const QByteArray& bytes)
{
    if (ZipEntries::looksLikeZip(bytes))
        return readZip(bytes);
    return readText(bytes);
}

std::optional<ExportFormat> exportFormatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"opml" || suffix == u"xml")
        return ExportFormat::Opml;
    if (suffix == u"json")
        return ExportFormat::NewPipe;
    if (suffix == u"db")
        return ExportFormat::FreeTube;
    return std::nullopt;
}

QByteArray write(ExportFormat format, const QList<ChannelEntry>& channels, const SiteAddress& site)
{
    switch (format) {
    case ExportFormat::Opml:
        return writeOpml(channels, site);
    case ExportFormat::NewPipe:
        return writeNewPipe(channels, site);
    case ExportFormat::FreeTube:
        return writeFreeTube(channels);
    }
    return {};
}

QByteArray writeOpml(const QList<ChannelEntry>& channels, const SiteAddress& site)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("opml"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeStartElement(QStringLiteral("body"));
    xml.writeStartElement(QStringLiteral("outline"));
    xml.writeAttribute(QStringLiteral("text"), QStringLiteral("YouTube Subscriptions"));
    xml.writeAttribute(QStringLiteral("title"), QStringLiteral("YouTube Subscriptions"));
    for (const ChannelEntry& c : channels) {
        xml.writeEmptyElement(QStringLiteral("outline"));
        xml.writeAttribute(QStringLiteral("text"), nameOf(c));
        xml.writeAttribute(QStringLiteral("title"), nameOf(c));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rss"));
        xml.writeAttribute(QStringLiteral("xmlUrl"), site.channelFeed(c.id));
    }
    xml.writeEndDocument();
    return out;
}

QByteArray writeNewPipe(const QList<ChannelEntry>& channels, const SiteAddress& site)
{
    QJsonArray subscriptions;
    for (const ChannelEntry& c : channels) {
        subscriptions.append(QJsonObject{{QStringLiteral("service_id"), 0},
                                         {QStringLiteral("url"), site.channelPage(c.id)},
                                         {QStringLiteral("name"), nameOf(c)}});
    }
    const QJsonObject root{{QStringLiteral("app_version"), QStringLiteral("0.24.1")},
                           {QStringLiteral("app_version_int"), 990},
                           {QStringLiteral("subscriptions"), subscriptions}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray writeFreeTube(const QList<ChannelEntry>& channels)
{
    QJsonArray subscriptions;
    for (const ChannelEntry& c : channels) {
        subscriptions.append(QJsonObject{{QStringLiteral("id"), c.id},
                                         {QStringLiteral("name"), nameOf(c)},
                                         // FreeTube draws any thumbnail that is not null.
                                         {QStringLiteral("thumbnail"), QJsonValue(QJsonValue::Null)}});
    }
    const QJsonObject profile{{QStringLiteral("name"), QStringLiteral("All Channels")},
                              {QStringLiteral("bgColor"), QStringLiteral("#000000")},
                              {QStringLiteral("textColor"), QStringLiteral("#FFFFFF")},
                              {QStringLiteral("subscriptions"), subscriptions},
                              {QStringLiteral("_id"), QStringLiteral("allChannels")}};
    return QJsonDocument(profile).toJson(QJsonDocument::Compact) + '\n';
}

Merge merge(const QStringList& existingIds, const ChannelFile& file)
{
    Merge m;
    const QSet<QString> before(existingIds.cbegin(), existingIds.cend());
    // A file may name a channel twice (FreeTube's profiles name each one of
    // a sub-profile again under "All Channels"): it counts once.
    QSet<QString> named;
    for (const ChannelEntry& c : file.channels) {
        if (named.contains(c.id))
            continue;
        named.insert(c.id);
        if (before.contains(c.id))
            ++m.counts.already;
        else
            m.added.append({c.id, nameOf(c)});
    }
    m.counts.added = int(m.added.size());
    m.counts.problems = file.problems;
    m.counts.stopped = file.stopped;
    return m;
}

} // namespace ChannelFormats
