// Play lists to and from other apps' files and the site: the list view's
// context menu.
#include "playlist/playlistarea.h"

#include "browser/navigator.h"
#include "formats/importsummary.h"
#include "context/windowcontext.h"
#include "base/apperror.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "formats/listformats.h"
#include "formats/sitelists.h"
#include "text/toolstd.h"

#include <QAction>
#include <QKeySequence>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

const QString kNoCategory = QStringLiteral("動画を追加するカテゴリーが選択されていません");
const QString kNoKey = QStringLiteral("YouTube Data API のキーが設定されていません.");

// The import waits for its requests (the window stays live); the cursor says so.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The API says in an error's body why it refused: quota, key.
SiteLists::Get apiGet(const WindowContext& context)
{
    return [&context](const QString& url) {
        return context.IdHTTPG->get(url, HttpClient::ErrorBody::Keep);
    };
}

// The rows `fresh` adds: as the file has them, or filled by the videos
// request, whose problems and stop are added to `problems` and `stopped`.
// None when that request failed at once: `error` says why.
std::optional<QList<VideoRow>> rowsToAdd(const WindowContext& context, const ListFile& file,
                                         const QList<ListEntry>& fresh, const QString& apiKey,
                                         ImportProblems& problems, QString& stopped, QString& error)
{
    QList<VideoRow> rows;
    if (!file.needsDetails) {
        for (const ListEntry& e : fresh)
            rows.append(e.row);
        return rows;
    }
    if (fresh.isEmpty())
        return rows;
    SiteLists::Filled filled;
    {
        BusyCursor busy;
        filled = SiteLists::fillDetails(fresh, context.site(), apiKey, apiGet(context));
    }
    if (!filled.error.isEmpty()) {
        error = filled.error;
        return std::nullopt;
    }
    problems.add(filled.problems);
    if (!filled.stopped.isEmpty())
        stopped = stopped.isEmpty() ? filled.stopped : stopped + u'\r' + filled.stopped;
    return filled.rows;
}

QStringList idsOf(const QList<VideoRow>& rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const VideoRow& r : rows)
        ids.append(r.videoId);
    return ids;
}

} // namespace

void PlaylistArea::setUpTransferMenu()
{
    auto action = [this](const QString& text, const char* name, void (PlaylistArea::*handler)()) {
        auto* a = new QAction(text, m_lvItiran);
        a->setObjectName(QLatin1String(name));
        m_lvItiran->addAction(a);
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    // The row's own page first: what the pane cannot do (sign in, the
    // site's age and bot checks), the desktop's browser can.
    m_actRowOutside = action(QStringLiteral("ブラウザで開く"), "actRowOutside", &PlaylistArea::openRowOutside);
    m_actRowOutside->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return));
    m_actRowOutside->setShortcutContext(Qt::WidgetShortcut);
    auto* separator = new QAction(m_lvItiran);
    separator->setSeparator(true);
    m_lvItiran->addAction(separator);
    m_actImportList = action(QStringLiteral("再生リストをインポート…"), "actListImport", &PlaylistArea::importPlaylistFile);
    m_actAddSiteList =
        action(QStringLiteral("YouTube の再生リストを追加…"), "actListAddSite", &PlaylistArea::addSitePlaylist);
    m_actExportList =
        action(QStringLiteral("このカテゴリをエクスポート…"), "actListExport", &PlaylistArea::exportCategory);
    m_lvItiran->setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool PlaylistArea::importStopped() const
{
    return m_context.gate.stopRequested(StepGate::Step::Import);
}

void PlaylistArea::importPlaylistFile()
{
    // Its requests wait in the event loop; the rows must hold still meanwhile.
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::Import);
    if (!step)
        return;
    if (m_cboCate->currentIndex() < 0) {
        Messages::notice(kNoCategory);
        return;
    }
    PlaylistFile::requireOwnListFile(m_cboCate->currentText());
    const QString path = FileChoice::open(
        m_lvItiran->window(),
        FileChoice::importOffer(QStringLiteral("再生リストをインポート"),
                                QStringLiteral("再生リスト (*.db *.csv *.txt);;すべてのファイル (*)")),
        openFileHook);
    if (path.isEmpty())
        return;
    QByteArray bytes;
    if (QString why; !ImportSummary::readFile(path, bytes, why)) {
        Messages::notice(ImportSummary::unreadable(why));
        return;
    }
    const ListFile file = ListFormats::read(bytes);
    if (!file.error.isEmpty()) {
        Messages::notice(ImportSummary::unreadable(file.error));
        return;
    }
    const QString key = trimText(m_context.mstrGApiKey);
    if (file.needsDetails && key.isEmpty()) {
        Messages::notice(kNoKey);
        return;
    }
    appendImported(file, key);
}

