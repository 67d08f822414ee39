// Play lists: the category box, the list view, their files, adding the
// displayed video and the edit buttons.
#include "playlist/playlistarea.h"

#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "ui/accessible.h"
#include "ui/anchors.h"
#include "base/apperror.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "site/displayedvideo.h"
#include "config/playlistfile.h"
#include "site/videodetails.h"
#include "text/toolstd.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace {

// The columns as the rows hold them; the view shows the length beside the
// title and keeps the IDs and the channel out of sight.
enum Column { kTitle, kVideoId, kChannelName, kChannelId, kLength, kColumns };
constexpr int kSecondsRole = Qt::UserRole;

VideoRow rowOf(const QTreeWidgetItem* item)
{
    return {item->text(kTitle), item->text(kVideoId), item->text(kChannelName), item->text(kChannelId),
            item->data(kLength, kSecondsRole).toString()};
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

PlaylistArea::PlaylistArea(WindowContext& context, Navigator& navigator, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_navigator(navigator),
      m_Label3(makeLabel(QStringLiteral("カテゴリ"), "Label3")),
      m_cboCate(new QComboBox),
      m_bCateAdd(makeButton(QStringLiteral("追加"), "bCateAdd")),
      m_bCateDel(makeButton(QStringLiteral("削除"), "bCateDel")),
      m_Label4(makeLabel(QStringLiteral("動画再生リスト"), "Label4")),
      m_lvItiran(new QTreeWidget),
      m_bAddList(makeButton(QStringLiteral("▼表示中動画をリストに追加"), "bAddList")),
      m_bDel(makeButton(QStringLiteral("選択動画削除"), "bDel")),
      m_bCLS(makeButton(QStringLiteral("全動画削除"), "bCLS")),
      m_bUP(makeButton(QStringLiteral("▲"), "bUP")),
      m_bDown(makeButton(QStringLiteral("▼"), "bDown"))
{
    m_cboCate->setObjectName(QStringLiteral("cboCate"));
    m_lvItiran->setObjectName(QStringLiteral("lvItiran"));
    tieCaption(m_Label3, m_cboCate);
    tieCaption(m_Label4, m_lvItiran);
    m_lvItiran->setColumnCount(kColumns);
    m_lvItiran->setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("動画ID"), QStringLiteral("チャンネル名"),
                                 QStringLiteral("チャンネルID"), QStringLiteral("再生時間")});
    m_lvItiran->headerItem()->setTextAlignment(kLength, Qt::AlignRight | Qt::AlignVCenter);
    // The pane is narrow: the title takes what the length leaves, and nothing
    // lies beyond the right edge to scroll to.
    QHeaderView* header = m_lvItiran->header();
    header->moveSection(header->visualIndex(kLength), 1);
    for (int column : {kVideoId, kChannelName, kChannelId})
        m_lvItiran->setColumnHidden(column, true);
    header->setSectionResizeMode(kTitle, QHeaderView::Stretch);
    header->setSectionResizeMode(kLength, QHeaderView::ResizeToContents);
    m_lvItiran->setRootIsDecorated(false);
    m_lvItiran->setItemsExpandable(false);
    m_lvItiran->setUniformRowHeights(true);
    m_lvItiran->setAllColumnsShowFocus(true);
    m_lvItiran->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvItiran->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvItiran->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvItiran->header()->setStretchLastSection(false);
    keepSelectionVisible(m_lvItiran);

    auto onClick = [this](QAbstractButton* button, void (PlaylistArea::*handler)()) {
        onClickGuarded(button, this, handler);
    };
    onClick(m_bAddList, &PlaylistArea::bAddListClick);
    onClick(m_bDel, &PlaylistArea::bDelClick);
    onClick(m_bCLS, &PlaylistArea::bCLSClick);
    onClick(m_bUP, &PlaylistArea::bUPClick);
    onClick(m_bDown, &PlaylistArea::bDownClick);
    onClick(m_bCateAdd, &PlaylistArea::bCateAddClick);
    onClick(m_bCateDel, &PlaylistArea::bCateDelClick);
    connect(m_cboCate, &QComboBox::activated, this, [this] { guarded([&] { cboCateChange(); }); });
    QAbstractItemModel* rows = m_lvItiran->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &PlaylistArea::rowsChanged);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &PlaylistArea::rowsChanged);
    connect(rows, &QAbstractItemModel::modelReset, this, &PlaylistArea::rowsChanged);
    // The keys and the double-click of a row act as their buttons do.
    m_lvItiran->installEventFilter(this);
    connect(m_lvItiran, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Q_EMIT playFromRowRequested(m_lvItiran->indexOfTopLevelItem(item));
    });
    setUpTransferMenu();
}

