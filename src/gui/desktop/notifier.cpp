#include "desktop/notifier.h"

#include "config/apptitle.h"
#include "rules/newuploads.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Normal: at low urgency GNOME shows no banner and Plasma keeps no history,
// so the notice and its click would pass unseen.
constexpr uchar kNormalUrgency = 1;
// The notice's number makes a click on it count; a slow server's answer is
// awaited well past the bus's 25 s.
constexpr int kNumberWaitMs = 10 * 60 * 1000;

bool isLate(const QDBusError& error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}
} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    // Every program's notices raise this signal; only a click on ours counts.
    if (actionKey == u"default" && m_clickable.contains(id))
        Q_EMIT favouritesRequested();
}

void DesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    m_clickable.remove(id);
}

void DesktopNotifier::announceNewUploads(const QStringList& channelNames)
{
    if (channelNames.isEmpty() || !m_bus.isConnected())
        return;
    // The server reads the body as markup only when it says so; the names
    // are escaped exactly then.
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, capabilitiesWaitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, channelNames](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QStringList> capabilities = *w;
                const QString summary = QStringLiteral("新しい動画があります");
                if (capabilities.isError()) {
                    // A server that is there but late gets what every server
                    // takes: plain text. One without actions ignores them.
                    if (isLate(capabilities.error()))
                        send(summary, channelNames, false, true);
                    return;
                }
                send(summary, channelNames, capabilities.value().contains(QStringLiteral("body-markup")),
                     capabilities.value().contains(QStringLiteral("actions")));
            });
}

void DesktopNotifier::send(const QString& summary, const QStringList& names, bool markup, bool actions)
{
    // The default action is the click on the notice itself; its label shows
    // where a server draws one.
    const QStringList actionList =
        actions ? QStringList{QStringLiteral("default"), QStringLiteral("お気に入りチャンネルを開く")} : QStringList();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("pocoplay"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency));
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    notify << QString::fromUtf16(kProductTitle) << uint(0) << QStringLiteral("pocoplay") << summary
           << NewUploads::notificationBody(names, markup) << actionList << hints << int(-1);
    notify.setAutoStartService(true);
    if (!actions) {
        // The notice's number is of no use then; the answer is not awaited.
        m_bus.send(notify);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify, kNumberWaitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> id = *w;
        if (!id.isError())
            m_clickable.insert(id.value());
    });
}