namespace {
// A watch address with its list (some 85 characters) shows whole.
constexpr int kAddressWidth = 90;
} // namespace

void PlaylistArea::addSitePlaylist()
{
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::Import);
    if (!step)
        return;
    if (m_cboCate->currentIndex() < 0) {
        Messages::notice(kNoCategory);
        return;
    }
    PlaylistFile::requireOwnListFile(m_cboCate->currentText());
    const QString key = trimText(m_context.mstrGApiKey);
    if (key.isEmpty()) {
        Messages::notice(kNoKey);
        return;
    }
    // A list the pane shows is the likely one.
    const QString shown = m_navigator.LocationURL();
    const Messages::Reply answer =
        Messages::inputText(QStringLiteral("YouTube の再生リストを追加"), QStringLiteral("再生リストのアドレス"),
                            SiteLists::playlistIdOf(shown) ? shown : QString(), kAddressWidth);
    if (!answer.accepted || answer.text.trimmed().isEmpty())
        return;
    const std::optional<QString> id = SiteLists::playlistIdOf(answer.text);
    if (!id) {
        Messages::notice(QStringLiteral("再生リストのアドレスではありません."));
        return;
    }
    ListFile file;
    {
        BusyCursor busy;
        file = SiteLists::readPlaylist(*id, m_context.site(), key, apiGet(m_context));
    }
    if (importStopped())
        return;
    if (!file.error.isEmpty()) {
        Messages::notice(file.error);
        return;
    }
    appendImported(file, key);
}

void PlaylistArea::appendImported(const ListFile& file, const QString& apiKey)
{
    QStringList categories;
    for (int i = 0; i < m_cboCate->count(); ++i)
        categories.append(m_cboCate->itemText(i));
    const QList<ListFormats::Destination> to =
        ListFormats::destinations(file, m_cboCate->currentText(), categories);
    if (to.size() > 1 || to.first().category != m_cboCate->currentText()) {
        appendToCategories(to, file, apiKey);
        return;
    }
    const ListFormats::Merge merged = ListFormats::merge(idsOf(playlistRows()), file.entries);
    ImportCounts counts;
    counts.already = merged.already;
    counts.problems = file.problems;
    counts.stopped = file.stopped;
    QString error;
    const std::optional<QList<VideoRow>> rows =
        rowsToAdd(m_context, file, merged.fresh, apiKey, counts.problems, counts.stopped, error);
    // A close during the requests: the file is still there to import again.
    if (importStopped())
        return;
    if (!rows) {
        Messages::notice(error);
        return;
    }
    if (!rows->isEmpty()) {
        const ListUndo earlier = m_undo;
        try {
            addShownRows(*rows);
        } catch (const AppError& e) {
            // The view shows what the file holds; one box says why and that
            // nothing was added, so the last change is still the one before.
            Read_MovieList();
            m_undo = earlier;
            Messages::notice(e.message() + u'\r' + ImportSummary::text(counts), Messages::Icon::Error);
            return;
        }
    }
    counts.added = int(rows->size());
    Messages::notice(ImportSummary::text(counts));
}

void PlaylistArea::addShownRows(const QList<VideoRow>& rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const VideoRow& row : rows)
        items.append(itemOf(row));
    rememberChange(ListUndo::Change::Add, int(rows.size()));
    m_lvItiran->addTopLevelItems(items);
    Save_MovieList();
}

