// Play lists to and from other apps' files and the site: the list view's
// context menu.
#include "playlist/playlistarea.h"

#include "browser/navigator.h"
#include "formats/importsummary.h"
#include "context/windowcontext.h"
#include "base/apperror.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "formats/listformats.h"
#include "formats/sitelists.h"
#include "text/toolstd.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

const QString kNoCategory = QStringLiteral("動画を追加するカテゴリーが選択されていません");
const QString kNoKey = QStringLiteral("YouTube Data API のキーが設定されていません.");

QTreeWidgetItem* itemOf(const VideoRow& row)
{
    auto* item = new QTreeWidgetItem({row.title, row.videoId, row.channelName, row.channelId, row.duration});
    item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The requests block the window; the cursor says so.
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
    m_actImportList = action(QStringLiteral("再生リストをインポート…"), "actListImport", &PlaylistArea::importPlaylistFile);
    m_actAddSiteList =
        action(QStringLiteral("YouTube の再生リストを追加…"), "actListAddSite", &PlaylistArea::addSitePlaylist);
    m_actExportList =
        action(QStringLiteral("このカテゴリをエクスポート…"), "actListExport", &PlaylistArea::exportCategory);
    m_lvItiran->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void PlaylistArea::importPlaylistFile()
{
    if (m_cboCate->currentIndex() < 0) {
        Messages::notice(kNoCategory);
        return;
    }
    PlaylistFile::requireOwnListFile(m_cboCate->currentText());
    const QString path = FileChoice::open(
        m_lvItiran->window(),
        FileChoice::importOffer(QStringLiteral("再生リストをインポート"),
                                QStringLiteral("再生リスト (*.db *.csv);;すべてのファイル (*)")),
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
    if (!file.error.isEmpty()) {
        Messages::notice(file.error);
        return;
    }
    appendImported(file, key);
}

void PlaylistArea::appendImported(const ListFile& file, const QString& apiKey)
{
    QStringList existing;
    for (int i = 0; i < m_lvItiran->topLevelItemCount(); ++i)
        existing.append(m_lvItiran->topLevelItem(i)->text(1));
    const ListFormats::Merge merged = ListFormats::merge(existing, file.entries);
    ImportCounts counts;
    counts.already = merged.already;
    counts.problems = file.problems;
    counts.stopped = file.stopped;
    QList<VideoRow> rows;
    if (file.needsDetails && !merged.fresh.isEmpty()) {
        SiteLists::Filled filled;
        {
            BusyCursor busy;
            filled =
                SiteLists::fillDetails(merged.fresh, m_context.site(), apiKey, apiGet(m_context));
        }
        if (!filled.error.isEmpty()) {
            Messages::notice(filled.error);
            return;
        }
        rows = filled.rows;
        counts.problems.add(filled.problems);
        if (!filled.stopped.isEmpty())
            counts.stopped =
                counts.stopped.isEmpty() ? filled.stopped : counts.stopped + u'\r' + filled.stopped;
    } else if (!file.needsDetails) {
        for (const ListEntry& e : merged.fresh)
            rows.append(e.row);
    }
    if (!rows.isEmpty()) {
        QList<QTreeWidgetItem*> items;
        items.reserve(rows.size());
        for (const VideoRow& row : rows)
            items.append(itemOf(row));
        const ListUndo earlier = m_undo;
        rememberChange(ListUndo::Change::Add, int(rows.size()));
        m_lvItiran->addTopLevelItems(items);
        try {
            Save_MovieList();
        } catch (const AppError& e) {
            // The view shows what the file holds; one box says why and that
            // nothing was added, so the last change is still the one before.
            Read_MovieList();
            m_undo = earlier;
            Messages::notice(e.message() + u'\r' + ImportSummary::text(counts), Messages::Icon::Error);
            return;
        }
    }
    counts.added = int(rows.size());
    Messages::notice(ImportSummary::text(counts));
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
    // A spreadsheet opens the CSV: the first choice until another is made.
    const QString category = m_cboCate->currentText();
    const QString path = FileChoice::save(
        m_lvItiran->window(),
        FileChoice::exportOffer(QStringLiteral("このカテゴリをエクスポート"), QStringLiteral("FreeTube (*.db);;CSV (*.csv)"),
                                FileChoices::Export::List, QStringLiteral("csv"),
                                [&](const QString& ext) { return FileChoices::listExportName(category, ext); }),
        saveFileHook);
    if (path.isEmpty())
        return;
    const std::optional<ListFormats::ExportFormat> format = ListFormats::exportFormatOf(path);
    if (!format) {
        Messages::notice(QStringLiteral("ファイル名の拡張子で形式を選んでください (.db .csv)."));
        return;
    }
    const QByteArray bytes = *format == ListFormats::ExportFormat::FreeTube
                                 ? ListFormats::writeFreeTube(m_cboCate->currentText(), rows,
                                                              QDateTime::currentMSecsSinceEpoch())
                                 : ListFormats::writeCsv(rows);
    try {
        TextFile::writeBytes(path, bytes);
    } catch (const AppError& e) {
        Messages::notice(QStringLiteral("エクスポートできませんでした.\r") + e.message());
        return;
    }
    FileChoice::rememberExport(FileChoices::Export::List, path);
    Messages::notice(QStringLiteral("%1 件の動画をエクスポートしました.").arg(rows.size()));
}
