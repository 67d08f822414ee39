// The favourite channels to and from other apps' files: the list's context menu.
#include "favourites/fevchannel.h"

#include "formats/importsummary.h"
#include "context/windowcontext.h"
#include "formats/channelformats.h"
#include "base/apperror.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "base/textfile.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>
#include <QTreeWidget>

void TfrmFevChannel::setUpTransferMenu()
{
    actImport = new QAction(QStringLiteral("インポート…"), lvItiran);
    actImport->setObjectName(QStringLiteral("actChannelImport"));
    actExport = new QAction(QStringLiteral("エクスポート…"), lvItiran);
    actExport->setObjectName(QStringLiteral("actChannelExport"));
    lvItiran->addAction(actImport);
    lvItiran->addAction(actExport);
    lvItiran->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Their boxes come up over this window, not over the main one.
    connect(actImport, &QAction::triggered, this, [this] { run([this] { importChannels(); }); });
    connect(actExport, &QAction::triggered, this, [this] { run([this] { exportChannels(); }); });
    // The check walks the rows by place: none may come or go meanwhile.
    connect(&m_context.gate, &StepGate::changed, this, &TfrmFevChannel::followGate);
}

void TfrmFevChannel::importChannels()
{
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::ChannelImport);
    if (!step)
        return;
    const QString path = FileChoice::open(
        this,
        FileChoice::importOffer(
            QStringLiteral("チャンネルをインポート"),
            QStringLiteral("登録チャンネル (*.opml *.xml *.json *.csv *.zip *.db);;すべてのファイル (*)")),
        openFileHook);
    if (path.isEmpty())
        return;
    QByteArray bytes;
    if (QString why; !ImportSummary::readFile(path, bytes, why)) {
        Messages::notice(ImportSummary::unreadable(why));
        return;
    }
    const ChannelFile file = ChannelFormats::read(bytes);
    if (!file.error.isEmpty()) {
        Messages::notice(ImportSummary::unreadable(file.error));
        return;
    }
    QStringList existing;
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i)
        existing.append(lvItiran->topLevelItem(i)->text(2));
    const ChannelFormats::Merge merged = ChannelFormats::merge(existing, file);
    if (!merged.added.isEmpty()) {
        // No date yet: the next update check fills it in.
        for (const ChannelEntry& c : merged.added)
            addChannel(QString(), c.name, c.id);
        try {
            Save_List();
        } catch (const AppError& e) {
            // One box: why, and that the file gained nothing.
            ImportCounts counts = merged.counts;
            counts.added = 0;
            Messages::notice(e.message() + u'\r' + ImportSummary::text(counts),
                             Messages::Icon::Error);
            return;
        }
        Load_List();
    }
    Messages::notice(ImportSummary::text(merged.counts));
}

void TfrmFevChannel::exportChannels()
{
    QList<ChannelEntry> channels;
    for (int i = 0; i < lvItiran->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvItiran->topLevelItem(i);
        channels.append({row->text(2), row->text(1)});
    }
    if (channels.isEmpty()) {
        Messages::notice(QStringLiteral("お気に入りチャンネルがありません."));
        return;
    }
    const QDate today = QDate::currentDate();
    const QString path = FileChoice::save(
        this,
        FileChoice::exportOffer(QStringLiteral("チャンネルをエクスポート"),
                                QStringLiteral("OPML (*.opml *.xml);;NewPipe (*.json);;FreeTube (*.db)"),
                                FileChoices::Export::Channels, QStringLiteral("opml"),
                                [&](const QString& ext) { return FileChoices::channelExportName(today, ext); }),
        saveFileHook);
    if (path.isEmpty())
        return;
    const std::optional<ChannelFormats::ExportFormat> format = ChannelFormats::exportFormatOf(path);
    if (!format) {
        Messages::notice(QStringLiteral("ファイル名の拡張子で形式を選んでください (.opml .xml .json .db)."));
        return;
    }
    try {
        TextFile::writeBytes(path, ChannelFormats::write(*format, channels, m_context.site()));
    } catch (const AppError& e) {
        Messages::notice(QStringLiteral("エクスポートできませんでした.\r") + e.message());
        return;
    }
    FileChoice::rememberExport(FileChoices::Export::Channels, path);
    Messages::notice(QStringLiteral("%1 件のチャンネルをエクスポートしました.").arg(channels.size()));
}
