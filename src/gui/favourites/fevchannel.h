#pragma once

#include "ui/filechoice.h"
#include "base/xmldocument.h"

#include <QSet>
#include <QWidget>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class Navigator;
class WindowContext;

inline constexpr char kChannelListPath[] = "etc/channel/channel.lst";

// The favourite channels, newest upload first. Made hidden at start-up;
// closing it only hides it. It opens pages through the navigator and makes
// its requests with the window's clients.
class TfrmFevChannel final : public QWidget
{
    Q_OBJECT
public:
    TfrmFevChannel(WindowContext& context, Navigator& navigator);

    void FormCreate();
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
    void bChDelClick();
    void bCloseClick();
    void bChRefreshClick();

    // The main window's button: shows the list, and checks it on the first opening.
    void bFevChClick();
    int mintChUpdateCount() const { return m_updateCount; }
    // After a video was added: offers its channel for the list.
    void offerChannelRegistration(const QString& channelName, const QString& channelId);
    // The window is closing: a running check stops at its next channel.
    void cancelUpdateCheck() { CancelF = true; }

    bool containsChannel(const QString& channelId) const;
    void addChannel(const QString& date, const QString& name, const QString& channelId);
    // The channel name of the first selected row, or empty.
    QString selectedChannelName() const;
    void showAtTopLeft();

    // The list's context menu: channels from and to other apps' files.
    void importChannels();
    void exportChannels();
    QAction* actImport = nullptr; // "インポート…"
    QAction* actExport = nullptr; // "エクスポート…"
    // Answer the file dialogs in tests.
    FileChoiceHook openFileHook;
    FileChoiceHook saveFileHook;

    QLabel* Label2 = nullptr;
    QTreeWidget* lvItiran = nullptr;
    QPushButton* bChVeiw = nullptr;
    QPushButton* bChsyosai = nullptr;
    QPushButton* bChRefresh = nullptr;
    QPushButton* bChDel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblIng = nullptr;
    QPushButton* bClose = nullptr;
    QStatusBar* StatusBar2 = nullptr;
    XmlDocument XMLDocument1;
    bool CancelF = false;

Q_SIGNALS:
    // The update check runs (the main window is locked meanwhile), or ended.
    void updateCheckRunning(bool running);
    // A check ended and these channels have a later upload than before it.
    void newUploads(const QStringList& channelNames);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUpTransferMenu();
    int firstSelectedRow() const;
    // The two checks of the page and feed buttons; the row's channel ID.
    std::optional<QString> selectedChannelId();

    WindowContext& m_context;
    Navigator& m_navigator;
    int m_updateCount = 0; // mintChUpdateCount
    // Registered since the last check: its first check finds no new upload.
    QSet<QString> m_registeredSinceCheck;
};
