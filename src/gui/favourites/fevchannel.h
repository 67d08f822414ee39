#pragma once

#include "ui/filechoice.h"
#include "base/xmldocument.h"
#include "rules/listundo.h"
#include "rules/newuploads.h"
#include "rules/stepgate.h"
#include "rules/updatecheck.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class AnchorPanel;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class Navigator;
class WindowContext;

inline constexpr char kChannelListPath[] = "etc/channel/channel.lst";

// The favourite channels, newest upload first. Made hidden at start-up;
// closing it only hides it. It opens pages through the navigator and makes
// its requests with the window's clients. It first opens where it was left
// in the last run, else beside the window of the navigator's pane, clear of
// the pane; its boxes come up over it.
class TfrmFevChannel final : public QWidget
{
    Q_OBJECT
public:
    TfrmFevChannel(WindowContext& context, Navigator& navigator);

    void FormCreate();
    // Saves the list and, when the window was shown in this run, its place.
    void FormDestroy();
    void Dsp_Form();
    void Load_List();
    // Raises AppError naming the file when it cannot be written; the file
    // then stays as it was and the rows show what it holds.
    void Save_List();
    // Save_List for a step that ends on it, outside a handler's guard (the
    // end, a check, an offer made from another handler's signal): a failure
    // is told in the error box and gives false.
    bool saveListOrTell();

    void bChVeiwClick();
    void bChsyosaiClick();
    // Asks first (No the default); Ctrl+Z brings the rows back.
    void bChDelClick();
    void bCloseClick();
    void bChRefreshClick();

    // The main window's button: shows the list, and checks it on the first opening.
    void bFevChClick();
    int mintChUpdateCount() const { return m_updateCount; }
    // After a video was added: offers its channel for the list, once a run
    // for a channel declined. A registration leaves the window as it is and
    // says so in statusChanged.
    void offerChannelRegistration(const QString& channelName, const QString& channelId);
    // The cancel of a running check: no new request, those under way end.
    void cancelUpdateCheck();
    // A check runs (from its start until it is idle again).
    bool updateCheckBusy() const { return m_checkBusy; }

    bool containsChannel(const QString& channelId) const;
    void addChannel(const QString& date, const QString& name, const QString& channelId);
    // The channel name of the first selected row, or empty.
    QString selectedChannelName() const;
    // Shows the window and gives it the focus; the first time in a run
    // where it was left, else beside the pane's window.
    void showBeside();
    // Ctrl+Z: the rows as they were before the last deletion.
    void undoLastChange();

    // The list's context menu: channels from and to other apps' files.
    void importChannels();
    void exportChannels();
    QAction* actImport = nullptr; // "インポート…"
    QAction* actExport = nullptr; // "エクスポート…"
    // Answer the file dialogs in tests.
    FileChoiceHook openFileHook;
    FileChoiceHook saveFileHook;

    // The pause after a check before the list settles; tests make it longer.
    int endPauseMs = 1000;

    QLabel* Label2 = nullptr;
    QTreeWidget* lvItiran = nullptr;
    QPushButton* bChVeiw = nullptr;
    QPushButton* bChsyosai = nullptr;
    QPushButton* bChRefresh = nullptr;
    QPushButton* bChDel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblIng = nullptr;
    // After a check: how many channels it checked and how many have new uploads.
    QLabel* lblResult = nullptr;
    // "n / N" while a check runs; after one, in red, how many it could not check.
    QLabel* lblCount = nullptr;
    QPushButton* bClose = nullptr;
    QStatusBar* StatusBar2 = nullptr;
    XmlDocument XMLDocument1;
    bool CancelF = false;

Q_SIGNALS:
    // The update check runs, or ended (the list's own buttons are held meanwhile).
    void updateCheckRunning(bool running);
    // A check ended and these channels have a later upload than before it.
    void newUploads(const QStringList& channelNames);
    // A line for the main window's status bar (a channel registered).
    void statusChanged(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A handler of this window, through the guard; its boxes belong here.
    void run(const std::function<void()>& handler);
    void setUpTransferMenu();
    void setUpKeys();
    QWidget* opener() const;
    // The first place of the run: the kept one, else beside the opener.
    void placeFirst();
    // The focus goes back where the user was in the opener.
    void handBackFocus();
    // Shows `rows` in their order; those not shown before come selected.
    void showRows(const QList<NewUploads::Channel>& rows);
    int firstSelectedRow() const;
    // The two checks of the page and feed buttons; the row's channel ID.
    std::optional<QString> selectedChannelId();

    void applyOutcome(int index, const UpdateCheck::Outcome& outcome);
    void endUpdateCheck();
    // Grey with the reason as its tool tip when the last check could not check it.
    void markRow(QTreeWidgetItem* row) const;
    // The buttons and actions as the check and the window's steps allow.
    void followGate();

    WindowContext& m_context;
    Navigator& m_navigator;
    QPointer<QWidget> m_pane; // the navigator's, in the window this one opens beside
    int m_updateCount = 0; // mintChUpdateCount
    // Registered since the last check: its first check finds no new upload.
    QSet<QString> m_registeredSinceCheck;
    // The check under way, and what it started from.
    std::unique_ptr<UpdateCheck> m_check;
    QList<NewUploads::Channel> m_before;
    QSet<QString> m_firstCheck;
    int m_checked = 0;
    bool m_checkBusy = false;
    StepGate::Hold m_checkStep; // from the check's start until it is idle again
    // Channel ID -> why the last check could not check it.
    QHash<QString, QString> m_notChecked;
    int m_failed = 0; // channels of the check under way it could not check
    // Registration offers waiting for the check or a step to end: name, channel ID.
    QList<QPair<QString, QString>> m_heldOffers;
    // Offers answered No in this run.
    QSet<QString> m_declined;
    ChannelUndo m_undo;
    bool m_placed = false; // shown in this run: its place is the user's
    // The control of the opener that last had the focus before it left.
    QPointer<QWidget> m_returnFocus;
};
