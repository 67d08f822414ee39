// Player mode: a play list back to back in the site's embedded player, and
// trying the shown video in that player.
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "favourites/fevchannel.h"
#include "platform/messages.h"
#include "platform/keyedit.h"
#include "platform/overlay.h"
#include "player/playbackplan.h"
#include "playlist/displayedvideo.h"
#include "toolstd/toolstd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

namespace {

PlaybackPlan::Mode modeOf(const QRadioButton* rdo1, const QRadioButton* rdo2)
{
    if (rdo1->isChecked())
        return PlaybackPlan::Mode::All;
    return rdo2->isChecked() ? PlaybackPlan::Mode::FromSelected : PlaybackPlan::Mode::SelectedOnly;
}

int selectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

} // namespace

void TfrmMain::setPlaybackLocked(bool playing)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             bYkensaku, b1, cboMv, GroupBox1, chkRepeat, bDel, bCLS, bUP, bDown, bMP3, bMvCeck,
             cboOrder, cboLength, bAddList, cboCate, bCateAdd, bCateDel, bBack, bGo, bRef, bStop,
             bFevCh})
        w->setEnabled(!playing);
    for (QWidget* w : std::initializer_list<QWidget*>{b2, bSKIP, TrackBar1})
        w->setEnabled(playing);
}

void TfrmMain::setTimeBar(int maximum, int position)
{
    // The program's own moves of the bar are no seek.
    const QSignalBlocker block(TrackBar1);
    TrackBar1->setMinimum(0);
    TrackBar1->setMaximum(maximum);
    TrackBar1->setValue(position);
}

void TfrmMain::b1Click()
{
    if (lvItiran->topLevelItemCount() == 0) {
        Messages::notice(QStringLiteral("動画再生リストが0件です."));
        return;
    }
    if (rdo3->isChecked() && selectedRow(lvItiran) < 0) {
        Messages::notice(QStringLiteral("選択されていません."));
        return;
    }
    setPlaybackLocked(true);
    CancelF = false;
    mblnSKIP = false;
    mblnMoveFlg = false;
    mblnMoveing = true;
    NkTransparent1->setGeometry(WebBrowser1->geometry());
    NkTransparent1->show();
    NkTransparent1->raise();
    if (m_favouriteWindow && m_favouriteWindow->isVisible())
        m_favouriteWindow->hide();

    main_proc2();

    mblnMoveing = false;
    NkTransparent1->setGeometry(QRect(WebBrowser1->geometry().topLeft(), QSize(0, 0)));
    NkTransparent1->hide();
    setPlaybackLocked(false);
    WebBrowser1->Navigate(site().homePage());
    if (m_closeRequested)
        close();
}

void TfrmMain::b2Click()
{
    CancelF = true;
}

void TfrmMain::bSKIPClick()
{
    mblnSKIP = true;
}

void TfrmMain::TrackBar1Change()
{
    mblnMoveFlg = true;
}

void TfrmMain::main_proc2()
{
    const PlaybackPlan::Mode mode = modeOf(rdo1, rdo2);
    const PlaybackPlan::Bounds bounds =
        PlaybackPlan::firstPass(mode, selectedRow(lvItiran), lvItiran->topLevelItemCount());
    int first = bounds.first;
    const int last = bounds.last;
    while (!CancelF) {
        processMessages();
        if (CancelF)
            return;
        const int passFirst = first;
        for (int i = passFirst; i <= last; ++i) {
            if (mode != PlaybackPlan::Mode::SelectedOnly)
                first = 0;
            processMessages();
            if (CancelF)
                break;
            // A row deleted meanwhile cannot happen: the edit buttons are locked.
            QTreeWidgetItem* row = lvItiran->topLevelItem(i);
            if (!row)
                break;
            lvItiran->clearSelection();
            row->setSelected(true);
            lvItiran->setCurrentItem(row);
            lvItiran->scrollToItem(row, QAbstractItemView::EnsureVisible);
            lvItiran->setFocus();

            setTimeBar(PlaybackPlan::slotTicks(row->text(4)), 0);
            StatusPanel0->setText(row->text(0));
            const QString videoId = row->text(1);
            WebBrowser1->Navigate(site().embedPage(videoId));
            do {
                processMessages();
                if (CancelF)
                    break;
                WaitTime(static_cast<quint32>(playbackTickMs));
                setTimeBar(TrackBar1->maximum(), std::min(TrackBar1->value() + 1, TrackBar1->maximum()));
                if (mblnSKIP)
                    break;
                if (mblnMoveFlg) {
                    mblnMoveFlg = false;
                    WebBrowser1->Navigate(site().embedPage(videoId, TrackBar1->value()));
                }
            } while (TrackBar1->value() < TrackBar1->maximum());
            setTimeBar(0, 0);
            StatusPanel0->clear();
            mblnSKIP = false;
        }
        if (!chkRepeat->isChecked())
            return;
    }
}

void TfrmMain::bMvCeckClick()
{
    const QString shown = WebBrowser1->LocationURL();
    if ((shown + u'&').contains(QLatin1String("/embed/"))) {
        Messages::notice(QStringLiteral("現在プレイヤーモード再生中です."));
        return;
    }
    const std::optional<QString> id =
        DisplayedVideo::videoId(shown, site().domain(), DisplayedVideo::Pages::WatchOnly);
    if (!id) {
        Messages::notice(QStringLiteral("現在表示されているページは Youtube動画ページではありません"));
        return;
    }
    const QString player = site().embedPage(*id);
    eURL->setText(player);
    WebBrowser1->Navigate(player);
}
