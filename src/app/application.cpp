#include "app/application.h"

#include <QApplication>

int runApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ポコポコPlayer"));
    return 0;
}
