/*
 * Prepares and runs the file dialogs for import and export, carrying the last folder and export
 * extension from one to the next through the settings file. importOffer or exportOffer turns what
 * is remembered into a FileOffer; open or save presents it, by hook or dialog, and remembers the
 * folder of the path it returns. An empty path means nothing was chosen. The extension is stored
 * only by a separate call to rememberExport.
 */
#include "ui/filechoice.h"

#include "base/apperror.h"
#include "config/settingsfile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace FileChoice {

namespace {

QString configPath()
{
    return QString::fromLatin1(kConfigIniPath);
}

QString startFolder(const QString& remembered)
{
    return FileChoices::startFolder(
        remembered,
        {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
         QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), QDir::homePath()});
}

// What is remembered only helps the next dialog: a file that cannot take
// it does not stand in the way of the import or export.
template <typename F> void remember(F save)
{
    // Only AppError is swallowed; any other exception still reaches the caller.
    try {
        save();
    } catch (const AppError&) {
    }
}

void rememberFolderOf(const QString& path)
{
    // A cancelled dialog gives an empty path and leaves the remembered folder alone.
    if (!path.isEmpty())
        remember([&] { FileChoices::saveFolder(configPath(), QFileInfo(path).absolutePath()); });
}

} // namespace

FileOffer importOffer(const QString& caption, const QString& filter)
{
    return {caption, filter, startFolder(FileChoices::read(configPath()).folder), {}, {}};
}

FileOffer exportOffer(const QString& caption, const QString& filter, FileChoices::Export which,
                      const QString& fallbackExtension,
                      const std::function<QString(const QString&)>& nameFor)
{
    const FileChoices::Remembered r = FileChoices::read(configPath());
    // Settled first, because the proposed name and the preselected filter both follow from it and
    // so agree.
    const QString ext = FileChoices::exportExtension(
        which == FileChoices::Export::List ? r.listExport : r.channelExport, filter,
        fallbackExtension);
    return {caption, filter, startFolder(r.folder), nameFor(ext),
            FileChoices::filterFor(filter, ext)};
}

QString open(QWidget* parent, const FileOffer& offer, const FileChoiceHook& hook)
{
    // A copy, since the dialog writes the user's filter back through the pointer.
    QString selected = offer.selectedFilter;
    const QString path =
        hook ? hook(offer)
             : QFileDialog::getOpenFileName(parent, offer.caption, offer.folder, offer.filter,
                                            selected.isEmpty() ? nullptr : &selected);
    rememberFolderOf(path);
    return path;
}

QString save(QWidget* parent, const FileOffer& offer, const FileChoiceHook& hook)
{
    if (hook) {
        const QString path = hook(offer);
        rememberFolderOf(path);
        return path;
    }
    QString chosen = offer.selectedFilter;
    QString path = QFileDialog::getSaveFileName(
        parent, offer.caption,
        offer.name.isEmpty() ? offer.folder : QDir(offer.folder).filePath(offer.name), offer.filter,
        &chosen);
    // With "*.csv *.txt" chosen, "list" becomes "list.csv", from the first pattern; "list.v2" has
    // a suffix already and stays. A filter without such a pattern adds nothing.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        static const QRegularExpression firstPattern(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch m = firstPattern.match(chosen);
        if (m.hasMatch())
            path += u'.' + m.captured(1);
    }
    rememberFolderOf(path);
    return path;
}

void rememberExport(FileChoices::Export which, const QString& path)
{
    remember([&] { FileChoices::saveExport(configPath(), which, QFileInfo(path).suffix()); });
}

} // namespace FileChoice
