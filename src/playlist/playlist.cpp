// Play lists: the category box, the list view, their files, adding the
// displayed video and the edit buttons.
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "platform/apperror.h"
#include "platform/httpclient.h"
#include "platform/messages.h"
#include "platform/textfile.h"
#include "playlist/displayedvideo.h"
#include "playlist/playlistfile.h"
#include "playlist/videodetails.h"
#include "toolstd/toolstd.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

QTreeWidgetItem* itemOf(const VideoRow& row)
{
    auto* item = new QTreeWidgetItem({row.title, row.videoId, row.channelName, row.channelId, row.duration});
    item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

VideoRow rowOf(const QTreeWidgetItem* item)
{
    return {item->text(0), item->text(1), item->text(2), item->text(3), item->text(4)};
}

QStringList namesOf(const QComboBox* box)
{
    QStringList names;
    names.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        names.append(box->itemText(i));
    return names;
}

} // namespace

QList<VideoRow> TfrmMain::playlistRows() const
{
    QList<VideoRow> rows;
    rows.reserve(lvItiran->topLevelItemCount());
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i)
        rows.append(rowOf(lvItiran->topLevelItem(i)));
    return rows;
}

void TfrmMain::showPlaylistRows(const QList<VideoRow>& rows)
{
    lvItiran->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const VideoRow& row : rows)
        items.append(itemOf(row));
    lvItiran->addTopLevelItems(items);
}

void TfrmMain::Read_CategoryList()
{
    cboCate->clear();
    const QString path = QString::fromLatin1(kCategoryListPath);
    if (!QFileInfo::exists(path))
        return;
    cboCate->addItems(TextFile::readLines(path));
    if (cboCate->count() > 0)
        cboCate->setCurrentIndex(0);
}

void TfrmMain::Save_CategoryList()
{
    TextFile::writeLines(QString::fromLatin1(kCategoryListPath), namesOf(cboCate));
}

void TfrmMain::Read_MovieList()
{
    if (cboCate->currentIndex() < 0)
        return;
    lvItiran->clear();
    showPlaylistRows(PlaylistFile::readCategory(cboCate->currentText()));
}

void TfrmMain::Save_MovieList()
{
    // With no category selected (its own was just deleted) the view is empty.
    // A blank line of category.lst is a category too: its list is "etc/list/.lst",
    // the file it is read from and deleted with.
    if (cboCate->currentIndex() < 0)
        return;
    PlaylistFile::writeCategory(cboCate->currentText(), playlistRows());
}

void TfrmMain::bAddListClick()
{
    if (cboCate->currentIndex() < 0) {
        Messages::notice(QStringLiteral("動画を追加するカテゴリーが選択されていません"));
        return;
    }
    // Before the request, so no row shows that could not be saved.
    PlaylistFile::requireOwnListFile(cboCate->currentText());
    const std::optional<QString> id = DisplayedVideo::videoId(WebBrowser1->LocationURL(), site().domain());
    if (!id) {
        Messages::notice(QStringLiteral("現在表示されているページは Youtube動画ページではありません"));
        return;
    }
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i) {
        if (lvItiran->topLevelItem(i)->text(1) == *id) {
            Messages::notice(QStringLiteral("この動画は、すでにこのカテゴリーに追加されています."));
            return;
        }
    }
    QString reply;
    try {
        reply = IdHTTPG->get(site().apiVideos(*id, trimText(mstrGApiKey)));
    } catch (const AppError&) {
        return;
    }
    const VideoDetails d = VideoDetailsScan::scanReply(reply);
    // An ID the site does not know (a private or removed video) has no data.
    if (d.videoId.isEmpty()) {
        Messages::notice(QStringLiteral("動画情報が取得できませんでした."));
        return;
    }
    lvItiran->addTopLevelItem(itemOf({d.title, d.videoId, d.channelTitle, d.channelId, d.duration}));
    Save_MovieList();
    offerChannelRegistration(d.channelTitle, d.channelId);
}

void TfrmMain::bDelClick()
{
    QTreeWidgetItem* selected = lvItiran->currentItem();
    if (!selected || !selected->isSelected()) {
        Messages::notice(QStringLiteral("選択されていません"));
        return;
    }
    delete selected;
    lvItiran->clearSelection();
    lvItiran->setCurrentItem(nullptr);
    Save_MovieList();
}

void TfrmMain::bCLSClick()
{
    lvItiran->clear();
    Save_MovieList();
}

void TfrmMain::moveSelectedRow(bool up)
{
    QTreeWidgetItem* selected = lvItiran->currentItem();
    if (!selected || !selected->isSelected())
        return;
    const int from = lvItiran->indexOfTopLevelItem(selected);
    const int to = PlaylistFile::movedIndex(from, lvItiran->topLevelItemCount(), up);
    lvItiran->setUpdatesEnabled(false);
    QTreeWidgetItem* item = lvItiran->takeTopLevelItem(from);
    lvItiran->insertTopLevelItem(to, item);
    lvItiran->setCurrentItem(item);
    item->setSelected(true);
    lvItiran->setUpdatesEnabled(true);
    Save_MovieList();
}

void TfrmMain::bUPClick()
{
    moveSelectedRow(true);
}

void TfrmMain::bDownClick()
{
    moveSelectedRow(false);
}

void TfrmMain::bCateAddClick()
{
    const Messages::Reply answer =
        Messages::inputText(QStringLiteral("カテゴリ追加"), QStringLiteral("新カテゴリ"), QString());
    if (!answer.accepted || answer.text.isEmpty())
        return;
    switch (PlaylistFile::faultOfNewCategory(answer.text, namesOf(cboCate))) {
    case PlaylistFile::NameFault::None:
        break;
    case PlaylistFile::NameFault::ControlCharacter:
        Messages::notice(QStringLiteral("カテゴリ名に使えない文字が含まれています"));
        return;
    case PlaylistFile::NameFault::Taken:
        Messages::notice(QStringLiteral("そのカテゴリ名は既に登録済みです"));
        return;
    case PlaylistFile::NameFault::TooLong:
        Messages::notice(QStringLiteral("カテゴリ名が長すぎます"));
        return;
    }
    cboCate->addItem(answer.text);
    Save_CategoryList();
}

void TfrmMain::bCateDelClick()
{
    const int index = cboCate->currentIndex();
    if (index < 0)
        return;
    const QString name = cboCate->currentText();
    if (name == QString::fromUtf16(kDefaultCategory)) {
        Messages::notice(QStringLiteral("未分類カテゴリーは削除できません."));
        return;
    }
    if (!Messages::askYesNo(QStringLiteral("選択したカテゴリーを削除します.\rカテゴリー内動画リストも削除されます."),
                            Messages::Icon::Warning))
        return;
    // Two names can share one list file ("a b" and "a_b"); the file stays
    // while another category still lists it.
    const QString path = PlaylistFile::listPathOf(name);
    bool shared = false;
    for (int i = 0; i < cboCate->count() && !shared; ++i)
        shared = i != index && PlaylistFile::listPathOf(cboCate->itemText(i)) == path;
    // category.lst is no category's list: it is rewritten whole below.
    if (!shared && !PlaylistFile::collidesWithCategoryList(name) && QFileInfo::exists(path))
        QFile::remove(path);
    cboCate->removeItem(index);
    cboCate->setCurrentIndex(-1);
    lvItiran->clear();
    Save_CategoryList();
}

void TfrmMain::cboCateChange()
{
    Read_MovieList();
}
