#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QStringList>

// Desktop notifications (org.freedesktop.Notifications) on the session bus.
// Nothing waits for the server: without one, nothing is shown and nothing
// fails; one slow to answer still gets the notice.
class DesktopNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // One notice naming the channels that uploaded; none for no channels.
    // Where the server takes actions, a click on it opens the favourites.
    void announceNewUploads(const QStringList& channelNames);

    // How long the server's capabilities are awaited before the notice goes
    // with those every server has: a server that answers after the bus's
    // own 25 s would otherwise get none. Tests shorten it.
    int capabilitiesWaitMs = 10000;

Q_SIGNALS:
    // The user clicked a notice of new uploads.
    void favouritesRequested();

private Q_SLOTS:
    // The server's signals; the bus library takes them by name only.
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void send(const QString& summary, const QStringList& names, bool markup, bool actions);

    QDBusConnection m_bus;
    // The notices of ours the server still shows that take a click.
    QSet<uint> m_clickable;
};
