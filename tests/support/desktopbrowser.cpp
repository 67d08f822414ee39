#include "desktopbrowser.h"

#include <QDesktopServices>

namespace {
constexpr const char* kSchemes[] = {"http", "https", "file", "mailto"};
}

DesktopBrowser::DesktopBrowser()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

DesktopBrowser::~DesktopBrowser()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}
