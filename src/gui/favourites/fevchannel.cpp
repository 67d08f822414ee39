#include "favourites/fevchannel.h"

#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "config/settingsfile.h"
#include "config/windowplace.h"
#include "context/windowcontext.h"
#include "rules/newuploads.h"
#include "rules/updatecheck.h"
#include "site/feedscan.h"
#include "ui/accessible.h"
#include "ui/anchors.h"
#include "ui/controls.h"
#include "base/apperror.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/messages.h"
#include "ui/taborder.h"
#include "base/textfile.h"
#include "text/drawncolours.h"
#include "text/toolstd.h"

#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QColor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString kRefreshCaption = QStringLiteral("チャンネル更新状況更新");
const QString kCancelCaption = QStringLiteral("-更新中断-");
const QString kFailureColour = QStringLiteral("color: %1;").arg(QLatin1String(DrawnColours::kFailureText));

QList<NewUploads::Channel> channelsOf(const QTreeWidget* list)
{
    QList<NewUploads::Channel> channels;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        channels.append({row->text(2), row->text(1), row->text(0)});
    }
    return channels;
}

// The screens' available areas, the primary first.
QList<QRect> screenAreas()
{
    QList<QRect> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append(screen->availableGeometry());
    }
    return screens;
}
} // namespace

TfrmFevChannel::TfrmFevChannel(WindowContext& context, Navigator& navigator)
    : QWidget(nullptr, Qt::Window), m_context(context), m_navigator(navigator), m_pane(navigator.WebBrowser1())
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
    nameControl(lvItiran, QStringLiteral("お気に入りチャンネル一覧"), Label2->text());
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
    lblResult = new QLabel;
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->hide();
    bClose = makeButton(QStringLiteral("閉じる"), "bClose");
    lblCount = new QLabel;
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->hide();
    // One line under the bar: what runs and its count, or what the last
    // check found; red is kept for what it could not check.
    auto* lineOfCheck = new QWidget;
    lineOfCheck->setObjectName(QStringLiteral("lineOfCheck"));
    auto* line = new QHBoxLayout(lineOfCheck);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(scaledLength(12, k));
    line->addWidget(lblIng);
    line->addWidget(lblResult);
    line->addWidget(lblCount);
    line->addStretch(1);
    bottom->place(ProgressBar1, QRect(9, 6, 447, 17));
    bottom->place(lineOfCheck, QRect(10, 30, 520, 17), A::Left | A::Right | A::Top);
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

    auto onClick = [this](QPushButton* b, void (TfrmFevChannel::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { run([&] { (this->*handler)(); }); });
    };
    onClick(bChVeiw, &TfrmFevChannel::bChVeiwClick);
    onClick(bChsyosai, &TfrmFevChannel::bChsyosaiClick);
    onClick(bChRefresh, &TfrmFevChannel::bChRefreshClick);
    onClick(bChDel, &TfrmFevChannel::bChDelClick);
    onClick(bClose, &TfrmFevChannel::bCloseClick);
    setUpTransferMenu();
    setUpKeys();
    followGate();
    // Where the user was in the opener when the focus left it: a step that
    // runs meanwhile (a channel's page) may disable that control, and the
    // toolkit then moves the opener's focus on along its own chain.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && opener() && old->window() == opener() && (!now || now->window() != old->window()))
            m_returnFocus = old;
    });
}

void TfrmFevChannel::run(const std::function<void()>& handler)
{
    const Messages::Owner owner(this);
    guarded(handler);
}

void TfrmFevChannel::setUpKeys()
{
    // As the play list's: Delete asks, Ctrl+Z takes the deletion back.
    bChDel->setToolTip(plainToolTip(QStringLiteral("選択チャンネル削除 (Delete, Ctrl+Z で元に戻す)")));
    auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), lvItiran);
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] {
        if (bChDel->isEnabled())
            run([this] { bChDelClick(); });
    });
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, [this] {
        if (bChDel->isEnabled())
            run([this] { undoLastChange(); });
    });
}

