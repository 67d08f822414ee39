#include "desktop/notifier.h"

#include "config/apptitle.h"
#include "rules/newuploads.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr uchar kLowUrgency = 0;
} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{}

void DesktopNotifier::announceNewUploads(const QStringList& channelNames)
{
    if (channelNames.isEmpty() || !m_bus.isConnected())
        return;
    // The server reads the body as markup only when it says so; the names
    // are escaped exactly then.
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, channelNames](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QStringList> capabilities = *w;
                if (capabilities.isError())
                    return;
                send(QStringLiteral("新しい動画があります"), channelNames,
                     capabilities.value().contains(QStringLiteral("body-markup")));
            });
}

void DesktopNotifier::send(const QString& summary, const QStringList& names, bool markup)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("pocoplay"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kLowUrgency));
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    notify << QString::fromUtf16(kProductTitle) << uint(0) << QStringLiteral("pocoplay") << summary
           << NewUploads::notificationBody(names, markup) << QStringList() << hints << int(-1);
    // The notice's number is of no use here; the answer is not awaited.
    notify.setAutoStartService(true);
    m_bus.send(notify);
}
