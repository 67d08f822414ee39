#include "catalog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QDateTime utcTime(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    return t.toUTC();
}

} // namespace

const Catalog& Catalog::instance()
{
    static const Catalog catalog;
    return catalog;
}

Catalog::Catalog()
{
    load(QStringLiteral(FAKESITE_CATALOG));
}

void Catalog::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fakesite: cannot read the catalog %s", qPrintable(path));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (doc.isNull())
        qFatal("fakesite: the catalog is not JSON: %s", qPrintable(error.errorString()));
    const QJsonObject root = doc.object();

    for (const QJsonValue& value : root.value(u"channels").toArray()) {
        const QJsonObject o = value.toObject();
        CatalogChannel c;
        c.id = o.value(u"id").toString();
        c.name = o.value(u"name").toString();
        c.published = utcTime(o.value(u"published").toString());
        m_channelIndex.insert(c.id, int(m_channels.size()));
        m_channels.append(c);
    }

    for (const QJsonValue& value : root.value(u"videos").toArray()) {
        const QJsonObject o = value.toObject();
        CatalogVideo v;
        v.video.id = o.value(u"id").toString();
        v.video.title = o.value(u"title").toString();
        v.video.channelId = o.value(u"channel").toString();
        v.video.duration = o.value(u"duration").toString();
        v.video.viewCount = qint64(o.value(u"views").toDouble());
        v.video.publishedAt = utcTime(o.value(u"published").toString());
        v.rating = o.value(u"rating").toDouble();
        addVideo(v);
    }

    // Many look-alike uploads, for the search's paging.
    const QJsonObject gen = root.value(u"generated").toObject();
    m_pagingWord = gen.value(u"word").toString();
    m_pagingCount = gen.value(u"count").toInt();
    const QString prefix = gen.value(u"idPrefix").toString();
    const QString titleForm = gen.value(u"title").toString();
    const QString channelId = gen.value(u"channel").toString();
    const QDateTime first = utcTime(gen.value(u"firstPublished").toString());
    for (int i = 1; i <= m_pagingCount; ++i) {
        CatalogVideo v;
        v.video.id =
            prefix + QStringLiteral("%1").arg(i, 11 - int(prefix.size()), 10, QLatin1Char('0'));
        v.video.title = titleForm.arg(i, 3, 10, QLatin1Char('0'));
        v.video.channelId = channelId;
        v.video.duration = isoDuration((qint64(i) * 97) % 3000 + 1);
        v.video.viewCount = 1000 + qint64(i) * 13;
        v.video.publishedAt = first.addSecs(-3600 * qint64(i - 1));
        v.rating = 3.0 + i / 1000.0;
        addVideo(v);
    }

    // Play lists: entries "deleted:ID" and "private:ID" keep their place
    // without a video; "generated" lists every upload of a channel, with a
    // deleted entry after every `deletedEvery` of them.
    for (const QJsonValue& value : root.value(u"playlists").toArray()) {
        const QJsonObject o = value.toObject();
        FakePlaylist list;
        list.id = o.value(u"id").toString();
        list.title = o.value(u"title").toString();
        list.pageSize = o.value(u"pageSize").toInt();
        list.ignoresPageToken = o.value(u"ignoresPageToken").toBool();
        for (const QJsonValue& item : o.value(u"items").toArray()) {
            const QString text = item.toString();
            if (text.startsWith(u"deleted:"))
                list.items.append({text.mid(8), FakePlaylistItem::Kind::Deleted});
            else if (text.startsWith(u"private:"))
                list.items.append({text.mid(8), FakePlaylistItem::Kind::Private});
            else
                list.items.append({text, FakePlaylistItem::Kind::Public});
        }
        const QString from = o.value(u"generatedFrom").toString();
        const int every = o.value(u"deletedEvery").toInt();
        if (const CatalogChannel* c = channel(from)) {
            for (int i = 0; i < c->videos.size(); ++i) {
                list.items.append({m_videos.at(c->videos.at(i)).video.id, FakePlaylistItem::Kind::Public});
                if (every > 0 && (i + 1) % every == 0)
                    list.items.append({QStringLiteral("fsGone%1").arg(i, 5, 10, QLatin1Char('0')),
                                       FakePlaylistItem::Kind::Deleted});
            }
        }
        m_playlists.append(list);
    }

    // Every channel's uploads list, as the site keeps one: "UU" for the
    // channel ID's "UC", the newest upload first.
    for (const CatalogChannel& c : std::as_const(m_channels)) {
        if (!c.id.startsWith(u"UC"))
            continue;
        FakePlaylist uploads;
        uploads.id = QStringLiteral("UU") + c.id.mid(2);
        uploads.title = c.name;
        QList<int> order = c.videos;
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return m_videos.at(a).video.publishedAt > m_videos.at(b).video.publishedAt;
        });
        for (int v : std::as_const(order))
            uploads.items.append({m_videos.at(v).video.id, FakePlaylistItem::Kind::Public});
        m_uploadLists.append(uploads);
    }
}