QWidget* TfrmFevChannel::opener() const
{
    // The pane goes with the main window, which may go first.
    return m_pane ? m_pane->window() : nullptr;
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
    // Never shown, it has no place of the user's to keep. A settings file
    // that cannot be written has been told of by the main window's save.
    if (m_placed) {
        try {
            FavouritePlaceFile::save(QString::fromLatin1(kConfigIniPath),
                                     isMaximized() ? normalGeometry() : geometry());
        } catch (const AppError&) {
        }
    }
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
    if (!m_notChecked.isEmpty()) {
        for (QTreeWidgetItem* row : std::as_const(items))
            markRow(row);
    }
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
    // Its page would take the place of what a running step shows.
    if (!m_context.gate.mayStart(StepGate::Step::PageWait))
        return;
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
    QString which = QStringLiteral("選択した %1 チャンネル").arg(selected.size());
    if (selected.size() == 1) {
        const QTreeWidgetItem* row = selected.first();
        which = QStringLiteral("「%1」").arg(row->text(1).isEmpty() ? row->text(2) : row->text(1));
    }
    if (!Messages::askYesNo(which + QStringLiteral("をお気に入りから削除しますか？"), Messages::Icon::Warning))
        return;
    // While the box was up the rows may have been read anew (an offer
    // registered one): the rows go by their channel, and none while a
    // check writes them by their place.
    if (m_checkBusy)
        return;
    const QList<NewUploads::Channel> before = channelsOf(lvItiran);
    const int firstSelected = firstSelectedRow();
    QList<QTreeWidgetItem*> going;
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i) {
        if (chosen.contains(lvItiran->topLevelItem(i)->text(2)))
            going.append(lvItiran->topLevelItem(i));
    }
    if (going.isEmpty())
        return;
    const int count = int(going.size());
    qDeleteAll(going);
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
    m_undo.remember(ChannelUndo::Change::Delete, {}, before, firstSelected, count);
    StatusBar2->showMessage(QStringLiteral("%1 チャンネルを削除しました (Ctrl+Z で元に戻す)").arg(count));
}

void TfrmFevChannel::showRows(const QList<NewUploads::Channel>& rows)
{
    QSet<QString> shown;
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i)
        shown.insert(lvItiran->topLevelItem(i)->text(2));
    lvItiran->clear();
    QList<QTreeWidgetItem*> items;
    for (const NewUploads::Channel& c : rows)
        items.append(new QTreeWidgetItem({c.date, c.name, c.id}));
    lvItiran->addTopLevelItems(items);
    bool first = true;
    for (QTreeWidgetItem* row : std::as_const(items)) {
        markRow(row);
        if (shown.contains(row->text(2)))
            continue;
        if (std::exchange(first, false))
            lvItiran->setCurrentItem(row);
        row->setSelected(true);
    }
}

void TfrmFevChannel::undoLastChange()
{
    if (m_checkBusy)
        return;
    const ChannelUndo kept = m_undo;
    const std::optional<ChannelUndo::Step> step = m_undo.take({});
    if (!step)
        return;
    showRows(step->rows);
    // A failed save shows the rows the file holds again; the same Ctrl+Z
    // once there is room does what this one meant.
    try {
        Save_List();
    } catch (const AppError&) {
        m_undo = kept;
        throw;
    }
    StatusBar2->showMessage(step->status);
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
    // Closed by the user here, the focus goes back where they were; hidden
    // by playback, the main window has it already.
    const bool active = isActiveWindow();
    hide();
    if (active)
        handBackFocus();
}

void TfrmFevChannel::handBackFocus()
{
    QWidget* window = opener();
    if (!window || window == this || !window->isVisible())
        return;
    // Given while the window is not active, it takes the focus on activation.
    if (QWidget* w = m_returnFocus; w && w->window() == window && w->isEnabled() && w->isVisible())
        w->setFocus(Qt::ActiveWindowFocusReason);
    window->activateWindow();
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
    // The rows before it no longer hold what the list holds.
    m_undo.forget();
}

