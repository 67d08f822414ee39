#pragma once

#include "config/filechoices.h"

#include <QString>

#include <functional>

class QWidget;

// What a file dialog of the imports and exports is opened with.
struct FileOffer
{
    QString caption;
    QString filter;
    QString folder;         // where it opens
    QString name;           // the name it suggests (exports only)
    QString selectedFilter; // the entry of `filter` it starts on
};

// Qt's file dialogs for the imports and exports. A test cannot click a
// dialog: a hook, when set, answers instead (the path, or empty for Cancel).
using FileChoiceHook = std::function<QString(const FileOffer& offer)>;

namespace FileChoice {

// An import's dialog: in the folder last used, else the user's documents
// or downloads folder, never the program's.
FileOffer importOffer(const QString& caption, const QString& filter);
// An export's dialog, likewise, on the format last chosen for `which` (else
// `fallbackExtension`), suggesting nameFor(extension).
FileOffer exportOffer(const QString& caption, const QString& filter, FileChoices::Export which,
                      const QString& fallbackExtension,
                      const std::function<QString(const QString&)>& nameFor);

// The folder of a file chosen is remembered for the next dialog.
QString open(QWidget* parent, const FileOffer& offer, const FileChoiceHook& hook);
// A name typed without an extension takes the one of the filter chosen.
QString save(QWidget* parent, const FileOffer& offer, const FileChoiceHook& hook);
// After an export was written: its format is the next one's default.
void rememberExport(FileChoices::Export which, const QString& path);

} // namespace FileChoice