QTreeWidgetItem* PlaylistArea::itemOf(const VideoRow& row)
{
    auto* item = new QTreeWidgetItem(
        {row.title, row.videoId, row.channelName, row.channelId, PlaylistFile::shownLength(row.duration)});
    item->setData(kLength, kSecondsRole, row.duration);
    item->setTextAlignment(kLength, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QWidget* PlaylistArea::Label3() const { return m_Label3; }
QWidget* PlaylistArea::cboCate() const { return m_cboCate; }
QWidget* PlaylistArea::bCateAdd() const { return m_bCateAdd; }
QWidget* PlaylistArea::bCateDel() const { return m_bCateDel; }
QWidget* PlaylistArea::Label4() const { return m_Label4; }
QWidget* PlaylistArea::lvItiran() const { return m_lvItiran; }
QWidget* PlaylistArea::bAddList() const { return m_bAddList; }
QWidget* PlaylistArea::bDel() const { return m_bDel; }
QWidget* PlaylistArea::bCLS() const { return m_bCLS; }
QWidget* PlaylistArea::bUP() const { return m_bUP; }
QWidget* PlaylistArea::bDown() const { return m_bDown; }

QList<QWidget*> PlaylistArea::tabChain() const
{
    return {m_bAddList, m_cboCate, m_bCateAdd, m_bCateDel, m_lvItiran, m_bDel, m_bCLS, m_bUP, m_bDown};
}

bool PlaylistArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_lvItiran || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        guarded([&] { openRowOutside(); });
        return true;
    }
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Delete:
        // The list stays usable while a list plays; its buttons do not.
        if (m_bDel->isEnabled())
            guarded([&] { bDelClick(); });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QTreeWidgetItem* item = m_lvItiran->currentItem())
            Q_EMIT playFromRowRequested(m_lvItiran->indexOfTopLevelItem(item));
        return true;
    default:
        return false;
    }
}

void PlaylistArea::openRowOutside()
{
    QTreeWidgetItem* item = m_lvItiran->currentItem();
    if (!item || !item->isSelected())
        item = m_lvItiran->selectedItems().value(0);
    if (!item)
        return;
    const VideoRow r = row(m_lvItiran->indexOfTopLevelItem(item));
    if (!r.videoId.isEmpty())
        m_navigator.openOutside(m_context.site().watchPage(r.videoId));
}

void PlaylistArea::reset()
{
    m_undo.forget();
    m_cboCate->clear();
    m_lvItiran->clear();
}

void PlaylistArea::setLocked(const StepGate::Locks& locks)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_bDel, m_bCLS, m_bUP, m_bDown, m_cboCate, m_bCateAdd,
                                                      m_bCateDel})
        w->setEnabled(!locks.rows);
    m_actExportList->setEnabled(!locks.rows);
    const bool starts = !locks.rows && !locks.starts;
    m_bAddList->setEnabled(starts);
    for (QAction* a : {m_actImportList, m_actAddSiteList})
        a->setEnabled(starts);
}

int PlaylistArea::rowCount() const
{
    return m_lvItiran->topLevelItemCount();
}

VideoRow PlaylistArea::row(int index) const
{
    const QTreeWidgetItem* item = m_lvItiran->topLevelItem(index);
    return item ? rowOf(item) : VideoRow{};
}

