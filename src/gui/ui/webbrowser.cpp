#include "ui/webbrowser.h"

#include "ui/messages.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool openInWebBrowser(const QString& address)
{
    if (QDesktopServices::openUrl(QUrl(address)))
        return true;
    Messages::showAddress(QStringLiteral("ブラウザを開けませんでした. 次のアドレスをコピーしてブラウザで開いてください."),
                          address);
    return false;
}