void TfrmFevChannel::showBeside()
{
    if (!std::exchange(m_placed, true))
        placeFirst();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmFevChannel::placeFirst()
{
    const QList<QRect> screens = screenAreas();
    const std::optional<QRect> kept = FavouritePlaceFile::read(QString::fromLatin1(kConfigIniPath));
    if (const auto g = WindowFit::geometry(kept, minimumSize(), screens)) {
        setGeometry(*g);
        return;
    }
    // Beside the window whose pane shows what its buttons open, clear of
    // the pane. Before it is first shown this window has no frame of its
    // own: the opener's stands for it.
    const QWidget* window = opener();
    if (!window || window == this)
        return;
    const QWidget* pane = m_pane;
    const QRect anchor = window->frameGeometry();
    const QSize frame = anchor.size() - window->geometry().size();
    const QRect clear(pane->mapToGlobal(QPoint(0, 0)), pane->size());
    move(WindowFit::beside(anchor, clear, size() + frame, screens).topLeft());
}

void TfrmFevChannel::bChRefreshClick()
{
    if (m_checkBusy) {
        cancelUpdateCheck();
        return;
    }
    StepGate::Hold step = m_context.gate.enter(StepGate::Step::UpdateCheck);
    if (!step)
        return;
    m_checkStep = std::move(step);
    // The dates change: rows from before would take them back.
    m_undo.forget();
    lblResult->hide();
    lblIng->show();
    bChRefresh->setText(kCancelCaption);
    CancelF = false;
    m_checkBusy = true;
    const int count = lvItiran->topLevelItemCount();
    ProgressBar1->setMaximum(std::max(count, 1));
    ProgressBar1->setValue(0);
    // The count once, beside the line; the bar only shows how far.
    lblCount->setStyleSheet(QString());
    lblCount->setText(QStringLiteral("0 / %1").arg(count));
    lblCount->show();
    Q_EMIT updateCheckRunning(true);
    followGate();

    m_before = channelsOf(lvItiran);
    m_firstCheck = std::exchange(m_registeredSinceCheck, {});
    m_checked = 0;
    m_failed = 0;
    UpdateCheck::Setup setup;
    for (int i = 0; i < count; ++i)
        setup.channelIds.append(lvItiran->topLevelItem(i)->text(2));
    setup.site = m_context.site();
    setup.http = m_context.IdHTTPG->options();
    setup.apiKey = m_context.mstrGApiKey;
    setup.atOnce = m_context.settings.feeds;
    m_check = std::make_unique<UpdateCheck>(std::move(setup));
    connect(m_check.get(), &UpdateCheck::channelChecked, this,
            [this](int index, const UpdateCheck::Outcome& outcome) { run([&] { applyOutcome(index, outcome); }); });
    connect(m_check.get(), &UpdateCheck::finished, this, [this] { run([&] { endUpdateCheck(); }); });
    m_check->start();
}

void TfrmFevChannel::cancelUpdateCheck()
{
    CancelF = true;
    if (m_check)
        m_check->cancel();
}

void TfrmFevChannel::applyOutcome(int index, const UpdateCheck::Outcome& outcome)
{
    // After a cancel the rows checked so far stay as they are.
    if (CancelF)
        return;
    QTreeWidgetItem* row = lvItiran->topLevelItem(index);
    if (!row)
        return;
    if (outcome.date)
        row->setText(0, *outcome.date);
    if (outcome.notChecked.isEmpty()) {
        m_notChecked.remove(row->text(2));
    } else {
        m_notChecked.insert(row->text(2), outcome.notChecked);
        ++m_failed;
    }
    markRow(row);
    ++m_checked;
    lblCount->setText(QStringLiteral("%1 / %2").arg(m_checked).arg(lvItiran->topLevelItemCount()));
    ProgressBar1->setValue(m_checked);
}

void TfrmFevChannel::followGate()
{
    // The page buttons' waits would run inside a step of the main window,
    // their pages over what it shows (the player's).
    const bool pages = !m_checkBusy && !m_context.gate.locks().starts;
    bChVeiw->setEnabled(pages);
    bChsyosai->setEnabled(pages);
    // While it runs it is the check's cancel; a check that may not start
    // yet (an offer reads its channel's feed) is not offered.
    bChRefresh->setEnabled(m_checkBusy || m_context.gate.mayStart(StepGate::Step::UpdateCheck));
    for (QPushButton* b : {bChDel, bClose})
        b->setEnabled(!m_checkBusy);
    if (actImport)
        actImport->setEnabled(m_context.gate.mayStart(StepGate::Step::ChannelImport));
    if (actExport)
        actExport->setEnabled(!m_checkBusy);
}

void TfrmFevChannel::markRow(QTreeWidgetItem* row) const
{
    const auto it = m_notChecked.constFind(row->text(2));
    const QString tip = it == m_notChecked.cend() ? QString() : QStringLiteral("更新を確認できませんでした: ") + *it;
    for (int c = 0; c < row->columnCount(); ++c) {
        row->setToolTip(c, tip);
        row->setForeground(c, tip.isEmpty() ? QBrush() : QBrush(QColor(QLatin1String(DrawnColours::kUncheckedRow))));
    }
}

void TfrmFevChannel::endUpdateCheck()
{
    // This runs inside the check's own signal: it goes once that has returned.
    m_check.release()->deleteLater();
    // Idle again whatever happens in the closing steps: the window must never
    // stay in the running state.
    if (saveListOrTell())
        guarded([this] { Load_List(); });
    const QStringList newer = NewUploads::newerChannels(m_before, channelsOf(lvItiran), m_firstCheck);
    int unchecked = 0;
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i)
        unchecked += m_notChecked.contains(lvItiran->topLevelItem(i)->text(2)) ? 1 : 0;
    // The check is over: what it found takes the place of the line that
    // said it ran, and what it could not check follows in red.
    lblIng->hide();
    lblResult->setText(QStringLiteral("%1 チャンネルを確認しました (新着 %2)").arg(m_checked - m_failed).arg(newer.size()));
    lblResult->show();
    lblCount->setStyleSheet(kFailureColour);
    lblCount->setText(unchecked > 0 ? QStringLiteral("%1 チャンネルの更新を確認できませんでした").arg(unchecked) : QString());
    lblCount->setVisible(unchecked > 0);
    // The pause lets the user see the last rows change before the list
    // settles; a closing window, which waits for it, has no one to show them.
    QTimer::singleShot(m_context.gate.closing() ? 0 : endPauseMs, this, [this, newer] {
        ProgressBar1->setValue(0);
        bChRefresh->setText(kRefreshCaption);
        lblIng->hide();
        m_checkBusy = false;
        followGate();
        Q_EMIT updateCheckRunning(false);
        if (!newer.isEmpty())
            Q_EMIT newUploads(newer);
        // Offers made during the check come once the list holds still (and
        // nothing else runs); a closing window asks nothing more.
        m_checkStep.release();
    });
}