int PlaylistArea::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_lvItiran->selectedItems();
    return selected.isEmpty() ? -1 : m_lvItiran->indexOfTopLevelItem(selected.first());
}

void PlaylistArea::showPlaying(int index)
{
    if (!m_lvItiran->topLevelItem(index))
        return;
    selectRow(index);
    m_lvItiran->setFocus();
}

void PlaylistArea::selectRow(int index)
{
    QTreeWidgetItem* item = m_lvItiran->topLevelItem(index);
    if (!item)
        return;
    m_lvItiran->clearSelection();
    item->setSelected(true);
    m_lvItiran->setCurrentItem(item);
    m_lvItiran->scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void PlaylistArea::markPlaying(int index)
{
    QTreeWidgetItem* item = m_lvItiran->topLevelItem(index);
    if (index == m_playingRow || !item)
        return;
    clearPlaying();
    m_playingRow = index;
    // Not by the selection's colour alone: a row the user selects meanwhile
    // is still not the one that plays.
    item->setIcon(0, m_lvItiran->style()->standardIcon(QStyle::SP_MediaPlay));
    item->setData(0, Qt::AccessibleTextRole, QStringLiteral("再生中: ") + item->text(0));
}

void PlaylistArea::clearPlaying()
{
    if (QTreeWidgetItem* item = m_lvItiran->topLevelItem(std::exchange(m_playingRow, -1))) {
        item->setIcon(0, QIcon());
        item->setData(0, Qt::AccessibleTextRole, QVariant());
    }
}

void PlaylistArea::setRowToolTip(int index, const QString& text)
{
    if (QTreeWidgetItem* item = m_lvItiran->topLevelItem(index)) {
        for (int column = 0; column < m_lvItiran->columnCount(); ++column)
            item->setToolTip(column, plainToolTip(text));
    }
}

QList<VideoRow> PlaylistArea::playlistRows() const
{
    QList<VideoRow> rows;
    rows.reserve(m_lvItiran->topLevelItemCount());
    for (int i = 0; i < m_lvItiran->topLevelItemCount(); ++i)
        rows.append(rowOf(m_lvItiran->topLevelItem(i)));
    return rows;
}

void PlaylistArea::showPlaylistRows(const QList<VideoRow>& rows)
{
    m_lvItiran->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const VideoRow& row : rows)
        items.append(itemOf(row));
    m_lvItiran->addTopLevelItems(items);
}

void PlaylistArea::Read_CategoryList()
{
    m_undo.forget();
    m_cboCate->clear();
    const QString path = QString::fromLatin1(kCategoryListPath);
    if (!QFileInfo::exists(path))
        return;
    m_cboCate->addItems(TextFile::readLines(path));
    if (m_cboCate->count() > 0)
        m_cboCate->setCurrentIndex(0);
}

void PlaylistArea::selectStartCategory(const std::optional<QString>& kept)
{
    m_cboCate->setCurrentIndex(PlaylistFile::startCategoryIndex(namesOf(m_cboCate), kept));
}

std::optional<QString> PlaylistArea::shownCategory() const
{
    if (m_cboCate->currentIndex() < 0)
        return std::nullopt;
    return m_cboCate->currentText();
}

void PlaylistArea::Save_CategoryList()
{
    TextFile::writeLines(QString::fromLatin1(kCategoryListPath), namesOf(m_cboCate));
}

void PlaylistArea::Read_MovieList()
{
    if (m_cboCate->currentIndex() < 0)
        return;
    m_lvItiran->clear();
    showPlaylistRows(PlaylistFile::readCategory(m_cboCate->currentText()));
}

void PlaylistArea::rememberChange(ListUndo::Change change, int count)
{
    if (m_cboCate->currentIndex() >= 0)
        m_undo.remember(change, m_cboCate->currentText(), playlistRows(), selectedRow(), count);
}

void PlaylistArea::Save_MovieList()
{
    // With no category selected (its own was just deleted) the view is empty.
    // A blank line of category.lst is a category too: its list is "etc/list/.lst",
    // the file it is read from and deleted with.
    if (m_cboCate->currentIndex() < 0)
        return;
    PlaylistFile::writeCategory(m_cboCate->currentText(), playlistRows());
}