const FakePlaylist* Catalog::playlist(const QString& id) const
{
    for (const QList<FakePlaylist>* lists : {&m_playlists, &m_uploadLists}) {
        for (const FakePlaylist& p : *lists) {
            if (p.id == id)
                return &p;
        }
    }
    return nullptr;
}

void Catalog::addVideo(CatalogVideo v)
{
    const int index = int(m_videos.size());
    const auto channel = m_channelIndex.constFind(v.video.channelId);
    if (channel == m_channelIndex.cend())
        qFatal("fakesite: video %s names an unknown channel", qPrintable(v.video.id));
    CatalogChannel& c = m_channels[*channel];
    c.videos.append(index);
    v.video.channelTitle = c.name;
    v.video.seconds = durationSeconds(v.video.duration);
    if (v.video.seconds < 0)
        qFatal("fakesite: video %s has a bad duration", qPrintable(v.video.id));
    v.description = QStringLiteral("%1 の動画です。\n%2").arg(c.name, v.video.title);
    v.likeCount = std::llround(double(v.video.viewCount) * v.rating / 100.0);
    v.commentCount = v.video.viewCount / 250;
    m_videoIndex.insert(v.video.id, index);
    m_videos.append(v);
}

const CatalogVideo* Catalog::video(const QString& id) const
{
    const auto it = m_videoIndex.constFind(id);
    return it == m_videoIndex.cend() ? nullptr : &m_videos.at(*it);
}

const CatalogChannel* Catalog::channel(const QString& id) const
{
    const auto it = m_channelIndex.constFind(id);
    return it == m_channelIndex.cend() ? nullptr : &m_channels.at(*it);
}

QList<const CatalogVideo*> Catalog::search(const QStringList& words, const QString& order,
                                           const QString& duration) const
{
    QList<const CatalogVideo*> found;
    for (const CatalogVideo& v : m_videos) {
        const bool matches = std::all_of(words.cbegin(), words.cend(), [&v](const QString& w) {
            return v.video.title.contains(w, Qt::CaseInsensitive);
        });
        if (!matches)
            continue;
        const qint64 s = v.video.seconds;
        if ((duration == u"short" && s >= 240) ||
            (duration == u"medium" && (s < 240 || s > 1200)) || (duration == u"long" && s <= 1200))
            continue;
        found.append(&v);
    }
    if (order == u"viewCount") {
        std::stable_sort(found.begin(), found.end(),
                         [](auto* a, auto* b) { return a->video.viewCount > b->video.viewCount; });
    } else if (order == u"rating") {
        std::stable_sort(found.begin(), found.end(),
                         [](auto* a, auto* b) { return a->rating > b->rating; });
    } else if (order == u"date") {
        std::stable_sort(found.begin(), found.end(), [](auto* a, auto* b) {
            return a->video.publishedAt > b->video.publishedAt;
        });
    }
    return found;
}

qint64 Catalog::durationSeconds(const QString& iso)
{
    static const QRegularExpression form(
        QStringLiteral("^P(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)S)?)?$"));
    const QRegularExpressionMatch m = form.match(iso);
    if (!m.hasMatch() || iso == u"P" || iso.endsWith(u'T'))
        return -1;
    return m.captured(1).toLongLong() * 86400 + m.captured(2).toLongLong() * 3600 +
           m.captured(3).toLongLong() * 60 + m.captured(4).toLongLong();
}

QString Catalog::isoDuration(qint64 seconds)
{
    // The API's own form: no zero parts, except PT0S for nothing at all.
    const qint64 d = seconds / 86400, h = seconds / 3600 % 24, m = seconds / 60 % 60,
                 s = seconds % 60;
    QString text = QStringLiteral("P");
    if (d)
        text += QString::number(d) + u'D';
    if (h || m || s || !d)
        text += u'T';
    if (h)
        text += QString::number(h) + u'H';
    if (m)
        text += QString::number(m) + u'M';
    if (s || seconds == 0)
        text += QString::number(s) + u'S';
    return text;
}
