#include "favourites/fevchannel.h"

#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "rules/newuploads.h"
#include "site/feedscan.h"
#include "ui/anchors.h"
#include "ui/controls.h"
#include "base/apperror.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "ui/messages.h"
#include "ui/taborder.h"
#include "base/textfile.h"
#include "text/toolstd.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString kRefreshCaption = QStringLiteral("チャンネル更新状況更新");
const QString kCancelCaption = QStringLiteral("-更新中断-");

QList<NewUploads::Channel> channelsOf(const QTreeWidget* list)
{
    QList<NewUploads::Channel> channels;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        channels.append({row->text(2), row->text(1), row->text(0)});
    }
    return channels;
}
} // namespace

TfrmFevChannel::TfrmFevChannel(WindowContext& context, Navigator& navigator)
    : QWidget(nullptr, Qt::Window), m_context(context), m_navigator(navigator)
{
    using A = AnchorPanel;
    setObjectName(QStringLiteral("frmFevChannel"));
    // Closing the main window ends the program even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("お気に入りチャンネルリスト"));

    // Drawn for an 11-pixel font; a larger one spreads the window out.
    const qreal k = designScale(font());
    auto* top = new AnchorPanel(QSize(664, 41));
    top->setFixedHeight(top->scaledDesignSize().height());
    Label2 = new QLabel(QStringLiteral("更新日付の新しい順に表示されています."));
    Label2->setObjectName(QStringLiteral("Label2"));
    top->place(Label2, QRect(10, 22, 0, 0), A::Left | A::Top | A::Natural);

    lvItiran = new QTreeWidget;
    lvItiran->setObjectName(QStringLiteral("lvItiran"));
    lvItiran->setColumnCount(3);
    lvItiran->setHeaderLabels({QStringLiteral("更新日付"), QStringLiteral("チャンネル名"), QStringLiteral("チャンネルID")});
    lvItiran->setColumnWidth(0, scaledLength(100, k));
    lvItiran->setColumnWidth(1, scaledLength(300, k));
    lvItiran->setColumnWidth(2, scaledLength(250, k));
    lvItiran->setRootIsDecorated(false);
    lvItiran->setItemsExpandable(false);
    lvItiran->setAllColumnsShowFocus(true);
    lvItiran->setUniformRowHeights(true);
    lvItiran->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvItiran->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvItiran->setEditTriggers(QAbstractItemView::NoEditTriggers);
    keepSelectionVisible(lvItiran);

    auto* strip = new AnchorPanel(QSize(664, 45));
    strip->setFixedHeight(strip->scaledDesignSize().height());
    bChVeiw = makeButton(QStringLiteral("選択チャンネルページ表示"), "bChVeiw");
    bChsyosai = makeButton(QStringLiteral("選択チャンネルRSS"), "bChsyosai");
    bChRefresh = makeButton(kRefreshCaption, "bChRefresh");
    bChDel = makeButton(QStringLiteral("選択チャンネル削除"), "bChDel");
    strip->place(bChVeiw, QRect(0, 6, 145, 30));
    strip->place(bChsyosai, QRect(151, 6, 145, 30));
    strip->place(bChRefresh, QRect(302, 6, 145, 30));
    strip->place(bChDel, QRect(453, 6, 145, 30));

    auto* bottom = new AnchorPanel(QSize(664, 50));
    bottom->setFixedHeight(bottom->scaledDesignSize().height());
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    lblIng = new QLabel(QStringLiteral("チャンネル情報更新中です.しばらくおまちください."));
    lblIng->setObjectName(QStringLiteral("lblIng"));
    lblIng->setStyleSheet(QStringLiteral("color: #d00000;"));
    bClose = makeButton(QStringLiteral("閉じる"), "bClose");
    bottom->place(ProgressBar1, QRect(9, 6, 447, 17));
    bottom->place(lblIng, QRect(10, 30, 0, 0), A::Left | A::Top | A::Natural);
    bottom->place(bClose, QRect(540, 11, 102, 32), A::Right | A::Bottom);

    StatusBar2 = new QStatusBar;
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    StatusBar2->setFixedHeight(scaledLength(19, k));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(lvItiran, 1);
    column->addWidget(strip);
    column->addWidget(bottom);
    column->addWidget(StatusBar2);
    const QSize client(scaledLength(664, k), scaledLength(542, k));
    resize(client);
    setMinimumSize(client);
    setTabChain({lvItiran, bChVeiw, bChsyosai, bChRefresh, bChDel, bClose});

    auto onClick = [this](QPushButton* b, void (TfrmFevChannel::*handler)()) { onClickGuarded(b, this, handler); };
    onClick(bChVeiw, &TfrmFevChannel::bChVeiwClick);
    onClick(bChsyosai, &TfrmFevChannel::bChsyosaiClick);
    onClick(bChRefresh, &TfrmFevChannel::bChRefreshClick);
    onClick(bChDel, &TfrmFevChannel::bChDelClick);
    onClick(bClose, &TfrmFevChannel::bCloseClick);
    setUpTransferMenu();
}

