#pragma once

// The program's three list files as a user's copy holds them, each in an old
// and a new content: what the saver child writes in turn and what the
// data-safety tests expect to find whole afterwards.

#include "base/textfile.h"
#include "config/playlistfile.h"

#include <QList>
#include <QStringList>

namespace SavedLists {

// Where the favourite window keeps its rows (its header needs the widgets,
// which the child does not link).
inline constexpr char kChannelListPath[] = "etc/channel/channel.lst";

// The category whose play list is saved; the first in the category box.
inline QString category()
{
    return QStringLiteral("音楽");
}

struct Content
{
    QList<VideoRow> playlist;
    QStringList categories;
    QStringList channels;
};

// The new content has more rows than the old and different values in them.
// `wide` puts into the new one characters code page 932 cannot hold, so
// its three files are written as UTF-8 with a mark.
inline Content content(bool isNew, bool wide)
{
    Content c;
    const int rows = isNew ? 3400 : 3000;
    for (int i = 0; i < rows; ++i) {
        QString title = QStringLiteral("【公式】ポコポコ音楽祭 第%1回「%2」ライブ映像")
                            .arg(i)
                            .arg(isNew ? QStringLiteral("秋の陣") : QStringLiteral("夏の陣"));
        if (isNew && wide && i % 40 == 0)
            title += QStringLiteral(" 😺 뮤직비디오");
        // Every seventh length was not readable; its line ends with a tab.
        const QString duration =
            i % 7 == 3 ? QString() : QString::number((i * (isNew ? 13 : 7)) % 3600 + 1);
        c.playlist.append({title, QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0')),
                           QStringLiteral("ポコポコチャンネル%1").arg(i % 97),
                           QStringLiteral("UCpoko%1").arg(i % 97, 18, 10, QLatin1Char('0')),
                           duration});
    }

    c.categories = {category(), QStringLiteral("未分類"), QStringLiteral("ゲーム実況")};
    if (isNew) {
        c.categories += {QStringLiteral("料理 レシピ"), QStringLiteral(" 空白つき ")};
        if (wide)
            c.categories += QStringLiteral("K-POP 뮤직비디오");
    }

    const int channels = isNew ? 230 : 200;
    for (int i = 0; i < channels; ++i) {
        QString name = QStringLiteral("ポコポコチャンネル%1").arg(i);
        if (isNew && wide && i % 10 == 0)
            name += QStringLiteral(" 🎵");
        c.channels.append(QStringLiteral("%1/%2/%3\t%4\tUCpoko%5")
                              .arg(isNew ? 2017 : 2016)
                              .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                              .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                              .arg(name)
                              .arg(i, 18, 10, QLatin1Char('0')));
    }
    return c;
}

inline QString playlistPath(const QString& root)
{
    return root + u'/' + PlaylistFile::listPathOf(category());
}

inline QString categoryListPath(const QString& root)
{
    return root + u'/' + QString::fromLatin1(kCategoryListPath);
}

inline QString channelListPath(const QString& root)
{
    return root + u'/' + QString::fromLatin1(kChannelListPath);
}

// Each file saved as the window's handler saves it: the rows of the
// category's list view, the entries of the category box, the favourite rows
// as lines.
inline void savePlaylist(const QString& root, const Content& c)
{
    PlaylistFile::writeRows(playlistPath(root), c.playlist);
}

inline void saveCategoryList(const QString& root, const Content& c)
{
    TextFile::writeLines(categoryListPath(root), c.categories);
}

inline void saveChannelList(const QString& root, const Content& c)
{
    TextFile::writeLines(channelListPath(root), c.channels);
}

// All three, one after the other.
inline void save(const QString& root, const Content& c)
{
    savePlaylist(root, c);
    saveCategoryList(root, c);
    saveChannelList(root, c);
}

} // namespace SavedLists
