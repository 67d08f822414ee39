#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's browser while it lives: every address the
// program hands to the desktop (http, https, file, mailto) is kept here.
class DesktopBrowser final : public QObject
{
    Q_OBJECT
public:
    DesktopBrowser();
    ~DesktopBrowser() override;

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};