void TfrmFevChannel::FormCreate()
{
    Dsp_Form();
    Load_List();
    CancelF = false;
}

void TfrmFevChannel::FormDestroy()
{
    // The last chance to keep the rows: a failure is said while the program
    // can still show it.
    saveListOrTell();
}

void TfrmFevChannel::Dsp_Form()
{
    lvItiran->clear();
    ProgressBar1->setValue(0);
    lblIng->hide();
}

void TfrmFevChannel::Load_List()
{
    lvItiran->clear();
    const QString path = QString::fromLatin1(kChannelListPath);
    QStringList lines = QFileInfo::exists(path) ? TextFile::readLines(path) : QStringList();
    FeedScan::sortLines(lines);
    QList<QTreeWidgetItem*> items;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        items.append(new QTreeWidgetItem({GetTabItem(*it, 1), GetTabItem(*it, 2), GetTabItem(*it, 3)}));
    lvItiran->addTopLevelItems(items);
    if (!items.isEmpty()) {
        lvItiran->setCurrentItem(items.first());
        items.first()->setSelected(true);
    }
}

void TfrmFevChannel::Save_List()
{
    QStringList lines;
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvItiran->topLevelItem(i);
        lines.append(row->text(0) + u'\t' + row->text(1) + u'\t' + row->text(2));
    }
    // A failed save keeps the old file whole. The rows go back to what it
    // holds, so the window never shows a channel the file lost, and the
    // error naming the file goes on to the one who tells the user.
    try {
        TextFile::writeLines(QString::fromLatin1(kChannelListPath), lines);
    } catch (const AppError&) {
        Load_List();
        throw;
    }
}

bool TfrmFevChannel::saveListOrTell()
{
    // The box the handlers show for every failed save, the play lists' too.
    bool saved = false;
    guarded([&] {
        Save_List();
        saved = true;
    });
    return saved;
}

int TfrmFevChannel::firstSelectedRow() const
{
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i) {
        if (lvItiran->topLevelItem(i)->isSelected())
            return i;
    }
    return -1;
}

std::optional<QString> TfrmFevChannel::selectedChannelId()
{
    if (lvItiran->topLevelItemCount() == 0) {
        Messages::notice(QStringLiteral("お気に入りチャンネルがありません."));
        return std::nullopt;
    }
    const int row = firstSelectedRow();
    if (row < 0) {
        Messages::notice(QStringLiteral("選択されていません."));
        return std::nullopt;
    }
    return lvItiran->topLevelItem(row)->text(2);
}

QString TfrmFevChannel::selectedChannelName() const
{
    const int row = firstSelectedRow();
    return row < 0 ? QString() : lvItiran->topLevelItem(row)->text(1);
}

void TfrmFevChannel::bChVeiwClick()
{
    const std::optional<QString> id = selectedChannelId();
    if (!id)
        return;
    m_navigator.WaitNavigate(m_context.site().channelVideos(*id));
    m_navigator.scrollToTop();
}

