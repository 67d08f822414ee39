#pragma once

#include <QString>

#include <functional>

class QWidget;

// Qt's file dialogs for the imports and exports. A test cannot click a
// dialog: a hook, when set, answers instead (the path, or empty for Cancel).
using FileChoiceHook = std::function<QString(const QString& filter)>;

namespace FileChoice {

QString open(QWidget* parent, const QString& caption, const QString& filter, const FileChoiceHook& hook);
// A name typed without an extension takes the one of the filter chosen.
QString save(QWidget* parent, const QString& caption, const QString& filter, const FileChoiceHook& hook);

} // namespace FileChoice