void PlaylistArea::appendToCategories(const QList<ListFormats::Destination>& to, const ListFile& file,
                                      const QString& apiKey)
{
    const QString shown = m_cboCate->currentText();
    QList<ListCounts> done;
    ImportProblems problems = file.problems;
    QString stopped = file.stopped;
    for (const ListFormats::Destination& d : to) {
        ListCounts counts{d.category};
        // A category whose list is the shown one's file ("a_b" beside "a b")
        // is added through the view, which a later save would write back.
        const bool here = PlaylistFile::listPathOf(d.category) == PlaylistFile::listPathOf(shown);
        const ListUndo earlier = m_undo;
        try {
            // A category made now may share the file of one deleted or of
            // another name ("a b", "a_b"): what the file holds counts.
            const QList<VideoRow> before = here ? playlistRows() : PlaylistFile::readCategory(d.category);
            const ListFormats::Merge merged = ListFormats::merge(idsOf(before), d.entries);
            counts.already = merged.already;
            QString error;
            const std::optional<QList<VideoRow>> rows =
                rowsToAdd(m_context, file, merged.fresh, apiKey, problems, stopped, error);
            if (importStopped())
                return;
            if (!rows)
                throw AppError(error);
            if (!rows->isEmpty()) {
                if (here)
                    addShownRows(*rows);
                else
                    PlaylistFile::writeCategory(d.category, before + *rows);
                counts.added = int(rows->size());
            }
            // Made only for rows, new ones or those its file held already
            // (counted as there, so they must be seen): an empty list of the
            // file makes no category.
            if (d.isNew && !(rows->isEmpty() && before.isEmpty())) {
                m_cboCate->addItem(d.category);
                try {
                    Save_CategoryList();
                } catch (const AppError&) {
                    // Not made: its file holds what it held, so a later
                    // import does not count these rows as there already.
                    m_cboCate->removeItem(m_cboCate->count() - 1);
                    if (!rows->isEmpty()) {
                        try {
                            PlaylistFile::writeCategory(d.category, before);
                        } catch (const AppError&) {
                        }
                    }
                    throw;
                }
                counts.made = true;
            }
        } catch (const AppError& e) {
            if (here) {
                Read_MovieList();
                m_undo = earlier;
            }
            // What was done before stays done, and is said.
            Messages::notice(e.message() + u'\r' + ImportSummary::listsText(done, problems, stopped),
                             Messages::Icon::Error);
            return;
        }
        done.append(counts);
    }
    Messages::notice(ImportSummary::listsText(done, problems, stopped));
}

void PlaylistArea::exportCategory()
{
    if (m_cboCate->currentIndex() < 0) {
        Messages::notice(QStringLiteral("カテゴリーが選択されていません"));
        return;
    }
    const QList<VideoRow> rows = playlistRows();
    if (rows.isEmpty()) {
        Messages::notice(QStringLiteral("このカテゴリには動画がありません."));
        return;
    }
    // The site's own takeout form: the first choice until another is made.
    const QString category = m_cboCate->currentText();
    const QString path = FileChoice::save(
        m_lvItiran->window(),
        FileChoice::exportOffer(QStringLiteral("このカテゴリをエクスポート"),
                                QStringLiteral("FreeTube (*.db);;CSV (*.csv);;URL 一覧 (*.txt)"),
                                FileChoices::Export::List, QStringLiteral("csv"),
                                [&](const QString& ext) { return FileChoices::listExportName(category, ext); }),
        saveFileHook);
    if (path.isEmpty())
        return;
    const std::optional<ListFormats::ExportFormat> format = ListFormats::exportFormatOf(path);
    if (!format) {
        Messages::notice(QStringLiteral("ファイル名の拡張子で形式を選んでください (.db .csv .txt)."));
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QByteArray bytes;
    switch (*format) {
    case ListFormats::ExportFormat::FreeTube:
        bytes = ListFormats::writeFreeTube(m_cboCate->currentText(), rows, now);
        break;
    case ListFormats::ExportFormat::Csv:
        bytes = ListFormats::writeCsv(rows, now);
        break;
    case ListFormats::ExportFormat::AddressList:
        bytes = ListFormats::writeAddressList(rows, m_context.site());
        break;
    }
    try {
        TextFile::writeBytes(path, bytes);
    } catch (const AppError& e) {
        Messages::notice(QStringLiteral("エクスポートできませんでした.\r") + e.message());
        return;
    }
    FileChoice::rememberExport(FileChoices::Export::List, path);
    Messages::notice(QStringLiteral("%1 件の動画をエクスポートしました.").arg(rows.size()));
}