void TfrmFevChannel::bChsyosaiClick()
{
    const std::optional<QString> id = selectedChannelId();
    if (!id)
        return;
    m_navigator.ShowXml(m_context.site().channelFeed(*id), selectedChannelName());
}

void TfrmFevChannel::bChDelClick()
{
    const QList<QTreeWidgetItem*> selected = lvItiran->selectedItems();
    if (selected.isEmpty()) {
        Messages::notice(QStringLiteral("選択されていません."));
        return;
    }
    QSet<QString> chosen;
    for (const QTreeWidgetItem* row : selected)
        chosen.insert(row->text(2));
    qDeleteAll(selected);
    // A failed save brings the rows back; its error goes to the handler's
    // box. The same rows stay chosen, so the same click once there is room
    // deletes what this one meant, not the first row.
    try {
        Save_List();
    } catch (const AppError&) {
        lvItiran->clearSelection();
        bool first = true;
        for (int i = 0; i < lvItiran->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = lvItiran->topLevelItem(i);
            if (!chosen.contains(row->text(2)))
                continue;
            if (std::exchange(first, false))
                lvItiran->setCurrentItem(row);
            row->setSelected(true);
        }
        throw;
    }
}

void TfrmFevChannel::bCloseClick()
{
    close();
}

void TfrmFevChannel::keyPressEvent(QKeyEvent* event)
{
    // Escape does what the close box does, as in a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmFevChannel::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

bool TfrmFevChannel::containsChannel(const QString& channelId) const
{
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i) {
        if (lvItiran->topLevelItem(i)->text(2) == channelId)
            return true;
    }
    return false;
}

void TfrmFevChannel::addChannel(const QString& date, const QString& name, const QString& channelId)
{
    lvItiran->addTopLevelItem(new QTreeWidgetItem({date, name, channelId}));
    m_registeredSinceCheck.insert(channelId);
}

void TfrmFevChannel::showAtTopLeft()
{
    move(0, 0);
    show();
    raise();
    activateWindow();
}

void TfrmFevChannel::bChRefreshClick()
{
    if (bChRefresh->text() == kCancelCaption) {
        CancelF = true;
        return;
    }
    lblIng->show();
    bChRefresh->setText(kCancelCaption);
    CancelF = false;
    ProgressBar1->setMaximum(std::max(lvItiran->topLevelItemCount(), 1));
    ProgressBar1->setValue(0);
    Q_EMIT updateCheckRunning(true);
    for (QPushButton* b : {bChVeiw, bChsyosai, bChDel, bClose})
        b->setEnabled(false);
    // Idle again whatever happens inside: the window must never stay locked.
    struct Idle
    {
        TfrmFevChannel* w;
        ~Idle()
        {
            w->ProgressBar1->setValue(0);
            w->bChRefresh->setText(kRefreshCaption);
            w->lblIng->hide();
            Q_EMIT w->updateCheckRunning(false);
            for (QPushButton* b : {w->bChVeiw, w->bChsyosai, w->bChDel, w->bClose})
                b->setEnabled(true);
        }
    } idle{this};

    const QList<NewUploads::Channel> before = channelsOf(lvItiran);
    const QSet<QString> firstCheck = std::exchange(m_registeredSinceCheck, {});
    const int count = lvItiran->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        processMessages();
        sleepInEventLoop(1);
        if (CancelF)
            break;
        QTreeWidgetItem* row = lvItiran->topLevelItem(i);
        if (!row)
            break;
        QString reply;
        try {
            reply = m_context.IdHTTPG->get(m_context.site().channelFeed(row->text(2)));
        } catch (const AppError&) {
            ProgressBar1->setValue(i + 1);
            continue;
        }
        if (const std::optional<QString> date = FeedScan::latestDate(XMLDocument1, reply))
            row->setText(0, *date);
        ProgressBar1->setValue(i + 1);
    }
    if (saveListOrTell())
        Load_List();
    const QStringList newer = NewUploads::newerChannels(before, channelsOf(lvItiran), firstCheck);
    processMessages();
    WaitTime(1000);
    if (!newer.isEmpty())
        Q_EMIT newUploads(newer);
}
