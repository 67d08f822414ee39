#include "config/apptitle.h"

namespace {
QString& title()
{
    static QString t = QString::fromUtf16(kProductTitle);
    return t;
}
} // namespace

QString applicationTitle()
{
    return title();
}

void setApplicationTitle(const QString& t)
{
    title() = t;
}
