#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// Desktop notifications (org.freedesktop.Notifications) on the session bus.
// Nothing waits for the server: without one, nothing is shown and nothing
// fails.
class DesktopNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // One notice naming the channels that uploaded; none for no channels.
    void announceNewUploads(const QStringList& channelNames);

private:
    void send(const QString& summary, const QStringList& names, bool markup);

    QDBusConnection m_bus;
};
