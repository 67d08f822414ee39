#include "formats/sitelists.h"

#include "formats/importtext.h"
#include "base/httpclient.h"
#include "site/videodetails.h"
#include "site/apirefusal.h"
#include "site/siteaddress.h"
#include "text/toolstd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace SiteLists {

namespace {

constexpr int kPerRequest = 50;

const QString kUnreadableList = QStringLiteral("再生リストを読み込めませんでした.");
const QString kUnreadableVideos = QStringLiteral("動画情報を読み込めませんでした.");

// Why the API refused, as the search says it; empty when the failure
// names nothing (no connection, another status).
QString refusalNote(const AppError& e)
{
    const auto* http = dynamic_cast<const HttpError*>(&e);
    return http ? ApiRefusalReply::requestNote(ApiRefusalReply::refusalOf(http->body()))
                : QString();
}

QString withNote(const QString& first, const QString& note)
{
    return note.isEmpty() ? first : first + u'\r' + note;
}

QString failure(const AppError& e)
{
    if (const auto* http = dynamic_cast<const HttpError*>(&e); http && http->status() == 404)
        return QStringLiteral("再生リストが見つかりません.");
    return withNote(kUnreadableList, refusalNote(e));
}

std::optional<QJsonObject> objectOf(const QString& reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    if (!doc.isObject() || !doc.object().value(u"items").isArray())
        return std::nullopt;
    return doc.object();
}

} // namespace

bool isPlaylistId(const QString& text)
{
    return text.size() >= 2 && text.size() <= 64 && isIdText(text);
}

std::optional<QString> playlistIdOf(const QString& address)
{
    const QString text = address.trimmed();
    if (isPlaylistId(text) && text.size() >= 12)
        return text;
    const QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http"))
        return std::nullopt;
    const QString list = QUrlQuery(url).queryItemValue(QStringLiteral("list"), QUrl::FullyDecoded).trimmed();
    if (!isPlaylistId(list))
        return std::nullopt;
    return list;
}

std::optional<PlaylistPage> readPlaylistItems(const QString& reply)
{
    const std::optional<QJsonObject> root = objectOf(reply);
    if (!root)
        return std::nullopt;
    PlaylistPage page;
    page.nextPageToken = root->value(u"nextPageToken").toString();
    for (const QJsonValue& v : root->value(u"items").toArray()) {
        const QJsonObject item = v.toObject();
        const QJsonObject snippet = item.value(u"snippet").toObject();
        PlaylistItem p;
        p.itemId = item.value(u"id").toString();
        p.videoId = item.value(u"contentDetails").toObject().value(u"videoId").toString();
        if (p.videoId.isEmpty())
            p.videoId = snippet.value(u"resourceId").toObject().value(u"videoId").toString();
        const QString privacy = item.value(u"status").toObject().value(u"privacyStatus").toString();
        const QString title = snippet.value(u"title").toString();
        // A deleted video keeps its place with no privacy of its own.
        p.available = privacy != u"private" && privacy != u"privacyStatusUnspecified" && title != u"Deleted video" &&
                      title != u"Private video";
        page.items.append(p);
    }
    return page;
}

std::optional<QHash<QString, VideoRow>> readVideos(const QString& reply)
{
    const std::optional<QJsonObject> root = objectOf(reply);
    if (!root)
        return std::nullopt;
    QHash<QString, VideoRow> videos;
    for (const QJsonValue& v : root->value(u"items").toArray()) {
        const QJsonObject item = v.toObject();
        const QJsonObject snippet = item.value(u"snippet").toObject();
        VideoRow row;
        row.videoId = item.value(u"id").toString();
        if (!ListFormats::isVideoId(row.videoId))
            continue;
        row.title = ImportText::clean(snippet.value(u"title").toString());
        row.channelName = ImportText::clean(snippet.value(u"channelTitle").toString());
        row.channelId = ImportText::clean(snippet.value(u"channelId").toString());
        row.duration = VideoDetailsScan::durationSeconds(
            item.value(u"contentDetails").toObject().value(u"duration").toString());
        videos.insert(row.videoId, row);
    }
    return videos;
}