void PlaylistArea::bAddListClick()
{
    if (m_cboCate->currentIndex() < 0) {
        Messages::notice(QStringLiteral("動画を追加するカテゴリーが選択されていません"));
        return;
    }
    // Before the request, so no row shows that could not be saved.
    PlaylistFile::requireOwnListFile(m_cboCate->currentText());
    const std::optional<QString> id = DisplayedVideo::videoId(m_navigator.LocationURL(), m_context.site().domain());
    if (!id) {
        Messages::notice(QStringLiteral("現在表示されているページは Youtube動画ページではありません"));
        return;
    }
    for (int i = 0; i < m_lvItiran->topLevelItemCount(); ++i) {
        if (m_lvItiran->topLevelItem(i)->text(kVideoId) == *id) {
            Messages::notice(QStringLiteral("この動画は、すでにこのカテゴリーに追加されています."));
            return;
        }
    }
    if (trimText(m_context.mstrGApiKey).isEmpty()) {
        Messages::notice(QStringLiteral("YouTube Data API のキーが設定されていません."));
        Q_EMIT apiKeyMissing();
        return;
    }
    // The rows and the category hold still while the details are asked.
    StepGate::Hold step = m_context.gate.enter(StepGate::Step::Add);
    if (!step)
        return;
    QString reply;
    try {
        reply = m_context.IdHTTPG->get(m_context.site().apiVideos(*id, trimText(m_context.mstrGApiKey)));
    } catch (const AppError&) {
        return;
    }
    if (step.stopped())
        return;
    const VideoDetails d = VideoDetailsScan::scanReply(reply);
    // An ID the site does not know (a private or removed video) has no data.
    if (d.videoId.isEmpty()) {
        Messages::notice(QStringLiteral("動画情報が取得できませんでした."));
        return;
    }
    rememberChange(ListUndo::Change::Add, 1);
    m_lvItiran->addTopLevelItem(itemOf({d.title, d.videoId, d.channelTitle, d.channelId, d.duration}));
    Save_MovieList();
    // The add is over: the offer that follows is a step of its own.
    step.release();
    Q_EMIT videoAdded(d.channelTitle, d.channelId);
}

void PlaylistArea::bDelClick()
{
    QTreeWidgetItem* selected = m_lvItiran->currentItem();
    if (!selected || !selected->isSelected()) {
        Messages::notice(QStringLiteral("選択されていません"));
        return;
    }
    rememberChange(ListUndo::Change::Delete, 1);
    const int index = m_lvItiran->indexOfTopLevelItem(selected);
    const int next = PlaylistFile::indexAfterRemoval(index, rowCount());
    delete selected;
    // The next row takes the selection, so Delete goes on down the list.
    m_lvItiran->clearSelection();
    m_lvItiran->setCurrentItem(m_lvItiran->topLevelItem(next));
    if (QTreeWidgetItem* item = m_lvItiran->currentItem()) {
        item->setSelected(true);
        m_lvItiran->scrollToItem(item, QAbstractItemView::EnsureVisible);
    }
    Save_MovieList();
}

void PlaylistArea::bCLSClick()
{
    // An empty list has nothing to lose: it is written as it is.
    if (const int count = rowCount(); count > 0) {
        if (!Messages::askYesNo(QStringLiteral("このカテゴリの動画をすべて削除しますか？"), Messages::Icon::Warning))
            return;
        rememberChange(ListUndo::Change::Clear, count);
    }
    m_lvItiran->clear();
    Save_MovieList();
}

