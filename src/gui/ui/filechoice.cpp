#include "ui/filechoice.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace FileChoice {

QString open(QWidget* parent, const QString& caption, const QString& filter, const FileChoiceHook& hook)
{
    if (hook)
        return hook(filter);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString save(QWidget* parent, const QString& caption, const QString& filter, const FileChoiceHook& hook)
{
    if (hook)
        return hook(filter);
    QString chosen;
    QString path = QFileDialog::getSaveFileName(parent, caption, QString(), filter, &chosen);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        static const QRegularExpression firstPattern(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch m = firstPattern.match(chosen);
        if (m.hasMatch())
            path += u'.' + m.captured(1);
    }
    return path;
}

} // namespace FileChoice