ListFile readPlaylist(const QString& playlistId, const SiteAddress& site, const QString& apiKey, const Get& get)
{
    ListFile f;
    f.needsDetails = true;
    if (!isPlaylistId(playlistId)) {
        f.error = QStringLiteral("再生リストのアドレスではありません.");
        return f;
    }
    // A server that serves a page again, under the token asked or under a
    // new one, would have its entries counted as there already.
    const QString repeated =
        QStringLiteral("サイトが同じページをくり返したため、そこで打ち切りました.");
    QString token;
    QSet<QString> tokens;
    QSet<QString> items;
    int position = 0;
    for (int page = 1;; ++page) {
        const QString stoppedAt =
            QStringLiteral("%1 ページ目を読み込めなかったため、そこで打ち切りました.").arg(page);
        QString reply;
        try {
            reply = get(site.apiPlaylistItems(playlistId, token, apiKey));
        } catch (const AppError& e) {
            if (page == 1)
                return {ListFile::Format::None, failure(e), {}, {}, true};
            // What the earlier pages gave is the user's still.
            f.stopped = withNote(stoppedAt, refusalNote(e));
            return f;
        }
        const std::optional<PlaylistPage> p = readPlaylistItems(reply);
        if (!p) {
            if (page == 1)
                return {ListFile::Format::None, kUnreadableList, {}, {}, true};
            f.stopped = stoppedAt;
            return f;
        }
        bool again = false;
        for (const PlaylistItem& item : p->items) {
            if (!item.itemId.isEmpty()) {
                if (items.contains(item.itemId)) {
                    again = true;
                    continue;
                }
                items.insert(item.itemId);
            }
            const QString where = ImportSummary::item(++position);
            if (!item.available) {
                f.problems.add(where, QStringLiteral("削除されたか非公開の動画です"));
            } else if (!ListFormats::isVideoId(item.videoId)) {
                f.problems.add(where, QStringLiteral("動画 ID が正しくありません"));
            } else {
                VideoRow row;
                row.videoId = item.videoId;
                f.entries.append({row, where});
            }
        }
        token = p->nextPageToken;
        if (again || (!token.isEmpty() && tokens.contains(token))) {
            f.stopped = repeated;
            return f;
        }
        if (token.isEmpty())
            return f;
        if (page >= kMaxPages) {
            f.stopped =
                QStringLiteral("%1 ページを超えたため、そこで打ち切りました.").arg(kMaxPages);
            return f;
        }
        tokens.insert(token);
    }
}

Filled fillDetails(const QList<ListEntry>& entries, const SiteAddress& site, const QString& apiKey, const Get& get)
{
    Filled filled;
    for (qsizetype from = 0; from < entries.size(); from += kPerRequest) {
        const QList<ListEntry> chunk = entries.mid(from, kPerRequest);
        QStringList ids;
        for (const ListEntry& e : chunk)
            ids.append(e.row.videoId);
        // A later request that fails keeps the rows already filled.
        const QString notAdded =
            QStringLiteral("動画情報を読み込めなかったため、%1 件は追加していません.")
                .arg(entries.size() - from);
        QString reply;
        try {
            reply = get(site.apiVideosOf(ids, apiKey));
        } catch (const AppError& e) {
            if (from == 0)
                return {withNote(kUnreadableVideos, refusalNote(e)), {}, {}};
            filled.stopped = withNote(notAdded, refusalNote(e));
            return filled;
        }
        const std::optional<QHash<QString, VideoRow>> videos = readVideos(reply);
        if (!videos) {
            if (from == 0)
                return {kUnreadableVideos, {}, {}};
            filled.stopped = notAdded;
            return filled;
        }
        for (const ListEntry& e : chunk) {
            const auto found = videos->constFind(e.row.videoId);
            if (found == videos->cend())
                filled.problems.add(e.where, QStringLiteral("動画情報がありません"));
            else
                filled.rows.append(*found);
        }
    }
    return filled;
}

} // namespace SiteLists
