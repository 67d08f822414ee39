#pragma once

// The built-in videos and channels of the test service, loaded once from
// catalog.json, with the searches the Data API stand-in runs over them.

#include "fakesite.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct CatalogVideo
{
    FakeVideo video;
    QString description;
    double rating = 0;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
};

struct CatalogChannel
{
    QString id;
    QString name;
    QDateTime published;
    QList<int> videos; // indexes into Catalog::videos(), in catalog order
};

class Catalog final
{
public:
    // Like the real feed, a channel's feed holds its latest fifteen uploads.
    static constexpr int kFeedLength = 15;

    static const Catalog& instance();

    const QList<CatalogVideo>& videos() const { return m_videos; }
    const QList<CatalogChannel>& channels() const { return m_channels; }
    const CatalogVideo* video(const QString& id) const;
    const CatalogChannel* channel(const QString& id) const;
    const QList<FakePlaylist>& playlists() const { return m_playlists; }
    // A play list of the catalog, or a channel's uploads list.
    const FakePlaylist* playlist(const QString& id) const;
    QString pagingWord() const { return m_pagingWord; }
    int pagingCount() const { return m_pagingCount; }

    // Videos whose title holds every word (case-insensitive), ordered by
    // "relevance" (catalog order), "viewCount", "rating" or "date" (newest
    // first), filtered by "any", "short" (< 4 min), "medium" or "long" (> 20 min).
    QList<const CatalogVideo*> search(const QStringList& words, const QString& order,
                                      const QString& duration) const;

    // Seconds of an ISO 8601 duration such as P1DT2H3M4S; -1 when it is not one.
    static qint64 durationSeconds(const QString& iso);
    static QString isoDuration(qint64 seconds);

private:
    Catalog();
    void load(const QString& path);
    void addVideo(CatalogVideo v);

    QList<CatalogVideo> m_videos;
    QList<CatalogChannel> m_channels;
    QList<FakePlaylist> m_playlists;
    QList<FakePlaylist> m_uploadLists; // the channels' own, "UU..."
    QHash<QString, int> m_videoIndex;
    QHash<QString, int> m_channelIndex;
    QString m_pagingWord;
    int m_pagingCount = 0;
};
