#pragma once

#include "ui/filechoice.h"
#include "config/playlistfile.h"
#include "rules/listundo.h"
#include "rules/stepgate.h"

#include <QList>
#include <QObject>

#include <optional>

class Navigator;
class QAction;
struct ListFile;
namespace ListFormats {
struct Destination;
}
class QComboBox;
class QEvent;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class WindowContext;

// The play list: the category box with its add and delete buttons, the list
// view of the category's videos, the add button and the edit buttons, and
// the files they are kept in. The player reads its rows through here.
class PlaylistArea final : public QObject
{
    Q_OBJECT
public:
    PlaylistArea(WindowContext& context, Navigator& navigator, QObject* parent);

    // The controls, for the main window's layout.
    QWidget* Label3() const;
    QWidget* cboCate() const;
    QWidget* bCateAdd() const;
    QWidget* bCateDel() const;
    QWidget* Label4() const;
    QWidget* lvItiran() const;
    QWidget* bAddList() const;
    QWidget* bDel() const;
    QWidget* bCLS() const;
    QWidget* bUP() const;
    QWidget* bDown() const;
    // Its keyboard stops, for the window's Tab order (which reads them by
    // where they are shown).
    QList<QWidget*> tabChain() const;

    void Read_CategoryList();
    // After Read_CategoryList at start: the category shown at the last end
    // when the box still holds it, else the first. The list is not loaded.
    void selectStartCategory(const std::optional<QString>& kept);
    // The selected category's name, none when nothing is selected.
    std::optional<QString> shownCategory() const;
    void Save_CategoryList();
    void Read_MovieList();
    void Save_MovieList();
    void bAddListClick();
    void bDelClick();
    void bCLSClick();
    void bUPClick();
    void bDownClick();
    void bCateAddClick();
    void bCateDelClick();
    void cboCateChange();
    // Ctrl+Z: the shown category's rows as they were before its last change.
    void undoLastChange();

    // The rows of the category shown, for the player.
    QList<VideoRow> playlistRows() const;
    int rowCount() const;
    VideoRow row(int index) const;
    // The first selected row, or -1.
    int selectedRow() const;
    // Shows the row that plays: selected, current, in view, focused.
    void showPlaying(int index);
    // Selects the row and makes it current, as a click would, leaving the
    // focus where it is.
    void selectRow(int index);
    // Marks the row that plays by a picture and, for a screen reader, in
    // words; clearPlaying once none plays.
    void markPlaying(int index);
    void clearPlaying();
    // A note on a row, shown as its tool tip (why it could not play).
    void setRowToolTip(int index, const QString& text);

    // The start state: no categories, no rows.
    void reset();
    // A step that reads or writes the rows (playback, an add, an import)
    // locks the editing; any step the add and the imports, which would run
    // inside it.
    void setLocked(const StepGate::Locks& locks);

    // The list view's context menu: videos from other apps' files and from a
    // play list of the site into the category, and the category out.
    void importPlaylistFile();
    void addSitePlaylist();
    void exportCategory();
    // The current row's watch page in the desktop's browser (Shift+Enter).
    void openRowOutside();
    // Answer the file dialogs in tests.
    FileChoiceHook openFileHook;
    FileChoiceHook saveFileHook;

Q_SIGNALS:
    // A video was added; its channel may be offered for the favourites.
    void videoAdded(const QString& channelName, const QString& channelId);
    // Rows came or went (an add, a delete, another category shown).
    void rowsChanged();
    // An add was asked for without an API key; the user was told.
    void apiKeyMissing();
    // A line for the status bar (what was undone).
    void statusChanged(const QString& text);
    // Enter or a double-click on a row: play the list from there.
    void playFromRowRequested(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A row of the view: the length shown as h:mm:ss, its seconds kept
    // beside for the file and the player.
    static QTreeWidgetItem* itemOf(const VideoRow& row);
    void setUpTransferMenu();
    // The window closes during an import: it ends and says nothing.
    bool importStopped() const;
    // Adds what the file or list holds that the category lacks, then the summary.
    void appendImported(const ListFile& file, const QString& apiKey);
    // A file of several lists: each into its own category, made when missing.
    void appendToCategories(const QList<ListFormats::Destination>& to, const ListFile& file,
                            const QString& apiKey);
    // Adds rows at the end of the category shown, and saves it.
    void addShownRows(const QList<VideoRow>& rows);
    void showPlaylistRows(const QList<VideoRow>& rows);
    void moveSelectedRow(bool up);
    // Before a change of the rows shown: what they are now, for the undo.
    void rememberChange(ListUndo::Change change, int count);

    WindowContext& m_context;
    Navigator& m_navigator;
    QLabel* m_Label3;
    QComboBox* m_cboCate;
    QPushButton* m_bCateAdd;
    QPushButton* m_bCateDel;
    QLabel* m_Label4;
    QTreeWidget* m_lvItiran;
    QPushButton* m_bAddList;
    QPushButton* m_bDel;
    QPushButton* m_bCLS;
    QPushButton* m_bUP;
    QPushButton* m_bDown;
    QAction* m_actImportList = nullptr;
    QAction* m_actAddSiteList = nullptr;
    QAction* m_actExportList = nullptr;
    QAction* m_actRowOutside = nullptr;
    ListUndo m_undo;
    // The row marked as playing, or -1.
    int m_playingRow = -1;

    friend class PlaylistAreaPeer;
};
