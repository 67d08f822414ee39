#include "ui/style.h"

#include <QApplication>
#include <QFile>

bool applyNamedStyle(QApplication& app, const QString& name)
{
    static const std::pair<const char*, const char*> kStyles[] = {
        {"Amethyst Kamri", ":/styles/amethyst-kamri.qss"},
    };
    for (const auto& [styleName, sheet] : kStyles) {
        if (name != QLatin1String(styleName))
            continue;
        QFile file(QString::fromLatin1(sheet));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        app.setStyleSheet(QString::fromUtf8(file.readAll()));
        return true;
    }
    return false;
}