void PlaylistArea::moveSelectedRow(bool up)
{
    QTreeWidgetItem* selected = m_lvItiran->currentItem();
    if (!selected || !selected->isSelected())
        return;
    const int from = m_lvItiran->indexOfTopLevelItem(selected);
    const int to = PlaylistFile::movedIndex(from, m_lvItiran->topLevelItemCount(), up);
    // A move that keeps the order is no change to undo.
    if (to != from)
        rememberChange(ListUndo::Change::Move, 1);
    m_lvItiran->setUpdatesEnabled(false);
    QTreeWidgetItem* item = m_lvItiran->takeTopLevelItem(from);
    m_lvItiran->insertTopLevelItem(to, item);
    m_lvItiran->setCurrentItem(item);
    item->setSelected(true);
    m_lvItiran->setUpdatesEnabled(true);
    Save_MovieList();
}

void PlaylistArea::bUPClick()
{
    moveSelectedRow(true);
}

void PlaylistArea::bDownClick()
{
    moveSelectedRow(false);
}

void PlaylistArea::bCateAddClick()
{
    const Messages::Reply answer =
        Messages::inputText(QStringLiteral("カテゴリ追加"), QStringLiteral("新カテゴリ"), QString());
    if (!answer.accepted || answer.text.isEmpty())
        return;
    switch (PlaylistFile::faultOfNewCategory(answer.text, namesOf(m_cboCate))) {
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
    m_cboCate->addItem(answer.text);
    try {
        Save_CategoryList();
    } catch (const AppError&) {
        // Not made: the box names only what category.lst holds.
        m_cboCate->removeItem(m_cboCate->count() - 1);
        throw;
    }
    // Made to be filled: it is shown at once, with what a list file left
    // under its name holds.
    m_cboCate->setCurrentIndex(m_cboCate->count() - 1);
    cboCateChange();
}

void PlaylistArea::bCateDelClick()
{
    const int index = m_cboCate->currentIndex();
    if (index < 0)
        return;
    const QString name = m_cboCate->currentText();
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
    for (int i = 0; i < m_cboCate->count() && !shared; ++i)
        shared = i != index && PlaylistFile::listPathOf(m_cboCate->itemText(i)) == path;
    // category.lst is no category's list: it is rewritten whole below. The
    // rows go first, so a full disk has their room for it.
    if (!shared && !PlaylistFile::collidesWithCategoryList(name) && QFileInfo::exists(path))
        QFile::remove(path);
    const int next = PlaylistFile::indexAfterRemoval(index, m_cboCate->count());
    m_undo.forget();
    m_cboCate->removeItem(index);
    // Nothing selected until the list is saved: no category shows rows that
    // are not its own meanwhile.
    m_cboCate->setCurrentIndex(-1);
    m_lvItiran->clear();
    try {
        Save_CategoryList();
    } catch (const AppError&) {
        // category.lst still names it: it stays in the box, with what its
        // file holds now.
        m_cboCate->insertItem(index, name);
        m_cboCate->setCurrentIndex(index);
        Read_MovieList();
        throw;
    }
    // The category that took its place is shown.
    m_cboCate->setCurrentIndex(next);
    Read_MovieList();
}

void PlaylistArea::cboCateChange()
{
    // The undo belongs to the category it was made in.
    m_undo.forget();
    Read_MovieList();
}

void PlaylistArea::undoLastChange()
{
    if (m_cboCate->currentIndex() < 0)
        return;
    const ListUndo kept = m_undo;
    const std::optional<ListUndo::Step> step = m_undo.take(m_cboCate->currentText());
    if (!step)
        return;
    const QList<VideoRow> shown = playlistRows();
    const int shownSelected = selectedRow();
    showPlaylistRows(step->rows);
    if (QTreeWidgetItem* item = m_lvItiran->topLevelItem(step->selected)) {
        m_lvItiran->setCurrentItem(item);
        item->setSelected(true);
    }
    try {
        Save_MovieList();
    } catch (const AppError&) {
        // Nothing was undone: the rows the file holds stay shown, and the
        // same Ctrl+Z once there is room does what this one meant.
        showPlaylistRows(shown);
        if (QTreeWidgetItem* item = m_lvItiran->topLevelItem(shownSelected)) {
            m_lvItiran->setCurrentItem(item);
            item->setSelected(true);
        }
        m_undo = kept;
        throw;
    }
    Q_EMIT statusChanged(step->status);
}
